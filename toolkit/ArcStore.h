// The toolkit's key/value store: a tree of sections addressed by '\'-
// separated paths, each holding ordered items (key, value). Values are texts
// (typed puts and gets convert numbers, times, colours and placements) or
// binary blocks. The store is filled and emptied through the application
// profile (SaveToProfile, LoadFromProfile) and through archive texts.
//
// Item values in memory: a text whose first character is '#' is kept as
// "\043..." (every put but WriteRaw), so a stored text beginning with '#' is
// always a binary item: '#', its length, ';' and the block's number.
//
// Paths resolve against the current path: ".\X" is the current path followed
// by "\X"; ".." is the current path up to its last '\' (and stays ".." at the
// top level); anything else is taken as it is. Paths and keys compare without
// case (the store's one case fold); the case first given is kept.
//
// Archive text (CR LF lines, header never scrambled):
//
//   [VqArcHdr]
//   FileType=<text>          FileVersion=<int>     ToolVersion=<text>
//   FileName=<name or <CLIPBOARD>>                 FileDate=dd.mm.yyyy hh:mm:ss
//   CheckSum=<unsigned>      DataCrypt=<int>       (ends the header)
//   <empty line>
//   [<section path>]                 one block per section, then an empty line
//   key=value                        a text of at most 64 characters
//   key=$n  key$1=... key$n=...      a longer text in 64-character pieces
//                                    (edge blanks of a piece as "\040")
//   key=#len;32  key#0000=<hex>...   a binary block, 32 bytes a data line
//
// Limits a reader holds the text to (anything else fails the read and leaves
// the store as it was): lines up to 65536 bytes, binary lengths 1..2097152,
// piece counts 1..499, hexadecimal digits in pairs, data lines inside their
// block. The writer refuses (0, file untouched) what its reader would not
// read back: any line (header, section, item, piece or data line) over 65536
// bytes, so a section path or key of that length too; keys with '=', '$',
// '#', bytes below 32, edge blanks or a leading '[' or ';'; more than 499
// pieces; binary blocks over 2097152 bytes; and, with EscapeValues off,
// values with bytes below 32 or the text "\040". With EscapeValues on every value is
// written with C escapes ('\' too) and the reader decodes it once as it
// stores it: values are held decoded, ReadString gives them as they are, and
// any number of saves and loads keeps them. An archive whose writer left '\'
// itself unescaped decodes the same way (a '\' that starts no escape stays).
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Crc32.h"
#include "platform/Placement.h"
#include "platform/RegistryStore.h"

namespace toolkit {

using COLORREF = std::uint32_t;

// The archives' checksum: the shared 32-bit checksum ("abc" 0xA6FFBCB0).
inline std::uint32_t ArcCrcUpdate(std::uint32_t crc, const void* data, std::uint32_t length) {
  return Crc32Update(crc, static_cast<const unsigned char*>(data), length);
}
inline std::uint32_t ArcCrc(const void* data, std::uint32_t length) {
  return Crc32(static_cast<const unsigned char*>(data), length);
}

// The archive's line scrambler: an involution that keeps the length, leaves
// an empty line empty and never yields the bytes 0, 10 or 13.
void ScrambleLine(std::string& line);
// key: the text before the first '=' trimmed of blanks; value: the text
// after it without trailing blanks (leading ones kept). A line without '='
// gives the trimmed line and an empty value.
void SplitKeyValue(const std::string& line, std::string* key, std::string* value);

constexpr std::uint32_t kMaxBinaryPut = 262144;     // WriteBinary
constexpr std::uint32_t kMaxBinaryBlock = 2097152;  // archives
constexpr std::size_t kMaxArchiveLine = 65536;
constexpr int kMaxPieces = 499;

class CArcSection {
 public:
  CArcSection() = default;
  CArcSection(const CArcSection&) = delete;
  CArcSection& operator=(const CArcSection&) = delete;

  int PutText(const std::string& key, const std::string& value, int escape);
  int PutBinary(const std::string& key, const void* data, std::uint32_t length);
  int GetText(const std::string& key, std::string* out, int unescape, int restoreHash) const;
  int GetBinary(const std::string& key, void* buffer, std::uint32_t* length) const;
  int GetBinaryRef(const std::string& key, const std::uint8_t** data, std::uint32_t* length) const;
  int GetBinaryPart(const std::string& key, void* buffer, std::int32_t offset, std::int32_t count) const;
  int NextItem(std::string* key, std::string* value, int restoreHash);
  int NextHistoryItem(std::string* key, std::string* value, int restoreHash);
  int CopyItems(const CArcSection& source);
  void Pack();
  void Unpack();
  void ClearItems();

  void ResetCursors() { itemCursor_ = historyCursor_ = 0; }
  std::size_t ItemCount() const { return keys_.size(); }
  const std::string& KeyAt(std::size_t i) const { return keys_[i]; }
  const std::string& ValueAt(std::size_t i) const { return values_[i]; }
  std::size_t HistoryCount() const { return historyKeys_.size(); }
  const std::string& HistoryKeyAt(std::size_t i) const { return historyKeys_[i]; }
  const std::string& HistoryValueAt(std::size_t i) const { return historyValues_[i]; }
  // The block of a binary item text ("#len;id"), nullptr for anything else.
  const std::vector<std::uint8_t>* BlockOf(const std::string& value) const;

 private:
  std::uint32_t AddBlock(std::vector<std::uint8_t> block);
  void FreeBlockOf(const std::string& value);
  long Find(const std::string& key) const;
  // The value of `key`, added (empty) when new.
  std::string& Slot(const std::string& key);

  std::vector<std::string> keys_, values_;
  std::map<std::string, std::size_t> index_;
  std::vector<std::string> historyKeys_, historyValues_;
  std::string packed_;
  std::size_t itemCursor_ = 0, historyCursor_ = 0;
  std::map<std::uint32_t, std::vector<std::uint8_t>> blocks_;
  std::uint32_t nextBlock_ = 1;
};

class CArcStore {
 public:
  CArcStore() = default;
  ~CArcStore() { Clear(); }
  CArcStore(const CArcStore&) = delete;
  CArcStore& operator=(const CArcStore&) = delete;

  std::string FileType = "unknown";
  std::int32_t FileVersion = 1;
  std::string ToolVersion = "unknown";
  int DataCrypt = 0;
  bool CheckSumOn = false;
  bool EscapeValues = false;
  bool CheckSumError = false;
  std::string FileDate;
  std::string FileName;
  std::uint32_t CheckSum = 0;

  int OpenSection(const std::string& path);
  int SelectSection(const std::string& path);
  int DeleteSection(const std::string& path, int withSubsections);
  int CopySection(const std::string& toPath, CArcStore& source, const std::string& fromPath, int withSubsections);
  int PushSection();
  int PopSection();
  int GetNextItem(std::string* key, std::string* value);
  int GetNextHistoryItem(std::string* key, std::string* value, const char* filter);

  int WriteRaw(const std::string& key, const std::string& text);
  int WriteString(const std::string& key, const std::string& text);
  int WriteLong(const std::string& key, std::int32_t value);
  int WriteFloat(const std::string& key, float value);
  int WriteDouble(const std::string& key, double value);
  int WriteLongPair(const std::string& key, std::int32_t a, std::int32_t b);
  int WriteFloatLong(const std::string& key, float a, std::int32_t b);
  int WriteDoubleLong(const std::string& key, double a, std::int32_t b);
  int WriteColor(const std::string& key, COLORREF color);
  int WritePlacementItem(const std::string& key, const plat::WINDOWPLACEMENT& wp);
  int WriteTime(const std::string& key, std::time_t time);
  int WriteBinary(const std::string& key, const void* data, std::uint32_t length);

  int ReadString(const std::string& key, std::string* text);
  int ReadLong(const std::string& key, std::int32_t* value);
  int ReadShort(const std::string& key, std::int16_t* value);
  int ReadDouble(const std::string& key, double* value);
  int ReadFloat(const std::string& key, float* value);
  int ReadLongPair(const std::string& key, std::int32_t* a, std::int32_t* b);
  int ReadFloatLong(const std::string& key, float* a, std::int32_t* b);
  int ReadDoubleLong(const std::string& key, double* a, std::int32_t* b);
  int ReadColor(const std::string& key, COLORREF* color);
  int ReadPlacementItem(const std::string& key, plat::WINDOWPLACEMENT* wp);
  int ReadTime(const std::string& key, std::time_t* time);
  int ReadBinary(const std::string& key, void* buffer, std::uint32_t* length);
  int GetBinaryRef(const std::string& key, const std::uint8_t** data, std::uint32_t* length);
  int ReadBinaryPart(const std::string& key, void* buffer, std::int32_t offset, std::int32_t count);

  // Application profile: every text item of every section as the entry
  // "<path>\<section path>"/key, in one batch of the registry store; 0 when a
  // write failed. A section whose key would lie deeper than the store's
  // limit (plat::kRegMaxKeyDepth, 512 levels below HKEY_CURRENT_USER,
  // "Software\<registry key>\<profile>" and `path` included) refuses the
  // whole save with 0 before anything is written. The root key is not used
  // (everything goes to the application profile).
  int SaveToProfile(plat::HKEY root, const std::string& path);
  // The values of `path` into the current section, its subkeys as sections
  // beside each other (below the current path); the first subkey's section is
  // current afterwards. Names over 254 characters and non-string or empty
  // values are skipped. 0 (nothing created anywhere) when `path` is missing.
  // Subkeys load to any depth the store holds (the same 512-level limit), so
  // every tree SaveToProfile saved with 1 loads whole.
  int LoadFromProfile(plat::HKEY root, const std::string& path);

  // To the file `path` (atomically) or, for null, the clipboard.
  int WriteArchive(const char* path, int writeHistory);
  int ReadArchive(const char* path);
  int PeekClipboardArchive(const char* fileType, std::string* date);
  // Archive text as WriteArchive would write it; false when refused.
  bool BuildArchiveText(const std::string& fileName, int writeHistory, std::string* text);
  // Reads archive text; on failure the store is left as it was.
  int ParseArchiveText(const std::string& text, bool fromClipboard);

  std::uint32_t ComputeCheckSum();
  void PackAll();
  void UnpackAll();
  void Clear();

  const std::string& CurrentPath() const { return currentPath_; }
  CArcSection* Current() const { return current_; }
  std::size_t SectionCount() const { return sections_.size(); }
  const std::string& SectionPath(std::size_t i) const { return paths_[i]; }
  // Section i in creation order, whatever its path resolves to now (a section
  // named ".." is found by its path only from the top level).
  const CArcSection* SectionAt(std::size_t i) const { return sections_[i].get(); }

 private:
  std::string Resolve(const std::string& path) const;
  long FindSection(const std::string& resolved) const;
  void SwapContent(CArcStore& other);
  int LoadKey(plat::HKEY key, std::string sectionPath, int depth, std::string* firstChild);

  std::vector<std::string> paths_;
  std::vector<std::unique_ptr<CArcSection>> sections_;
  std::map<std::string, std::size_t> pathIndex_;
  CArcSection* current_ = nullptr;
  std::string currentPath_;
  std::vector<CArcSection*> stack_;
};

}  // namespace toolkit
