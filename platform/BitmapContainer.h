// Bitmap container (".bcr"): a file of named packed bitmaps.
//
// The front panel takes its pictures from these files; the generator in
// tools/panelart writes them at build time with the same serialiser.
//
// Layout (little-endian):
//
//   offset  size        meaning
//   0       4           magic "BCR1"
//   4       4           u32 entry count, 1..64
//   8       24 x count  entry table:
//                         +0  16  name, NUL-padded, at least one NUL
//                         +16  4  u32 offset of the data from the file start
//                         +20  4  u32 length of the data in bytes
//   ...                 entry data (one packed DIB each)
//
// Reading checks everything that comes from the file: a file larger than
// 64 MiB, a wrong magic, a count outside 1..64 or a table beyond the end
// leaves the container empty; an entry whose name is not NUL-terminated or
// whose data does not lie inside the file is skipped, the others stay usable.
// The first of several entries with one name wins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace bcr {

inline constexpr char kMagic[4] = {'B', 'C', 'R', '1'};
inline constexpr std::size_t kFileHeaderSize = 8;
inline constexpr std::size_t kEntrySize = 24;
inline constexpr std::size_t kNameSize = 16;
inline constexpr std::uint32_t kMaxEntries = 64;
inline constexpr std::uint64_t kMaxFileSize = 64ull * 1024 * 1024;

struct Entry {
  std::string name;  // 1..15 characters
  std::vector<std::uint8_t> data;
};

// The file's bytes for the entries in their order; empty when there are no
// entries, more than 64, a name is empty, longer than 15 characters or holds
// a NUL, or the file would exceed 64 MiB.
std::vector<std::uint8_t> Serialize(const std::vector<Entry>& entries);

// Writes the serialised entries to path through a temporary file renamed
// over it. 1 done, 0 failed (nothing left behind).
int WriteContainerFile(const std::string& path, const std::vector<Entry>& entries);

class Container {
 public:
  // Takes the bytes of a container; 1 when the file header is sound (some
  // entries may still have been skipped), 0 otherwise (empty container).
  int Parse(std::vector<std::uint8_t> bytes);
  // Reads and parses a file; 0 when it cannot be read or is not sound.
  int Open(const std::string& path);
  void Clear();

  bool IsOpen() const { return !bytes_.empty(); }
  // Number of usable entries.
  std::size_t Count() const { return entries_.size(); }
  // The data of the entry with that name; empty when there is none.
  std::span<const std::uint8_t> Find(const std::string& name) const;
  const std::string& NameAt(std::size_t i) const { return entries_[i].name; }

 private:
  struct Slot {
    std::string name;
    std::uint32_t offset;
    std::uint32_t length;
  };
  std::vector<std::uint8_t> bytes_;
  std::vector<Slot> entries_;
};

}  // namespace bcr
