// The value page of VWERT (layout 8): six value lines between the arrows to
// the previous and the next value page, one line redrawn per display cycle.
#include <cstdio>
#include <cstring>

#include "runtime/display/BlockDisplayArea.h"
#include "runtime/display/DisplayLayouts.h"
#include "runtime/display/NumberFormat.h"
#include "runtime/display/pages/BlockPages.h"
#include "runtime/display/pages/DisplayBlockAreas.h"

namespace {

constexpr int kLayout = 8;
constexpr int kLineChars = 26;
constexpr int kValueChars = 8;

LayoutBuffers& B() { return Display.buffers; }

// Layout 8 uses buffer 2 for the previous arrow, 3 to 8 for the value fields, 9 to 14 for the
// whole lines and 15 for the next arrow; the title is buffer 0, filled in VwertPageBuild.
const PageFieldRef kHead{8, nullptr};
const PageFieldRef kPreviousArrow{1, &B().layout8[2]};
const PageFieldRef kNextArrow{1, &B().layout8[15]};
const PageFieldRef kValueFields[6] = {{kValueChars, &B().layout8[3]}, {kValueChars, &B().layout8[4]},
                                      {kValueChars, &B().layout8[5]}, {kValueChars, &B().layout8[6]},
                                      {kValueChars, &B().layout8[7]}, {kValueChars, &B().layout8[8]}};
const PageFieldRef kLineFields[6] = {{kLineChars, &B().layout8[9]},  {kLineChars, &B().layout8[10]},
                                     {kLineChars, &B().layout8[11]}, {kLineChars, &B().layout8[12]},
                                     {kLineChars, &B().layout8[13]}, {kLineChars, &B().layout8[14]}};
const PageLineRef kLines[6] = {{1, &kValueFields[0], &VwertFormatLine}, {2, &kValueFields[1], &VwertFormatLine},
                               {3, &kValueFields[2], &VwertFormatLine}, {4, &kValueFields[3], &VwertFormatLine},
                               {5, &kValueFields[4], &VwertFormatLine}, {6, &kValueFields[5], &VwertFormatLine}};

unsigned char* Area() { return Page().area; }
std::uint8_t LineType(int k) { return le::LoadU8(Area(), vwert_area::LineType(k)); }
PageIntValue IntRecord(int k) { return PageIntValue{Area() + vwert_area::IntRecord(k)}; }
// True for the types whose value is a 16-bit integer; time, record name and plain numbers are
// floats. VwertFormatLine and VwertPageDraw both choose by this test, so a type added here changes
// how the bytes behind the value pointer are read.
bool DigitalLine(std::uint8_t type) {
  return type == vwert_area::kSwitch || type == vwert_area::kChoice || type == vwert_area::kToggle ||
         type == vwert_area::kPushButton || type == vwert_area::kLink;
}
std::uint8_t EntryKindOf(std::uint8_t type) {
  switch (type) {
    case vwert_area::kSwitch: return ENTRY_INTEGER;
    case vwert_area::kTime: return ENTRY_HOUR_MIN_SEC;
    case vwert_area::kChoice: return ENTRY_CHOICE;
    case vwert_area::kToggle: return ENTRY_TOGGLE;
    case vwert_area::kPushButton: return ENTRY_PUSH_BUTTON;
    case vwert_area::kRecordName: return ENTRY_RECORD_NAME;
    case vwert_area::kLink: return ENTRY_LINK_LINE;
    default: return ENTRY_NUMBER;
  }
}

// The 16 characters of a line text, blanks for NULs.
void CopyText(char* out, const unsigned char* text, int n) {
  // Blanks keep the text at full width: "AB" followed by NULs becomes "AB" and 14 blanks, so the
  // equals signs of the number lines stay in one column. out needs n + 1 bytes.
  for (int i = 0; i < n; ++i) out[i] = text[i] != 0 ? static_cast<char>(text[i]) : ' ';
  out[n] = 0;
}

bool Selectable(int entry) {
  if (entry == 1) return VwertPageLink(Area(), true) != 0;
  if (entry == 8) return VwertPageLink(Area(), false) != 0;
  return entry >= 2 && entry <= 7 && IntRecord(entry - 1).Locked() == 0;
}

}  // namespace

// Indexed by the selection number. Kind and value offset of entries 2 to 7 are just starting
// values; VwertPageBuild overwrites them from the line types.
PageEntryTable VwertEntryTable = {
    PageEntry{&kHead, nullptr, 0, 0, 0},
    PageEntry{&kPreviousArrow, nullptr, 0, ENTRY_PAGE_LINK, 0},
    PageEntry{&kLineFields[0], &kLines[0], vwert_area::FloatRecord(1), ENTRY_NUMBER, 0},
    PageEntry{&kLineFields[1], &kLines[1], vwert_area::FloatRecord(2), ENTRY_NUMBER, 0},
    PageEntry{&kLineFields[2], &kLines[2], vwert_area::FloatRecord(3), ENTRY_NUMBER, 0},
    PageEntry{&kLineFields[3], &kLines[3], vwert_area::FloatRecord(4), ENTRY_NUMBER, 0},
    PageEntry{&kLineFields[4], &kLines[4], vwert_area::FloatRecord(5), ENTRY_NUMBER, 0},
    PageEntry{&kLineFields[5], &kLines[5], vwert_area::FloatRecord(6), ENTRY_NUMBER, 0},
    PageEntry{&kNextArrow, nullptr, 0, ENTRY_PAGE_LINK, 0},
};

// value must point to a 16-bit integer for a digital line and to a float for the others; nullptr
// is formatted as zero. The text goes to the whole-line field, not to the value field.
void VwertFormatLine(int k, const unsigned char* value) {
  unsigned char* a = Area();
  if (a == nullptr || k < 1 || k > vwert_area::kLines) return;
  DisplayLine& line = *kLineFields[k - 1].line;
  const std::uint8_t type = LineType(k);
  char text[64] = {};
  // Lock 2 and above blanks the line; lock 1 still shows it, though Selectable and
  // VwertButtonAction refuse it.
  if (IntRecord(k).Locked() >= 2) {
    SetPageText(line, "");
    return;
  }
  char name[17], unit[17];
  CopyText(name, a + vwert_area::Text1(k), 16);
  CopyText(unit, a + vwert_area::Text2(k), 16);
  if (DigitalLine(type)) {
    const std::int16_t v = value != nullptr ? le::LoadI16(value, 0) : 0;
    const char* chosen = v == 0 ? name : unit;
    if (type == vwert_area::kChoice) {
      std::snprintf(text, sizeof text, "%s %c", chosen, v == 0 ? GLYPH_CHOICE_0 : GLYPH_CHOICE_1);
    } else if (type == vwert_area::kLink) {
      std::snprintf(text, sizeof text, "%s %c%c", chosen, GLYPH_MARKER, GLYPH_MARKER);
    } else {
      std::snprintf(text, sizeof text, "%s", chosen);
    }
  } else if (type == vwert_area::kRecordName) {
    std::uint16_t list[vwert_area::kTextBlocks];
    VwertTextList(a, k, list);
    unsigned char out[RECORD_NAME_CHARS + 1] = {};
    FormatRecordName(out, value != nullptr ? le::LoadF32(value, 0) : 0.0f, list, vwert_area::kTextBlocks);
    std::snprintf(text, sizeof text, "%.16s", reinterpret_cast<const char*>(out));
  } else {
    unsigned char number[32] = {};
    const float v = value != nullptr ? le::LoadF32(value, 0) : 0.0f;
    if (type == vwert_area::kTime) {
      FormatHourMinSec(number, v, kValueChars);
    } else {
      const std::uint8_t d = PageFloatValue{a + vwert_area::FloatRecord(k)}.Decimals();
      FormatDeviceNumber(number, v, static_cast<std::int16_t>(d > 3 ? 3 : d), 1, 0);
    }
    // The parts fill the line exactly: 8 for the name, 3 for " = ", 8 for the number, 1 blank and
    // 6 for the unit make 26, kLineChars.
    std::snprintf(text, sizeof text, "%.8s = %8.8s %.6s", name, reinterpret_cast<const char*>(number), unit);
  }
  text[kLineChars] = 0;
  SetPageText(line, text);
}

void VwertPageBuild() {
  BlockPageState& s = Page();
  unsigned char* a = Area();
  if (a == nullptr) return;
  ClearPageBuffers(kLayout);
  s.lineCounter = 0;
  DisplayLine& title = PageLine(kLayout, 0);
  SetPageTextBytes(title, a + display_area::kName, display_area::kNameLength);
  std::memset(Display.menu.savedTitle, 0, DISPLAY_LINE_CHARS);
  std::memcpy(Display.menu.savedTitle, a + display_area::kName, display_area::kNameLength);
  const char previous[2] = {static_cast<char>(GLYPH_PAGE_PREVIOUS), 0};
  const char next[2] = {static_cast<char>(GLYPH_PAGE_NEXT), 0};
  SetPageText(*kPreviousArrow.line, VwertPageLink(a, true) != 0 ? previous : "");
  SetPageText(*kNextArrow.line, VwertPageLink(a, false) != 0 ? next : "");
  for (int k = 1; k <= vwert_area::kLines; ++k) {
    const std::uint8_t kind = EntryKindOf(LineType(k));
    PageEntry& e = VwertEntryTable[k + 1];
    e.kind = kind;
    // Compares entry kinds by their numeric order, so renumbering the ENTRY_ constants can change
    // which record a line edits. The outcome has to agree with DigitalLine.
    const bool digital = kind == ENTRY_INTEGER || (kind >= ENTRY_PUSH_BUTTON && kind != ENTRY_RECORD_NAME);
    e.valueOffset = static_cast<std::uint32_t>(digital ? vwert_area::IntRecord(k) : vwert_area::FloatRecord(k));
  }
  SelectDisplayLayout(kLayout, 0);
}

void VwertPageDraw() {
  BlockPageState& s = Page();
  unsigned char* a = Area();
  if (a == nullptr || s.editHold != 0) return;
  const BlockDisplayArea head{a};
  // Cleared at the start of a pass rather than its end: a request arriving while the later lines
  // are drawn stays set and starts another pass.
  if (s.lineCounter == 0) head.SetRefreshRequest(0);
  if (s.lineCounter < vwert_area::kLines) {
    const int k = s.lineCounter + 1;
    // A line being edited is skipped, yet the counter moves on, so the edit is not overwritten and
    // does not hold up the lines below.
    if (!PageFieldEdited(*kLineFields[k - 1].line) && !PageFieldEdited(*kValueFields[k - 1].line)) {
      const std::size_t off = DigitalLine(LineType(k)) ? vwert_area::Digital(k) : vwert_area::Analog(k);
      VwertFormatLine(k, a + off);
    }
    ++s.lineCounter;
  } else if (head.RefreshRequest() != 0) {
    head.SetRefreshRequest(0);
    s.lineCounter = 0;
  }
}

void VwertButtonAction(int entry) {
  BlockPageState& s = Page();
  FrontKeyState& keys = Display.keys;
  const int k = entry;  // entries 2..7 are lines 1..6
  unsigned char* a = Area();
  if (a == nullptr || k < 1 || k > vwert_area::kLines) return;
  const PageIntValue r = IntRecord(k);
  if (r.Locked() != 0) return;
  const std::uint8_t type = LineType(k);
  const bool press = keys.ahHoldCount == 1;
  // Stores the value in the line's record, marks it committed and redraws from the record, not
  // from the digital value that VwertPageDraw reads.
  auto store = [&](int line, std::int16_t v) {
    const PageIntValue rec = IntRecord(line);
    rec.SetValue(v);
    rec.SetCommitted(1);
    s.editHold = PAGE_EDIT_HOLD;
    VwertFormatLine(line, rec.p + PageIntValue::kValue);
  };
  if (type == vwert_area::kChoice && press) {
    store(k, 1);
    for (int j = k - 1; j >= 1 && LineType(j) == vwert_area::kChoice; --j) {
      le::StoreU16(a, vwert_area::Digital(j), 0);
      store(j, 0);
    }
    for (int j = k + 1; j <= vwert_area::kLines && LineType(j) == vwert_area::kChoice; ++j) {
      le::StoreU16(a, vwert_area::Digital(j), 0);
      store(j, 0);
    }
  } else if (type == vwert_area::kToggle && press) {
    store(k, r.Value() != 0 ? 0 : 1);
  } else if (type == vwert_area::kPushButton) {
    // Both tests can hold in the same call; their order then leaves the value at 0, not at 1.
    if (press) store(k, 1);
    if (keys.lastAhPressLength != 0) store(k, 0);
  }
}

std::int16_t VwertSkipLines(std::int16_t selection, std::int16_t count) {
  if (Area() == nullptr || selection < 0 || selection > count) return 0;
  const bool up = Display.keys.upHoldCount != 0;
  // Walks in the key's direction until an entry can be selected; 0 means none. With entry 3
  // locked, down gives 4 and up gives 2 if those lines are free. Going down past count ends at 0,
  // and guard limits the walk to count + 1 steps.
  for (int guard = 0; guard <= count && selection != 0 && !Selectable(selection); ++guard) {
    selection = static_cast<std::int16_t>(up ? selection - 1 : selection + 1);
    if (selection > count) selection = 0;
  }
  return selection >= 0 && selection <= count ? selection : 0;
}
