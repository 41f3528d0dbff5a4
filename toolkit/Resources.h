// String resources of the toolkit and of the module that uses it.
//
// Texts are compiled into the module: a table of ids, each with its text in
// the three languages (German, English, French, the language numbers 0, 1
// and 2 the host passes). Format strings come only from these tables, never
// from files, so a printf-style format is always one the module was built
// with. The toolkit's own ids (61715, the range message) are built in; a
// module registers its table once at start-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace toolkit {

using UINT = std::uint32_t;

enum ResLanguage : int { RES_GERMAN = 0, RES_ENGLISH = 1, RES_FRENCH = 2 };

struct ResString {
  UINT id;
  const char* text[3];  // German, English, French
};

// Range message: "%s" minimum, "%s" maximum (formatted numbers).
constexpr UINT IDS_RANGE_ERROR = 61715;

// Adds a table searched before the toolkit's own (the table must outlive its
// use; a later table wins for an id held twice).
void RegisterStringTable(const ResString* table, std::size_t count);
// Removes every registered table (tests).
void ClearStringTables();
// Language of every text handed out; anything outside 0..2 counts as German.
void SetResourceLanguage(int language);
int GetResourceLanguage();
// The text of `id` in the current language, nullptr for an unknown id.
const char* LoadResString(UINT id);
// The same as a string, empty for an unknown id.
std::string ResText(UINT id);

}  // namespace toolkit
