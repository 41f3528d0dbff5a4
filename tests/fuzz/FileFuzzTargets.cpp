#include "FileFuzzTargets.h"

#include "FuzzFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <vector>

#include "frontpanel/FrontPanelWnd.h"
#include "frontpanel/PanelBitmaps.h"
#include "host/project/TrendDefinition.h"
#include "platform/BitmapContainer.h"
#include "platform/PackedDib.h"
#include "platform/PlatformInternal.h"
#include "platform/Profile.h"
#include "platform/RegistryStore.h"

namespace {

// A directory of this process's own for the registry and ini files, made
// on first use and removed at exit.
const std::string& WorkDirectory() {
  static const std::string dir = [] {
    const std::string d =
        fuzzfiles::MakeWorkDirectory("emu63-fuzz", {"/config", "/config/emu63", "/config/emu63/registry", "/ini"});
    setenv("XDG_CONFIG_HOME", (d + "/config").c_str(), 1);
    setenv("EMU63_CONFIG_DIR", (d + "/ini").c_str(), 1);
    return d;
  }();
  return dir;
}

using fuzzfiles::ReadAll;
using fuzzfiles::WriteAll;

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// ---- registry ----------------------------------------------------------

constexpr const char* kRoot = "Software\\Norvik GmbH\\EMU63";
constexpr const char* kCheckName = "fuzz-check";
constexpr plat::DWORD kCheckValue = 0x12345678;
constexpr std::size_t kMaxItems = 20000;

// A key or value; a key by its name and its parent, so that a tree hundreds
// of levels deep is not held as hundreds of paths.
struct RegItem {
  std::size_t key = 0;  // the item of the key it lies below (a key) or in (a value); the root's is itself
  bool isValue = false;
  std::string name;
  plat::DWORD type = 0;
  std::string data;
  bool operator==(const RegItem&) const = default;
};

// Every key and value below the root, keys parents first, as the store's
// functions give them, but the value the entry writes at the root (its name
// is kCheckName). Empty when all is well, else what failed. Read in a
// batch, as the plug-in's store reads a profile: the file is looked at once
// for the whole walk rather than once a call (on a tree hundreds of levels
// deep that look cost most of the entry's time).
std::string ReadRegistryTree(plat::HKEY root, std::size_t nameBuffer, std::vector<RegItem>* out) {
  using namespace plat;
  RegBatch batch;
  if (!batch.Started()) return "a batch cannot start";
  struct Pending {
    HKEY key;
    std::size_t parent;
    std::string name;
  };
  std::vector<Pending> pending{{root, 0, {}}};
  std::vector<char> name(nameBuffer + 2);
  std::string why;
  while (!pending.empty() && why.empty()) {
    const HKEY k = pending.back().key;
    const std::size_t self = out->size();
    out->push_back({pending.back().parent, false, std::move(pending.back().name), 0, {}});
    pending.pop_back();
    for (DWORD i = 0; out->size() < kMaxItems; ++i) {
      DWORD nameSize = static_cast<DWORD>(name.size()), type = 0, dataSize = 0;
      LONG r = RegEnumValue(k, i, name.data(), &nameSize, &type, nullptr, &dataSize);
      if (r == static_cast<LONG>(ERROR_NO_MORE_ITEMS)) break;
      if (r != 0) {
        why = "value enumeration failed: " + std::to_string(r);
        break;
      }
      std::string data(dataSize, '\0');
      DWORD have = dataSize;
      nameSize = static_cast<DWORD>(name.size());
      if (RegEnumValue(k, i, name.data(), &nameSize, &type, data.data(), &have) != 0 || have != dataSize) {
        why = "a listed value cannot be read";
        break;
      }
      std::string valueName(name.data(), nameSize);
      if (k == root && Lower(valueName) == kCheckName) continue;
      out->push_back({self, true, std::move(valueName), type, std::move(data)});
    }
    std::vector<std::string> children;
    char keyName[256];
    for (DWORD i = 0; why.empty() && out->size() + children.size() < kMaxItems; ++i) {
      DWORD size = sizeof keyName;
      LONG r = RegEnumKeyEx(k, i, keyName, &size);
      if (r == static_cast<LONG>(ERROR_NO_MORE_ITEMS)) break;
      if (r != 0) why = "key enumeration failed: " + std::to_string(r);
      children.emplace_back(keyName, size);
    }
    for (auto c = children.rbegin(); why.empty() && c != children.rend(); ++c) {
      HKEY child = 0;
      if (RegOpenKeyEx(k, c->c_str(), &child) != 0) {
        why = "a listed key cannot be opened: " + *c;
        break;
      }
      pending.push_back({child, self, std::move(*c)});
    }
    if (k != root) RegCloseKey(k);
  }
  for (const Pending& p : pending)
    if (p.key != root) RegCloseKey(p.key);
  if (batch.Commit() != 0 && why.empty()) why = "a batch that changed nothing failed at its end";
  return why;
}

// ---- ini ---------------------------------------------------------------

const char* kIniName = "fuzz.ini";

// The names of a list (sections for a null section), checking that every
// buffer size gets the list cut as documented.
std::string IniList(const char* section, std::size_t fileSize, std::vector<std::string>* names) {
  const std::size_t room = fileSize + 4;
  std::vector<char> buf(room, '#');
  const plat::DWORD n =
      plat::GetPrivateProfileString(section, nullptr, "", buf.data(), static_cast<plat::DWORD>(room), kIniName);
  // The whole list: the names, each with its zero, and one more zero (two
  // zeros when there is no name).
  const std::size_t length = n == 0 ? 2 : n + 1;
  if (length > room || buf[length - 2] != '\0' || buf[length - 1] != '\0') return "the list does not end in two zeros";
  const std::string full(buf.data(), length);
  for (std::size_t at = 0; at < n;) {
    const std::size_t end = full.find('\0', at);
    names->push_back(full.substr(at, end - at));
    if (names->back().empty()) return "an empty name in the list";
    at = end + 1;
  }
  for (std::size_t cut : {std::size_t{1}, std::size_t{2}, full.size() / 2 + 1, full.size() - 1}) {
    if (cut == 0 || cut >= full.size()) continue;
    auto exact = std::make_unique<char[]>(cut);  // exactly that large: the sanitizer sees a byte past it
    const plat::DWORD r =
        plat::GetPrivateProfileString(section, nullptr, "", exact.get(), static_cast<plat::DWORD>(cut), kIniName);
    const std::string want = cut == 1 ? std::string(1, '\0') : full.substr(0, cut - 2) + std::string(2, '\0');
    if (r != (cut == 1 ? 0 : cut - 2) || std::string(exact.get(), want.size()) != want)
      return "a list cut to " + std::to_string(cut) + " bytes is wrong";
  }
  return {};
}

struct IniItem {
  std::string section, key, value;
  bool operator==(const IniItem&) const = default;
};

// Every key of every section, as a reader finds them (the first of several
// equal sections or keys counts).
std::string ReadIni(std::size_t fileSize, std::vector<IniItem>* out, std::string* firstSection) {
  std::vector<std::string> sections;
  if (std::string e = IniList(nullptr, fileSize, &sections); !e.empty()) return "sections: " + e;
  if (!sections.empty()) *firstSection = sections.front();
  std::set<std::string> seenSections;
  std::vector<char> value(fileSize + 2);
  for (const std::string& s : sections) {
    if (!seenSections.insert(plat::detail::FoldCase(s)).second) continue;
    std::vector<std::string> keys;
    if (std::string e = IniList(s.c_str(), fileSize, &keys); !e.empty()) return "keys: " + e;
    std::set<std::string> seenKeys;
    for (const std::string& k : keys) {
      if (!seenKeys.insert(plat::detail::FoldCase(k)).second) continue;
      const plat::DWORD n = plat::GetPrivateProfileString(s.c_str(), k.c_str(), "<missing>", value.data(),
                                                          static_cast<plat::DWORD>(value.size()), kIniName);
      out->push_back({s, k, std::string(value.data(), n)});
      (void)plat::GetPrivateProfileInt(s.c_str(), k.c_str(), 0, kIniName);
    }
  }
  return {};
}

// ---- panel pictures ----------------------------------------------------

QSize LoadedSize(const bcr::Container& c, const std::string& name) {
  const std::vector<std::uint8_t> block = dib::LoadDibResource(c, name);
  if (!dib::IsCompleteDib(block)) return {};
  const dib::DibHeader h = dib::ReadDibHeader(block.data());
  return {h.width, h.height};
}

bool SamePixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y) {
    const QRgb* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const QRgb* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x)
      if ((ra[x] & 0xFFFFFF) != (rb[x] & 0xFFFFFF)) return false;
  }
  return true;
}

}  // namespace

std::string FuzzRegistryRootFile() { return WorkDirectory() + "/config/emu63/registry/norvik%20gmbh%5Cemu63.reg"; }

namespace {

std::string CheckRegistryFile(const std::string& file, const std::uint8_t* data, std::size_t size) {
  using namespace plat;
  const std::string input(reinterpret_cast<const char*>(data), size);
  if (!WriteAll(file, input)) return "cannot write the file";
  HKEY root = 0;
  const LONG opened = RegOpenKeyEx(HKEY_CURRENT_USER, kRoot, &root);
  if (opened != 0) {
    if (opened != static_cast<LONG>(ERROR_REGISTRY_CORRUPT)) return "open gave " + std::to_string(opened);
    HKEY k = 0;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Norvik GmbH\\EMU63\\Fuzz", &k) !=
        static_cast<LONG>(ERROR_REGISTRY_CORRUPT))
      return "a change to a refused file did not fail";
    if (ReadAll(file) != input) return "a refused file was changed";
    return {};
  }
  std::vector<RegItem> before;
  std::string why = ReadRegistryTree(root, size, &before);
  if (why.empty() && ReadAll(file) != input) why = "reading changed the file";
  if (why.empty()) {
    const DWORD v = kCheckValue;
    const LONG r = RegSetValueEx(root, kCheckName, REG_DWORD, &v, 4);
    if (r != 0) why = "a change to an accepted file failed: " + std::to_string(r);
  }
  std::vector<RegItem> after;
  if (why.empty()) why = ReadRegistryTree(root, size + 16, &after);
  if (why.empty()) {
    DWORD type = 0, read = 0, readSize = 4;
    if (RegQueryValueEx(root, kCheckName, &type, &read, &readSize) != 0 || type != REG_DWORD || read != kCheckValue)
      why = "the value written does not read back";
    if (why.empty() && before != after) why = "keys or values changed when the file was saved";
  }
  RegCloseKey(root);
  return why;
}

}  // namespace

std::string FuzzRegistryFile(const std::uint8_t* data, std::size_t size) {
  using namespace plat;
  const std::string file = FuzzRegistryRootFile();
  std::string why = CheckRegistryFile(file, data, size);
  // With the file gone the root reads as missing, and the store lets go of
  // the tree (and the watch) it kept, also for a refused file: what an input
  // built is freed within it, so that a leak checker counting one input's
  // allocations finds them even (else it runs every input that grew the
  // tree a second time).
  std::remove(file.c_str());
  HKEY gone = 0;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kRoot, &gone) != static_cast<LONG>(ERROR_FILE_NOT_FOUND) && why.empty())
    why = "a removed file still reads";
  if (gone != 0) RegCloseKey(gone);
  return why;
}

namespace {

std::string CheckIniFile(const std::string& file, const std::uint8_t* data, std::size_t size) {
  using namespace plat;
  const std::string input(reinterpret_cast<const char*>(data), size);
  if (!WriteAll(file, input)) return "cannot write the file";
  std::vector<IniItem> before;
  std::string first;
  if (std::string e = ReadIni(size, &before, &first); !e.empty()) return e;
  if (ReadAll(file) != input) return "reading changed the file";
  if (WritePrivateProfileString("S", "a=b", "1", kIniName) || ReadAll(file) != input)
    return "a refused write changed the file";

  const bool writable = !first.empty() && first.find('\r') == std::string::npos;
  const std::string section = writable ? first : "FuzzSection";
  if (!WritePrivateProfileString(section.c_str(), "FuzzKey", "fuzz value", kIniName)) return "the write failed";
  std::vector<IniItem> after;
  std::string ignored;
  if (std::string e = ReadIni(size + 64, &after, &ignored); !e.empty()) return "after the write: " + e;
  char value[32];
  GetPrivateProfileString(section.c_str(), "fuzzkey", "", value, sizeof value, kIniName);
  if (std::string(value) != "fuzz value") return "the key written does not read back";
  const auto written = [&](const IniItem& i) {
    return detail::EqualNoCase(i.section, section) && detail::EqualNoCase(i.key, "FuzzKey");
  };
  std::erase_if(before, written);
  std::erase_if(after, written);
  if (before != after) return "other keys changed with the write";
  return {};
}

}  // namespace

std::string FuzzIniFile(const std::uint8_t* data, std::size_t size) {
  const std::string file = WorkDirectory() + "/ini/" + kIniName;
  std::string why = CheckIniFile(file, data, size);
  // With the file gone it reads as empty, and the profile lets go of the
  // lines it kept: what an input built is freed within it, so that a leak
  // checker counting one input's allocations finds them even (else it runs
  // every input that grew the file a second time and scans the heap).
  std::remove(file.c_str());
  char value[8];
  plat::GetPrivateProfileString("FuzzSection", "FuzzKey", "gone", value, sizeof value, kIniName);
  if (std::string(value) != "gone" && why.empty()) why = "a removed file still reads";
  return why;
}

std::string FuzzPanelFile(const std::uint8_t* data, std::size_t size) {
  bcr::Container c;
  if (!c.Parse(std::vector<std::uint8_t>(data, data + size))) {
    if (c.IsOpen() || c.Count() != 0) return "a refused file left entries";
    return {};
  }
  // Saved with the first entry of each name, it reads back the same.
  std::vector<bcr::Entry> entries;
  std::set<std::string> names;
  std::uint64_t total = bcr::kFileHeaderSize;
  for (std::size_t i = 0; i < c.Count(); ++i) {
    if (!names.insert(c.NameAt(i)).second) continue;
    const std::span<const std::uint8_t> d = c.Find(c.NameAt(i));
    entries.push_back({c.NameAt(i), std::vector<std::uint8_t>(d.begin(), d.end())});
    total += bcr::kEntrySize + d.size();
  }
  const std::vector<std::uint8_t> saved = bcr::Serialize(entries);
  if (entries.empty() || total > bcr::kMaxFileSize) {
    if (!saved.empty()) return "a container past the bounds was saved";
  } else {
    bcr::Container again;
    if (!again.Parse(saved) || again.Count() != entries.size()) return "the saved container does not read back";
    for (const bcr::Entry& e : entries) {
      const std::span<const std::uint8_t> d = again.Find(e.name);
      if (!std::equal(d.begin(), d.end(), e.data.begin(), e.data.end())) return "entry " + e.name + " changed";
    }
  }
  // Each picture that loads reads back the same after a conversion.
  for (const bcr::Entry& e : entries) {
    const std::vector<std::uint8_t> block = dib::LoadDibResource(c, e.name);
    (void)CreateDibPalette(block);
    const QImage image = DibToBitmap(block);
    if (image.isNull()) continue;
    const QImage again = DibToBitmap(BitmapToDib(image, nullptr, 24));
    if (!SamePixels(image, again)) return "picture " + e.name + " does not read back";
  }
  // Pictures a panel accepts lie inside FRONT, so none scales beyond the panel.
  for (int type : {1, 2, 102, 103}) {
    if (!CheckPanelPictures(c, type).empty()) continue;
    const QSize front = LoadedSize(c, "FRONT");
    if (front.isEmpty()) return "a panel was accepted without FRONT";
    for (const char* name : {"KEY_ET_U", "KEY_ET_D", "KEY_AH_U", "KEY_AH_D", "KEY_DN_U", "KEY_DN_D", "KEY_UP_U",
                             "KEY_UP_D", "KEY_OK_U", "KEY_OK_D", "SCREW000", "SCREW045"}) {
      const QSize s = LoadedSize(c, name);
      if (s.width() > front.width() || s.height() > front.height())
        return std::string("a panel was accepted with ") + name + " larger than FRONT";
    }
  }
  return {};
}

std::string FuzzTrendDefinition(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto defs = std::make_unique<TrendDefinitionFile>();
  const int result = ReadTrendDefinitionText(text, defs.get());
  for (const TrendBlockDefinition& d : defs->blocks) {
    const TrendChannelConfig& c = d.channels;
    if (c.Size() != 0) return "the size word was written";
    if (d.defined > 1 || d.title.size() > 16) return "a flag or title out of bounds";
    for (const auto& ch : c.analog)
      if (ch.Visible() > 1 || ch.Colour() > 0xFFFFFF) return "an analog channel out of bounds";
    for (const auto& ch : c.digital)
      if (ch.Visible() > 1 || ch.Colour() > 0xFFFFFF) return "a digital channel out of bounds";
  }
  auto again = std::make_unique<TrendDefinitionFile>(*defs);
  if (ReadTrendDefinitionText(text, again.get()) != result) return "a second read gave another result";
  for (int b = 0; b < TREND_DEFINITION_BLOCKS; ++b) {
    const TrendBlockDefinition &x = defs->blocks[b], &y = again->blocks[b];
    if (x.defined != y.defined || x.ts != y.ts || x.ns != y.ns || x.bI != y.bI || x.title != y.title ||
        std::memcmp(&x.channels, &y.channels, sizeof x.channels) != 0)
      return "a second read of the same text changed the definitions";
  }
  const std::string file = WorkDirectory() + "/plant.dat";
  if (!WriteAll(file, std::string(text))) return "cannot write the file";
  auto fromFile = std::make_unique<TrendDefinitionFile>();
  if (ReadTrendDefinitionFile(file, fromFile.get()) != result) return "the file read differently from its text";
  return {};
}
