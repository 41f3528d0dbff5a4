/*
 * Keeps a tree of named sections holding text and binary items, and moves it to and from registry
 * profiles and line-based text archives on disk or the clipboard. The store keeps sections in
 * creation order with a case-folded path index, and typed reads and writes go through text items
 * of the current section, so a section must be opened or selected first. Binary data sits in
 * per-section blocks that a "#length;id" value points to. Saving builds the whole archive in
 * memory before anything is written; loading parses into a scratch store that replaces the content
 * only on success.
 */
#include "toolkit/ArcStore.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/FileText.h"
#include "toolkit/AppProfile.h"
#include "toolkit/PathsTime.h"
#include "toolkit/StoreBackends.h"
#include "toolkit/StringX.h"

namespace toolkit {
namespace {

constexpr char kMagic[] = "[VqArcHdr]";
// The writer refuses a larger text and the reader passes the same bound to the file read, so both
// must use one limit.
constexpr std::size_t kMaxArchiveFile = 256u << 20;
// Longest value, in characters, that is written on a single line; a longer one is cut into pieces
// of this size.
constexpr std::size_t kPiece = 64;

std::string Fold(const std::string& s) { return plat::FoldCase(s); }

// A leading '#' marks a stored value as a reference to a binary block, which is why text beginning
// with '#' has to be stored in another form.
bool IsBinaryText(const std::string& v) { return !v.empty() && v[0] == '#'; }

// Turns the stored form of such text back: the four characters \043 at the front become '#', so
// \043abc reads as #abc. Other values pass unchanged.
std::string RestoreHash(const std::string& v) { return v.compare(0, 4, "\\043") == 0 ? "#" + v.substr(4) : v; }

// The scrambler's table: the bytes other than 0, 10 and 13 shuffled once and
// swapped in pairs, so applying it twice gives the byte back.
constexpr std::array<unsigned char, 256> MakeScrambleTable() {
  std::array<unsigned char, 256> order{};
  int n = 0;
  for (int b = 0; b < 256; ++b)
    if (b != 0 && b != 10 && b != 13) order[n++] = static_cast<unsigned char>(b);
  // The seed and the steps below fix the table. A change to either would make scrambled archives
  // already written unreadable.
  std::uint32_t seed = 0x2545F491u;
  for (int i = n - 1; i > 0; --i) {
    seed = seed * 1103515245u + 12345u;
    int j = static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(i + 1));
    unsigned char t = order[i];
    order[i] = order[j];
    order[j] = t;
  }
  std::array<unsigned char, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = static_cast<unsigned char>(b);
  // 253 bytes take part, so the last one in the shuffled order has no partner and maps to itself,
  // as do 0, 10 and 13. A scrambled line therefore gains no line break it did not have.
  for (int i = 0; i + 1 < n; i += 2) {
    table[order[i]] = order[i + 1];
    table[order[i + 1]] = order[i];
  }
  return table;
}
constexpr std::array<unsigned char, 256> kScramble = MakeScrambleTable();

bool HasControl(const std::string& s) {
  for (unsigned char c : s)
    if (c < 32) return true;
  return false;
}

// A key is refused if the reader would misread its line: '=' ends the key, '$' and '#' introduce
// piece and offset numbers, edge blanks are trimmed, and a leading '[' or ';' means a section or a
// comment. An empty key passes.
bool KeyWritable(const std::string& k) {
  if (HasControl(k) || k.find_first_of("=$#") != std::string::npos) return false;
  if (!k.empty() && (k.front() == ' ' || k.back() == ' ' || k.front() == '[' || k.front() == ';')) return false;
  return true;
}

// Accepts leading blanks and then decimal digits only; a sign, a trailing blank or an empty text
// fails, and *out is then left alone.
bool ParseUnsigned(const std::string& text, std::uint64_t limit, std::uint64_t* out) {
  std::string t = text;
  while (!t.empty() && t.front() == ' ') t.erase(t.begin());
  if (t.empty()) return false;
  std::uint64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    // Testing after each digit keeps v within the limit before the next multiplication, so with
    // the 32-bit limits used here the 64-bit sum cannot wrap.
    if (v > limit) return false;
  }
  *out = v;
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool ParseInt(const std::string& text, std::int32_t* out) { return ParseLong(text, out) != 0; }

// Lines of an archive text: '\n' ends a line, a CR before it is dropped.
class LineReader {
 public:
  // Only a reference is kept, so the text must outlive the reader.
  explicit LineReader(const std::string& text) : text_(text) {}
  // False at the end or for a line over the limit (*tooLong then set).
  bool Next(std::string* line, bool* tooLong) {
    // A final line without '\n' is still delivered, while a text that ends in '\n' gives no extra
    // empty line.
    if (pos_ >= text_.size()) return false;
    std::size_t nl = text_.find('\n', pos_);
    std::size_t end = nl == std::string::npos ? text_.size() : nl;
    std::size_t len = end - pos_;
    if (len > 0 && text_[end - 1] == '\r') --len;
    // The length is measured without the line ending. The position does not move on failure, so a
    // further call fails in the same way.
    if (len > kMaxArchiveLine) {
      *tooLong = true;
      return false;
    }
    line->assign(text_, pos_, len);
    pos_ = nl == std::string::npos ? text_.size() : nl + 1;
    return true;
  }

 private:
  const std::string& text_;
  std::size_t pos_ = 0;
};

std::string TrimBoth(const std::string& s) {
  std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return std::string();
  std::size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

// The clipboard's bytes, unchanged either way (values need not be UTF-8).
std::string ClipboardText() {
  CClipboardText clip;
  DWORD size = 0;
  const char* data = clip.GetData(&size);
  // The reported size counts the terminator, which is not part of the text.
  std::string text = data ? std::string(data, size - 1) : std::string();
  clip.ReleaseData();
  return text;
}

bool SetClipboardText(const std::string& text) {
  return !text.empty() && CClipboardText().SetText(text.data(), text.size()) != 0;
}

}  // namespace

// Serves both directions, as the table is its own inverse: the writer scrambles with it and the
// reader restores with it. The length never changes.
void ScrambleLine(std::string& line) {
  for (char& c : line) c = static_cast<char>(kScramble[static_cast<unsigned char>(c)]);
}

// Splits at the first '=', so a value may contain more of them. The key loses blanks at both ends
// but the value only trailing ones: "a = b " gives "a" and " b". Without '=' the whole line is the
// key and the value is empty.
void SplitKeyValue(const std::string& line, std::string* key, std::string* value) {
  std::size_t eq = line.find('=');
  if (eq == std::string::npos) {
    *key = TrimBoth(line);
    value->clear();
    return;
  }
  *key = TrimBoth(line.substr(0, eq));
  std::string v = line.substr(eq + 1);
  std::size_t b = v.find_last_not_of(' ');
  v.resize(b == std::string::npos ? 0 : b + 1);
  *value = v;
}

// ---- CArcSection ----------------------------------------------------------

long CArcSection::Find(const std::string& key) const {
  auto it = index_.find(Fold(key));
  return it == index_.end() ? -1 : static_cast<long>(it->second);
}

// Finds the block behind a value such as "#5;2" by the id after the semicolon, here 2; the length
// in the text is not consulted. Null means the value is plain text or its block does not exist.
const std::vector<std::uint8_t>* CArcSection::BlockOf(const std::string& value) const {
  if (!IsBinaryText(value)) return nullptr;
  std::size_t semi = value.find(';');
  if (semi == std::string::npos) return nullptr;
  std::uint64_t id = 0;
  if (!ParseUnsigned(value.substr(semi + 1), 0xFFFFFFFFu, &id)) return nullptr;
  auto it = blocks_.find(static_cast<std::uint32_t>(id));
  return it == blocks_.end() ? nullptr : &it->second;
}

std::uint32_t CArcSection::AddBlock(std::vector<std::uint8_t> block) {
  // The counter only moves forward, even across ClearItems, so an id left in an old value does not
  // come to name a newer block.
  std::uint32_t id = nextBlock_++;
  blocks_[id] = std::move(block);
  return id;
}

void CArcSection::FreeBlockOf(const std::string& value) {
  if (!IsBinaryText(value)) return;
  std::size_t semi = value.find(';');
  std::uint64_t id = 0;
  if (semi != std::string::npos && ParseUnsigned(value.substr(semi + 1), 0xFFFFFFFFu, &id))
    blocks_.erase(static_cast<std::uint32_t>(id));
}

// Returns the value stored for a key, adding an empty one if the key is new. Lookup ignores case,
// and the first spelling of the key is the one kept. The reference points into values_ and is good
// only until another item is added.
std::string& CArcSection::Slot(const std::string& key) {
  long i = Find(key);
  if (i < 0) {
    i = static_cast<long>(keys_.size());
    keys_.push_back(key);
    values_.emplace_back();
    index_[Fold(key)] = static_cast<std::size_t>(i);
  }
  return values_[static_cast<std::size_t>(i)];
}

int CArcSection::PutText(const std::string& key, const std::string& value, int escape) {
  // With escape set, a text such as "#5" is stored as \0435, so that it is not taken for a block
  // reference.
  std::string stored = escape && IsBinaryText(value) ? "\\043" + value.substr(1) : value;
  std::string& slot = Slot(key);
  // The block of a replaced value would otherwise stay in blocks_ with nothing naming it. Putting
  // the identical reference again must keep its block, hence the comparison.
  if (slot != stored) FreeBlockOf(slot);
  slot = stored;
  // The history gets every text put, in order and as the caller gave it, while the item list holds
  // just the latest value of a key. PutBinary adds nothing here.
  historyKeys_.push_back(key);
  historyValues_.push_back(value);
  return 1;
}

int CArcSection::PutBinary(const std::string& key, const void* data, std::uint32_t length) {
  // The bytes are copied before the old block is freed, so data may point into the block that this
  // key holds now.
  std::vector<std::uint8_t> block(length);
  if (length) std::memcpy(block.data(), data, length);
  std::string& slot = Slot(key);
  FreeBlockOf(slot);
  std::uint32_t id = AddBlock(std::move(block));
  slot = "#" + std::to_string(length) + ";" + std::to_string(id);
  return 1;
}

int CArcSection::GetText(const std::string& key, std::string* out, int unescape, int restoreHash) const {
  long i = Find(key);
  if (i < 0) return 0;
  std::string v = values_[static_cast<std::size_t>(i)];
  if (unescape) v = UnescapeC(v);
  if (restoreHash) v = RestoreHash(v);
  *out = v;
  return 1;
}

// Lends the block instead of copying it: the pointer holds only until the item is overwritten or
// its section is cleared or deleted. An empty block counts as absent, and either output may be
// null.
int CArcSection::GetBinaryRef(const std::string& key, const std::uint8_t** data, std::uint32_t* length) const {
  long i = Find(key);
  if (i < 0) return 0;
  const std::vector<std::uint8_t>* b = BlockOf(values_[static_cast<std::size_t>(i)]);
  if (!b || b->empty()) return 0;
  if (data) *data = b->data();
  if (length) *length = static_cast<std::uint32_t>(b->size());
  return 1;
}

// The length is output only, so the buffer must already have room for the whole block. A null
// buffer asks just for the size, which allows a first call to measure and a second to fetch.
int CArcSection::GetBinary(const std::string& key, void* buffer, std::uint32_t* length) const {
  const std::uint8_t* data = nullptr;
  std::uint32_t n = 0;
  if (!GetBinaryRef(key, &data, &n)) return 0;
  if (length) *length = n;
  if (buffer) std::memcpy(buffer, data, n);
  return 1;
}

int CArcSection::GetBinaryPart(const std::string& key, void* buffer, std::int32_t offset, std::int32_t count) const {
  const std::uint8_t* data = nullptr;
  std::uint32_t n = 0;
  if (!buffer || offset < 0 || count <= 0 || !GetBinaryRef(key, &data, &n)) return 0;
  // The sum is formed in 64 bits, so two large values cannot wrap. The range must lie wholly
  // inside the block: offset 8 and count 3 need 11 bytes and fail on a block of 10.
  if (static_cast<std::uint64_t>(offset) + static_cast<std::uint64_t>(count) > n) return 0;
  std::memcpy(buffer, data + offset, static_cast<std::size_t>(count));
  return 1;
}

// Walks the items in the order their keys were first put. The cursor stays where it is between
// calls; SelectSection sets it back to the start, while OpenSection does not.
int CArcSection::NextItem(std::string* key, std::string* value, int restoreHash) {
  if (itemCursor_ >= keys_.size()) return 0;
  *key = keys_[itemCursor_];
  *value = restoreHash ? RestoreHash(values_[itemCursor_]) : values_[itemCursor_];
  ++itemCursor_;
  return 1;
}

int CArcSection::NextHistoryItem(std::string* key, std::string* value, int restoreHash) {
  if (historyCursor_ >= historyKeys_.size()) return 0;
  *key = historyKeys_[historyCursor_];
  *value = restoreHash ? RestoreHash(historyValues_[historyCursor_]) : historyValues_[historyCursor_];
  ++historyCursor_;
  return 1;
}

int CArcSection::CopyItems(const CArcSection& source) {
  for (std::size_t i = 0; i < source.keys_.size(); ++i) {
    const std::string& v = source.values_[i];
    // Block ids belong to one section, so binary data is put anew and gets an id of this section.
    // Text is taken over in its stored form, and keys that exist here are overwritten.
    if (const auto* b = source.BlockOf(v))
      PutBinary(source.keys_[i], b->data(), static_cast<std::uint32_t>(b->size()));
    else
      PutText(source.keys_[i], v, 0);
  }
  return 1;
}

// Folds the items into one string of key=value entries, each ended by the byte 0xFF, and frees the
// lists. The blocks stay, so that references such as "#5;2" resolve again after Unpack. The
// history is dropped.
void CArcSection::Pack() {
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    packed_ += keys_[i];
    packed_ += '=';
    packed_ += values_[i];
    packed_ += '\xFF';
  }
  keys_.clear();
  values_.clear();
  index_.clear();
  historyKeys_.clear();
  historyValues_.clear();
  itemCursor_ = historyCursor_ = 0;
}

void CArcSection::Unpack() {
  // Nothing packed means nothing to do, and the live items are kept. Otherwise the packed entries
  // replace whatever items the section holds.
  if (packed_.empty()) return;
  keys_.clear();
  values_.clear();
  index_.clear();
  std::string packed;
  // The text is moved out first, which leaves packed_ empty, so a second Unpack changes nothing.
  packed.swap(packed_);
  std::size_t pos = 0;
  while (pos < packed.size()) {
    std::size_t end = packed.find('\xFF', pos);
    if (end == std::string::npos) end = packed.size();
    std::string entry = packed.substr(pos, end - pos);
    std::size_t eq = entry.find('=');
    // The first '=' separates key and value. Escape is off because the values were packed in their
    // stored form.
    if (eq != std::string::npos) PutText(entry.substr(0, eq), entry.substr(eq + 1), 0);
    pos = end + 1;
  }
}

void CArcSection::ClearItems() {
  blocks_.clear();
  keys_.clear();
  values_.clear();
  index_.clear();
  historyKeys_.clear();
  historyValues_.clear();
  packed_.clear();
  itemCursor_ = historyCursor_ = 0;
}

// ---- CArcStore: sections --------------------------------------------------

std::string CArcStore::Resolve(const std::string& path) const {
  // Relative forms: with the current path A\B, ".\C" gives A\B\C, as the backslash of the argument
  // is kept, and ".." gives A. At a top-level path ".." has no parent and is returned as it
  // stands.
  if (path.compare(0, 2, ".\\") == 0) return currentPath_ + path.substr(1);
  if (path == "..") {
    std::size_t bs = currentPath_.rfind('\\');
    return bs == std::string::npos ? path : currentPath_.substr(0, bs);
  }
  return path;
}

long CArcStore::FindSection(const std::string& resolved) const {
  auto it = pathIndex_.find(Fold(resolved));
  return it == pathIndex_.end() ? -1 : static_cast<long>(it->second);
}

// Makes a section current, creating it if its path is new; parent sections are not created.
// Sections are held by pointer, so growth of the vector leaves current_ and the entries of stack_
// valid.
int CArcStore::OpenSection(const std::string& path) {
  std::string p = Resolve(path);
  long i = FindSection(p);
  if (i < 0) {
    i = static_cast<long>(sections_.size());
    paths_.push_back(p);
    sections_.push_back(std::make_unique<CArcSection>());
    pathIndex_[Fold(p)] = static_cast<std::size_t>(i);
  }
  current_ = sections_[static_cast<std::size_t>(i)].get();
  currentPath_ = p;
  return 1;
}

int CArcStore::SelectSection(const std::string& path) {
  long i = FindSection(Resolve(path));
  if (i < 0) return 0;
  current_ = sections_[static_cast<std::size_t>(i)].get();
  // The stored spelling is taken rather than the caller's, which may differ in case.
  currentPath_ = paths_[static_cast<std::size_t>(i)];
  current_->ResetCursors();
  return 1;
}

int CArcStore::DeleteSection(const std::string& path, int withSubsections) {
  const std::string p = Fold(Resolve(path));
  CArcSection* keep = current_;
  bool any = false;
  // Going backwards keeps the indexes still to be visited unchanged when an entry is erased.
  for (std::size_t i = sections_.size(); i-- > 0;) {
    std::string f = Fold(paths_[i]);
    // A subsection must continue with a backslash after the prefix, so deleting A\B takes A\B\C
    // along but not A\BC.
    bool hit =
        f == p || (withSubsections && f.size() > p.size() && f.compare(0, p.size(), p) == 0 && f[p.size()] == '\\');
    if (!hit) continue;
    CArcSection* s = sections_[i].get();
    if (keep == s) keep = nullptr;
    // Saved pointers to the deleted section become null but keep their place, so later pops still
    // match their pushes. Such a pop leaves no section current.
    std::replace(stack_.begin(), stack_.end(), s, static_cast<CArcSection*>(nullptr));
    sections_.erase(sections_.begin() + static_cast<long>(i));
    paths_.erase(paths_.begin() + static_cast<long>(i));
    any = true;
  }
  // Erasing shifted the positions of the sections behind, so the index is built again from the
  // remaining paths.
  pathIndex_.clear();
  for (std::size_t i = 0; i < paths_.size(); ++i) pathIndex_[Fold(paths_[i])] = i;
  current_ = keep;
  if (!current_) currentPath_.clear();
  return any ? 1 : 0;
}

int CArcStore::CopySection(const std::string& toPath, CArcStore& source, const std::string& fromPath,
                           int withSubsections) {
  const std::string to = Resolve(toPath);
  const std::string from = Resolve(fromPath);
  const std::string f = Fold(from);
  PushSection();
  for (std::size_t i = 0; i < source.paths_.size(); ++i) {
    std::string sp = Fold(source.paths_[i]);
    bool below = withSubsections && sp.size() > f.size() && sp.compare(0, f.size(), f) == 0 && sp[f.size()] == '\\';
    if (sp != f && !below) continue;
    // A copy is needed, because OpenSection below may add to paths_ and move its strings when the
    // source is this same store.
    std::string sourcePath = source.paths_[i];
    source.SelectSection(sourcePath);
    // The part after the source path is carried over: copying A to X puts A\B into X\B. The
    // section itself has an empty remainder and goes to X.
    OpenSection(to + sourcePath.substr(from.size()));
    current_->CopyItems(*source.sections_[i]);
  }
  if (!stack_.empty()) {
    current_ = stack_.back();
    stack_.pop_back();
  }
  return 1;
}

int CArcStore::PushSection() {
  if (!current_) return 0;
  stack_.push_back(current_);
  return 1;
}

int CArcStore::PopSection() {
  if (stack_.empty()) return 0;
  current_ = stack_.back();
  stack_.pop_back();
  return 1;
}

int CArcStore::GetNextItem(std::string* key, std::string* value) {
  return current_ ? current_->NextItem(key, value, 1) : 0;
}

// The filter is a list of keys separated by '|', compared without regard to case; null or empty
// lets each entry through. Entries that do not match are consumed as well, so a later call with
// another filter does not see them.
int CArcStore::GetNextHistoryItem(std::string* key, std::string* value, const char* filter) {
  if (!current_) return 0;
  std::string k, v;
  while (current_->NextHistoryItem(&k, &v, 1)) {
    if (filter && *filter) {
      bool listed = false;
      std::string f = filter;
      std::size_t pos = 0;
      for (;;) {
        std::size_t bar = f.find('|', pos);
        // For "Pos|Size" the first bar is at 3 and gives "Pos"; the search goes on at 4, finds no
        // bar and takes the rest, "Size".
        if (plat::EqualNoCase(f.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos), k)) {
          listed = true;
          break;
        }
        if (bar == std::string::npos) break;
        pos = bar + 1;
      }
      if (!listed) continue;
    }
    *key = k;
    *value = v;
    return 1;
  }
  return 0;
}

// Empties the tree, the stack and the current section; header fields such as FileType keep their
// values.
void CArcStore::Clear() {
  for (auto& s : sections_) s->ClearItems();
  sections_.clear();
  paths_.clear();
  pathIndex_.clear();
  stack_.clear();
  current_ = nullptr;
  currentPath_.clear();
}

void CArcStore::PackAll() {
  for (auto& s : sections_) s->Pack();
}

void CArcStore::UnpackAll() {
  for (auto& s : sections_) s->Unpack();
}

// ---- CArcStore: typed items -----------------------------------------------

int CArcStore::WriteRaw(const std::string& key, const std::string& text) {
  // A text beginning with '#' would pose as a binary item that has no block.
  if (!current_ || IsBinaryText(text)) return 0;
  return current_->PutText(key, text, 0);
}

int CArcStore::WriteString(const std::string& key, const std::string& text) {
  return current_ ? current_->PutText(key, text, 1) : 0;
}

int CArcStore::WriteLong(const std::string& key, std::int32_t v) { return WriteString(key, std::to_string(v)); }
int CArcStore::WriteFloat(const std::string& key, float v) { return WriteString(key, FormatG(v, 8)); }
int CArcStore::WriteDouble(const std::string& key, double v) { return WriteString(key, FormatG(v, 16)); }
int CArcStore::WriteLongPair(const std::string& key, std::int32_t a, std::int32_t b) {
  return WriteString(key, std::to_string(a) + ";" + std::to_string(b));
}
int CArcStore::WriteFloatLong(const std::string& key, float a, std::int32_t b) {
  return WriteString(key, FormatG(a, 8) + ";" + std::to_string(b));
}
int CArcStore::WriteDoubleLong(const std::string& key, double a, std::int32_t b) {
  return WriteString(key, FormatG(a, 16) + ";" + std::to_string(b));
}
// The red part comes from the lowest byte: 0x00FF8040 is written as "64;128;255".
int CArcStore::WriteColor(const std::string& key, COLORREF c) {
  return WriteString(key, Format("%u;%u;%u", c & 0xFFu, (c >> 8) & 0xFFu, (c >> 16) & 0xFFu));
}
int CArcStore::WritePlacementItem(const std::string& key, const plat::WINDOWPLACEMENT& wp) {
  return WriteString(key, plat::FormatPlacementText(wp, ';'));
}
int CArcStore::WriteTime(const std::string& key, std::time_t time) { return WriteString(key, FormatStoreTime(time)); }
int CArcStore::WriteBinary(const std::string& key, const void* data, std::uint32_t length) {
  // A length of 0 is refused here, in line with GetBinaryRef, which treats an empty block as
  // missing.
  if (!current_ || !data || length < 1 || length > kMaxBinaryPut) return 0;
  return current_->PutBinary(key, data, length);
}

// Values are held decoded (the archive reader decodes escapes as it reads),
// so a read gives back what was put, whatever the escape mode.
int CArcStore::ReadString(const std::string& key, std::string* text) {
  return current_ ? current_->GetText(key, text, 0, 1) : 0;
}

int CArcStore::ReadLong(const std::string& key, std::int32_t* value) {
  std::string t;
  return ReadString(key, &t) ? ParseLong(t, value) : 0;
}

// A number outside the 16-bit range fails instead of being cut, and *value stays as it was.
int CArcStore::ReadShort(const std::string& key, std::int16_t* value) {
  std::int32_t v = 0;
  if (!ReadLong(key, &v) || v < -32768 || v > 32767) return 0;
  *value = static_cast<std::int16_t>(v);
  return 1;
}

int CArcStore::ReadDouble(const std::string& key, double* value) {
  std::string t;
  return ReadString(key, &t) ? ParseDouble(t, value) : 0;
}

int CArcStore::ReadFloat(const std::string& key, float* value) {
  double v = 0;
  if (!ReadDouble(key, &v)) return 0;
  *value = static_cast<float>(v);
  return 1;
}

// Both fields are parsed into locals first, so a failure of either leaves the caller's two values
// untouched.
int CArcStore::ReadLongPair(const std::string& key, std::int32_t* a, std::int32_t* b) {
  std::string t;
  std::int32_t x = 0, y = 0;
  if (!ReadString(key, &t) || !ParseListField(t, 0, &x) || !ParseListField(t, 1, &y)) return 0;
  *a = x;
  *b = y;
  return 1;
}

int CArcStore::ReadFloatLong(const std::string& key, float* a, std::int32_t* b) {
  double x = 0;
  if (!ReadDoubleLong(key, &x, b)) return 0;
  *a = static_cast<float>(x);
  return 1;
}

int CArcStore::ReadDoubleLong(const std::string& key, double* a, std::int32_t* b) {
  std::string t;
  double x = 0;
  std::int32_t y = 0;
  if (!ReadString(key, &t) || !ParseListFieldDouble(t, 0, &x) || !ParseListField(t, 1, &y)) return 0;
  *a = x;
  *b = y;
  return 1;
}

int CArcStore::ReadColor(const std::string& key, COLORREF* color) {
  std::string t;
  std::int32_t r = 0, g = 0, b = 0;
  if (!ReadString(key, &t) || !ParseListField(t, 0, &r) || !ParseListField(t, 1, &g) || !ParseListField(t, 2, &b))
    return 0;
  *color = (static_cast<COLORREF>(r) & 0xFFu) | ((static_cast<COLORREF>(g) & 0xFFu) << 8) |
           ((static_cast<COLORREF>(b) & 0xFFu) << 16);
  return 1;
}

int CArcStore::ReadPlacementItem(const std::string& key, plat::WINDOWPLACEMENT* wp) {
  std::string t;
  return ReadString(key, &t) && plat::ParsePlacementText(t, wp, ';') ? 1 : 0;
}

int CArcStore::ReadTime(const std::string& key, std::time_t* time) {
  std::string t;
  if (!ReadString(key, &t)) return 0;
  *time = ParseDateTime(t);
  return 1;
}

int CArcStore::ReadBinary(const std::string& key, void* buffer, std::uint32_t* length) {
  return current_ ? current_->GetBinary(key, buffer, length) : 0;
}

int CArcStore::GetBinaryRef(const std::string& key, const std::uint8_t** data, std::uint32_t* length) {
  return current_ ? current_->GetBinaryRef(key, data, length) : 0;
}

int CArcStore::ReadBinaryPart(const std::string& key, void* buffer, std::int32_t offset, std::int32_t count) {
  return current_ ? current_->GetBinaryPart(key, buffer, offset, count) : 0;
}

// ---- registry back end ----------------------------------------------------

namespace {

// The longest value or key name the store loads from a profile; a save
// refuses a longer one, so that what it writes loads whole.
constexpr std::size_t kMaxProfileName = 254;

// Levels of a key path: its non-empty parts between '\'.
std::size_t KeyLevels(const std::string& path) {
  std::size_t levels = 0;
  bool inPart = false;
  for (char c : path) {
    if (c != '\\' && !inPart) ++levels;
    inPart = c != '\\';
  }
  return levels;
}

}  // namespace

int CArcStore::SaveToProfile(plat::HKEY /*root*/, const std::string& path) {
  // A section or an item name the store could not load refuses the save
  // before anything is written: the batch would keep the rest, and a later
  // load would find a tree cut short where the old one stood.
  const std::size_t rootLevels = KeyLevels(ProfileSectionPath(path));
  for (std::size_t s = 0; s < sections_.size(); ++s) {
    const CArcSection& sec = *sections_[s];
    // Binary items are not saved to a profile, so a section that holds nothing else creates no key
    // and its depth does not matter.
    bool writes = false;
    for (std::size_t i = 0; i < sec.ItemCount(); ++i) {
      if (IsBinaryText(sec.ValueAt(i))) continue;
      writes = true;
      if (sec.KeyAt(i).size() > kMaxProfileName) return 0;
    }
    if (writes && rootLevels + KeyLevels(paths_[s]) > plat::kRegMaxKeyDepth) return 0;
  }
  // Opened only after the whole tree passed the checks, so a refusal leaves the profile unchanged.
  plat::RegBatch batch;
  if (!batch.Started()) return 0;
  int ok = 1;
  for (std::size_t s = 0; s < sections_.size(); ++s) {
    const std::string section = path + "\\" + paths_[s];
    const CArcSection& sec = *sections_[s];
    for (std::size_t i = 0; i < sec.ItemCount(); ++i) {
      if (IsBinaryText(sec.ValueAt(i))) continue;
      // A failed value marks the result but does not stop the loop; the remaining values are still
      // written. The value goes out in its stored form, with a leading \043 where the text began
      // with '#'.
      if (!WriteProfileString(section.c_str(), sec.KeyAt(i).c_str(), sec.ValueAt(i).c_str())) ok = 0;
    }
  }
  if (batch.Commit() != 0) ok = 0;
  return ok;
}

// Loads one key's strings into a section and then calls itself for the subkeys. Errors while
// enumerating or opening end this key at once, whereas a child that fails only turns the result to
// 0 and its siblings are still loaded. What was loaded up to then stays in the store.
int CArcStore::LoadKey(plat::HKEY key, std::string sectionPath, int depth, std::string* firstChild) {
  // No key of the store lies deeper, so whatever was saved loads whole.
  if (static_cast<std::size_t>(depth) > plat::kRegMaxKeyDepth) return 0;
  // The top key fills the current section; subkeys open sections below it.
  CArcSection* target = current_;
  if (depth > 0) {
    OpenSection(sectionPath);
    target = current_;
  }
  for (plat::DWORD i = 0;; ++i) {
    char name[256];
    plat::DWORD nameSize = sizeof name;
    plat::DWORD type = 0;
    plat::DWORD dataSize = 0;
    // No data buffer is passed, so this call gives the name, the type and the size needed for the
    // read below.
    plat::LONG r = plat::RegEnumValue(key, i, name, &nameSize, &type, nullptr, &dataSize);
    if (r == static_cast<plat::LONG>(plat::ERROR_NO_MORE_ITEMS)) break;
    if (r == static_cast<plat::LONG>(plat::ERROR_MORE_DATA) || nameSize > kMaxProfileName) continue;
    if (r != 0) return 0;
    // A size of 1 is just the terminator, so empty strings are not loaded. Other types are
    // skipped, and so are the top key's values when no section was current.
    if (type != plat::REG_SZ || dataSize <= 1 || !target) continue;
    std::vector<char> data(dataSize);
    if (plat::RegQueryValueEx(key, name, &type, data.data(), &dataSize) != 0) return 0;
    // Escape is on, so a profile text that begins with '#' cannot be taken for a block reference.
    // Text saved as \043 passes unchanged and reads back as '#'.
    target->PutText(name, std::string(data.data(), dataSize - 1), 1);
  }
  int ok = 1;
  for (plat::DWORD i = 0;; ++i) {
    char name[256];
    plat::DWORD nameSize = sizeof name;
    plat::LONG r = plat::RegEnumKeyEx(key, i, name, &nameSize);
    if (r == static_cast<plat::LONG>(plat::ERROR_NO_MORE_ITEMS)) break;
    if (r == static_cast<plat::LONG>(plat::ERROR_MORE_DATA) || nameSize > kMaxProfileName) continue;
    if (r != 0) return 0;
    plat::HKEY child = 0;
    if (plat::RegOpenKeyEx(key, name, &child) != 0) return 0;
    std::string childPath = sectionPath.empty() ? std::string(name) : sectionPath + "\\" + name;
    // Only the top call passes firstChild, so it receives the first direct subkey and no deeper
    // one.
    if (firstChild && firstChild->empty()) *firstChild = childPath;
    if (!LoadKey(child, childPath, depth + 1, nullptr)) ok = 0;
    plat::RegCloseKey(child);
  }
  return ok;
}

int CArcStore::LoadFromProfile(plat::HKEY /*root*/, const std::string& path) {
  std::string regPath = ProfileSectionPath(path);
  if (regPath.empty()) return 0;
  // Inside a batch the store reads its file once for the whole walk; the
  // batch writes nothing, as nothing changes.
  plat::RegBatch batch;
  plat::HKEY key = 0;
  if (plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, regPath.c_str(), &key) != 0) return 0;
  std::string first;
  int ok = LoadKey(key, currentPath_, 0, &first);
  plat::RegCloseKey(key);
  // The first subkey's section stays current, as callers read relative to it.
  if (!first.empty()) SelectSection(first);
  return ok;
}

// ---- archives -------------------------------------------------------------

std::uint32_t CArcStore::ComputeCheckSum() {
  // One running CRC covers the header fields, then each section's path and its values in order;
  // item keys are not fed in, and a block counts by its bytes, not by its reference text. Writer
  // and reader both use this function, so a change of order or content makes existing archives
  // fail the comparison.
  std::uint32_t crc = CRC32_START;
  auto text = [&crc](const std::string& s) { crc = ArcCrcUpdate(crc, s.data(), static_cast<std::uint32_t>(s.size())); };
  auto le32 = [&crc](std::uint32_t v) {
    // The bytes are laid out from low to high by hand, which gives the same sum whatever the
    // machine's byte order.
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    crc = ArcCrcUpdate(crc, b, 4);
  };
  text(FileType);
  le32(static_cast<std::uint32_t>(FileVersion));
  text(ToolVersion);
  text(FileName);
  text(FileDate);
  le32(static_cast<std::uint32_t>(DataCrypt));
  for (std::size_t s = 0; s < sections_.size(); ++s) {
    text(paths_[s]);
    const CArcSection& sec = *sections_[s];
    for (std::size_t i = 0; i < sec.ItemCount(); ++i) {
      if (const auto* b = sec.BlockOf(sec.ValueAt(i)))
        crc = ArcCrcUpdate(crc, b->data(), static_cast<std::uint32_t>(b->size()));
      else
        text(sec.ValueAt(i));
    }
  }
  return crc;
}

bool CArcStore::BuildArchiveText(const std::string& fileName, int writeHistory, std::string* out) {
  // A line break in one of these would split its header line, and the reader would see a different
  // header.
  if (HasControl(FileType) || HasControl(ToolVersion) || HasControl(fileName)) return false;
  // Name and date are part of the checksum and must be set before it is computed. These members
  // keep their new values even if the archive is refused further down.
  FileName = fileName;
  FileDate = FormatStoreTime(std::time(nullptr));
  CheckSum = CheckSumOn ? ComputeCheckSum() : 0;
  std::string t;
  // Every line is held to the reader's line limit; one over it refuses the
  // whole archive, as the reader would refuse it.
  bool fits = true;
  auto header = [&t, &fits](const std::string& l) {
    if (l.size() > kMaxArchiveLine) fits = false;
    t += l;
    t += "\r\n";
  };
  // Section and item lines go through here and are scrambled when DataCrypt is set; the header
  // lines stay plain, since the reader needs them to learn that setting.
  auto line = [&header, this](std::string l) {
    if (DataCrypt != 0) ScrambleLine(l);
    header(l);
  };
  header(kMagic);
  header("FileType=" + FileType);
  header("FileVersion=" + std::to_string(FileVersion));
  header("ToolVersion=" + ToolVersion);
  header("FileName=" + FileName);
  header("FileDate=" + FileDate);
  header("CheckSum=" + std::to_string(CheckSum));
  // This must remain the last header line, because the reader takes everything after it as body.
  header("DataCrypt=" + std::to_string(DataCrypt));
  t += "\r\n";
  for (std::size_t s = 0; s < sections_.size(); ++s) {
    const std::string& path = paths_[s];
    // A path the reader would trim, split or resolve elsewhere is refused.
    if (HasControl(path) || path == ".." || path.compare(0, 2, ".\\") == 0 ||
        (!path.empty() && (path.front() == ' ' || path.back() == ' ')))
      return false;
    line("[" + path + "]");
    const CArcSection& sec = *sections_[s];
    // With writeHistory each text put is written in order, repeats included, and the reader ends
    // up with the last value of a key. Otherwise each item is written once with its present value.
    const std::size_t n = writeHistory ? sec.HistoryCount() : sec.ItemCount();
    for (std::size_t i = 0; i < n; ++i) {
      const std::string& key = writeHistory ? sec.HistoryKeyAt(i) : sec.KeyAt(i);
      std::string value = writeHistory ? sec.HistoryValueAt(i) : sec.ValueAt(i);
      if (!KeyWritable(key)) return false;
      // History values are held as the caller gave them, so the leading '#' is replaced here; item
      // values already have the stored form.
      if (writeHistory && IsBinaryText(value)) value = "\\043" + value.substr(1);
      if (const auto* b = writeHistory ? nullptr : sec.BlockOf(value)) {
        if (b->size() > kMaxBinaryBlock) return false;
        line(key + "=#" + std::to_string(b->size()) + ";32");
        // Each line carries up to 32 bytes after its hexadecimal offset. A block of 40 bytes under
        // key k gives "k=#40;32", then k#0000 with 32 bytes and k#0020 with 8.
        for (std::size_t off = 0; off < b->size(); off += 32) {
          std::string d = key + Format("#%04zX=", off);
          for (std::size_t k = off; k < std::min(b->size(), off + 32); ++k) d += Format("%02X", (*b)[k]);
          line(d);
        }
        continue;
      }
      if (EscapeValues) {
        // Backslashes are doubled so that a stored \043x survives: it is written as \\043x, and
        // the reader decodes that to \043x again.
        std::string e;
        for (char c : value) {
          if (c == '\\')
            e += "\\\\";
          else
            e += EscapeC(std::string_view(&c, 1));
        }
        value = e;
      } else if (HasControl(value) || value.find("\\040") != std::string::npos) {
        // Without escapes a control character could break the line, and a literal \040 at the edge
        // of a piece would come back as a blank.
        return false;
      }
      // Short values are one line unless the reader would take them for a
      // long value or trim a trailing blank; those go as pieces too.
      if (value.size() <= kPiece && (value.empty() || (value[0] != '$' && value.back() != ' '))) {
        line(key + "=" + value);
        continue;
      }
      // Rounded up: 130 characters give (130 + 63) / 64 = 3 pieces of 64, 64 and 2. The value is
      // not empty here, so no piece is either.
      std::size_t pieces = (value.size() + kPiece - 1) / kPiece;
      if (pieces > static_cast<std::size_t>(kMaxPieces)) return false;
      line(key + "=$" + std::to_string(pieces));
      for (std::size_t p = 0; p < pieces; ++p) {
        std::string piece = value.substr(p * kPiece, kPiece);
        // The end is handled before the front, so a piece made of one blank is replaced once:
        // after the first step it begins with a backslash.
        if (piece.back() == ' ') piece.replace(piece.size() - 1, 1, "\\040");
        if (piece.front() == ' ') piece.replace(0, 1, "\\040");
        line(key + "$" + std::to_string(p + 1) + "=" + piece);
      }
    }
    t += "\r\n";
    if (!fits) return false;
  }
  if (!fits || t.size() > kMaxArchiveFile) return false;
  *out = std::move(t);
  return true;
}

// A null path sends the archive to the clipboard under the name "<CLIPBOARD>", which
// ParseArchiveText insists on when it reads from there. For a file the name is the part after the
// last '/'.
int CArcStore::WriteArchive(const char* path, int writeHistory) {
  std::string name = "<CLIPBOARD>";
  if (path) {
    const char* slash = std::strrchr(path, '/');
    name = slash ? slash + 1 : path;
  }
  std::string text;
  if (!BuildArchiveText(name, writeHistory, &text)) return 0;
  if (!path) return SetClipboardText(text) ? 1 : 0;
  return plat::WriteFileAtomic(path, text, true) ? 1 : 0;
}

// Exchanges content and header but not CheckSumOn and EscapeValues, which are settings of the
// store. The sections move by pointer, so current_ and stack_ stay valid on the other side.
void CArcStore::SwapContent(CArcStore& o) {
  std::swap(FileType, o.FileType);
  std::swap(FileVersion, o.FileVersion);
  std::swap(ToolVersion, o.ToolVersion);
  std::swap(DataCrypt, o.DataCrypt);
  std::swap(CheckSumError, o.CheckSumError);
  std::swap(FileDate, o.FileDate);
  std::swap(FileName, o.FileName);
  std::swap(CheckSum, o.CheckSum);
  paths_.swap(o.paths_);
  sections_.swap(o.sections_);
  pathIndex_.swap(o.pathIndex_);
  std::swap(current_, o.current_);
  std::swap(currentPath_, o.currentPath_);
  stack_.swap(o.stack_);
}

int CArcStore::ParseArchiveText(const std::string& text, bool fromClipboard) {
  if (text.compare(0, 10, kMagic) != 0) return 0;
  // Everything is read into a scratch store, which replaces this one only
  // when the whole archive was read.
  CArcStore s;
  s.CheckSumOn = CheckSumOn;
  s.EscapeValues = EscapeValues;
  LineReader lines(text);
  std::string raw;
  bool tooLong = false;
  // Takes the magic line off, so that the loop starts with the first header field.
  if (!lines.Next(&raw, &tooLong)) return 0;
  bool headerDone = false;
  std::string key, value;
  // Header fields may come in any order and unknown ones are skipped, but DataCrypt ends the
  // header. An archive without it runs out of lines and fails.
  while (!headerDone) {
    if (!lines.Next(&raw, &tooLong)) return 0;
    SplitKeyValue(raw, &key, &value);
    std::int32_t n = 0;
    if (key == "FileType") {
      s.FileType = value;
    } else if (key == "ToolVersion") {
      s.ToolVersion = value;
    } else if (key == "FileName") {
      s.FileName = value;
    } else if (key == "FileDate") {
      s.FileDate = value;
    } else if (key == "FileVersion") {
      if (!ParseInt(value, &n)) return 0;
      s.FileVersion = n;
    } else if (key == "CheckSum") {
      std::uint64_t v = 0;
      if (!ParseUnsigned(value, 0xFFFFFFFFu, &v)) return 0;
      s.CheckSum = static_cast<std::uint32_t>(v);
    } else if (key == "DataCrypt") {
      if (!ParseInt(value, &n)) return 0;
      s.DataCrypt = n;
      headerDone = true;
    }
  }
  if (fromClipboard && s.FileName != "<CLIPBOARD>") return 0;

  auto nextBody = [&](std::string* l) {
    if (!lines.Next(l, &tooLong)) return false;
    // Unscrambling comes before trimming, since a blank in a scrambled line may stand for another
    // character.
    if (s.DataCrypt != 0) ScrambleLine(*l);
    *l = TrimBoth(*l);
    return true;
  };
  std::string l;
  while (nextBody(&l)) {
    if (l.empty() || l[0] == ';') continue;
    if (l[0] == '[') {
      std::string p = l.substr(1);
      if (!p.empty() && p.back() == ']') p.pop_back();
      // A path that appears again opens the same section, so its items are merged into it.
      s.OpenSection(p);
      continue;
    }
    // Items ahead of the first section line have nowhere to go and are skipped.
    if (!s.current_) continue;
    SplitKeyValue(l, &key, &value);
    if (!value.empty() && value[0] == '#') {
      std::string f0, f1;
      std::size_t semi = value.find(';');
      // For "#40;32" the semicolon is at 3, which gives "40" as the length and "32" as the second
      // field. The second must be a number but is not used: each data line brings its own offset
      // and size.
      f0 = value.substr(1, semi == std::string::npos ? std::string::npos : semi - 1);
      f1 = semi == std::string::npos ? std::string() : value.substr(semi + 1);
      std::size_t semi2 = f1.find(';');
      if (semi2 != std::string::npos) f1.resize(semi2);
      std::uint64_t length = 0;
      std::int32_t ignored = 0;
      if (!ParseUnsigned(f0, kMaxBinaryBlock, &length) || length < 1 || !ParseInt(f1, &ignored)) return 0;
      std::vector<std::uint8_t> block(length);
      std::uint64_t filled = 0;
      // Data lines are taken until their byte counts add up to the declared length, so a comment
      // or blank line among them fails the archive.
      while (filled < length) {
        std::string d, dk, dv;
        if (!nextBody(&d)) return 0;
        SplitKeyValue(d, &dk, &dv);
        std::size_t hash = dk.find('#');
        // A data line must repeat the item's key exactly, case included, before its '#'.
        if (hash == std::string::npos || dk.compare(0, hash, key) != 0 || hash != key.size()) return 0;
        std::string offText = dk.substr(hash + 1);
        // Eight hexadecimal digits at most keep the offset within 32 bits, so adding the count
        // below cannot wrap.
        if (offText.empty() || offText.size() > 8) return 0;
        std::uint64_t offset = 0;
        for (char c : offText) {
          int h = HexValue(c);
          if (h < 0) return 0;
          offset = offset * 16 + static_cast<std::uint64_t>(h);
        }
        if (dv.size() % 2 != 0 || dv.empty()) return 0;
        std::uint64_t count = dv.size() / 2;
        if (offset + count > length) return 0;  // a data line must lie inside its block
        for (std::uint64_t k = 0; k < count; ++k) {
          int hi = HexValue(dv[2 * k]);
          int lo = HexValue(dv[2 * k + 1]);
          if (hi < 0 || lo < 0) return 0;
          block[offset + k] = static_cast<std::uint8_t>(hi * 16 + lo);
        }
        filled += count;
      }
      s.current_->PutBinary(key, block.data(), static_cast<std::uint32_t>(length));
    } else if (!value.empty() && value[0] == '$') {
      // The count runs up to an optional semicolon, and anything after that is ignored.
      std::string f0 = value.substr(1, value.find(';') == std::string::npos ? std::string::npos : value.find(';') - 1);
      std::uint64_t count = 0;
      if (!ParseUnsigned(f0, kMaxPieces, &count) || count < 1) return 0;
      std::string joined;
      for (std::uint64_t k = 0; k < count; ++k) {
        std::string d, dk, dv;
        if (!nextBody(&d)) return 0;
        SplitKeyValue(d, &dk, &dv);
        // Pieces are joined in the order they stand. The key before '$' must match, while the
        // number after it is not looked at.
        std::size_t dollar = dk.find('$');
        if (dollar == std::string::npos || dollar != key.size() || dk.compare(0, dollar, key) != 0) return 0;
        if (!EscapeValues) {
          // Edge blanks of a piece travel as "\040"; with escapes on they
          // are decoded with the rest.
          if (dv.compare(0, 4, "\\040") == 0) dv.replace(0, 4, " ");
          if (dv.size() >= 4 && dv.compare(dv.size() - 4, 4, "\\040") == 0) dv.replace(dv.size() - 4, 4, " ");
        }
        joined += dv;
      }
      // Decoding waits until the pieces are joined, because the writer cuts after escaping and an
      // escape may be split between two pieces.
      s.WriteString(key, EscapeValues ? UnescapeC(joined) : joined);
    } else {
      // Decoded once here, so that the value held is the one written and a
      // second save escapes it no more than the first.
      s.WriteString(key, EscapeValues ? UnescapeC(value) : value);
    }
  }
  // An overlong line ends the loop just as the end of the text does, so this test is what tells a
  // cut-off read from a complete one.
  if (tooLong) return 0;
  if (!headerDone) return 0;
  // A loaded archive starts with no current section; the caller has to open or select one before
  // reading items.
  s.current_ = nullptr;
  s.currentPath_.clear();
  // The writer sums the texts before it escapes them, as they are held now.
  if (s.CheckSumOn) s.CheckSumError = s.ComputeCheckSum() != s.CheckSum;
  Clear();
  SwapContent(s);
  return 1;
}

int CArcStore::ReadArchive(const char* path) {
  std::string text;
  if (path) {
    if (!plat::ReadWholeFile(path, &text, kMaxArchiveFile)) return 0;
  } else {
    text = ClipboardText();
  }
  return ParseArchiveText(text, path == nullptr);
}

// Looks at the clipboard's header without touching the store. It returns 1 only if the FileName
// line with the clipboard mark comes before FileDate, and a FileType that comes earlier must match
// unless fileType is null.
int CArcStore::PeekClipboardArchive(const char* fileType, std::string* date) {
  std::string text = ClipboardText();
  if (text.size() < 10 || !plat::EqualNoCase(text.substr(0, 10), kMagic)) return 0;
  // Only the first 1024 bytes are examined, as the header stands at the front.
  text.resize(std::min<std::size_t>(text.size(), 1024));
  LineReader lines(text);
  std::string l, k, v;
  bool tooLong = false;
  bool mark = false;
  while (lines.Next(&l, &tooLong)) {
    SplitKeyValue(l, &k, &v);
    if (plat::EqualNoCase(k, "FileName") && plat::EqualNoCase(v, "<CLIPBOARD>")) mark = true;
    if (plat::EqualNoCase(k, "FileType") && fileType && !plat::EqualNoCase(v, fileType)) return 0;
    if (plat::EqualNoCase(k, "FileDate")) {
      // The date is handed out even when the mark was missing and the result is 0.
      if (date) *date = v;
      return mark ? 1 : 0;
    }
    // DataCrypt closes the header, so reaching it means there was no FileDate line.
    if (plat::EqualNoCase(k, "DataCrypt")) return 0;
  }
  return 0;
}

}  // namespace toolkit
