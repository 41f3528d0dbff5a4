// Device text generator.
//
//   emu63_textgen TABLES.cpp IDS.h RUNS.txt SOURCE.txt...
//
// Reads the UTF-8 text sources, places every entry at its text id, converts
// the texts into the unit's character set and writes the three language
// tables (German, English, French), the text id constants and
// ElementLabelBase. Any fault in the sources stops the build with a message
// naming the file and line.
//
// RUNS.txt lists each run with its element labels for emu63_runcheck, which
// holds them against the block types' element counts (the generator does not
// know those):
//
//   run TYPE NAME FILE:LINE     the run's header
//   label FILE:LINE TEXT        one line per element label, in order (the
//                               English text; counts and value texts are
//                               no labels)
//
// Source format, one item a line; '#' starts a comment line:
//
//   run TYPE NAME         a block type's run: the type name, then the labels
//                         of its elements in text order (analog inputs,
//                         digital inputs, analog outputs, digital outputs,
//                         float parameters, integer parameters, float and
//                         integer configuration data); a label has at most
//                         six characters, a value text after a count at
//                         most nine (the value editor's field)
//   group NAME            texts that are no run (menus, pages); every group
//                         needs at least one pinned entry
//   [@ID] [KEY] EN DE FR  one entry: an optional pinned text id, an optional
//                         constant name, then the English, German and French
//                         value, each a "quoted text" or a count 1..100
//
// Entries of a run or group take consecutive ids. A pinned entry fixes where
// its run or group lies; a run without a pin follows the previous run (runs
// are placed in type order from id 27 on). A count entry must be followed by
// as many texts (the value texts of an enumeration label), in a run or a
// group alike.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/system/CharacterSet.h"

namespace {

constexpr int kTableSize = 4660;
constexpr int kNullId = 4659;
constexpr int kRunFirst = 27;
constexpr int kRunLast = 4509;
constexpr int kMaxTextBytes = 26;
constexpr int kMaxLabelChars = 6;  // an element label's field on the pages
// The value editor shows a value text right-aligned in a field of nine
// characters and cuts a longer one, which can then read as another value's.
constexpr int kMaxValueWordChars = 9;
constexpr int kCountIds = 289;
constexpr int kTypes = 128;
enum Lang { kEn = 0, kDe = 1, kFr = 2 };  // column order of the sources
const char* const kLangName[3] = {"English", "German", "French"};

struct Value {
  bool isCount = false;
  int count = 0;
  std::string utf8;
  std::string unit;  // converted bytes
};

struct Entry {
  std::string file;
  int line = 0;
  int pin = -1;
  std::string key;
  Value v[3];
};

struct Block {
  bool isRun = false;
  int type = -1;
  std::string name;
  std::string file;
  int line = 0;
  std::vector<Entry> entries;
  int base = -1;
};

int errors = 0;

void Fail(const std::string& file, int line, const std::string& msg) {
  std::fprintf(stderr, "%s:%d: error: %s\n", file.c_str(), line, msg.c_str());
  ++errors;
}

// Decodes UTF-8 and converts every character into the unit's set.
bool ToUnit(const std::string& utf8, std::string& out, std::string& bad) {
  out.clear();
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    char32_t cp;
    int len;
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      len = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      len = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      len = 4;
    } else {
      bad = "invalid UTF-8";
      return false;
    }
    if (i + len > utf8.size()) {
      bad = "truncated UTF-8";
      return false;
    }
    for (int k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(utf8[i + k]);
      if ((cc & 0xC0) != 0x80) {
        bad = "invalid UTF-8";
        return false;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    std::uint8_t code = UnicodeToUnitChar(cp);
    if (code == 0) {
      bad = "character U+" +
            [&] {
              char buf[16];
              std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(cp));
              return std::string(buf);
            }() +
            " \"" + utf8.substr(i, len) + "\" has no code in the unit's character set";
      return false;
    }
    out.push_back(static_cast<char>(code));
    i += len;
  }
  return true;
}

// Splits a line into tokens: bare words and "quoted texts" (\" and \\ escape).
bool Tokenize(const std::string& s, std::vector<std::pair<bool, std::string>>& toks, std::string& err) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == ' ' || s[i] == '\t' || s[i] == '\r') {
      ++i;
      continue;
    }
    if (s[i] == '"') {
      std::string t;
      ++i;
      bool closed = false;
      while (i < s.size()) {
        if (s[i] == '\\' && i + 1 < s.size()) {
          t.push_back(s[i + 1]);
          i += 2;
        } else if (s[i] == '"') {
          closed = true;
          ++i;
          break;
        } else {
          t.push_back(s[i++]);
        }
      }
      if (!closed) {
        err = "unterminated quoted text";
        return false;
      }
      toks.emplace_back(true, t);
    } else {
      std::size_t j = i;
      while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != '\r') ++j;
      toks.emplace_back(false, s.substr(i, j - i));
      i = j;
    }
  }
  return true;
}

bool IsKey(const std::string& s) {
  if (s.empty() || !(std::isupper(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s)
    if (!(std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_'))
      return false;
  return true;
}

std::optional<int> ParseInt(const std::string& s) {
  if (s.empty() || s.size() > 6) return std::nullopt;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  return std::stoi(s);
}

void ParseFile(const std::string& path, std::vector<Block>& blocks) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Fail(path, 0, "cannot open");
    return;
  }
  std::string line;
  int n = 0;
  Block* cur = nullptr;
  while (std::getline(in, line)) {
    ++n;
    std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    std::vector<std::pair<bool, std::string>> toks;
    std::string err;
    if (!Tokenize(line, toks, err)) {
      Fail(path, n, err);
      continue;
    }
    if (!toks[0].first && (toks[0].second == "run" || toks[0].second == "group")) {
      Block b;
      b.isRun = toks[0].second == "run";
      b.file = path;
      b.line = n;
      if (b.isRun) {
        std::optional<int> t = toks.size() == 3 ? ParseInt(toks[1].second) : std::nullopt;
        if (!t || *t >= kTypes) {
          Fail(path, n, "expected: run TYPE NAME, TYPE 0..127");
          continue;
        }
        b.type = *t;
        b.name = toks[2].second;
      } else {
        if (toks.size() != 2) {
          Fail(path, n, "expected: group NAME");
          continue;
        }
        b.name = toks[1].second;
      }
      blocks.push_back(b);
      cur = &blocks.back();
      continue;
    }
    if (!cur) {
      Fail(path, n, "entry outside a run or group");
      continue;
    }
    Entry e;
    e.file = path;
    e.line = n;
    std::size_t k = 0;
    if (k < toks.size() && !toks[k].first && toks[k].second[0] == '@') {
      std::optional<int> id = ParseInt(toks[k].second.substr(1));
      if (!id || *id < 1 || *id >= kNullId) {
        Fail(path, n, "pinned id must be 1..4658");
        continue;
      }
      e.pin = *id;
      ++k;
    }
    if (k < toks.size() && !toks[k].first && IsKey(toks[k].second)) e.key = toks[k++].second;
    if (toks.size() - k != 3) {
      Fail(path, n, "expected three values: English, German, French");
      continue;
    }
    bool ok = true;
    for (int l = 0; l < 3; ++l, ++k) {
      Value& v = e.v[l];
      if (toks[k].first) {
        v.utf8 = toks[k].second;
        std::string bad;
        if (!ToUnit(v.utf8, v.unit, bad)) {
          Fail(path, n, bad);
          ok = false;
        } else if (v.unit.size() > kMaxTextBytes) {
          Fail(path, n, "text \"" + v.utf8 + "\" is longer than 26 bytes");
          ok = false;
        }
      } else {
        std::optional<int> c = ParseInt(toks[k].second);
        if (!c || *c < 1 || *c > 100) {
          Fail(path, n, "a count must be 1..100, got \"" + toks[k].second + "\"");
          ok = false;
        }
        v.isCount = true;
        v.count = c.value_or(0);
      }
    }
    if (ok) cur->entries.push_back(e);
  }
}

// The ids and texts that callers rely on: a source entry at such an id must
// carry exactly this text (nullptr: any text in that language) or count.
struct Pinned {
  int id;
  int count;  // 0: a text
  const char* en;
  const char* de;
  const char* fr;
};
const Pinned kPinned[] = {
    {1, 0, "Device", nullptr, "Appar."},
    {2, 0, "Year", "Jahr", "An"},
    {3, 0, "Month", "Monat", "Mois"},
    {4, 13, nullptr, nullptr, nullptr},
    {5, 0, "", "", ""},
    {6, 0, "january", nullptr, nullptr},
    {18, 0, "Day", nullptr, nullptr},
    {21, 0, "Protoc", nullptr, nullptr},
    {22, 4, nullptr, nullptr, nullptr},
    {23, 0, "ISO 1745", nullptr, nullptr},
    {24, 0, "Profibus", nullptr, nullptr},
    {25, 0, "Interbus", nullptr, nullptr},
    {26, 0, "Modbus", nullptr, nullptr},
    {1474, 0, "Typ 1", nullptr, nullptr},
    {1475, 8, nullptr, nullptr, nullptr},
    {1476, 0, "Time", nullptr, nullptr},
    {1477, 0, "Rate", nullptr, nullptr},
    {1478, 0, "Dwell", nullptr, nullptr},
    {1479, 0, "Step", nullptr, nullptr},
    {1480, 0, "Time+W", nullptr, nullptr},
    {1481, 0, "Rate+W", nullptr, nullptr},
    {1482, 0, "Dwell+W", nullptr, nullptr},
    {1483, 0, "Step+W", nullptr, nullptr},
    {4510, 0, "End", "Ende", "Fin"},
    {4511, 0, "Main menu", nullptr, "Menu principal"},
    {4519, 0, "Operating pages", nullptr, nullptr},
    {4520, 0, "Parameter", nullptr, nullptr},
    {4521, 0, "I/O data", nullptr, nullptr},
    {4522, 0, "configuration", nullptr, nullptr},
    {4528, 0, "Date, time", nullptr, nullptr},
    {4529, 0, "Device data", nullptr, nullptr},
    {4534, 0, "Parameter", nullptr, nullptr},
    {4535, 0, "Configur.", nullptr, nullptr},
    {4536, 0, "I/O data", nullptr, nullptr},
    {4540, 0, "Segment:", nullptr, nullptr},
    {4541, 0, "tSegRem [h]", nullptr, nullptr},
    {4542, 0, "tSegRem [min]", nullptr, nullptr},
    {4543, 0, "tRun [h]", nullptr, nullptr},
    {4544, 0, "tRun [min]", nullptr, nullptr},
    {4545, 0, "tRem [h]", nullptr, nullptr},
    {4546, 0, "tRem [min]", nullptr, nullptr},
    {4553, 0, "error", nullptr, nullptr},
    {4562, 0, "on", nullptr, nullptr},
    {4563, 0, "off", nullptr, nullptr},
    {4589, 0, "Calibration", nullptr, nullptr},
    {4610, 0, "", "", ""},
    {4633, 0, "Status CAN-Bus", nullptr, nullptr},
    {4635, 0, "Node Reset", nullptr, nullptr},
    {4636, 0, "CAN Node Reset", nullptr, nullptr},
    {4637, 0, "Reset", nullptr, nullptr},
    {4658, 0, " 100:Manual end", nullptr, nullptr},
};

bool IsPinnedId(int id) {
  for (const Pinned& p : kPinned)
    if (p.id == id) return true;
  return false;
}

std::string CEscape(const std::string& bytes) {
  std::string s;
  for (unsigned char c : bytes) {
    if (c >= 32 && c < 127 && c != '"' && c != '\\' && c != '?') {
      s.push_back(static_cast<char>(c));
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      s += buf;
    }
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: emu63_textgen TABLES.cpp IDS.h RUNS.txt SOURCE.txt...\n");
    return 2;
  }
  std::vector<Block> blocks;
  blocks.reserve(1024);
  for (int i = 4; i < argc; ++i) ParseFile(argv[i], blocks);

  // Each block's base from its pins; all pins of a block must agree.
  for (Block& b : blocks) {
    for (std::size_t i = 0; i < b.entries.size(); ++i) {
      const Entry& e = b.entries[i];
      if (e.pin < 0) continue;
      int base = e.pin - static_cast<int>(i);
      if (b.base < 0) {
        b.base = base;
      } else if (b.base != base) {
        Fail(e.file, e.line, "pin @" + std::to_string(e.pin) + " does not follow the block's earlier pins");
      }
    }
    if (!b.isRun && b.base < 0) Fail(b.file, b.line, "group " + b.name + " has no pinned entry");
    if (b.entries.empty()) Fail(b.file, b.line, "empty " + std::string(b.isRun ? "run" : "group"));
    const std::string owner = b.isRun ? "type " + std::to_string(b.type) + " " + b.name : "group " + b.name;
    // Count entries must be followed by their value texts, in every language
    // alike, each of which fits the value editor's field.
    for (std::size_t i = 0; i < b.entries.size(); ++i) {
      const Entry& e = b.entries[i];
      int counts = e.v[0].isCount + e.v[1].isCount + e.v[2].isCount;
      if (counts != 0 && counts != 3) {
        Fail(e.file, e.line, "a count in one language must be a count in all three");
        continue;
      }
      if (counts == 0) continue;
      if (e.v[0].count != e.v[1].count || e.v[0].count != e.v[2].count)
        Fail(e.file, e.line, "the count differs between the languages");
      if (i == 0 || b.entries[i - 1].v[0].isCount) Fail(e.file, e.line, "a count must follow a label");
      const std::string label = i > 0 ? b.entries[i - 1].v[kEn].utf8 : "";  // English, as the run list names it
      for (int k = 1; k <= e.v[0].count; ++k) {
        if (i + k >= b.entries.size() || b.entries[i + k].v[0].isCount || b.entries[i + k].v[1].isCount ||
            b.entries[i + k].v[2].isCount) {
          Fail(e.file, e.line, "a count of " + std::to_string(e.v[0].count) + " needs as many value texts after it");
          break;
        }
        const Entry& word = b.entries[i + k];
        for (int l = 0; l < 3; ++l)
          if (word.v[l].unit.size() > kMaxValueWordChars)
            Fail(word.file, word.line,
                 owner + ": the " + kLangName[l] + " value word \"" + word.v[l].utf8 + "\" of \"" + label +
                     "\" is longer than " + std::to_string(kMaxValueWordChars) + " characters");
      }
    }
  }

  // Element labels of runs fit their six-character field; the value texts
  // after a count are no labels. The type's name comes first, then one label
  // per element.
  std::ostringstream runList;
  for (const Block& b : blocks) {
    if (!b.isRun) continue;
    runList << "run " << b.type << ' ' << b.name << ' ' << b.file << ':' << b.line << '\n';
    std::size_t valueTexts = 0;
    for (std::size_t i = 0; i < b.entries.size(); ++i) {
      const Entry& e = b.entries[i];
      if (e.v[0].isCount) {
        valueTexts = static_cast<std::size_t>(e.v[0].count);
        continue;
      }
      if (valueTexts > 0) {
        --valueTexts;
        continue;
      }
      for (const Value& v : e.v)
        if (v.unit.size() > kMaxLabelChars)
          Fail(e.file, e.line, "label \"" + v.utf8 + "\" is longer than 6 characters");
      if (i > 0) runList << "label " << e.file << ':' << e.line << ' ' << e.v[kEn].utf8 << '\n';
    }
  }

  // Runs in type order.
  std::vector<Block*> runs;
  std::set<int> types;
  for (Block& b : blocks) {
    if (!b.isRun) continue;
    if (!types.insert(b.type).second) Fail(b.file, b.line, "a second run for type " + std::to_string(b.type));
    runs.push_back(&b);
  }
  std::stable_sort(runs.begin(), runs.end(), [](const Block* a, const Block* b) { return a->type < b->type; });

  std::vector<const Entry*> at(kTableSize, nullptr);
  auto place = [&](Block& b) {
    for (std::size_t i = 0; i < b.entries.size(); ++i) {
      int id = b.base + static_cast<int>(i);
      const Entry& e = b.entries[i];
      if (id < 1 || id >= kNullId) {
        Fail(e.file, e.line, "id " + std::to_string(id) + " lies outside 1..4658");
        continue;
      }
      if (at[id]) {
        Fail(e.file, e.line,
             "id " + std::to_string(id) + " overlaps " + at[id]->file + ":" + std::to_string(at[id]->line));
        continue;
      }
      at[id] = &e;
    }
  };
  // Pinned blocks first, so that unpinned runs flow around them.
  for (Block& b : blocks)
    if (b.base >= 0) place(b);
  int cursor = kRunFirst;
  for (Block* r : runs) {
    if (r->base >= 0) {
      cursor = std::max(cursor, r->base + static_cast<int>(r->entries.size()));
      continue;
    }
    // The next stretch of free ids from the cursor on that takes the run whole.
    // Ids that callers rely on stay free for their supplier even before it
    // adds them.
    int n = static_cast<int>(r->entries.size());
    int start = cursor;
    while (start + n - 1 <= kRunLast) {
      int k = 0;
      while (k < n && !at[start + k] && !IsPinnedId(start + k)) ++k;
      if (k == n) break;
      start += k + 1;
    }
    if (start + n - 1 > kRunLast) {
      Fail(r->file, r->line, "run " + r->name + " does not fit below id 4510");
      continue;
    }
    r->base = start;
    place(*r);
    cursor = start + n;
  }

  // The pinned texts callers rely on.
  for (const Pinned& p : kPinned) {
    const Entry* e = at[p.id];
    if (!e) continue;  // its supplier has not added it yet
    const char* want[3] = {p.en, p.de, p.fr};
    for (int l = 0; l < 3; ++l) {
      const Value& v = e->v[l];
      if (p.count) {
        if (!v.isCount || v.count != p.count)
          Fail(e->file, e->line, "id " + std::to_string(p.id) + " must be the count " + std::to_string(p.count));
      } else if (v.isCount) {
        Fail(e->file, e->line, "id " + std::to_string(p.id) + " must be a text");
      } else if (want[l] && v.utf8 != want[l]) {
        Fail(e->file, e->line, "id " + std::to_string(p.id) + " must read \"" + want[l] + "\", not \"" + v.utf8 + "\"");
      }
    }
  }

  // Keys.
  std::map<std::string, int> keys;
  for (int id = 0; id < kTableSize; ++id) {
    const Entry* e = at[id];
    if (!e || e->key.empty()) continue;
    if (!keys.emplace(e->key, id).second) Fail(e->file, e->line, "constant " + e->key + " named twice");
  }

  int countIds = 0;
  for (int id = 0; id < kTableSize; ++id)
    if (at[id] && at[id]->v[0].isCount) ++countIds;
  if (countIds > kCountIds)
    Fail(argv[4], 0, std::to_string(countIds) + " count ids; the tables hold exactly 289 once complete");

  if (errors) {
    std::fprintf(stderr, "emu63_textgen: %d error(s)\n", errors);
    return 1;
  }
  if (countIds != kCountIds)
    std::fprintf(stderr,
                 "emu63_textgen: note: %d of 289 count ids present; the fields without value texts show their "
                 "values as numbers\n",
                 countIds);

  // Tables, in the device's language order: German, English, French.
  const Lang order[3] = {kDe, kEn, kFr};
  std::ostringstream t;
  t << "// Generated by emu63_textgen from runtime/texts/*.txt. Do not edit.\n";
  t << "#include \"runtime/system/DeviceTexts.h\"\n\n";
  for (int li = 0; li < 3; ++li) {
    const char* name[3] = {"German", "English", "French"};
    t << "static const unsigned char* const kTexts" << name[li] << "[TEXT_TABLE_SIZE] = {\n";
    for (int id = 0; id < kTableSize; ++id) {
      std::string bytes;
      if (id == 0 || id == kNullId) {
        bytes = "null";
      } else if (at[id] && !at[id]->v[order[li]].isCount) {
        bytes = at[id]->v[order[li]].unit;
      } else if (at[id]) {
        t << "    nullptr,\n";
        continue;
      }
      t << "    reinterpret_cast<const unsigned char*>(\"" << CEscape(bytes) << "\"),\n";
    }
    t << "};\n\n";
  }
  t << "const unsigned char* const* const TextTable[TEXT_LANGUAGES] = {kTextsGerman, kTextsEnglish, kTextsFrench};\n\n";
  t << "const std::uint8_t TextCountTable[TEXT_TABLE_SIZE] = {\n";
  for (int id = 0; id < kTableSize; ++id) {
    int c = (at[id] && at[id]->v[0].isCount) ? at[id]->v[0].count : 0;
    t << c << (id % 32 == 31 ? ",\n" : ",");
  }
  t << "};\n\n";
  std::vector<int> base(kTypes, 0);
  for (Block* r : runs)
    if (r->base >= 0) base[r->type] = r->base;
  t << "const std::uint16_t ElementLabelBase[128] = {\n";
  for (int ty = 0; ty < kTypes; ++ty) t << base[ty] << (ty % 16 == 15 ? ",\n" : ",");
  t << "};\n";

  std::ostringstream h;
  h << "// Generated by emu63_textgen from runtime/texts/*.txt. Do not edit.\n";
  h << "// Text ids by the constant names of the text sources.\n";
  h << "#pragma once\n\n#include <cstdint>\n\n";
  for (int id = 0; id < kTableSize; ++id)
    if (at[id] && !at[id]->key.empty()) h << "constexpr std::uint16_t " << at[id]->key << " = " << id << ";\n";
  h << "\nconstexpr int TEXT_COUNT_IDS_PRESENT = " << countIds << ";\n";

  auto write = [](const char* path, const std::string& s) {
    // Rewrite only on change, so that an unchanged table rebuilds nothing.
    std::ifstream old(path, std::ios::binary);
    if (old) {
      std::ostringstream o;
      o << old.rdbuf();
      if (o.str() == s) return true;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << s;
    return static_cast<bool>(out);
  };
  if (!write(argv[1], t.str()) || !write(argv[2], h.str()) || !write(argv[3], runList.str())) {
    std::fprintf(stderr, "emu63_textgen: cannot write the output\n");
    return 1;
  }
  return 0;
}
