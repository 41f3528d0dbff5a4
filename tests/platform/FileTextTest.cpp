// The atomic file replacement every saved file goes through.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LinkTestSupport.h"
#include "platform/FileText.h"
#include "platform/PlatformTypes.h"

namespace {

class WriteFileAtomicTest : public plattest::PlatformTest {
 protected:
  std::string File(const char* name) const { return root_ + "/" + name; }
  static unsigned Mode(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFFu;
  }
  // The temporaries below the test's folder.
  std::vector<std::string> Temporaries() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root_))
      if (e.path().filename().string().find(".tmp") != std::string::npos) out.push_back(e.path().string());
    return out;
  }
  static std::string Read(const std::string& path) {
    std::string text;
    EXPECT_TRUE(plat::ReadWholeFile(path, &text, 1 << 20));
    return text;
  }
};

TEST_F(WriteFileAtomicTest, AReplacedFileKeepsItsModeANewOneFollowsTheUmask) {
  for (mode_t mask : {022u, 077u, 002u}) {
    const mode_t old = umask(mask);
    const std::string path = File("new.txt");
    std::remove(path.c_str());
    const bool written = plat::WriteFileAtomic(path, "new", true);
    umask(old);
    ASSERT_TRUE(written);
    EXPECT_EQ(Mode(path), 0666u & ~mask) << std::oct << mask;
  }
  for (unsigned mode : {0644u, 0660u, 0600u, 0755u}) {
    const std::string path = File("kept.txt");
    std::remove(path.c_str());
    ASSERT_TRUE(plat::WriteFileAtomic(path, "old", false));
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    for (bool durable : {false, true}) {
      ASSERT_TRUE(plat::WriteFileAtomic(path, durable ? "durable" : "new", durable)) << std::oct << mode;
      EXPECT_EQ(Mode(path), mode) << std::oct << mode;
      EXPECT_EQ(Read(path), durable ? "durable" : "new");
    }
  }
}

// A read-only file is refused (root included) and stays as it was.
TEST_F(WriteFileAtomicTest, AReadOnlyFileIsRefused) {
  const std::string path = File("readonly.txt");
  ASSERT_TRUE(plat::WriteFileAtomic(path, "old", true));
  for (unsigned mode : {0444u, 0400u, 0555u}) {
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    EXPECT_FALSE(plat::WriteFileAtomic(path, "new", true)) << std::oct << mode;
    EXPECT_EQ(plat::GetLastErrorText(), "'" + path + "' is read-only");
    EXPECT_EQ(Read(path), "old");
    EXPECT_EQ(Mode(path), mode);
  }
  EXPECT_TRUE(Temporaries().empty());
}

// A symbolic link stays a link: its target is replaced, the temporary lies
// beside the target. Relative and absolute links, chains and a link whose
// target does not exist yet.
TEST_F(WriteFileAtomicTest, ALinkIsFollowedToItsTarget) {
  ASSERT_EQ(mkdir(File("real").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(File("links").c_str(), 0700), 0);
  ASSERT_TRUE(plat::WriteFileAtomic(File("real/project.sdg"), "old", true));
  ASSERT_EQ(chmod(File("real/project.sdg").c_str(), 0640), 0);
  ASSERT_EQ(symlink("../real/project.sdg", File("links/relative.sdg").c_str()), 0);
  ASSERT_EQ(symlink(File("links/relative.sdg").c_str(), File("chain.sdg").c_str()), 0);
  ASSERT_EQ(symlink("later.sdg", File("real/dangling.sdg").c_str()), 0);
  struct Case {
    const char* link;
    const char* target;
  };
  for (const Case& c : {Case{"links/relative.sdg", "real/project.sdg"}, Case{"chain.sdg", "real/project.sdg"},
                        Case{"real/dangling.sdg", "real/later.sdg"}}) {
    const std::string text = std::string("via ") + c.link;
    ASSERT_TRUE(plat::WriteFileAtomic(File(c.link), text, true)) << c.link << ": " << plat::GetLastErrorText();
    struct stat st {};
    ASSERT_EQ(lstat(File(c.link).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.link << " stays a link";
    EXPECT_EQ(Read(File(c.target)), text) << c.link;
    EXPECT_EQ(Read(File(c.link)), text) << c.link;
  }
  EXPECT_EQ(Mode(File("real/project.sdg")), 0640u);
  EXPECT_TRUE(Temporaries().empty());
}

// A save killed between its write and its rename leaves its temporary; the
// next save of that file removes it. A temporary of a running process (a
// save under way) is left alone, as are those of other files.
TEST_F(WriteFileAtomicTest, TemporariesOfEndedProcessesGoAtTheNextSave) {
  const std::string path = File("project.sdg");
  ASSERT_TRUE(plat::WriteFileAtomic(path, "old", true));
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  ASSERT_GT(ended, 0);
  ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
  const std::string stale = root_ + "/.project.sdg.tmp" + std::to_string(ended);
  const std::string running = root_ + "/.project.sdg.tmp1";  // init always runs
  const std::string other = root_ + "/.other.sdg.tmp" + std::to_string(ended);
  for (const std::string& f : {stale, running, other}) std::ofstream(f) << "half";
  ASSERT_TRUE(plat::WriteFileAtomic(path, "new", true));
  EXPECT_EQ(Read(path), "new");
  EXPECT_NE(access(stale.c_str(), F_OK), 0) << "removed";
  EXPECT_EQ(access(running.c_str(), F_OK), 0);
  EXPECT_EQ(access(other.c_str(), F_OK), 0);
}

TEST_F(WriteFileAtomicTest, AFileThatCannotBeWrittenLeavesNothing) {
  EXPECT_FALSE(plat::WriteFileAtomic(File("missing/dir.txt"), "x", true));
  const std::string path = File("old.txt");
  ASSERT_TRUE(plat::WriteFileAtomic(path, "old", true));
  // A directory cannot be replaced by a file: the rename fails and the
  // temporary goes.
  const std::string dir = File("adir");
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  EXPECT_FALSE(plat::WriteFileAtomic(dir, "x", true));
  struct stat st {};
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(Read(path), "old");
  EXPECT_TRUE(Temporaries().empty());
}

}  // namespace
