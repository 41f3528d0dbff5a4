/*
 * Packs named byte blocks into one contiguous image and finds them again in such an image. Writing
 * builds the whole image in memory before any file is touched, so a rejected list leaves the disk
 * alone. Open only loads the bytes and hands them to Parse, which keeps the image whole and
 * records offsets into it. Find then returns views into that image, not copies.
 */
#include "platform/BitmapContainer.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "LeBytes.h"

namespace bcr {

std::vector<std::uint8_t> Serialize(const std::vector<Entry>& entries) {
  if (entries.empty() || entries.size() > kMaxEntries) return {};
  std::uint64_t total = kFileHeaderSize + kEntrySize * entries.size();
  for (const Entry& e : entries) {
    if (e.name.empty() || e.name.size() >= kNameSize || e.name.find('\0') != std::string::npos) return {};
    total += e.data.size();
    // Tested after each addition, so the sum stays small and the later casts of offsets and
    // lengths to 32 bits lose nothing.
    if (total > kMaxFileSize) return {};
  }
  std::vector<std::uint8_t> out(static_cast<std::size_t>(total), 0);
  std::memcpy(out.data(), kMagic, 4);
  le::StoreU32(out.data(), 4, static_cast<std::uint32_t>(entries.size()));
  // Data follows the table without gaps: two entries of 10 and 5 bytes start at 8 + 48 = 56 and at
  // 66, and the image ends at 71.
  std::size_t dataAt = kFileHeaderSize + kEntrySize * entries.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    const std::size_t at = kFileHeaderSize + kEntrySize * i;
    std::memcpy(out.data() + at, e.name.data(), e.name.size());  // rest stays NUL
    le::StoreU32(out.data(), at + 16, static_cast<std::uint32_t>(dataAt));
    le::StoreU32(out.data(), at + 20, static_cast<std::uint32_t>(e.data.size()));
    if (!e.data.empty()) std::memcpy(out.data() + dataAt, e.data.data(), e.data.size());
    dataAt += e.data.size();
  }
  return out;
}

int WriteContainerFile(const std::string& path, const std::vector<Entry>& entries) {
  const std::vector<std::uint8_t> bytes = Serialize(entries);
  // A valid image has at least a header and one table row, so empty can only mean refusal.
  if (bytes.empty()) return 0;
  const std::string tmp = path + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) return 0;
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    f.flush();
    if (!f) {
      f.close();
      std::remove(tmp.c_str());
      return 0;
    }
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return 0;
  }
  return 1;
}

void Container::Clear() {
  bytes_.clear();
  entries_.clear();
}

int Container::Parse(std::vector<std::uint8_t> bytes) {
  Clear();
  const std::uint64_t size = bytes.size();
  if (size < kFileHeaderSize || size > kMaxFileSize) return 0;
  if (std::memcmp(bytes.data(), kMagic, 4) != 0) return 0;
  const std::uint32_t count = le::LoadU32(bytes.data(), 4);
  if (count < 1 || count > kMaxEntries) return 0;
  // The loop below reads table rows without bounds checks and relies on this test.
  if (kFileHeaderSize + static_cast<std::uint64_t>(kEntrySize) * count > size) return 0;

  std::vector<Slot> slots;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t at = kFileHeaderSize + kEntrySize * i;
    const char* name = reinterpret_cast<const char*>(bytes.data() + at);
    const void* nul = std::memchr(name, 0, kNameSize);
    if (nul == nullptr) continue;  // not terminated inside its field
    const std::size_t len = static_cast<std::size_t>(static_cast<const char*>(nul) - name);
    if (len == 0) continue;
    const std::uint32_t offset = le::LoadU32(bytes.data(), at + 16);
    const std::uint32_t length = le::LoadU32(bytes.data(), at + 20);
    if (static_cast<std::uint64_t>(offset) + length > size) continue;  // 64-bit sum: no wrap
    slots.push_back(Slot{std::string(name, len), offset, length});
  }
  // Slots hold offsets, not pointers, so they stay right when the buffer moves. Both members are
  // set only here, after the early returns.
  bytes_ = std::move(bytes);
  entries_ = std::move(slots);
  return 1;
}

int Container::Open(const std::string& path) {
  Clear();
  std::ifstream f(path, std::ios::binary);
  if (!f) return 0;
  f.seekg(0, std::ios::end);
  const std::streamoff end = f.tellg();
  // A failed tellg gives -1, which must be caught before the conversion to an unsigned size.
  if (end < 0 || static_cast<std::uint64_t>(end) > kMaxFileSize) return 0;
  f.seekg(0, std::ios::beg);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(end));
  if (!bytes.empty()) f.read(reinterpret_cast<char*>(bytes.data()), end);
  if (!f) return 0;
  return Parse(std::move(bytes));
}

// The span is valid only until the next Parse, Open or Clear, or the container's end. A
// zero-length entry looks the same as a missing name.
std::span<const std::uint8_t> Container::Find(const std::string& name) const {
  for (const Slot& s : entries_) {
    if (s.name == name) return std::span<const std::uint8_t>(bytes_.data() + s.offset, s.length);
  }
  return {};
}

}  // namespace bcr
