#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "LinkTestSupport.h"
#include "platform/NamedObjects.h"
#include "platform/WindowLink.h"

using namespace plat;
using plattest::Peer;

namespace {

class NamedObjectsTest : public plattest::PlatformTest {
 protected:
  void TearDown() override {
    for (const char* n : {"Event::SimComRequest.Com10", "Event::Other"}) DeleteNamedEvent(n);
    DeleteNamedMapping("Share::SimComRequest.Com10");
    plattest::PlatformTest::TearDown();
  }
  // Where the system keeps the object of this user and test.
  std::string SystemPath(const std::string& name, bool event) const {
    return std::string("/dev/shm/") + (event ? "sem." : "") + "emu63-" + std::to_string(getuid()) + "-" + prefix_ +
           name;
  }
  static bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
  }
  // The files the objects keep in the link directory: use files, event locks.
  std::vector<std::string> ObjectFiles() const {
    std::vector<std::string> out;
    if (DIR* d = opendir(linkDir_.c_str())) {
      while (dirent* e = readdir(d)) {
        const std::string n = e->d_name;
        if (n.ends_with(".use") || (n[0] == 'e' && n.ends_with(".lock"))) out.push_back(n);
      }
      closedir(d);
    }
    return out;
  }
  // The event's lock file in the link directory, which SetEvent takes.
  std::string EventLockPath(const std::string& name) const {
    return linkDir_ + "/eemu63-" + std::to_string(getuid()) + "-" + prefix_ + name + ".lock";
  }
};

TEST_F(NamedObjectsTest, EventSaturatesAtOne) {
  HANDLE e = CreateEvent("Event::SimComRequest.Com10", true);
  ASSERT_NE(e, 0u);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);  // created not signalled
  EXPECT_TRUE(SetEvent(e));
  EXPECT_TRUE(SetEvent(e));
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 10), WAIT_TIMEOUT);
  // A second handle of the same name is the same event.
  HANDLE again = CreateEvent("/Event::SimComRequest.Com10", false);
  EXPECT_TRUE(SetEvent(again));
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(again));
  EXPECT_TRUE(CloseHandle(e));
  EXPECT_FALSE(CloseHandle(e));
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_FAILED);
}

TEST_F(NamedObjectsTest, SignalOfAnotherProcessWakesAndStaleSignalIsDrained) {
  HANDLE e = CreateEvent("Event::SimComRequest.Com10", true);
  ASSERT_NE(e, 0u);
  Peer setter({"event-set", "Event::SimComRequest.Com10"});
  EXPECT_EQ(WaitForSingleObject(e, plattest::kPeerWaitMs), WAIT_OBJECT_0);
  EXPECT_EQ(setter.Wait(), 0);
  CloseHandle(e);

  // A signal left behind by a process that was killed outlives it...
  Peer crashed(
      {"register", "Class::SimComClient", "", "event-set", "Event::SimComRequest.Com10", "serve-until-closed"});
  EXPECT_EQ(crashed.Expect("event-set"), "1");
  crashed.Kill();
  HANDLE client = CreateEvent("Event::SimComRequest.Com10", false);
  EXPECT_EQ(WaitForSingleObject(client, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(SetEvent(client));
  // ...and the owner opening its link drains it.
  HANDLE owner = CreateEvent("Event::SimComRequest.Com10", true);
  EXPECT_EQ(WaitForSingleObject(owner, 0), WAIT_TIMEOUT);
  CloseHandle(owner);
  CloseHandle(client);
}

TEST_F(NamedObjectsTest, SharedMemoryCrossesProcessesAndCanBeZeroed) {
  HANDLE m = CreateFileMapping("Share::SimComRequest.Com10", 1024, true);
  ASSERT_NE(m, 0u);
  const char* view = static_cast<const char*>(MapViewOfFile(m));
  ASSERT_NE(view, nullptr);
  Peer writer({"shm-write", "Share::SimComRequest.Com10", "0430:;"});
  EXPECT_EQ(writer.Expect("shm-written"), "1");
  EXPECT_EQ(writer.Wait(), 0);
  EXPECT_STREQ(view, "0430:;");

  HANDLE kept = CreateFileMapping("Share::SimComRequest.Com10", 1024, false);
  EXPECT_STREQ(static_cast<const char*>(MapViewOfFile(kept)), "0430:;");
  HANDLE zeroed = CreateFileMapping("Share::SimComRequest.Com10", 1024, true);
  const char* z = static_cast<const char*>(MapViewOfFile(zeroed));
  EXPECT_EQ(z[0], '\0');
  EXPECT_EQ(view[0], '\0');  // one memory
  EXPECT_EQ(std::memcmp(z, std::string(1024, '\0').data(), 1024), 0);
  CloseHandle(kept);
  CloseHandle(zeroed);
  CloseHandle(m);
}

// The names are this user's; the last handle of all processes takes them
// away, a killed process leaves them for the next run, which works on.
TEST_F(NamedObjectsTest, NamesAreTheUsersAndGoWithTheirLastHandle) {
  const std::string event = SystemPath("Event::SimComRequest.Com10", true);
  const std::string memory = SystemPath("Share::SimComRequest.Com10", false);
  HANDLE e = CreateEvent("Event::SimComRequest.Com10", true);
  HANDLE m = CreateFileMapping("Share::SimComRequest.Com10", 1024, true);
  ASSERT_NE(e, 0u) << GetLastErrorText();
  ASSERT_NE(m, 0u) << GetLastErrorText();
  EXPECT_TRUE(Exists(event));
  EXPECT_TRUE(Exists(memory));
  // Another process that opens and ends leaves them to this one.
  Peer writer({"event-set", "Event::SimComRequest.Com10", "shm-write", "Share::SimComRequest.Com10", "0430:;"});
  EXPECT_EQ(writer.Expect("shm-written"), "1");
  EXPECT_EQ(writer.Wait(), 0);
  EXPECT_TRUE(Exists(event));
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  EXPECT_STREQ(static_cast<const char*>(MapViewOfFile(m)), "0430:;");
  EXPECT_EQ(ObjectFiles().size(), 3u) << "two use files and the event's lock";
  CloseHandle(e);
  CloseHandle(m);
  EXPECT_FALSE(Exists(event)) << "the last handle removes the name";
  EXPECT_FALSE(Exists(memory));
  EXPECT_EQ(ObjectFiles(), std::vector<std::string>{}) << "and its files";

  // A killed holder leaves them behind; the next owner opens them as they
  // are and is the last to go.
  Peer killed({"register", "Class::Holder", "", "event-set", "Event::SimComRequest.Com10", "shm-write",
               "Share::SimComRequest.Com10", "x", "serve-until-closed"});
  EXPECT_EQ(killed.Expect("shm-written"), "1");
  killed.Kill();
  EXPECT_TRUE(Exists(event));
  EXPECT_TRUE(Exists(memory));
  e = CreateEvent("Event::SimComRequest.Com10", true);
  m = CreateFileMapping("Share::SimComRequest.Com10", 1024, true);
  ASSERT_NE(e, 0u) << GetLastErrorText();
  ASSERT_NE(m, 0u) << GetLastErrorText();
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT) << "the stale signal drained";
  EXPECT_TRUE(SetEvent(e));
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  CloseHandle(e);
  CloseHandle(m);
  EXPECT_FALSE(Exists(event));
  EXPECT_FALSE(Exists(memory));
  EXPECT_EQ(ObjectFiles(), std::vector<std::string>{});
}

// The last handle removes the files while others open the same name: every
// holder must hold the file the name gives, or a closing process would take
// itself for the last and remove the object under a live holder. Another
// process opens and closes the event without pause while this one opens it,
// checks that it is there and that a set reaches it, and closes it.
TEST_F(NamedObjectsTest, ARemovedNameNeverLeavesTwoHoldersApart) {
  Peer churn({"event-churn", "Event::SimComRequest.Com10", "4000"});
  const std::string event = SystemPath("Event::SimComRequest.Com10", true);
  for (int i = 0; i < 300; ++i) {
    HANDLE e = CreateEvent("Event::SimComRequest.Com10", true);
    ASSERT_NE(e, 0u) << GetLastErrorText();
    usleep(200);
    ASSERT_TRUE(Exists(event)) << "removed under a live handle, round " << i;
    HANDLE other = CreateEvent("Event::SimComRequest.Com10", false);
    ASSERT_TRUE(SetEvent(other));
    ASSERT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0) << "round " << i;
    CloseHandle(other);
    CloseHandle(e);
  }
  EXPECT_EQ(churn.Expect("churned"), "4000");
  EXPECT_EQ(churn.Wait(), 0);
  EXPECT_FALSE(Exists(event));
  EXPECT_EQ(ObjectFiles(), std::vector<std::string>{});
}

// An object under this user's name that another user made (or opened to
// others) is refused with a text that names it.
TEST_F(NamedObjectsTest, AnObjectOfAnotherUserIsRefusedByName) {
  struct Case {
    const char* name;
    bool event;
    bool otherUser;  // else open to others
  };
  const Case cases[] = {{"Event::Other", true, true},
                        {"Share::SimComRequest.Com10", false, true},
                        {"Event::SimComRequest.Com10", true, false},
                        {"Share::SimComRequest.Com10", false, false}};
  for (const Case& c : cases) {
    if (c.otherUser && getuid() != 0) continue;  // only root can make one of another user
    const std::string path = SystemPath(c.name, c.event);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(ftruncate(fd, 64), 0);
    close(fd);
    if (c.otherUser)
      ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    else
      ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    const HANDLE h = c.event ? CreateEvent(c.name, false) : CreateFileMapping(c.name, 64, false);
    EXPECT_EQ(h, 0u) << c.name;
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << c.name;
    const std::string text = GetLastErrorText();
    EXPECT_NE(text.find(path), std::string::npos) << text;
    EXPECT_NE(text.find(c.otherUser ? "belongs to user 65534" : "open to other users"), std::string::npos) << text;
    EXPECT_TRUE(Exists(path)) << "left as it is";
    unlink(path.c_str());
  }
}

// A process that holds the event's lock (stopped inside SetEvent) costs a
// SetEvent one time-out, not the whole hold.
TEST_F(NamedObjectsTest, SetEventWaitsForAHeldLockAtMostOneTimeOut) {
  constexpr UINT kTimeoutMs = 300;
  SetDefaultSendTimeout(kTimeoutMs);
  HANDLE e = CreateEvent("Event::SimComRequest.Com10", true);
  ASSERT_NE(e, 0u) << GetLastErrorText();
  const int lock = open(EventLockPath("Event::SimComRequest.Com10").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(SetEvent(e));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  EXPECT_GE(took, std::chrono::milliseconds(kTimeoutMs / 2)) << "it waited";
  EXPECT_LT(took, std::chrono::milliseconds(2 * kTimeoutMs)) << "one time-out";
  close(lock);
  EXPECT_TRUE(SetEvent(e));
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  CloseHandle(e);
}

TEST_F(NamedObjectsTest, BadNamesAndSizesAreRefused) {
  for (const char* name : {"", "a/b", "x y", "Event::..\\x", "Ev\n"}) {
    EXPECT_EQ(CreateEvent(name, true), 0u) << name;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(CreateFileMapping(name, 16, true), 0u) << name;
  }
  EXPECT_EQ(CreateEvent(nullptr, true), 0u);
  EXPECT_EQ(CreateFileMapping("Share::Big", 0, true), 0u);
  EXPECT_EQ(CreateFileMapping("Share::Big", (16u << 20) + 1, true), 0u);
  EXPECT_EQ(MapViewOfFile(12345), nullptr);
  EXPECT_FALSE(SetEvent(12345));
}

}  // namespace
