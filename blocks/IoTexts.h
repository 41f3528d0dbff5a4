// Labels of the device I/O block types (AINP1, AINP3..AINP6, OUT1..OUT5,
// DINPUT, DIGOUT, LED), in English, German and French.
//
// One run per type, in text order: the type name, then one label per element
// in the order of the type's counts (analog inputs, digital inputs, analog
// outputs, digital outputs, float parameters, integer parameters, float
// configuration data, integer configuration data). A label whose values are
// shown as texts (the input type) carries them: in the text tables it is
// followed by a count entry and then one value text per value 0..count-1.
//
// Labels are at most 6 characters, value texts at most one display line.
#pragma once

#include <cstddef>
#include <cstdint>

struct IoText {
  const char* en;
  const char* de;
  const char* fr;
  const IoText* values = nullptr;  // value texts by value, or none
  std::uint8_t valueCount = 0;     // 1..100 with values
};

struct IoTextRun {
  int type;
  const IoText* entries;  // name first
  std::size_t size;
};

// Input-type names by value 0..50 (unused values are empty texts).
extern const IoText InputTypeNames[51];

extern const IoTextRun Ainp1Texts;
extern const IoTextRun Ainp3Texts;
extern const IoTextRun Ainp4Texts;
extern const IoTextRun Ainp5Texts;
extern const IoTextRun Ainp6Texts;
extern const IoTextRun Out1Texts;
extern const IoTextRun Out2Texts;
extern const IoTextRun Out3Texts;
extern const IoTextRun Out4Texts;
extern const IoTextRun Out5Texts;
extern const IoTextRun DinputTexts;
extern const IoTextRun DigoutTexts;
extern const IoTextRun LedTexts;
