#include "platform/Profile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/KeptFile.h"
#include "platform/PlatformInternal.h"

namespace plat {
namespace {

using detail::Fail;

constexpr std::size_t kMaxIniSize = 16u << 20;

struct Line {
  std::string text;  // without its line end
};

struct IniFile {
  std::vector<Line> lines;
  bool crlf = true;
  bool unreadable = false;  // there, but larger than the reader takes or not readable
  // The first header of each section and the first entry of each key in
  // it, by folded names (section, '\n', key), so that a lookup costs the
  // same in a file of any size.
  std::unordered_map<std::string, std::size_t> sections;
  std::unordered_map<std::string, std::size_t> entries;
};

std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

// "[name]" -> true and the name.
bool SectionName(const std::string& line, std::string* name) {
  std::string t = Trim(line);
  if (t.empty() || t[0] != '[') return false;
  std::size_t close = t.find(']');
  if (close == std::string::npos) return false;
  *name = Trim(std::string_view(t).substr(1, close - 1));
  return true;
}

// "key=value" -> true, key and value (both trimmed). Comments are not entries.
bool Entry(const std::string& line, std::string* key, std::string* value) {
  std::string t = Trim(line);
  if (t.empty() || t[0] == ';' || t[0] == '[') return false;
  std::size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  *key = Trim(std::string_view(t).substr(0, eq));
  if (value) {
    // A zero byte ends the value, before the blanks are trimmed: callers get
    // it as a C text, and a value written back from that text must read the
    // same.
    std::string_view v = std::string_view(t).substr(eq + 1);
    *value = Trim(v.substr(0, v.find('\0')));
  }
  return true;
}

// The directory a file name lies in and its name there; a name without
// directory lies in the configuration directory. True for such a name.
bool SplitFileName(const char* fileName, std::string* dir, std::string* name) {
  *name = fileName ? fileName : "";
  std::size_t slash = name->rfind('/');
  if (slash != std::string::npos) {
    *dir = slash == 0 ? std::string("/") : name->substr(0, slash);
    name->erase(0, slash + 1);
    return false;
  }
  *dir = detail::ConfigDirectory();
  return true;
}

// The file's path: its directory's entry of the name in any case. The
// configuration directory is created by a write when it is missing (a read
// finds nothing there either way).
std::string ResolvePath(const char* fileName, bool forWrite) {
  std::string dir, name;
  if (SplitFileName(fileName, &dir, &name) && forWrite) detail::MakeDirectories(dir);
  return detail::FindFileNoCase(dir, name);
}

void BuildIndex(IniFile* f);

void Parse(const std::string& data, IniFile* f) {
  f->lines.clear();
  f->crlf = data.find("\r\n") != std::string::npos || data.find('\n') == std::string::npos;
  std::size_t pos = 0;
  while (pos < data.size()) {
    std::size_t nl = data.find('\n', pos);
    std::string text = data.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    f->lines.push_back({std::move(text)});
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  BuildIndex(f);
}

// A file kept parsed while it is unchanged: reading a profile key by key
// reads and parses the file once, not once a key.
struct KeptIni {
  std::string path;
  IniFile file;
  detail::KeptFile kept;
};
// The files read last, the most recent first; a few, as a program reads
// only a few profiles and a kept file holds a watch.
std::vector<std::unique_ptr<KeptIni>> g_kept;
constexpr std::size_t kKeptFiles = 8;

// The file at `path` as it is now, parsed again only when it changed. The
// result is the kept copy: a writer that changes it and cannot write it
// calls Forget.
KeptIni& Load(const std::string& path) {
  auto it = std::find_if(g_kept.begin(), g_kept.end(), [&](const auto& k) { return k->path == path; });
  if (it == g_kept.end()) {
    if (g_kept.size() >= kKeptFiles) g_kept.pop_back();
    g_kept.insert(g_kept.begin(), std::make_unique<KeptIni>());
    g_kept.front()->path = path;
  } else {
    std::rotate(g_kept.begin(), it, it + 1);
  }
  KeptIni& k = *g_kept.front();
  if (k.kept.Unchanged(path)) return k;
  IniFile& f = k.file;
  f = IniFile();
  std::string data;
  switch (k.kept.Read(path, kMaxIniSize, &data)) {
    case detail::KeptFile::ReadResult::kRead: Parse(data, &f); break;
    case detail::KeptFile::ReadResult::kMissing: break;
    case detail::KeptFile::ReadResult::kUnreadable: f.unreadable = true; break;
  }
  return k;
}

// The file a name stands for, as Load gives it. The name as spelt is tried
// first: a kept file there that has not changed is the file the name finds
// (looking at it found it at that path), and the directory is not searched.
KeptIni& LoadNamed(const char* fileName) {
  std::string dir, name;
  SplitFileName(fileName, &dir, &name);
  const std::string exact = dir + "/" + name;
  auto it = std::find_if(g_kept.begin(), g_kept.end(), [&](const auto& k) { return k->path == exact; });
  if (it != g_kept.end() && (*it)->kept.Unchanged(exact)) {
    std::rotate(g_kept.begin(), it, it + 1);
    return *g_kept.front();
  }
  return Load(ResolvePath(fileName, false));
}

std::string Serialise(const IniFile& f) {
  std::string out;
  std::size_t size = 0;
  for (const Line& l : f.lines) size += l.text.size() + 2;
  out.reserve(size);
  for (const Line& l : f.lines) {
    out += l.text;
    // The reader takes one '\r' before a '\n' as part of the line end, so a
    // text that ends in '\r' (the last line of a file, cut before its
    // '\n') keeps it only before "\r\n".
    const bool endsInCr = !l.text.empty() && l.text.back() == '\r';
    out += f.crlf || endsInCr ? "\r\n" : "\n";
  }
  return out;
}

std::string EntryKey(std::string_view section, std::string_view key) {
  std::string k = detail::FoldCase(section);
  k.push_back('\n');
  k += detail::FoldCase(key);
  return k;
}

void BuildIndex(IniFile* f) {
  f->sections.clear();
  f->entries.clear();
  std::string section, name, key;
  bool first = false;  // the current section is the first of its name
  for (std::size_t i = 0; i < f->lines.size(); ++i) {
    if (SectionName(f->lines[i].text, &name)) {
      section = detail::FoldCase(name);
      first = f->sections.try_emplace(section, i).second;
    } else if (first && Entry(f->lines[i].text, &key, nullptr)) {
      f->entries.try_emplace(EntryKey(section, key), i);
    }
  }
}

// A line was inserted before `at`: every indexed line from there on moves
// down by one (cheaper than indexing a large file again).
void LineInserted(IniFile* f, std::size_t at) {
  for (auto* index : {&f->sections, &f->entries})
    for (auto& [name, line] : *index)
      if (line >= at) ++line;
}

// Indexes the entry at `line` of the section headed at `header`, the
// first of its name, as BuildIndex would.
void IndexEntry(IniFile* f, std::size_t header, std::size_t line) {
  std::string name, key;
  if (!SectionName(f->lines[header].text, &name)) return;
  name = detail::FoldCase(name);
  if (f->sections.try_emplace(name, header).first->second != header) return;  // a later one of the name
  if (Entry(f->lines[line].text, &key, nullptr)) f->entries.try_emplace(EntryKey(name, key), line);
}

// Removes the lines copies[from..] (ascending indices) in one pass.
void EraseLines(IniFile* f, const std::vector<std::size_t>& copies, std::size_t from) {
  std::size_t next = from, out = copies[from];
  for (std::size_t i = copies[from]; i < f->lines.size(); ++i) {
    if (next < copies.size() && copies[next] == i) {
      ++next;
      continue;
    }
    f->lines[out++] = std::move(f->lines[i]);
  }
  f->lines.resize(out);
}

// Index of the first line of the section (its header), or -1.
long FindSection(const IniFile& f, std::string_view section) {
  auto it = f.sections.find(detail::FoldCase(section));
  return it == f.sections.end() ? -1 : static_cast<long>(it->second);
}

// One past the last line of the section that starts at `header`.
std::size_t SectionEnd(const IniFile& f, std::size_t header) {
  std::string name;
  std::size_t i = header + 1;
  while (i < f.lines.size() && !SectionName(f.lines[i].text, &name)) ++i;
  return i;
}

DWORD CopyOut(const std::string& text, char* out, DWORD size) {
  if (!out || size == 0) return 0;
  std::size_t n = std::min<std::size_t>(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return static_cast<DWORD>(n);
}

// A double-zero-terminated list of the names (empty names and names holding
// a zero byte are left out: they would end the list early for every reader,
// and no caller could ask for them). When the buffer cannot hold
// the whole list, it gets as much of it as fits before two zeros and the
// result is size - 2; a buffer of one byte gets one zero.
DWORD CopyList(const std::vector<std::string>& items, char* out, DWORD size) {
  if (!out || size == 0) return 0;
  std::string list;
  for (const std::string& s : items) {
    if (s.empty() || s.find('\0') != std::string::npos) continue;
    list += s;
    list.push_back('\0');
  }
  const std::size_t count = list.size();  // the result: everything but the last zero
  list.push_back('\0');
  if (count == 0) list.push_back('\0');  // an empty list is two zeros too
  if (list.size() <= size) {
    std::memcpy(out, list.data(), list.size());
    return static_cast<DWORD>(count);
  }
  if (size == 1) {
    out[0] = '\0';
    return 0;
  }
  std::memcpy(out, list.data(), size - 2);
  out[size - 2] = '\0';
  out[size - 1] = '\0';
  return size - 2;
}

bool Lookup(const IniFile& f, const char* section, const char* key, std::string* value) {
  auto it = f.entries.find(EntryKey(section, key));
  if (it == f.entries.end()) return false;
  std::string k;
  return Entry(f.lines[it->second].text, &k, value);
}

}  // namespace

DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* out, DWORD size,
                              const char* fileName) {
  if (!fileName || !*fileName) return CopyOut(defaultValue ? Trim(defaultValue) : std::string(), out, size);
  const IniFile& f = LoadNamed(fileName).file;
  if (!section) {
    std::vector<std::string> names;
    std::string name;
    for (const Line& l : f.lines)
      if (SectionName(l.text, &name)) names.push_back(name);
    return CopyList(names, out, size);
  }
  if (!key) {
    std::vector<std::string> keys;
    long header = FindSection(f, section);
    if (header >= 0) {
      std::size_t end = SectionEnd(f, static_cast<std::size_t>(header));
      std::string k;
      for (std::size_t i = static_cast<std::size_t>(header) + 1; i < end; ++i)
        if (Entry(f.lines[i].text, &k, nullptr)) keys.push_back(k);
    }
    return CopyList(keys, out, size);
  }
  std::string value;
  if (!Lookup(f, section, key, &value)) value = defaultValue ? Trim(defaultValue) : std::string();
  return CopyOut(value, out, size);
}

int GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* fileName) {
  if (!section || !key || !fileName) return defaultValue;
  const IniFile& f = LoadNamed(fileName).file;
  std::string value;
  if (!Lookup(f, section, key, &value)) return defaultValue;
  std::size_t i = 0;
  bool negative = false;
  if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
  long long n = 0;
  while (i < value.size() && std::isdigit(static_cast<unsigned char>(value[i]))) {
    n = n * 10 + (value[i++] - '0');
    if (n > 0xFFFFFFFFll) n = 0xFFFFFFFFll;  // more digits than 32 bits hold: saturate
  }
  if (negative) n = -n;
  return static_cast<int>(static_cast<std::uint32_t>(n));
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName) {
  if (!section || !*section || !fileName || !*fileName)
    return Fail(ERROR_INVALID_PARAMETER, "profile write without section or file name");
  auto bad = [](const char* s) { return s && (std::strchr(s, '\n') || std::strchr(s, '\r')); };
  if (bad(section) || bad(key) || bad(value) || (key && std::strchr(key, '=')) || std::strchr(section, ']'))
    return Fail(ERROR_INVALID_PARAMETER, "profile section, key or value with a line break, '=' or ']'");
  std::string path = ResolvePath(fileName, true);
  std::size_t slash = path.rfind('/');
  detail::DirLock lock(path.substr(0, slash == 0 ? 1 : slash));
  // Read again under the lock (another writer may have been first); the
  // change goes to the kept copy, which is read again at its next use when
  // the change cannot be written.
  KeptIni& kept = Load(path);
  IniFile& f = kept.file;
  // A file that is there but cannot be read is kept as it is, never replaced
  // by one holding only this change.
  if (f.unreadable) return Fail(ERROR_ACCESS_DENIED, "cannot read profile '" + path + "': it is kept as it is");
  long header = FindSection(f, section);
  // Lines that go make the kept index be built again; a new line only
  // moves the lines behind it.
  bool reindex = false;
  if (!key) {
    if (header < 0) return 1;
    std::size_t end = SectionEnd(f, static_cast<std::size_t>(header));
    f.lines.erase(f.lines.begin() + header, f.lines.begin() + static_cast<long>(end));
    reindex = true;
  } else {
    // Every entry of the key in the section, in file order: a read takes the
    // first, so a copy left behind a deleted one would be read in its place.
    std::vector<std::size_t> copies;
    std::size_t lastEntry = 0;
    if (header >= 0) {
      lastEntry = static_cast<std::size_t>(header);
      std::size_t end = SectionEnd(f, static_cast<std::size_t>(header));
      std::string k;
      for (std::size_t i = static_cast<std::size_t>(header) + 1; i < end; ++i) {
        if (!Entry(f.lines[i].text, &k, nullptr)) continue;
        lastEntry = i;
        if (detail::EqualNoCase(k, key)) copies.push_back(i);
      }
    }
    // A delete removes every copy, a write every copy but the one it sets.
    const std::size_t stays = value ? 1 : 0;
    if (copies.size() > stays) {
      EraseLines(&f, copies, stays);
      reindex = true;
    }
    if (!value) {
      if (copies.empty()) return 1;
    } else {
      if (!copies.empty()) {
        std::string k;
        Entry(f.lines[copies.front()].text, &k, nullptr);
        f.lines[copies.front()].text = k + "=" + value;  // the first spelling of the key stays
      } else if (header >= 0) {
        f.lines.insert(f.lines.begin() + static_cast<long>(lastEntry) + 1, Line{std::string(key) + "=" + value});
        LineInserted(&f, lastEntry + 1);
        IndexEntry(&f, static_cast<std::size_t>(header), lastEntry + 1);
      } else {
        f.lines.push_back({"[" + std::string(section) + "]"});
        f.lines.push_back({std::string(key) + "=" + value});
        IndexEntry(&f, f.lines.size() - 2, f.lines.size() - 1);
      }
    }
  }
  const std::string text = Serialise(f);
  if (text.size() > kMaxIniSize) {
    kept.kept.Forget();
    return Fail(ERROR_NOT_ENOUGH_MEMORY, "profile '" + path + "' would be larger than 16 MiB");
  }
  if (!detail::WriteFileAtomic(path, text, true)) {
    kept.kept.Forget();
    return 0;
  }
  if (reindex) BuildIndex(&f);
  kept.kept.Written(path, text);
  return 1;
}

int GetProfileInt(const char* section, const char* key, int defaultValue) {
  return GetPrivateProfileInt(section, key, defaultValue, "win.ini");
}

const char* ConfigDirectoryPath() {
  static std::string dir;
  dir = detail::ConfigDirectory();
  detail::MakeDirectories(dir);
  return dir.c_str();
}

}  // namespace plat
