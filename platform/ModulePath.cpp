/*
 * Asks the dynamic loader which file holds a code address, or the kernel which file the process
 * runs, and cuts the directory from the answer. GetModuleDirectory goes through GetModuleFileName
 * and then CutDirectory, while ProgramDirectory builds on GetProgramFileName. No state is kept
 * between calls, and each failure leaves the output string empty.
 */
#include "platform/ModulePath.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>

namespace plat {

int CutDirectory(const char* path, std::string& dir) {
  dir.clear();
  if (path == nullptr) return 0;
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return 0;
  dir.assign(path, static_cast<std::size_t>(slash - path) + 1);
  return 1;
}

int GetModuleFileName(const void* address, std::string& path) {
  path.clear();
  Dl_info info{};
  const void* probe = address != nullptr ? address : reinterpret_cast<const void*>(&GetModuleFileName);
  if (dladdr(probe, &info) == 0 || info.dli_fname == nullptr) return 0;
  path = info.dli_fname;
  return 1;
}

int GetModuleDirectory(const void* address, std::string& dir) {
  std::string path;
  const void* probe = address != nullptr ? address : reinterpret_cast<const void*>(&GetModuleDirectory);
  if (!GetModuleFileName(probe, path)) {
    dir.clear();
    return 0;
  }
  return CutDirectory(path.c_str(), dir);
}

int GetProgramFileName(std::string& path) {
  char buf[4096];
  // readlink writes no terminating zero, so the count it returns is the only mark of where the
  // name ends.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) {
    path.clear();
    return 0;
  }
  path.assign(buf, static_cast<std::size_t>(n));
  return 1;
}

std::string ProgramDirectory() {
  std::string path;
  if (!GetProgramFileName(path)) return std::string();
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace plat
