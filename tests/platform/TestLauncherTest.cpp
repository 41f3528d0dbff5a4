// The test launcher itself: any program in the test's environment, ending
// by SIGTERM then SIGKILL with everything it started, and a fixture that
// cleans up only after its programs ended.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "LinkTestSupport.h"
#include "platform/NamedObjects.h"

using plattest::Peer;
using plattest::PeerOptions;

namespace {

class TestLauncherTest : public plattest::PlatformTest {};

bool ProcessGone(int pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "<unset>";
}

std::vector<std::string> ShmEntriesWith(const std::string& prefix) {
  std::vector<std::string> out;
  if (DIR* d = opendir("/dev/shm")) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.find(prefix) != std::string::npos) out.push_back(n);
    }
    closedir(d);
  }
  return out;
}

TEST_F(TestLauncherTest, StartsAnyProgramInTheTestsEnvironment) {
  struct stat st {};
  ASSERT_EQ(stat(runtimeDir_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(Env("QT_QPA_PLATFORM"), "offscreen");

  PeerOptions options;
  options.env = {{"EXTRA", "a b"}, {"EMU63_CONFIG_DIR", std::nullopt}};
  options.mergeStderr = true;
  options.workingDirectory = configDir_;
  // A plain name is looked up in PATH.
  Peer sh("sh",
          {"-c",
           "echo \"run=$XDG_RUNTIME_DIR\"; echo \"qpa=$QT_QPA_PLATFORM\"; echo \"link=$EMU63_LINK_DIR\"; "
           "echo \"prefix=$EMU63_NAME_PREFIX\"; echo \"extra=$EXTRA\"; echo \"config=${EMU63_CONFIG_DIR-unset}\"; "
           "echo \"pwd=$(pwd)\"; echo to-stderr >&2; read line; echo \"read=$?\"; exit 7"},
          options);
  ASSERT_TRUE(sh.started());
  EXPECT_EQ(sh.Expect("run="), runtimeDir_);
  EXPECT_EQ(sh.Expect("qpa="), "offscreen");
  EXPECT_EQ(sh.Expect("link="), linkDir_);
  EXPECT_EQ(sh.Expect("prefix="), prefix_);
  EXPECT_EQ(sh.Expect("extra="), "a b");
  EXPECT_EQ(sh.Expect("config="), "unset");
  EXPECT_EQ(sh.Expect("pwd="), configDir_);
  EXPECT_EQ(sh.Expect("to-stderr"), "");
  EXPECT_EQ(sh.Expect("read="), "1");  // standard input is empty, never the test's
  EXPECT_EQ(sh.Wait(), 7);
  EXPECT_EQ(sh.Wait(), 7);

  Peer missing(root_ + "/no-such-program", {});
  EXPECT_FALSE(missing.started());
  EXPECT_EQ(missing.Wait(), -1);
}

TEST_F(TestLauncherTest, TerminateSendsTermThenKill) {
  struct Case {
    const char* trap;
    int graceMs;
    int exitCode;
  } cases[] = {
      {"trap 'exit 3' TERM", plattest::kTerminateGraceMs, 3},  // ends by itself on SIGTERM
      {"trap '' TERM", 200, 128 + SIGKILL},                    // ignores it: killed after the grace
      {":", plattest::kTerminateGraceMs, 128 + SIGTERM},       // the default action
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trap);
    Peer p("/bin/sh", {"-c", std::string(c.trap) + "; echo ready; while :; do sleep 0.05; done"});
    ASSERT_EQ(p.Expect("ready"), "");
    EXPECT_EQ(p.Terminate(c.graceMs), c.exitCode);
    EXPECT_TRUE(ProcessGone(p.pid()));
  }
}

TEST_F(TestLauncherTest, FinishEndsWhatTheProgramLeftRunning) {
  Peer p("/bin/sh", {"-c", "sleep 300 & echo child $!"});
  int child = std::atoi(p.Expect("child").c_str());
  ASSERT_GT(child, 0);
  EXPECT_EQ(p.Wait(), 0);
  EXPECT_FALSE(ProcessGone(child));
  p.Finish();
  EXPECT_TRUE(ProcessGone(child));
}

// A fixture inside the test, to watch its tear-down from outside.
class InnerFixture : public plattest::PlatformTest {
 public:
  using plattest::PlatformTest::SetUp;
  using plattest::PlatformTest::TearDown;
  void TestBody() override {}
  const std::string& Root() const { return root_; }
  const std::string& Prefix() const { return prefix_; }
  const std::string& LinkDir() const { return linkDir_; }
};

TEST_F(TestLauncherTest, TearDownEndsProgramsBeforeRemovingTheirWorld) {
  InnerFixture inner;
  inner.SetUp();
  ASSERT_EQ(Env("EMU63_LINK_DIR"), inner.LinkDir());
  ASSERT_NE(inner.Prefix(), prefix_);

  // Named objects the test still holds and one a killed program left.
  plat::HANDLE event = plat::CreateEvent("Event::Launcher", false);
  plat::HANDLE mapping = plat::CreateFileMapping("Share::Launcher", 64, true);
  ASSERT_NE(event, 0u);
  ASSERT_NE(mapping, 0u);
  {
    Peer setter({"register", "Class::Setter", "", "event-set", "Event::ByPeer", "serve-until-closed"});
    EXPECT_EQ(setter.Expect("event-set"), "1");
    setter.Kill();
  }
  EXPECT_EQ(ShmEntriesWith(inner.Prefix()).size(), 3u);

  // A program still running at the end that writes into the link directory
  // while it shuts down: the directory must go after it.
  auto* late = new Peer("/bin/sh", {"-c",
                                    "trap 'sleep 0.3; mkdir -p \"$EMU63_LINK_DIR\"; touch \"$EMU63_LINK_DIR/late\"; "
                                    "exit 0' TERM; echo ready; while :; do sleep 0.05; done"});
  ASSERT_EQ(late->Expect("ready"), "");
  int pid = late->pid();

  inner.TearDown();
  EXPECT_TRUE(ProcessGone(pid));
  EXPECT_FALSE(std::filesystem::exists(inner.Root()));
  EXPECT_TRUE(ShmEntriesWith(inner.Prefix()).empty());
  // The outer test's world is back.
  EXPECT_EQ(Env("EMU63_LINK_DIR"), linkDir_);
  EXPECT_EQ(Env("EMU63_NAME_PREFIX"), prefix_);
  EXPECT_EQ(Env("XDG_RUNTIME_DIR"), runtimeDir_);
  delete late;  // already ended: nothing more is signalled
  plat::CloseHandle(event);
  plat::CloseHandle(mapping);
}

}  // namespace
