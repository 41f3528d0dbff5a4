// Device texts.
//
// Every text the unit shows is looked up by its text id in one of three
// parallel language tables (German, English, French): the same id means the
// same text in each. An entry is either a zero-terminated text in the unit's
// character set (CharacterSet.h) or, right behind the label of a value shown
// as text, a count c: the value texts of that label follow at the next c ids.
// Ids 0 and 4659 read "null".
//
// The tables, the id constants (DeviceTextIds.h) and ElementLabelBase are
// generated at build time from runtime/texts/*.txt.
//
//   SelectTextLanguage()   table by NvImage byte 42: 1 English, 2 French,
//                          anything else German
//   GetText(id)            the text; "null" for 0, ids above 4659 and counts
//   GetTextCount(id)       the count 1..100 at id, else 0
#pragma once

#include <cstdint>

#include "DeviceTextIds.h"

constexpr int TEXT_TABLE_SIZE = 4660;
constexpr int TEXT_LANGUAGES = 3;
constexpr std::uint16_t TEXT_NULL_ID = 4659;

enum TextLanguage : std::uint8_t { TEXT_GERMAN = 0, TEXT_ENGLISH = 1, TEXT_FRENCH = 2 };

// Generated: TextTable[language][id] is the text, nullptr where the entry is a
// count; TextCountTable[id] is the count (the same in every language), else 0.
extern const unsigned char* const* const TextTable[TEXT_LANGUAGES];
extern const std::uint8_t TextCountTable[TEXT_TABLE_SIZE];

// The text id of each block type's name; its element labels follow it. 0 for
// types without elements of their own.
extern const std::uint16_t ElementLabelBase[128];

void SelectTextLanguage();
// The same choice from a given language byte (the image's or the host's).
void SelectTextLanguageByte(std::uint8_t languageByte);

const unsigned char* GetText(std::uint16_t id);
std::uint8_t GetTextCount(std::uint16_t id);
