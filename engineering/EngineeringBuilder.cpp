/*
 * Turns block descriptions into the stored byte image of an engineering. The builder's calls just
 * collect: Blocks parses lines into entries, Text and the setters keep their values, and a parsing
 * error waits in error_ until writing. WriteTo then lays the data out in one forward pass with a
 * running offset, and writes the address pattern at the end. FieldOffset walks the same record
 * layout to turn a field name into a byte offset, so a change to the record order has to be made
 * in both.
 */
#include "engineering/EngineeringBuilder.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "interfaces/LeBytes.h"
#include "runtime/engine/NvImage.h"

int FindTypeByName(const std::string& name) {
  for (int type = 0; type < BLOCK_TYPE_COUNT; ++type) {
    const BlockTemplate* t = BlockTypeTable[type].tmpl;
    if (t == nullptr || t->T == 0 || t->texts == nullptr) continue;
    // Template texts are fixed 16-character fields, so the length is given here instead of relying
    // on a terminator.
    std::string text(t->texts, 16);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    if (text == name) return type;
  }
  return -1;
}

// Blocks are appended in the order given, which is also their order in the image, and repeated
// calls add up. error_ holds the latest error and is not cleared by later calls, so one bad line
// makes each later write fail.
EngineeringBuilder& EngineeringBuilder::Blocks(const std::string& description) {
  std::string normalized = description;
  for (char& c : normalized)
    if (c == ';') c = '\n';
  std::istringstream lines(normalized);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    Block b;
    std::string typeName;
    // Empty lines, and lines that do not start with a number, are skipped without an error.
    if (!(in >> b.number)) continue;
    if (!(in >> typeName)) {
      error_ = "no type in: " + line;
      continue;
    }
    // "#24" gives type 24 directly; other names are searched in the templates.
    b.type = typeName[0] == '#' ? std::atoi(typeName.c_str() + 1) : FindTypeByName(typeName);
    if (b.type < 0) error_ = "unknown type " + typeName;
    std::string item;
    while (in >> item) {
      const std::size_t eq = item.find('=');
      const std::string key = item.substr(0, eq);
      const std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
      const int n = key.size() > 1 ? std::atoi(key.c_str() + 1) : 0;
      // Without '=' an item can be just a group or a predecessor: "g1" or "p100".
      if (eq == std::string::npos) {
        if (key[0] == 'g')
          b.group = std::atoi(key.c_str() + 1);
        else if (key[0] == 'p')
          b.pred = std::atoi(key.c_str() + 1);
        else
          error_ = "bad item " + item;
      } else if (key == "size") {
        b.size = std::atoi(value.c_str());
      } else if (key.size() == 1 && std::strchr("IJADFPCKTNM", key[0])) {
        b.counts[key[0]] = std::atoi(value.c_str());
      } else if (key[0] == 'x' || key[0] == 'd') {
        const std::size_t dot = value.find('.');
        const int s = std::atoi(value.substr(0, dot).c_str());
        // An input without an output number means output 1: "61.3" gives block 61, output 3, and
        // "61" gives block 61, output 1.
        const int o = dot == std::string::npos ? 1 : std::atoi(value.c_str() + dot + 1);
        (key[0] == 'x' ? b.analog : b.digital)[n] = {s, o};
      } else if (key[0] == 'f') {
        b.floatParams[n] = std::strtof(value.c_str(), nullptr);
      } else if (key[0] == 'c') {
        b.floatConfig[n] = std::strtof(value.c_str(), nullptr);
      } else if (key[0] == 'i') {
        b.intParams[n] = std::atoi(value.c_str());
      } else if (key[0] == 'k') {
        b.intConfig[n] = std::atoi(value.c_str());
      } else if (key[0] == 'w') {
        b.dataWords[n] = std::atoi(value.c_str());
      } else if (key[0] == 't') {
        std::string text = value;
        for (char& c : text)
          if (c == '_') c = ' ';
        b.texts[n] = text;
      } else {
        error_ = "bad item " + item;
      }
    }
    blocks_.push_back(b);
  }
  return *this;
}

EngineeringBuilder& EngineeringBuilder::Text(int block, std::vector<std::uint16_t> data, int lengthWord) {
  texts_.push_back({block, std::move(data), lengthWord});
  return *this;
}
EngineeringBuilder& EngineeringBuilder::RunStop(std::uint8_t value) {
  runStop_ = value;
  return *this;
}
EngineeringBuilder& EngineeringBuilder::Tag(bool present) {
  tag_ = present;
  return *this;
}
EngineeringBuilder& EngineeringBuilder::Identification(const char* twelve) {
  identification_ = twelve != nullptr;
  // Exactly 12 characters are read, so the caller's text must have at least that many.
  if (twelve) identificationText_.assign(twelve, 12);
  return *this;
}
EngineeringBuilder& EngineeringBuilder::SystemTextLinkWord(int value) {
  // A negative value brings back the link that WriteTo works out itself.
  linkOverride_ = value;
  return *this;
}
EngineeringBuilder& EngineeringBuilder::DropBlockTerminator() {
  dropBlockEnd_ = true;
  return *this;
}

BuiltEngineering EngineeringBuilder::Write() const { return WriteTo(NvImage); }

BuiltEngineering EngineeringBuilder::WriteTo(unsigned char* image) const {
  BuiltEngineering out;
  // A description error returns before the image is touched, so its old content stays.
  if (!error_.empty()) {
    out.error = error_;
    return out;
  }
  std::memset(image, 0, NV_IMAGE_BYTES);
  if (tag_) std::memcpy(image, "TQ63", 4);
  if (identification_) std::memcpy(image + NV_IDENTIFICATION, identificationText_.data(), 12);
  image[NV_RUN_STOP] = runStop_;

  std::uint32_t pos = NV_BLOCK_RECORDS;
  std::uint32_t poolWords = 0;
  // Checks the space before each write. On failure the caller gets ok == false and an image filled
  // only up to that point.
  auto room = [&](std::uint32_t n) {
    if (pos + n > NV_IMAGE_BYTES) {
      out.error = "image full";
      return false;
    }
    return true;
  };
  for (const Block& b : blocks_) {
    const BlockTypeRow* row = TypeRow(b.type);
    const BlockTemplate* t = row ? row->tmpl : nullptr;
    // A count given in the description wins over the template's; a type without a template starts
    // from 0.
    auto count = [&](char c, int fromTemplate) {
      auto it = b.counts.find(c);
      return it != b.counts.end() ? it->second : fromTemplate;
    };
    const int A = count('A', t ? t->A : 0), D = count('D', t ? t->D : 0), I = count('I', t ? t->I : 0),
              J = count('J', t ? t->J : 0), F = count('F', t ? t->F : 0), P = count('P', t ? t->P : 0),
              C = count('C', t ? t->C : 0), K = count('K', t ? t->K : 0), T = count('T', t ? t->T : 0),
              N = count('N', t ? t->N : 0), M = count('M', t ? t->M : 0);
    // 21 is the fixed part: 10 header bytes, 7 one-byte counts (I, J, F, P, C, K, T) and the
    // two-byte N and M. With I=1, F=2 and the rest 0, the record takes 21 + 3 + 8 = 32 bytes. The
    // one check below covers the whole record, so this sum must match the bytes written after it.
    const std::uint32_t length = 21 + 3 * (I + J) + 4 * F + P + 4 * C + 2 * K + 16 * T + 2 * N;
    if (!room(length)) return out;
    out.recordOffsets[b.number] = pos;
    const int size = b.size >= 0 ? b.size : (t ? t->size : 0);
    // Adds the template's size even when size= overrides the record's word, so an override does
    // not move the system text link.
    poolWords += t ? t->size : 0;
    le::StoreU16(image, pos, static_cast<std::uint16_t>(b.number));
    le::StoreU16(image, pos + 2, static_cast<std::uint16_t>(size));
    image[pos + 4] = static_cast<unsigned char>(b.type);
    image[pos + 5] = static_cast<unsigned char>(b.group);
    le::StoreU16(image, pos + 6, static_cast<std::uint16_t>(b.pred));
    image[pos + 8] = static_cast<unsigned char>(A);
    image[pos + 9] = static_cast<unsigned char>(D);
    pos += 10;
    // Writes the count byte, then three bytes per input: source block and output. An input not
    // named in the description gets 0.0, and one numbered above the count is not written.
    auto sources = [&](int count, const std::map<int, std::pair<int, int>>& list) {
      image[pos++] = static_cast<unsigned char>(count);
      for (int n = 1; n <= count; ++n) {
        auto it = list.find(n);
        const std::pair<int, int> src = it == list.end() ? std::pair<int, int>{0, 0} : it->second;
        le::StoreU16(image, pos, static_cast<std::uint16_t>(src.first));
        image[pos + 2] = static_cast<unsigned char>(src.second);
        pos += 3;
      }
    };
    sources(I, b.analog);
    sources(J, b.digital);
    image[pos++] = static_cast<unsigned char>(F);
    for (int n = 1; n <= F; ++n) {
      auto it = b.floatParams.find(n);
      // The description's value comes first, then the template's, then 0. The test against t->F
      // matters when the description raises the count: the template's array has no entry for the
      // added ones. The other value areas follow the same rule.
      const float v = it != b.floatParams.end() ? it->second : (t && n <= t->F ? t->floatParams[n - 1] : 0.0f);
      le::StoreF32(image, pos, v);
      pos += 4;
    }
    image[pos++] = static_cast<unsigned char>(P);
    for (int n = 1; n <= P; ++n) {
      auto it = b.intParams.find(n);
      const int v = it != b.intParams.end() ? it->second : (t && n <= t->P ? t->intParams[n - 1] : 0);
      // Only the low byte is kept: -1 is stored as 255, and 300 as 44.
      image[pos++] = static_cast<unsigned char>(v & 0xFF);
    }
    image[pos++] = static_cast<unsigned char>(C);
    for (int n = 1; n <= C; ++n) {
      auto it = b.floatConfig.find(n);
      const float v = it != b.floatConfig.end() ? it->second : (t && n <= t->C ? t->floatConfig[n - 1] : 0.0f);
      le::StoreF32(image, pos, v);
      pos += 4;
    }
    image[pos++] = static_cast<unsigned char>(K);
    for (int n = 1; n <= K; ++n) {
      auto it = b.intConfig.find(n);
      const int v = it != b.intConfig.end() ? it->second : (t && n <= t->K ? t->intConfig[n - 1] : 0);
      le::StoreI16(image, pos, static_cast<std::int16_t>(v));
      pos += 2;
    }
    image[pos++] = static_cast<unsigned char>(T);
    for (int n = 1; n <= T; ++n) {
      char text[16];
      // Texts are padded with spaces to 16 characters and longer ones are cut; no terminator is
      // stored.
      std::memset(text, ' ', 16);
      auto it = b.texts.find(n);
      if (it != b.texts.end())
        std::memcpy(text, it->second.data(), it->second.size() < 16 ? it->second.size() : 16);
      else if (t && n <= t->T)
        std::memcpy(text, t->texts + 16 * (n - 1), 16);
      std::memcpy(image + pos, text, 16);
      pos += 16;
    }
    le::StoreU16(image, pos, static_cast<std::uint16_t>(N));
    pos += 2;
    for (int n = 1; n <= N; ++n) {
      auto it = b.dataWords.find(n);
      const int v = it != b.dataWords.end() ? it->second : (t && n <= t->N ? t->dataWords[n - 1] : 0);
      le::StoreU16(image, pos, static_cast<std::uint16_t>(v));
      pos += 2;
    }
    // M is a bare count; no values follow it in the record.
    le::StoreU16(image, pos, static_cast<std::uint16_t>(M));
    pos += 2;
  }
  out.blockEnd = pos;
  if (!dropBlockEnd_) {
    if (!room(2)) return out;
    // A zero where the next block number would stand ends the list.
    le::StoreU16(image, pos, 0);
    pos += 2;
  }
  out.textStart = pos;
  // Text records land behind the instances and their end word.
  std::uint32_t poolIndex = poolWords + 1;
  // 0 can stand for "no system text yet" because poolIndex starts at 1 or higher.
  int systemLink = 0;
  for (const TextRecord& r : texts_) {
    // Two header words, block number and length, come before the data; the stored length counts
    // them too.
    const std::uint32_t words = 2 + static_cast<std::uint32_t>(r.data.size());
    if (!room(2 * words)) return out;
    out.textOffsets.push_back(pos);
    // Only the first record for block 455 sets the link. With template sizes adding up to 100, the
    // first text record has index 101; if it holds 3 data words it takes 5, and a 455 record after
    // it gets 106.
    if (r.block == 455 && systemLink == 0) systemLink = static_cast<int>(poolIndex);
    le::StoreU16(image, pos, static_cast<std::uint16_t>(r.block));
    // An overriding length changes just the stored word; pos and poolIndex still advance by the
    // real size.
    le::StoreU16(image, pos + 2, static_cast<std::uint16_t>(r.lengthWord >= 0 ? r.lengthWord : words));
    for (std::size_t i = 0; i < r.data.size(); ++i) le::StoreU16(image, pos + 4 + 2 * i, r.data[i]);
    pos += 2 * words;
    poolIndex += words;
  }
  // Two bytes for the end word and one for the padding that makes usedLength even; block records
  // can have an odd length.
  if (!room(3)) return out;
  le::StoreU16(image, pos, 0);
  pos += 2;
  if (pos & 1) image[pos++] = 0;
  out.usedLength = pos;
  le::StoreU16(image, NV_SYSTEM_TEXT_LINK, static_cast<std::uint16_t>(linkOverride_ >= 0 ? linkOverride_ : systemLink));
  // The pattern is written last: a test may build records past 28650 on
  // purpose, and the device never reads them there.
  image[NV_PATTERN_BASE] = 1;
  // Puts a different value at each power-of-two distance from the base: 2 at offset 1, 3 at offset
  // 2, 4 at offset 4, up to 14 at offset 4096.
  for (int k = 0; k <= 12; ++k) image[NV_PATTERN_BASE + (1u << k)] = static_cast<unsigned char>(k + 2);
  out.ok = true;
  return out;
}

// Steps over each area by the count stored in the image, so the record must already be written.
// Element numbers start at 1 and are not compared with the count. With I=2, x2 is at record + 14
// and the J count at record + 17.
std::uint32_t EngineeringBuilder::FieldOffset(const unsigned char* image, std::uint32_t record,
                                              const std::string& field) {
  static const std::map<std::string, std::uint32_t> fixed = {{"block", 0}, {"size", 2}, {"type", 4}, {"group", 5},
                                                             {"pred", 6},  {"A", 8},    {"D", 9},    {"I", 10}};
  auto it = fixed.find(field);
  // The fixed names have to be tried first: "type" would otherwise be taken for a text, as it
  // starts with 't'.
  if (it != fixed.end()) return record + it->second;
  std::uint32_t pos = record + 10;
  const std::uint32_t I = image[pos];
  if (field[0] == 'x') return pos + 1 + 3 * (std::atoi(field.c_str() + 1) - 1);
  pos += 1 + 3 * I;
  if (field == "J") return pos;
  const std::uint32_t J = image[pos];
  if (field[0] == 'd') return pos + 1 + 3 * (std::atoi(field.c_str() + 1) - 1);
  pos += 1 + 3 * J;
  struct Area {
    const char* count;
    char element;
    std::uint32_t width;
  };
  // Areas in record order, with the bytes per element; the element letters are those of the
  // description.
  const Area areas[] = {{"F", 'f', 4}, {"P", 'i', 1}, {"C", 'c', 4}, {"K", 'k', 2}, {"T", 't', 16}};
  for (const Area& a : areas) {
    if (field == a.count) return pos;
    const std::uint32_t n = image[pos];
    if (field[0] == a.element) return pos + 1 + a.width * (std::atoi(field.c_str() + 1) - 1);
    pos += 1 + a.width * n;
  }
  if (field == "N") return pos;
  // N is a two-byte count, unlike the one-byte counts before it, hence the 2 in the steps below.
  const std::uint32_t N = le::LoadU16(image, pos);
  if (field[0] == 'w') return pos + 2 + 2 * (std::atoi(field.c_str() + 1) - 1);
  pos += 2 + 2 * N;
  if (field == "M") return pos;
  return 0;
}
