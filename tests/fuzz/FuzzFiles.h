// Files of the fuzz entries: a private work directory per process (on
// /dev/shm when there is one, removed at exit) and whole-file reads and
// writes.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace fuzzfiles {

// Makes "<prefix>-XXXXXX" with the given sub-directories; removed at exit.
inline std::string MakeWorkDirectory(const char* prefix, std::initializer_list<const char*> subdirectories) {
  std::string pattern = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm/" : "/tmp/") + prefix + "-XXXXXX";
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
