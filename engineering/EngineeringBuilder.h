// Builds a stored engineering in NvImage from a compact description, for
// tests and benchmarks (no GoogleTest inside).
//
// One line (or ';'-separated item) per block:
//
//   100 ABSV g1 x1=61.1 f1=2 f2=-0.5
//   101 ADSU g1 p100 x2=100.1
//
//   <block> <type>   type by name (text 1 of its template) or #<number>
//   gN               time group
//   pN               predecessor
//   xN=S.O / dN=S.O  analog / digital input N from block S, output O
//   fN=V iN=V        float / integer parameter N (active value)
//   cN=V kN=V        float / integer configuration N (new value)
//   tN=WORD          text N ('_' stands for a space)
//   wN=V             persistent word N
//   I=V .. T=V, N=V, M=V   a count other than the template's (values 0)
//   size=V           the record's size word
//
// Values not given are the template defaults. The image is written from these
// records, not through the device's serialiser: header bytes (tag,
// identification, byte 35), word 256 (the pool index the device will give the
// system block's text record, so that a load followed by a save gives the
// same bytes), the block records and their end word, the text records and
// their end word, and the address-line pattern.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/engine/BlockTypes.h"

struct BuiltEngineering {
  bool ok = false;
  std::string error;
  std::map<int, std::uint32_t> recordOffsets;  // block -> offset of its record
  std::vector<std::uint32_t> textOffsets;      // offsets of the text records
  std::uint32_t blockEnd = 0;                  // offset of the block records' end word
  std::uint32_t textStart = 0;                 // offset of the first text record
  std::uint32_t usedLength = 0;                // end of the engineering data
};

class EngineeringBuilder {
 public:
  // Adds blocks from a description (lines or ';'-separated).
  EngineeringBuilder& Blocks(const std::string& description);
  // A text record for block (455 for the system block) with these data words;
  // lengthWord overrides the stored length word.
  EngineeringBuilder& Text(int block, std::vector<std::uint16_t> data, int lengthWord = -1);
  EngineeringBuilder& RunStop(std::uint8_t value);         // byte 35, default 1
  EngineeringBuilder& Tag(bool present);                   // default present
  EngineeringBuilder& Identification(const char* twelve);  // nullptr: zero bytes
  EngineeringBuilder& SystemTextLinkWord(int value);       // override word 256
  EngineeringBuilder& DropBlockTerminator();

  // Writes the image into NvImage (cleared first) and reports the layout.
  BuiltEngineering Write() const;
  // The same into any image of NV_IMAGE_BYTES.
  BuiltEngineering WriteTo(unsigned char* image) const;

  // Offset of a field inside a block's record ("block", "size", "type",
  // "group", "pred", "A", "D", "I", "J", "F", "P", "C", "K", "T", "N", "M",
  // or "f1", "i2", "x1" for the first byte of an element), or 0.
  static std::uint32_t FieldOffset(const unsigned char* image, std::uint32_t record, const std::string& field);

 private:
  struct Block {
    int number = 0;
    int type = 0;
    int group = 0;
    int pred = 0;
    int size = -1;
    std::map<char, int> counts;
    std::map<int, std::pair<int, int>> analog, digital;
    std::map<int, float> floatParams, floatConfig;
    std::map<int, int> intParams, intConfig, dataWords;
    std::map<int, std::string> texts;
  };
  struct TextRecord {
    int block;
    std::vector<std::uint16_t> data;
    int lengthWord;
  };
  std::vector<Block> blocks_;
  std::vector<TextRecord> texts_;
  std::string error_;
  std::uint8_t runStop_ = 1;
  bool tag_ = true;
  bool identification_ = true;
  std::string identificationText_ = "5160932.4.00";
  int linkOverride_ = -1;
  bool dropBlockEnd_ = false;
};

// The type number whose template's first text is name (trailing spaces
// ignored), or -1.
int FindTypeByName(const std::string& name);
