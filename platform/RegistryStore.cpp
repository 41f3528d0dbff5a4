#include "platform/RegistryStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/KeptFile.h"
#include "platform/PlatformInternal.h"

namespace plat {
namespace {

// As in the registry the store stands in for: a key name up to 255, a value
// name up to 16,383 (here bytes).
constexpr std::size_t kMaxName = 255;
constexpr std::size_t kMaxValueName = 16383;
constexpr std::size_t kMaxData = 1u << 20;
constexpr std::size_t kMaxFile = 64u << 20;
constexpr std::size_t kMaxDepth = kRegMaxKeyDepth;
constexpr std::string_view kFirstLine = "EMU63REG 1";

using Path = std::vector<std::string>;

struct Value {
  std::string name;
  DWORD type = REG_SZ;
  std::string data;  // REG_SZ: the text without its zero; REG_DWORD: 4 bytes
};

struct Key;
const std::string& NameOf(const Value& v) { return v.name; }
const std::string& NameOf(const std::unique_ptr<Key>& k);

// A key's values or subkeys in creation order, found by name without case.
// A few are scanned; past kScan the folded names are indexed, so that
// finding one among n siblings costs the same for any n and reading a file
// grows with its size, not with the square of its siblings. Names are unique
// in a list: each is added only after a Find that missed.
template <typename T>
class NamedList {
 public:
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  T& operator[](std::size_t i) { return items_[i]; }
  const T& operator[](std::size_t i) const { return items_[i]; }
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  auto rbegin() const { return items_.rbegin(); }
  auto rend() const { return items_.rend(); }

  // Position of the item named `name`, or npos.
  std::size_t Find(std::string_view name) {
    if (items_.size() <= kScan) {
      for (std::size_t i = 0; i < items_.size(); ++i)
        if (detail::EqualNoCase(NameOf(items_[i]), name)) return i;
      return npos;
    }
    if (index_.empty())
      for (std::size_t i = 0; i < items_.size(); ++i) index_.try_emplace(detail::FoldCase(NameOf(items_[i])), i);
    auto it = index_.find(detail::FoldCase(name));
    return it == index_.end() ? npos : it->second;
  }
  T& Add(T item) {
    items_.push_back(std::move(item));
    if (!index_.empty()) index_.try_emplace(detail::FoldCase(NameOf(items_.back())), items_.size() - 1);
    return items_.back();
  }
  // Later items move up: the index is built again at the next Find.
  void Erase(std::size_t i) {
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
    index_.clear();
  }
  void clear() {
    items_.clear();
    index_.clear();
  }
  std::vector<T> TakeAll() {
    std::vector<T> all = std::move(items_);
    items_.clear();
    index_.clear();
    return all;
  }

  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

 private:
  static constexpr std::size_t kScan = 8;
  std::vector<T> items_;
  std::unordered_map<std::string, std::size_t> index_;  // folded name -> position, once past kScan
};

struct Key {
  std::string name;
  NamedList<Value> values;
  NamedList<std::unique_ptr<Key>> subkeys;

  Key() = default;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  // Takes the subtree apart without recursing once per level.
  ~Key() { ClearSubkeys(); }
  void ClearSubkeys() {
    std::vector<std::unique_ptr<Key>> pending = subkeys.TakeAll();
    subkeys.clear();
    while (!pending.empty()) {
      std::unique_ptr<Key> k = std::move(pending.back());
      pending.pop_back();
      for (auto& c : k->subkeys.TakeAll()) pending.push_back(std::move(c));
    }
  }
};

const std::string& NameOf(const std::unique_ptr<Key>& k) { return k->name; }

// A handle's path, as the parts each open added: a key opened below a
// handle shares the handle's path and adds its own parts, so that opening
// the n-th key of a chain costs its own part and not a copy of the n parts
// above it.
struct PathNode {
  std::shared_ptr<PathNode> up;  // the path before these parts, null at the top
  Path parts;                    // the parts this open added, at least one
  std::size_t depth = 0;         // all parts, these included
  // The second and third parts (they name the root's file), once there.
  const std::string* first = nullptr;
  const std::string* second = nullptr;

  PathNode() = default;
  PathNode(const PathNode&) = delete;
  PathNode& operator=(const PathNode&) = delete;
  // Lets go of the nodes above without recursing once per node.
  ~PathNode() {
    std::shared_ptr<PathNode> next = std::move(up);
    while (next && next.use_count() == 1) next = std::move(next->up);
  }
};
using SharedPath = std::shared_ptr<PathNode>;  // null: no parts (HKEY_CURRENT_USER)

std::size_t DepthOf(const SharedPath& p) { return p ? p->depth : 0; }

// `path` with `parts` added below it.
SharedPath Extend(SharedPath path, Path parts) {
  if (parts.empty()) return path;
  auto node = std::make_shared<PathNode>();
  const std::size_t before = DepthOf(path);
  node->parts = std::move(parts);
  node->depth = before + node->parts.size();
  const auto part = [&](std::size_t i, const std::string* above) {
    return i < before ? above : i < node->depth ? &node->parts[i - before] : nullptr;
  };
  node->first = part(1, path ? path->first : nullptr);
  node->second = part(2, path ? path->second : nullptr);
  node->up = std::move(path);
  return node;
}

// The parts of `path`, first to last, with room for `more` further ones.
void CopyParts(const PathNode* path, Path* out, std::size_t more = 0) {
  out->clear();
  out->reserve((path ? path->depth : 0) + more);
  out->resize(path ? path->depth : 0);
  for (const PathNode* n = path; n; n = n->up.get())
    std::copy(n->parts.begin(), n->parts.end(), out->begin() + static_cast<std::ptrdiff_t>(n->depth - n->parts.size()));
}

// A handle's path, and the key found there while the kept trees stay as
// they were, so that calls on a handle and opening a key below it do not
// walk down from the root again (a chain of n keys cost n * n walks). Every
// change of a tree, and every tree parsed or let go, moves
// g_treeGeneration on, which makes every kept key stale.
struct Handle {
  SharedPath path;
  Key* key = nullptr;
  std::uint64_t generation = 0;
};
std::map<HKEY, Handle> g_keys;
HKEY g_nextKey = 0x1000;
std::uint64_t g_treeGeneration = 1;

// The key a handle found, while it is not stale; null otherwise.
Key* KeptKey(HKEY key) {
  auto it = g_keys.find(key);
  return it != g_keys.end() && it->second.generation == g_treeGeneration ? it->second.key : nullptr;
}

// How many parts SplitPath may add for `text`, at most.
std::size_t PartCount(const char* text) {
  if (!text || !*text) return 0;
  const std::string_view s = text;
  return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\\')) + 1;
}

bool SplitPath(const char* text, Path* out) {
  if (!text || !*text) return true;
  const std::string_view s = text;
  out->reserve(out->size() + PartCount(text));
  std::size_t pos = 0;
  for (;;) {
    const std::size_t bs = s.find('\\', pos);
    const std::string_view part = s.substr(pos, bs == std::string_view::npos ? std::string_view::npos : bs - pos);
    if (bs == std::string_view::npos && part.empty()) return true;  // a trailing '\' is allowed
    if (part.empty() || part.size() > kMaxName) return false;
    out->emplace_back(part);
    if (out->size() > kMaxDepth) return false;
    if (bs == std::string_view::npos) return true;
    pos = bs + 1;
  }
}

bool IsSoftware(const Path& p) { return !p.empty() && detail::EqualNoCase(p[0], "Software"); }

// The path a handle names; false for no handle.
bool HandlePath(HKEY key, SharedPath* path) {
  path->reset();
  if (key == HKEY_CURRENT_USER) return true;
  auto it = g_keys.find(key);
  if (it == g_keys.end()) return false;
  *path = it->second.path;
  return true;
}

// The parts of the path a handle names, with room for the parts of `subKey`.
bool KeyPath(HKEY key, Path* path, const char* subKey = nullptr) {
  SharedPath p;
  if (!HandlePath(key, &p)) return false;
  CopyParts(p.get(), path, PartCount(subKey));
  return true;
}

// `subKey` below the handle `parent`: its path, and the depth of the
// parent's. ERROR_INVALID_HANDLE for no handle, ERROR_INVALID_PARAMETER for
// a path that names no key.
LONG SubKeyPath(HKEY parent, const char* subKey, SharedPath* path, std::size_t* parentDepth) {
  if (!HandlePath(parent, path)) return static_cast<LONG>(ERROR_INVALID_HANDLE);
  *parentDepth = DepthOf(*path);
  Path added;
  // A handle's own path starts with "Software": only the parts below the top
  // need a look.
  if (!SplitPath(subKey, &added) || *parentDepth + added.size() > kMaxDepth ||
      (*parentDepth == 0 && !added.empty() && !IsSoftware(added)))
    return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  *path = Extend(std::move(*path), std::move(added));
  return static_cast<LONG>(ERROR_SUCCESS);
}

// Appends the field of a name or text: ':' and the bytes, those below 0x21,
// '%' and 0x7F as %XX.
void AppendEncoded(std::string* out, std::string_view s) {
  out->push_back(':');
  std::size_t run = 0;  // the start of the bytes kept as they are
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x21 && c != '%' && c != 0x7F) continue;
    out->append(s.data() + run, i - run);
    char buf[4];
    std::snprintf(buf, sizeof buf, "%%%02X", c);
    out->append(buf, 3);
    run = i + 1;
  }
  out->append(s.data() + run, s.size() - run);
}

bool Decode(std::string_view field, std::string* out) {
  out->clear();
  if (field.empty() || field[0] != ':') return false;
  out->reserve(field.size() - 1);
  std::size_t i = 1;
  while (i < field.size()) {
    std::size_t pct = field.find('%', i);
    const std::string_view run = field.substr(i, pct == std::string_view::npos ? std::string_view::npos : pct - i);
    // A zero byte is in no name or text (it would end it): the line is damaged.
    if (run.find('\0') != std::string_view::npos) return false;
    out->append(run);
    if (pct == std::string_view::npos) break;
    if (pct + 2 >= field.size()) return false;
    char hex[3] = {field[pct + 1], field[pct + 2], 0};
    char* end = nullptr;
    long v = std::strtol(hex, &end, 16);
    if (*end != '\0' || v <= 0) return false;
    out->push_back(static_cast<char>(v));
    i = pct + 3;
  }
  return true;
}

// The file name of a root's two names, folded and encoded.
std::string RootFileName(const std::string& first, const std::string& second) {
  std::string name = detail::FoldCase(first + "\\" + second);
  std::string out;
  for (unsigned char c : name) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
        c == '-') {
      out.push_back(static_cast<char>(c));
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out + ".reg";
}

// The file of the root named by the second and third parts of a path;
// valid until the next call.
const std::string& RootFile(const std::string& first, const std::string& second) {
  // Every call on a key names its root's file: the last one is kept with the
  // names and the directory it was made from.
  static std::string lastFirst, lastSecond, lastDir, lastFile;
  const std::string& dir = detail::RegistryDirectory();
  if (lastFile.empty() || first != lastFirst || second != lastSecond || dir != lastDir) {
    lastFirst = first;
    lastSecond = second;
    lastDir = dir;
    lastFile = dir + "/" + RootFileName(first, second);
  }
  return lastFile;
}
const std::string& RootFile(const Path& p) { return RootFile(p[1], p[2]); }
const std::string& RootFile(const PathNode& p) { return RootFile(*p.first, *p.second); }

Key* Child(Key* k, std::string_view name) {
  const std::size_t i = k->subkeys.Find(name);
  return i == k->subkeys.npos ? nullptr : k->subkeys[i].get();
}

// The key of `p` below `root`, whose path is the first `from` parts of it.
Key* Walk(Key* root, const Path& p, bool create, std::size_t from = 3) {
  Key* k = root;
  for (std::size_t i = from; i < p.size(); ++i) {
    Key* c = Child(k, p[i]);
    if (!c) {
      if (!create) return nullptr;
      auto added = std::make_unique<Key>();
      added->name = p[i];
      c = k->subkeys.Add(std::move(added)).get();
    }
    k = c;
  }
  return k;
}

Value* FindValue(Key* k, std::string_view name) {
  const std::size_t i = k->values.Find(name);
  return i == k->values.npos ? nullptr : &k->values[i];
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> f;
  std::size_t pos = 0;
  while (pos <= line.size()) {
    std::size_t sp = line.find(' ', pos);
    f.push_back(line.substr(pos, sp == std::string_view::npos ? std::string_view::npos : sp - pos));
    if (sp == std::string_view::npos) break;
    pos = sp + 1;
  }
  return f;
}

enum class RootFileState { kRead, kMissing, kUnreadable, kTooLarge };

// Says why a root file is refused, as the last error's text.
LONG Refuse(RootFileState state, const std::string& file) {
  if (state == RootFileState::kTooLarge) {
    detail::Fail(ERROR_NOT_ENOUGH_MEMORY, file + ": the change would make the file larger than 64 MiB");
    return static_cast<LONG>(ERROR_NOT_ENOUGH_MEMORY);
  }
  detail::Fail(ERROR_REGISTRY_CORRUPT,
               file + ": cannot be read (larger than 64 MiB, not a registry file or keys nested too deeply)");
  return static_cast<LONG>(ERROR_REGISTRY_CORRUPT);
}

// Reads a root file. Lines that do not parse are skipped, so a damaged line
// costs that entry only; a file that is there but cannot be read as a whole
// is kUnreadable, and nothing may replace it.
RootFileState Parse(const std::string& data, Key* root) {
  if (data.compare(0, kFirstLine.size() + 1, std::string(kFirstLine) + "\n") != 0) return RootFileState::kUnreadable;
  Key* current = root;
  std::size_t pos = kFirstLine.size() + 1;
  while (pos < data.size()) {
    std::size_t nl = data.find('\n', pos);
    std::string_view line = std::string_view(data).substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? data.size() : nl + 1;
    std::vector<std::string_view> f = Fields(line);
    std::string a, b;
    if (f[0] == "K") {
      // A damaged key line costs that key: its values are not given to the
      // key before it.
      current = nullptr;
      Path p(3);
      if (f.size() != 2 || !Decode(f[1], &a)) continue;
      if (!SplitPath(a.c_str(), &p)) {
        if (p.size() > kMaxDepth) return RootFileState::kUnreadable;
        continue;
      }
      current = Walk(root, p, true);
    } else if (current && f.size() == 3 && f[0] == "S" && Decode(f[1], &a) && Decode(f[2], &b)) {
      if (!FindValue(current, a)) current->values.Add({std::move(a), REG_SZ, std::move(b)});
    } else if (current && f.size() == 3 && f[0] == "D" && Decode(f[1], &a)) {
      const std::string number(f[2]);
      char* end = nullptr;
      unsigned long long v = std::strtoull(number.c_str(), &end, 10);
      if (*end != '\0' || number.empty() || v > 0xFFFFFFFFull || FindValue(current, a)) continue;
      DWORD d = static_cast<DWORD>(v);
      current->values.Add({a, REG_DWORD, std::string(reinterpret_cast<const char*>(&d), 4)});
    }
  }
  return RootFileState::kRead;
}

// The file's text: keys parents first, each followed by its values. Walks
// the tree with a list of its own rather than recursing. False when the
// text would be larger than the reader takes.
bool SaveText(const Key& root, std::string* out) {
  *out = std::string(kFirstLine) + "\n";
  // The keys still to write, each with the length of its parent's path: the
  // paths are taken in turns from one text, as every key waiting has its
  // parent's path at the start of the last key's written.
  std::vector<std::pair<const Key*, std::size_t>> pending;
  pending.emplace_back(&root, 0);
  std::string path;
  while (!pending.empty()) {
    const auto [k, parentLength] = pending.back();
    pending.pop_back();
    path.resize(parentLength);
    if (k != &root) path.append(parentLength ? "\\" : "").append(k->name);
    *out += "K ";
    AppendEncoded(out, path);
    out->push_back('\n');
    for (const Value& v : k->values) {
      *out += v.type == REG_DWORD ? "D " : "S ";
      AppendEncoded(out, v.name);
      out->push_back(' ');
      if (v.type == REG_DWORD) {
        DWORD d = 0;
        std::memcpy(&d, v.data.data(), 4);
        *out += std::to_string(d);
      } else {
        AppendEncoded(out, v.data);
      }
      out->push_back('\n');
    }
    if (out->size() > kMaxFile) return false;
    for (auto c = k->subkeys.rbegin(); c != k->subkeys.rend(); ++c) pending.emplace_back(c->get(), path.size());
  }
  return true;
}

// ---- roots kept parsed ---------------------------------------------------
//
// A root is parsed once and kept until its file changes (KeptFile tells,
// without reading the file again). A batch works on the kept roots too: it
// looks at each root's file once, when it first touches it, and leaves the
// file alone until it ends.

struct ParsedRoot {
  Key root;
  RootFileState state = RootFileState::kMissing;
  detail::KeptFile file;  // what root and state were parsed from
  bool inBatch = false;   // taken by the running batch
  bool dirty = false;     // changed by the running batch, written at its end
};
std::map<std::string, std::unique_ptr<ParsedRoot>> g_parsed;
long g_parseCount = 0;
std::string g_readBuffer;  // the text of the last root read, its room kept for the next

// The root of `file` as it is now: parsed again only when the file changed.
ParsedRoot& Current(const std::string& file) {
  std::unique_ptr<ParsedRoot>& slot = g_parsed[file];
  if (!slot) slot = std::make_unique<ParsedRoot>();
  ParsedRoot& e = *slot;
  if (e.file.Unchanged(file)) return e;
  ++g_treeGeneration;
  e.root.values.clear();
  e.root.ClearSubkeys();
  switch (e.file.Read(file, kMaxFile, &g_readBuffer)) {
    case detail::KeptFile::ReadResult::kRead:
      ++g_parseCount;
      e.state = Parse(g_readBuffer, &e.root);
      break;
    case detail::KeptFile::ReadResult::kMissing: e.state = RootFileState::kMissing; break;
    case detail::KeptFile::ReadResult::kUnreadable: e.state = RootFileState::kUnreadable; break;
  }
  return e;
}

// After this process replaced `file` with `text` (under the directory lock,
// so the file is still that text): the kept root is the file's now.
void Replaced(ParsedRoot& e, const std::string& file, const std::string& text) {
  e.state = RootFileState::kRead;
  e.file.Written(file, text);
}

// A batch holds one directory lock and the roots it touched, which it
// changes in memory; RegEndBatch writes the changed ones.
struct Batch {
  int depth = 0;
  std::unique_ptr<detail::DirLock> lock;
  std::vector<std::pair<std::string, ParsedRoot*>> roots;
};
Batch g_batch;

// The root of `file` as the running batch sees it: as the file was when the
// batch first touched it, with the batch's changes.
ParsedRoot& BatchRoot(const std::string& file) {
  std::unique_ptr<ParsedRoot>& slot = g_parsed[file];
  if (slot && slot->inBatch) return *slot;
  ParsedRoot& e = Current(file);
  e.inBatch = true;
  e.dirty = false;
  g_batch.roots.emplace_back(file, &e);
  return e;
}

// The root a read sees: the batch's while one runs, else the file's kept
// root. `*base` is set only when the state is kRead.
RootFileState ReadRoot(const std::string& file, Key** base) {
  ParsedRoot& e = g_batch.depth > 0 ? BatchRoot(file) : Current(file);
  if (e.state == RootFileState::kRead) *base = &e.root;
  return e.state;
}

// Writes a root's text atomically; false (with the reason) when it is too
// large for the reader or cannot be written.
LONG SaveRoot(const std::string& file, const Key& root, std::string* written) {
  std::string text;
  if (!SaveText(root, &text)) return Refuse(RootFileState::kTooLarge, file);
  if (!detail::WriteFileAtomic(file, text, true)) return static_cast<LONG>(ERROR_ACCESS_DENIED);
  *written = std::move(text);
  return static_cast<LONG>(ERROR_SUCCESS);
}

// Runs `change` on the root of `p` under the directory lock, with the file
// read afresh, and writes the result back when `change` returns
// ERROR_SUCCESS and says it changed something. In a batch the change stays
// in memory and the write waits for RegEndBatch.
template <typename F>
LONG Modify(const Path& p, bool createRoot, F change) {
  const std::string& file = RootFile(p);
  if (g_batch.depth > 0) {
    ParsedRoot& e = BatchRoot(file);
    if (e.state == RootFileState::kUnreadable) return Refuse(e.state, file);
    const bool exists = e.state == RootFileState::kRead;
    if (!exists && !createRoot) return static_cast<LONG>(ERROR_KEY_DELETED);
    // Every change checks before it touches anything, so a refused one
    // leaves the batch's root as it was.
    bool changed = !exists;
    ++g_treeGeneration;
    LONG r = change(&e.root, &changed);
    if (r != static_cast<LONG>(ERROR_SUCCESS)) return r;
    if (changed) {
      e.state = RootFileState::kRead;
      e.dirty = true;
    }
    return r;
  }
  std::string dir = detail::RegistryDirectory();
  if (!detail::MakeDirectories(dir)) return static_cast<LONG>(ERROR_ACCESS_DENIED);
  detail::DirLock lock(dir);
  if (!lock.Held()) return static_cast<LONG>(ERROR_ACCESS_DENIED);
  ParsedRoot& e = Current(file);
  if (e.state == RootFileState::kUnreadable) return Refuse(e.state, file);
  bool exists = e.state == RootFileState::kRead;
  if (!exists && !createRoot) return static_cast<LONG>(ERROR_KEY_DELETED);
  bool changed = !exists;
  // The change goes to the kept root itself; when it cannot be written,
  // the root is read from the file again at its next use.
  ++g_treeGeneration;
  LONG r = change(&e.root, &changed);
  if (r != static_cast<LONG>(ERROR_SUCCESS) || !changed) return r;
  std::string text;
  r = SaveRoot(file, e.root, &text);
  if (r == static_cast<LONG>(ERROR_SUCCESS))
    Replaced(e, file, text);
  else
    e.file.Forget();
  return r;
}

HKEY NewHandle(SharedPath p, Key* key = nullptr) {
  HKEY h = g_nextKey++;
  g_keys[h] = {std::move(p), key, g_treeGeneration};
  return h;
}

LONG CopyName(const std::string& name, char* out, DWORD* size) {
  if (!size) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  if (!out || *size <= name.size()) {
    *size = static_cast<DWORD>(name.size());
    return static_cast<LONG>(ERROR_MORE_DATA);
  }
  std::memcpy(out, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size());
  return static_cast<LONG>(ERROR_SUCCESS);
}

LONG CopyValue(const Value& v, DWORD* type, void* data, DWORD* size) {
  if (type) *type = v.type;
  std::size_t need = v.type == REG_SZ ? v.data.size() + 1 : v.data.size();
  if (!size) return data ? static_cast<LONG>(ERROR_INVALID_PARAMETER) : static_cast<LONG>(ERROR_SUCCESS);
  DWORD have = *size;
  *size = static_cast<DWORD>(need);
  if (!data) return static_cast<LONG>(ERROR_SUCCESS);
  if (have < need) return static_cast<LONG>(ERROR_MORE_DATA);
  std::memcpy(data, v.data.c_str(), need);
  return static_cast<LONG>(ERROR_SUCCESS);
}

// Reads the key a handle names; ERROR_KEY_DELETED when it has gone.
LONG ReadKey(HKEY key, Key** k) {
  SharedPath path;
  if (!HandlePath(key, &path)) return static_cast<LONG>(ERROR_INVALID_HANDLE);
  if (DepthOf(path) < 3) return static_cast<LONG>(ERROR_ACCESS_DENIED);
  const std::string& file = RootFile(*path);
  Key* base = nullptr;
  RootFileState state = ReadRoot(file, &base);
  if (state == RootFileState::kUnreadable) return Refuse(state, file);
  if (state != RootFileState::kRead) return static_cast<LONG>(ERROR_KEY_DELETED);
  *k = KeptKey(key);
  if (!*k) {
    Path p;
    CopyParts(path.get(), &p);
    *k = Walk(base, p, false);
    if (!*k) return static_cast<LONG>(ERROR_KEY_DELETED);
    g_keys[key].key = *k;
    g_keys[key].generation = g_treeGeneration;
  }
  return static_cast<LONG>(ERROR_SUCCESS);
}

}  // namespace

LONG RegCreateKeyEx(HKEY parent, const char* subKey, HKEY* result) {
  if (result) *result = 0;
  if (!result) return static_cast<LONG>(ERROR_INVALID_HANDLE);
  SharedPath path;
  std::size_t parentDepth = 0;
  if (LONG r = SubKeyPath(parent, subKey, &path, &parentDepth); r != static_cast<LONG>(ERROR_SUCCESS)) return r;
  if (DepthOf(path) >= 3) {
    Path p;
    CopyParts(path.get(), &p);
    LONG r = Modify(p, true, [&](Key* root, bool* changed) {
      // Every key on the way exists when the last one does.
      if (!Walk(root, p, false)) *changed = true;
      Walk(root, p, true);
      return static_cast<LONG>(ERROR_SUCCESS);
    });
    if (r != static_cast<LONG>(ERROR_SUCCESS)) return r;
  }
  *result = NewHandle(std::move(path));
  return static_cast<LONG>(ERROR_SUCCESS);
}

LONG RegOpenKeyEx(HKEY parent, const char* subKey, HKEY* result) {
  if (result) *result = 0;
  if (!result) return static_cast<LONG>(ERROR_INVALID_HANDLE);
  SharedPath path;
  std::size_t parentDepth = 0;
  if (LONG r = SubKeyPath(parent, subKey, &path, &parentDepth); r != static_cast<LONG>(ERROR_SUCCESS)) return r;
  const std::size_t depth = DepthOf(path);
  Key* found = nullptr;
  if (depth >= 3) {
    const std::string& file = RootFile(*path);
    Key* base = nullptr;
    RootFileState state = ReadRoot(file, &base);
    if (state == RootFileState::kUnreadable) return Refuse(state, file);
    if (state != RootFileState::kRead) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    // From the parent's key when it is kept, else from the root.
    Key* from = parentDepth >= 3 ? KeptKey(parent) : nullptr;
    if (from) {
      // The parts below the parent: none, or the ones the open added.
      found = depth == parentDepth ? from : Walk(from, path->parts, false, 0);
    } else {
      Path p;
      CopyParts(path.get(), &p);
      found = Walk(base, p, false);
    }
    if (!found) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
  }
  *result = NewHandle(std::move(path), found);
  return static_cast<LONG>(ERROR_SUCCESS);
}

LONG RegCloseKey(HKEY key) {
  if (key == HKEY_CURRENT_USER) return static_cast<LONG>(ERROR_SUCCESS);
  return g_keys.erase(key) ? static_cast<LONG>(ERROR_SUCCESS) : static_cast<LONG>(ERROR_INVALID_HANDLE);
}

LONG RegSetValueEx(HKEY key, const char* name, DWORD type, const void* data, DWORD size) {
  Path p;
  if (!KeyPath(key, &p)) return static_cast<LONG>(ERROR_INVALID_HANDLE);
  if (p.size() < 3) return static_cast<LONG>(ERROR_ACCESS_DENIED);
  std::string n = name ? name : "";
  if (n.size() > kMaxValueName || n.find('\\') != std::string::npos) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  std::string bytes;
  if (type == REG_DWORD) {
    if (!data || size != 4) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    bytes.assign(static_cast<const char*>(data), 4);
  } else if (type == REG_SZ) {
    if (size > kMaxData || (size && !data)) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    bytes.assign(static_cast<const char*>(data), size);
    bytes = bytes.substr(0, bytes.find('\0'));  // the size counts the zero
  } else {
    return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  }
  return Modify(p, false, [&](Key* root, bool* changed) {
    Key* k = Walk(root, p, false);
    if (!k) return static_cast<LONG>(ERROR_KEY_DELETED);
    Value* v = FindValue(k, n);
    if (!v) {
      k->values.Add({n, type, bytes});
    } else {
      v->type = type;  // the first spelling of the name stays
      v->data = bytes;
    }
    *changed = true;
    return static_cast<LONG>(ERROR_SUCCESS);
  });
}

LONG RegQueryValueEx(HKEY key, const char* name, DWORD* type, void* data, DWORD* size) {
  Key* k = nullptr;
  LONG r = ReadKey(key, &k);
  if (r != static_cast<LONG>(ERROR_SUCCESS)) return r;
  Value* v = FindValue(k, name ? name : "");
  if (!v) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
  return CopyValue(*v, type, data, size);
}

LONG RegDeleteValue(HKEY key, const char* name) {
  Path p;
  if (!KeyPath(key, &p)) return static_cast<LONG>(ERROR_INVALID_HANDLE);
  if (p.size() < 3) return static_cast<LONG>(ERROR_ACCESS_DENIED);
  return Modify(p, false, [&](Key* root, bool* changed) {
    Key* k = Walk(root, p, false);
    if (!k) return static_cast<LONG>(ERROR_KEY_DELETED);
    std::string n = name ? name : "";
    const std::size_t i = k->values.Find(n);
    if (i == k->values.npos) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    k->values.Erase(i);
    *changed = true;
    return static_cast<LONG>(ERROR_SUCCESS);
  });
}

LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize) {
  Key* k = nullptr;
  LONG r = ReadKey(key, &k);
  if (r != static_cast<LONG>(ERROR_SUCCESS)) return r;
  if (index >= k->subkeys.size()) return static_cast<LONG>(ERROR_NO_MORE_ITEMS);
  return CopyName(k->subkeys[index]->name, name, nameSize);
}

LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* type, void* data, DWORD* dataSize) {
  Key* k = nullptr;
  LONG r = ReadKey(key, &k);
  if (r != static_cast<LONG>(ERROR_SUCCESS)) return r;
  if (index >= k->values.size()) return static_cast<LONG>(ERROR_NO_MORE_ITEMS);
  const Value& v = k->values[index];
  if (nameSize) {
    r = CopyName(v.name, name, nameSize);
    if (r != static_cast<LONG>(ERROR_SUCCESS)) return r;
  }
  return CopyValue(v, type, data, dataSize);
}

LONG RegDeleteTree(HKEY key, const char* subKey) {
  Path p;
  if (!KeyPath(key, &p)) return static_cast<LONG>(ERROR_INVALID_HANDLE);
  bool whole = subKey && *subKey;
  if (!SplitPath(subKey, &p) || (!p.empty() && !IsSoftware(p))) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  if (p.size() < 3) return static_cast<LONG>(ERROR_ACCESS_DENIED);
  if (p.size() == 3 && whole && g_batch.depth > 0) {
    ParsedRoot& e = BatchRoot(RootFile(p));
    if (e.state == RootFileState::kMissing) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    ++g_treeGeneration;
    e.root.values.clear();
    e.root.ClearSubkeys();
    e.state = RootFileState::kMissing;
    e.dirty = true;
    return static_cast<LONG>(ERROR_SUCCESS);
  }
  if (p.size() == 3 && whole) {
    std::string dir = detail::RegistryDirectory();
    detail::MakeDirectories(dir);
    detail::DirLock lock(dir);
    return unlink(RootFile(p).c_str()) == 0 ? static_cast<LONG>(ERROR_SUCCESS)
                                            : static_cast<LONG>(ERROR_FILE_NOT_FOUND);
  }
  LONG r = Modify(p, false, [&](Key* root, bool* changed) {
    if (!whole) {
      Key* k = Walk(root, p, false);
      if (!k) return static_cast<LONG>(ERROR_KEY_DELETED);
      k->values.clear();
      k->ClearSubkeys();
    } else {
      Path parentPath(p.begin(), p.end() - 1);
      Key* parent = Walk(root, parentPath, false);
      if (!parent) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
      const std::size_t i = parent->subkeys.Find(p.back());
      if (i == parent->subkeys.npos) return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
      parent->subkeys.Erase(i);
    }
    *changed = true;
    return static_cast<LONG>(ERROR_SUCCESS);
  });
  return r == static_cast<LONG>(ERROR_KEY_DELETED) && whole ? static_cast<LONG>(ERROR_FILE_NOT_FOUND) : r;
}

long RegistryParseCount() { return g_parseCount; }

LONG RegBeginBatch() {
  if (g_batch.depth == 0) {
    std::string dir = detail::RegistryDirectory();
    if (!detail::MakeDirectories(dir)) return static_cast<LONG>(ERROR_ACCESS_DENIED);
    auto lock = std::make_unique<detail::DirLock>(dir);
    if (!lock->Held()) return static_cast<LONG>(ERROR_ACCESS_DENIED);
    g_batch.lock = std::move(lock);
    g_batch.roots.clear();
  }
  ++g_batch.depth;
  return static_cast<LONG>(ERROR_SUCCESS);
}

LONG RegEndBatch() {
  if (g_batch.depth == 0) return static_cast<LONG>(ERROR_INVALID_PARAMETER);
  if (--g_batch.depth > 0) return static_cast<LONG>(ERROR_SUCCESS);
  LONG r = static_cast<LONG>(ERROR_SUCCESS);
  for (auto& [file, e] : g_batch.roots) {
    e->inBatch = false;
    if (!e->dirty) continue;
    e->dirty = false;
    LONG done = static_cast<LONG>(ERROR_SUCCESS);
    std::string text;
    if (e->state == RootFileState::kRead) {
      done = SaveRoot(file, e->root, &text);
      if (done == static_cast<LONG>(ERROR_SUCCESS)) Replaced(*e, file, text);
    } else if (unlink(file.c_str()) != 0 && errno != ENOENT) {
      done = static_cast<LONG>(ERROR_ACCESS_DENIED);
    }
    // A root whose file was removed, or whose changes could not be written,
    // is read from its file again at its next use.
    if (done != static_cast<LONG>(ERROR_SUCCESS) || e->state != RootFileState::kRead) e->file.Forget();
    if (done != static_cast<LONG>(ERROR_SUCCESS)) r = done;
  }
  ++g_treeGeneration;
  g_batch.roots.clear();
  g_batch.lock.reset();
  return r;
}

}  // namespace plat
