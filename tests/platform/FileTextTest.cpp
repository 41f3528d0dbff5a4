// The atomic file replacement every saved file goes through.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "LinkTestSupport.h"
#include "platform/FileText.h"

namespace {

class WriteFileAtomicTest : public plattest::PlatformTest {
 protected:
  std::string File(const char* name) const { return root_ + "/" + name; }
  static unsigned Mode(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFFu;
  }
  static std::string Read(const std::string& path) {
    std::string text;
    EXPECT_TRUE(plat::ReadWholeFile(path, &text, 1 << 20));
    return text;
  }
};

TEST_F(WriteFileAtomicTest, AReplacedFileKeepsItsModeANewOneIsPrivate) {
  for (unsigned mode : {0644u, 0660u, 0400u, 0755u}) {
    const std::string path = File("kept.txt");
    std::remove(path.c_str());
    ASSERT_TRUE(plat::WriteFileAtomic(path, "old", false));
    EXPECT_EQ(Mode(path), 0600u) << "a new file";
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    for (bool durable : {false, true}) {
      ASSERT_TRUE(plat::WriteFileAtomic(path, durable ? "durable" : "new", durable)) << std::oct << mode;
      EXPECT_EQ(Mode(path), mode) << std::oct << mode;
      EXPECT_EQ(Read(path), durable ? "durable" : "new");
    }
  }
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
  if (DIR* d = opendir(root_.c_str())) {
    while (dirent* e = readdir(d)) EXPECT_EQ(std::string(e->d_name).find(".tmp"), std::string::npos) << e->d_name;
    closedir(d);
  }
}

}  // namespace
