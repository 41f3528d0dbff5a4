/*
 * Looks up texts and counts by id; the language chosen last applies to each later GetText call,
 * while counts do not depend on it.
 */
#include "runtime/system/DeviceTexts.h"

#include "runtime/engine/DeviceState.h"
#include "runtime/engine/NvImage.h"

namespace {
// Zero after a reset: German, as the unit starts.
DEVICE_STATE(std::uint8_t, SelectedTextLanguage);
}  // namespace

void SelectTextLanguageByte(std::uint8_t languageByte) {
  SelectedTextLanguage = languageByte == 1 ? TEXT_ENGLISH : languageByte == 2 ? TEXT_FRENCH : TEXT_GERMAN;
}

const unsigned char* GetText(std::uint16_t id) {
  const unsigned char* const* table = TextTable[SelectedTextLanguage < TEXT_LANGUAGES ? SelectedTextLanguage : 0];
  // The range test must precede table[id], or a large id would read past the table.
  if (id == 0 || id >= TEXT_TABLE_SIZE || table[id] == nullptr) return table[0];
  return table[id];
}

std::uint8_t GetTextCount(std::uint16_t id) { return id < TEXT_TABLE_SIZE ? TextCountTable[id] : 0; }

void SelectTextLanguage() { SelectTextLanguageByte(NvImage[NV_LANGUAGE]); }
