/*
 * Builds the rows, their sorted copy and the reverse map as constants, with static_asserts that
 * stop the build when the rule breaks a property the lookups need. At run time SortCodeTable has
 * to run first: it fills CodeTable and sets CodeTableCount. While that count is 0, LookupIntCode
 * searches an empty range and InterfaceCodeOf answers 0. CodeValueKind depends on neither and
 * sorts internal codes by range alone.
 */
#include "runtime/protocols/CodeTable.h"

#include <algorithm>
#include <array>

#include "runtime/engine/DeviceState.h"

namespace {

using RuleRows = std::array<CodeTableRow, CODE_TABLE_ROWS + 1>;

// Closes the gap between functions 9 and 16: 9 gives 81 and 16 gives 90. Functions 10..15 must not
// be passed, since 10 would give 36, the offset of function 4.
constexpr std::uint32_t GroupOffset(std::uint32_t f) { return f <= 9 ? 9 * f : 90 + 9 * (f - 16); }

// Appends rows for the interface codes of one group of three high digits
// (high0, high0 + 1, high0 + 2; low digits 1..9) with function f, internal
// codes base + 9r + d - 1, stopping after the code `last` (inclusive).
constexpr void AddTriple(RuleRows& rows, std::uint32_t& n, std::uint32_t high0, std::uint32_t f, std::uint32_t base,
                         std::uint32_t last) {
  for (std::uint32_t r = 0; r < 3; ++r) {
    for (std::uint32_t d = 1; d <= 9; ++d) {
      const std::uint32_t c = ((high0 + r) << 4) | d;
      // With high0 = 4, r = 1 and d = 5 the interface code is 0x55 and the internal code base +
      // 13.
      rows[n++] = CodeTableRow{CodeKey(f, c), static_cast<std::uint16_t>(base + 9 * r + d - 1)};
      if (c == last) return;
    }
  }
}

constexpr RuleRows BuildRule() {
  RuleRows rows{};
  std::uint32_t n = 0;
  constexpr std::uint32_t lowFunctions[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
  constexpr std::uint32_t lowRanges[][2] = {{0x00, 0}, {0x30, 300}, {0x20, 500}};
  for (const auto& range : lowRanges) {
    for (std::uint32_t f : lowFunctions) {
      for (std::uint32_t d = 1; d <= 9; ++d) {
        // The low digit of range[0] is 0, so the OR simply puts d there. Function 17 with 0x23
        // gives 500 + 99 + 2 = 601.
        rows[n++] =
            CodeTableRow{CodeKey(f, range[0] | d), static_cast<std::uint16_t>(range[1] + GroupOffset(f) + d - 1)};
      }
    }
  }
  // The last function of a range stops early so that its codes stay inside the range: function 35
  // starts at 1081, and 0x61 (r = 2, d = 1) gives 1081 + 18 = 1099.
  for (std::uint32_t f = 32; f <= 35; ++f) AddTriple(rows, n, 4, f, 1000 + 27 * (f - 32), f == 35 ? 0x61 : 0x69);
  for (std::uint32_t f = 37; f <= 38; ++f) AddTriple(rows, n, 4, f, 1250 + 27 * (f - 37), f == 38 ? 0x65 : 0x69);
  AddTriple(rows, n, 4, 39, 2000, 0x69);
  for (std::uint32_t f = 53; f <= 54; ++f) AddTriple(rows, n, 7, f, 3000 + 27 * (f - 53), f == 54 ? 0x95 : 0x99);
  for (std::uint32_t f = 48; f <= 49; ++f) AddTriple(rows, n, 7, f, 3050 + 27 * (f - 48), f == 49 ? 0x95 : 0x99);
  rows[n++] = CodeTableRow{CodeKey(0, 0xB1), 4100};
  rows[n++] = CodeTableRow{CodeKey(1, 0xB1), 4101};
  for (std::uint32_t f = 128; f <= 132; ++f)
    rows[n++] = CodeTableRow{CodeKey(f, 0xB1), static_cast<std::uint16_t>(4180 + f - 128)};
  for (std::uint32_t f = 0; f <= 9; ++f)
    rows[n++] = CodeTableRow{CodeKey(f, 0xB2), static_cast<std::uint16_t>(4000 + f)};
  for (std::uint32_t f = 128; f <= 137; ++f)
    rows[n++] = CodeTableRow{CodeKey(f, 0xB2), static_cast<std::uint16_t>(4080 + f - 128)};
  for (std::uint32_t f = 0; f <= 9; ++f)
    rows[n++] = CodeTableRow{CodeKey(f, 0xB3), static_cast<std::uint16_t>(4010 + f)};
  rows[n++] = CodeTableRow{CodeKey(0, 0xB4), 4200};
  rows[n++] = CodeTableRow{CodeKey(1, 0xB4), 4201};
  rows[n++] = CodeTableRow{CODE_NOT_FOUND, 0};
  return rows;
}

constexpr RuleRows kRule = BuildRule();

// Relies on the end row's key differing from all the rule's keys: 32000 is 7 * 4096 + 0xD00, and
// no row uses interface code 0xD00.
constexpr std::uint32_t CountRuleRows() {
  std::uint32_t n = 0;
  while (kRule[n].key != CODE_NOT_FOUND) ++n;
  return n;
}
static_assert(CountRuleRows() == CODE_TABLE_ROWS, "the rule yields 856 rows");

// The first range is 20 functions of 9 codes, so its 180 rows carry the codes 0..179 in order.
static_assert(kRule[0].code == 0 && kRule[179].code == 179);

// The rule sorted by key, once, by the compiler; the end row stays last.
constexpr RuleRows SortRule() {
  RuleRows rows = kRule;
  // The end row stays out of the sorted span. Its key 32000 is smaller than 32769, the key of
  // function 8 with code 0x01, so sorting it too would move it into the middle of the table.
  std::sort(rows.begin(), rows.begin() + CODE_TABLE_ROWS,
            [](const CodeTableRow& a, const CodeTableRow& b) { return a.key < b.key; });
  return rows;
}
constexpr RuleRows kSortedRule = SortRule();

constexpr bool KeysStrictlyIncrease() {
  for (std::uint32_t i = 1; i < CODE_TABLE_ROWS; ++i)
    if (kSortedRule[i - 1].key >= kSortedRule[i].key) return false;
  return true;
}
// Every key names one row, so the order is the only one a sort can give.
static_assert(KeysStrictlyIncrease());

// Internal code -> interface code of the first row (in key order) that gives
// it, 0 when none does.
using InterfaceCodes = std::array<std::uint16_t, MAX_INTERNAL_CODE + 1>;
constexpr InterfaceCodes BuildInterfaceCodes() {
  InterfaceCodes codes{};
  std::array<bool, MAX_INTERNAL_CODE + 1> seen{};
  for (std::uint32_t i = 0; i < CODE_TABLE_ROWS; ++i) {
    const std::uint16_t code = kSortedRule[i].code;
    if (seen[code]) continue;
    seen[code] = true;
    // The function sits above bit 11 of the key, so the mask leaves the interface code: key 4273
    // (function 1) gives 0xB1 for internal code 4101.
    codes[code] = static_cast<std::uint16_t>(kSortedRule[i].key & 0xFFF);
  }
  return codes;
}
constexpr InterfaceCodes kInterfaceCodes = BuildInterfaceCodes();

// BuildInterfaceCodes uses the internal code as an array index, so a new row with a higher code
// needs MAX_INTERNAL_CODE raised as well.
constexpr bool CodesWithinMap() {
  for (std::uint32_t i = 0; i < CODE_TABLE_ROWS; ++i)
    if (kRule[i].code > MAX_INTERNAL_CODE) return false;
  return true;
}
static_assert(CodesWithinMap());

}  // namespace

DEVICE_STATE_ARRAY(CodeTableRow, CodeTable, CODE_TABLE_ROWS + 1);
DEVICE_STATE(std::uint32_t, CodeTableCount);

int CompareCodeKeys(const CodeTableRow& a, const CodeTableRow& b) {
  // Compares instead of subtracting, because the difference of two unsigned keys cannot be
  // negative.
  if (a.key < b.key) return -1;
  return a.key > b.key ? 1 : 0;
}

void SortCodeTable() {
  // The rows arrive already sorted. The loop takes the end row along, but the count below leaves
  // it out, so the search does not look at it.
  for (std::uint32_t i = 0; i <= CODE_TABLE_ROWS; ++i) CodeTable[i] = kSortedRule[i];
  CodeTableCount = CODE_TABLE_ROWS;
}

std::uint16_t LookupIntCode(std::uint32_t function, std::uint32_t interfaceCode) {
  // The interface code must stay below 4096, or it runs into the function part of the key: (0,
  // 0x1001) would find the row of (1, 0x01).
  const CodeTableRow wanted{CodeKey(function, interfaceCode), 0};
  std::uint32_t lo = 0;
  std::uint32_t hi = CodeTableCount;
  // The wanted row, if there is one, lies in [lo, hi); hi itself is already excluded, hence hi =
  // mid but lo = mid + 1.
  while (lo < hi) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    const int c = CompareCodeKeys(CodeTable[mid], wanted);
    if (c == 0) return CodeTable[mid].code;
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return CODE_NOT_FOUND;
}

std::uint16_t InterfaceCodeOf(std::int32_t internal) {
  // Nothing is found before the table is set up.
  if (CodeTableCount == 0 || internal < 0 || internal > static_cast<std::int32_t>(MAX_INTERNAL_CODE)) return 0;
  return kInterfaceCodes[static_cast<std::uint32_t>(internal)];
}

std::uint8_t CodeValueKind(std::int32_t code) {
  const std::int32_t c = code < 0 ? -code : code;
  // These codes run in groups of nine per function, and the first two of a group are letters: 99
  // and 100 are letters, 101..107 are floats.
  if (c <= 179) return (c % 9 == 0 || c % 9 == 1) ? VALUE_LETTER : VALUE_FLOAT;
  if (c >= 300 && c <= 479) return VALUE_FLOAT;
  if (c >= 500 && c <= 679) return VALUE_INTEGER;
  if (c >= 1000 && c <= 1099) return VALUE_FLOAT;
  if (c >= 1250 && c <= 1299) return VALUE_INTEGER;
  if (c >= 2000 && c <= 2026) return VALUE_TEXT;
  if (c >= 3000 && c <= 3049) return VALUE_INTEGER;
  if (c >= 3050 && c <= 3099) return VALUE_FLOAT;
  // Gaps between the ranges, such as 180..299, and the codes from 4000 up have no single value
  // kind.
  return VALUE_NONE;
}
