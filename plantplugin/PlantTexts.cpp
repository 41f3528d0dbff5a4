/*
 * Loads, checks and caches the label table of each language. LoadPlantTexts reads the whole file
 * from the text directory and hands it to Parse, which accepts it entirely or not at all; a good
 * table goes into g_loaded and is shared from there. The directory has to be set before a language
 * is first loaded, because a cached table is returned without looking at the directory again.
 * FormatText later puts numbers into the texts.
 */
#include "plantplugin/PlantTexts.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace kvx {

namespace {

std::string g_textDir;
std::map<int, std::shared_ptr<const PlantTexts>> g_loaded;

// Get returns a reference, so an id out of range needs a string that outlives the call.
const std::string kEmpty;

// Decodes each sequence to its code point: C3 A4 gives (3 << 6) | 0x24 = 0xE4. Control characters
// fail too, including the '\r' that a CRLF line end leaves in the text.
bool ValidUtf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = 0;
    unsigned min = 0;
    unsigned cp = 0;
    if (c < 0x80) {
      if (c < 0x20) return false;  // no control characters in a label
      ++i;
      continue;
    }
    if ((c & 0xE0) == 0xC0) {
      extra = 1, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, min = 0x10000, cp = c & 0x07;
    } else {
      return false;
    }
    // The last byte of the sequence is at i + extra; a sequence cut off by the end of the text
    // fails.
    if (i + extra >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // min refuses overlong forms: C0 80 decodes to 0, below the 0x80 a two-byte form must reach.
    // Surrogates are refused as well.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

int CountFormatArgs(const std::string& s) {
  int n = 0;
  for (std::size_t p = s.find("%i"); p != std::string::npos; p = s.find("%i", p + 2)) ++n;
  return n;
}

}  // namespace

int FormatArgCount(int id) {
  switch (id) {
    case 62234:
    case 62250:
    case 62252:
    case 62254:
    case 62256:
    case 62266: return 1;
    case 62249:
    case 62251:
    case 62253:
    case 62255: return 2;
    default: return 0;
  }
}

const std::string& PlantTexts::Get(int id) const {
  if (id < TEXT_FIRST || id > TEXT_LAST) return kEmpty;
  return texts_[id - TEXT_FIRST];
}

int PlantTexts::Count() const {
  int n = 0;
  for (const std::string& t : texts_) n += t.empty() ? 0 : 1;
  return n;
}

// Works on local arrays and copies them at the end, so a bad line leaves the old table untouched.
// Empty contents succeed and give an empty table.
bool PlantTexts::Parse(const std::string& contents, std::string* error) {
  std::string parsed[TEXT_LAST - TEXT_FIRST + 1];
  bool seen[TEXT_LAST - TEXT_FIRST + 1] = {};
  std::size_t pos = 0;
  int lineNo = 0;
  auto fail = [&](const char* why) {
    if (error != nullptr) *error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  while (pos < contents.size()) {
    std::size_t end = contents.find('\n', pos);
    if (end == std::string::npos) end = contents.size();
    const std::string line = contents.substr(pos, end - pos);
    // After a final line break pos equals the size and the loop ends; a blank line elsewhere fails
    // for want of '='.
    pos = end + 1;
    ++lineNo;
    const std::size_t eq = line.find('=');
    // Ids have five digits, so the first '=' must be at index 5. Further ones belong to the text.
    if (eq == std::string::npos || eq != 5) return fail("not id=text");
    int id = 0;
    for (std::size_t k = 0; k < eq; ++k) {
      if (line[k] < '0' || line[k] > '9') return fail("not id=text");
      id = id * 10 + (line[k] - '0');
    }
    if (id < TEXT_FIRST || id > TEXT_LAST || id == TEXT_UNUSED) return fail("unknown id");
    if (seen[id - TEXT_FIRST]) return fail("id given twice");
    const std::string text = line.substr(eq + 1);
    if (text.size() > TEXT_MAX_BYTES) return fail("text longer than 255 bytes");
    if (!ValidUtf8(text)) return fail("not UTF-8 text");
    // Labels are stored key and value names, in which '\' separates keys.
    if (text.find('\\') != std::string::npos) return fail("a '\\' in a text");
    if (CountFormatArgs(text) != FormatArgCount(id)) return fail("wrong number of %i");
    seen[id - TEXT_FIRST] = true;
    parsed[id - TEXT_FIRST] = text;
  }
  for (int i = 0; i <= TEXT_LAST - TEXT_FIRST; ++i) texts_[i] = parsed[i];
  return true;
}

std::string TextFileName(int language) {
  if (language < 0 || language >= LANGUAGE_COUNT) return {};
  return std::string("Plant") + LANGUAGE_LETTERS[language] + ".txt";
}

void SetTextDirectory(const std::string& dir) {
  g_textDir = dir;
  // An empty directory stays empty, which StartPluginApp reads as not yet set.
  if (!g_textDir.empty() && g_textDir.back() != '/') g_textDir += '/';
}

const std::string& TextDirectory() { return g_textDir; }

std::shared_ptr<const PlantTexts> LoadPlantTexts(int language, std::string* error) {
  const std::string name = TextFileName(language);
  if (name.empty()) return nullptr;
  const auto found = g_loaded.find(language);
  if (found != g_loaded.end()) return found->second;
  // Failures aren't cached, so the next call tries the file again.
  std::ifstream in(g_textDir + name, std::ios::binary);
  if (!in) {
    if (error != nullptr) *error = "cannot read " + g_textDir + name;
    return nullptr;
  }
  std::ostringstream all;
  all << in.rdbuf();
  auto texts = std::make_shared<PlantTexts>();
  std::string why;
  if (!texts->Parse(all.str(), &why)) {
    if (error != nullptr) *error = g_textDir + name + ": " + why;
    return nullptr;
  }
  g_loaded[language] = texts;
  return texts;
}

void ForgetPlantTexts() { g_loaded.clear(); }

std::string FormatText(const std::string& format, int a) { return FormatText(format, a, 0); }

std::string FormatText(const std::string& format, int a, int b) {
  std::string out;
  const int args[2] = {a, b};
  int next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    // Inserted numbers aren't scanned again, and a third "%i" stays as it is: "a(%i, %i)" with 2
    // and 3 gives "a(2, 3)".
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'i' && next < 2) {
      out += std::to_string(args[next++]);
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

}  // namespace kvx
