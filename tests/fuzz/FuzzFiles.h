// Files of the fuzz entries: a private work directory per process (on
// /dev/shm when there is one, removed at exit or, after a crash, by the
// next run) and whole-file reads and writes.
#pragma once

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace fuzzfiles {

// Removes the work directories of `prefix` in `base` that processes no
// longer running left behind: an input that crashes ends the fuzzer without
// its exit handlers, and the next run of any entry of the prefix cleans up.
inline void RemoveStaleWorkDirectories(const std::string& base, const std::string& prefix) {
  DIR* d = opendir(base.c_str());
  if (d == nullptr) return;
  std::vector<std::string> stale;
  const std::string stem = prefix + "-";
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.compare(0, stem.size(), stem) != 0) continue;
    const char* digits = name.c_str() + stem.size();
    char* end = nullptr;
    const long pid = std::strtol(digits, &end, 10);
    if (end == digits || *end != '-' || std::strlen(end) != 7 || pid <= 0 || pid == getpid()) continue;
    struct stat st {};
    if (lstat((base + "/" + name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) continue;
    if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) stale.push_back(base + "/" + name);
  }
  closedir(d);
  std::error_code ignored;
  for (const std::string& dir : stale) std::filesystem::remove_all(dir, ignored);
}

// Makes "<prefix>-<pid>-XXXXXX" with the given sub-directories; removed at
// exit, or by the next run when this one crashes.
inline std::string MakeWorkDirectory(const char* prefix, std::initializer_list<const char*> subdirectories) {
  const std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  RemoveStaleWorkDirectories(base, prefix);
  std::string pattern = base + "/" + prefix + "-" + std::to_string(getpid()) + "-XXXXXX";
  const char* made = mkdtemp(pattern.data());
  const std::string d = made != nullptr ? made : "/tmp";
  for (const char* sub : subdirectories) mkdir((d + sub).c_str(), 0700);
  if (made != nullptr) {
    static std::vector<std::string> toRemove;
    if (toRemove.empty())
      std::atexit([] {
        std::error_code ignored;
        for (const std::string& dir : toRemove) std::filesystem::remove_all(dir, ignored);
      });
    toRemove.push_back(d);
  }
  return d;
}

inline bool WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The file's bytes, "<missing>" when it cannot be read.
inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return "<missing>";
  std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

}  // namespace fuzzfiles
