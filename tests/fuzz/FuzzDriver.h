// The bounded fuzz drivers of whole files and frames: every seed and every
// extra input once, then a fixed number of seeded mutations of the seeds
// through an entry. Deterministic: the same inputs on every run.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzRng.h"

namespace fuzzdrive {

using File = std::string;

inline constexpr int kMutations = 3000;

inline File ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  File bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

inline File Bytes(const std::vector<std::uint8_t>& v) { return File(v.begin(), v.end()); }

// Mutations of whole files: bit flips, bytes, tokens of the format put in,
// ranges dropped or doubled, 32-bit fields set to edge values, cuts.
inline File Mutate(const std::vector<File>& seeds, const std::vector<std::string>& tokens, FuzzRng& rng) {
  File b = seeds[rng.Below(static_cast<std::uint32_t>(seeds.size()))];
  const int steps = 1 + static_cast<int>(rng.Below(6));
  for (int i = 0; i < steps; ++i) {
    const std::uint32_t size = static_cast<std::uint32_t>(b.size());
    const std::uint32_t pos = rng.Below(size + 1);
    switch (rng.Below(8)) {
      case 0:
        if (pos < size) b[pos] = static_cast<char>(b[pos] ^ (1u << rng.Below(8)));
        break;
      case 1:
        if (pos < size) b[pos] = static_cast<char>(rng.Next());
        break;
      case 2: b.insert(pos, tokens[rng.Below(static_cast<std::uint32_t>(tokens.size()))]); break;
      case 3:
        if (pos < size) b.erase(pos, 1 + rng.Below(16));
        break;
      case 4:
        if (pos < size) {
          const std::string chunk = b.substr(pos, 1 + rng.Below(64));
          b.insert(rng.Below(size + 1), chunk);
        }
        break;
      case 5: {
        static const std::uint32_t edges[] = {0,  1,   2,   3,    4,    8,    15,         16,         24,
                                              40, 255, 256, 1092, 8192, 8193, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
        const std::uint32_t v = edges[rng.Below(sizeof edges / sizeof edges[0])];
        if (pos + 4 <= size)
          for (int k = 0; k < 4; ++k) b[pos + k] = static_cast<char>(v >> (8 * k));
        break;
      }
      case 6:
        if (rng.Below(4) == 0) b.resize(rng.Below(size + 1));
        break;
      default:
        if (pos < size) b[pos] = tokens[rng.Below(static_cast<std::uint32_t>(tokens.size()))][0];
        break;
    }
  }
  return b;
}

inline std::string Printable(const File& f) {
  std::string out;
  for (unsigned char c : f.substr(0, 400)) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return f.size() > 400 ? out + "... (" + std::to_string(f.size()) + " bytes)" : out;
}

using Entry = std::string (*)(const std::uint8_t*, std::size_t);

inline std::string Run(Entry entry, const File& f) {
  return entry(reinterpret_cast<const std::uint8_t*>(f.data()), f.size());
}

// Every seed and every extra file once, then mutations of the seeds.
// With EMU63_FUZZ_SEEDS set to a directory, the seeds and extra inputs are
// also written there ("<test>-<n>"), as a start corpus for the libFuzzer
// target of the same entry.
inline void WriteSeedFiles(const std::vector<File>& seeds, const std::vector<File>& once) {
  const char* dir = std::getenv("EMU63_FUZZ_SEEDS");
  if (dir == nullptr || *dir == '\0') return;
  const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  int n = 0;
  for (const std::vector<File>* list : {&seeds, &once})
    for (const File& f : *list) {
      std::ofstream out(std::string(dir) + "/" + test + "-" + std::to_string(n++), std::ios::binary);
      out.write(f.data(), static_cast<std::streamsize>(f.size()));
    }
}

// The same for entries whose seeds are byte vectors.
inline void WriteSeedFiles(const std::vector<std::vector<std::uint8_t>>& seeds) {
  std::vector<File> files;
  for (const std::vector<std::uint8_t>& s : seeds) files.push_back(Bytes(s));
  WriteSeedFiles(files, {});
}

inline void Drive(Entry entry, const std::vector<File>& seeds, const std::vector<File>& once,
                  const std::vector<std::string>& tokens, std::uint64_t seed, int mutations = kMutations) {
  WriteSeedFiles(seeds, once);
  for (const std::vector<File>* list : {&seeds, &once})
    for (const File& f : *list) {
      const std::string e = Run(entry, f);
      ASSERT_TRUE(e.empty()) << e << ": " << Printable(f);
    }
  FuzzRng rng{seed};
  for (int i = 0; i < mutations; ++i) {
    const File f = Mutate(seeds, tokens, rng);
    const std::string e = Run(entry, f);
    ASSERT_TRUE(e.empty()) << e << " (mutation " << i << "): " << Printable(f);
  }
}

}  // namespace fuzzdrive
