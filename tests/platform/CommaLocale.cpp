#include "CommaLocale.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plattest {

std::string CommaLocalePath() {
  const std::string dir = TEST_LOCPATH;
  const std::string target = dir + "/de_DE.UTF-8";
  struct stat st {};
  if (stat((target + "/LC_NUMERIC").c_str(), &st) == 0) return dir;
  mkdir(dir.c_str(), 0755);
  // Built beside its place and renamed, so parallel test programs never see
  // half a locale.
  const std::string scratch = dir + "/build." + std::to_string(getpid());
  const std::string command = "localedef -i de_DE -f UTF-8 '" + scratch + "' >/dev/null 2>&1";
  int rc = std::system(command.c_str());
  (void)rc;  // localedef warns with exit code 1 and still writes the locale
  if (stat((scratch + "/LC_NUMERIC").c_str(), &st) != 0) {
    std::system(("rm -rf '" + scratch + "'").c_str());
    return std::string();
  }
  if (rename(scratch.c_str(), target.c_str()) != 0) std::system(("rm -rf '" + scratch + "'").c_str());
  return stat((target + "/LC_NUMERIC").c_str(), &st) == 0 ? dir : std::string();
}

CommaLocale::CommaLocale() {
  std::string path = CommaLocalePath();
  if (path.empty()) return;
  setenv("LOCPATH", path.c_str(), 1);
  active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr && std::strcmp(std::localeconv()->decimal_point, ",") == 0;
}

CommaLocale::~CommaLocale() {
  std::setlocale(LC_ALL, "C");
  unsetenv("LOCPATH");
}

}  // namespace plattest
