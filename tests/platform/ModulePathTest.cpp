/*
 * Checks how a directory is cut from a path and how the running program finds its own file.
 * CutDirectory keeps the trailing slash, and so does GetModuleDirectory, while ProgramDirectory
 * leaves it out.
 */
#include "platform/ModulePath.h"

#include <gtest/gtest.h>

#include <string>

TEST(ModuleDirectory, CutsAfterTheLastSlash) {
  const std::string longPath = "/" + std::string(292, 'd') + "/lib.so";  // 300 characters
  const struct {
    const char* path;
    int ok;
    std::string dir;
  } cases[] = {{"/x.so", 1, "/"},
               {"x.so", 0, ""},
               {"/usr/lib/libEmu6xFront.so", 1, "/usr/lib/"},
               {"./a/b.so", 1, "./a/"},
               {longPath.c_str(), 1, longPath.substr(0, longPath.size() - 6)}};
  for (const auto& c : cases) {
    // A non-empty start value shows that a path without a slash empties `dir` instead of leaving
    // the old text in it.
    std::string dir = "stale";
    EXPECT_EQ(plat::CutDirectory(c.path, dir), c.ok) << c.path;
    EXPECT_EQ(dir, c.dir) << c.path;
  }
  EXPECT_EQ(longPath.size(), 300u);
  std::string dir;
  EXPECT_EQ(plat::GetModuleDirectory(nullptr, dir), 1);  // here: the test program's own directory
  EXPECT_EQ(dir.back(), '/');
}

TEST(ModuleDirectory, TheProgramFileIsAbsoluteAndHoldsItsDirectory) {
  std::string path;
  ASSERT_EQ(plat::GetProgramFileName(path), 1);
  ASSERT_EQ(path.front(), '/');
  // Tied to the name of the test binary, so renaming that program means changing this text too.
  EXPECT_EQ(path.substr(path.rfind('/')), "/test_platform");
  EXPECT_EQ(plat::ProgramDirectory(), path.substr(0, path.rfind('/')));
}
