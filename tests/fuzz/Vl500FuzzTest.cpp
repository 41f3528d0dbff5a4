// The bounded fuzz driver of VL500: message streams like those of the VL500
// tests and version files, then seeded mutations of them.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "FuzzDriver.h"
#include "Vl500FuzzTargets.h"
#include "interfaces/Vl500Protocol.h"

namespace {

using namespace fuzzdrive;

// The message records of FuzzVl500Messages.
std::string Field(std::uint64_t v, int bytes) {
  // Low byte first: Field(0x3EA, 2) gives EA 03. A negative argument is sign-extended to 64 bits,
  // so -1 fills the field with FF.
  std::string out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
  return out;
}
// The kind byte 0 needs the counted constructor, as a literal holding just a zero byte would make
// an empty string. The record is 1 + 4 + 8 = 13 bytes.
std::string Add(int code, std::int64_t block) { return std::string(1, '\0') + Field(code, 4) + Field(block, 8); }
std::string Read(int index, int channel) { return "\x01" + Field(VlAddressWord(index, channel), 8); }
std::string Write(int index, int channel, std::uint32_t value) {
  return "\x02" + Field(VlAddressWord(index, channel), 8) + Field(value, 4);
}
std::string Title(const std::string& text) { return "\x03" + Field(text.size(), 2) + text; }

File Stream(std::initializer_list<std::string> messages) {
  File f;
  for (const std::string& m : messages) f += m;
  return f;
}

std::vector<File> MessageSeeds() {
  // The cast of -2500 keeps its bit pattern, FFFFF63C, which Field sends as 3C F6 FF FF.
  return {
      Stream({Add(VL_MODULE_HEAD, -1), Add(1, 100), Add(2, 101), Add(4, 102), Add(5, 103), Write(0, 0, 0xA5),
              Read(1, 0), Read(2, 3), Write(3, 1, 12345), Write(3, 2, static_cast<std::uint32_t>(-2500)),
              Title("VL500:1234")}),
      Stream({Add(VL_OPTION_C_BASE + 46, 7), Add(VL_OPTION_C_BASE + 47, 8), Add(VL_OPTION_C_BASE + 49, 9), Read(0, 1),
              Write(1, 0, 20000), Write(2, 0, VL_DIDO_OUTPUT_1 | 1), Read(2, 0), "\x04\x01"}),
      Stream({Add(VL_MODULE_HEAD, 0), Add(14, 1), Add(VL_MODULE_EMPTY, 2), Add(133, 3), Add(6, 4), Add(7, 5), Add(8, 6),
              Add(9, 7), Add(10, 8), Add(11, 9), Add(15, 10), Read(8, 3), Write(8, 3, 1), Title("R\xC3\xA4")}),
  };
}

std::vector<std::string> MessageTokens() {
  // Explicit lengths keep the zero byte that would otherwise end the literal; the last token is -1
  // in a four-byte field.
  return {std::string(1, '\0'),
          "\x01",
          "\x02",
          "\x03",
          "\x04",
          std::string("\x40\0", 2),
          std::string("\xEA\x03", 2),
          std::string("\x08\x03", 2),
          std::string("\xFF\xFF\xFF\xFF", 4)};
}

TEST(Vl500Fuzz, Messages) {
  // Eleven modules: the eleventh changes nothing; a title of 255 and 256
  // bytes; bytes that are no UTF-8.
  std::vector<File> once = {"", Title(std::string(255, 'x')), Title(std::string(256, 'x')), Title("\xFF\xC3(\x80")};
  File eleven;
  // Blocks 0 to 10 ask for eleven modules. Index 9 is the last that fits, so the write reaches a
  // module and the read of index 10 finds none.
  for (int i = 0; i < 11; ++i) eleven += Add(1, i);
  once.push_back(eleven + Write(9, 0, 3) + Read(10, 0));
  Drive(FuzzVl500Messages, MessageSeeds(), once, MessageTokens(), 21, 1500);
}

TEST(Vl500Fuzz, VersionFile) {
  const std::vector<File> seeds = {"[Version]\r\nServiceRelease=SR2 Hotfix\r\n", "[Version]\nServiceRelease=\n",
                                   "; vl500\r\n[Other]\r\nServiceRelease=x\r\n[version]\r\nservicerelease = 7 \r\n"};
  // The value of 100 bytes passes the 63-byte limit of the version text, and the empty file has no
  // release entry.
  const std::vector<File> once = {"", "[Version]\r\nServiceRelease=" + std::string(100, 'a') + "\r\n"};
  Drive(FuzzVl500VersionFile, seeds, once, {"[", "]", "=", "\r\n", "Version", "ServiceRelease", ";"}, 22);
}

TEST(Vl500Fuzz, CommandLine) {
  // The counts take in the inner zero bytes: 8 + 1 + 6 + 1 + 1 = 17.
  const std::vector<File> seeds = {"VL500:1234", std::string("Modulare\0Option\0C", 17),
                                   std::string("VL500:7\0-x\0\xC3\xA4\xFF", 14)};
  // 254 bytes and a three-byte character make 257; the limit of 255 falls inside that character,
  // so the title must end after 254.
  const std::vector<File> once = {
      "", std::string(1, '\0'), std::string(300, 'x'), std::string(254, 'x') + "\xE2\x82\xAC", "a\\b", "tab\there"};
  Drive(FuzzVl500CommandLine, seeds, once, {std::string(1, '\0'), " ", "\\", "\xC3", "\xE2\x82\xAC", "\x7F"}, 23, 500);
}

}  // namespace
