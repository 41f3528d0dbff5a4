// The bar pages of VBAR: two bars with their numbers, scale labels and limit
// marks, horizontal (layout 4) or vertical (layout 3). One step per display
// cycle: number 1, bar 1, bar 2, number 2, the marks of bar 1, of bar 2.
#include <cstring>

#include "runtime/display/BarPosition.h"
#include "runtime/display/DisplayLayouts.h"
#include "runtime/display/NumberFormat.h"
#include "runtime/display/pages/BlockPages.h"
#include "runtime/display/pages/DisplayBlockAreas.h"
#include "interfaces/FloatToInt.h"

namespace {

constexpr int kNumberChars = 6;
LayoutBuffers& B() { return Display.buffers; }

const PageFieldRef kHead{2, nullptr};
// The numbers sit in fields 2 and 7, the same ones NumberField gives to ShowNumber; the two must
// agree, or the drawn and the edited field differ.
const PageFieldRef kHorizontalNumbers[2] = {{kNumberChars, &B().layout4[2]}, {kNumberChars, &B().layout4[7]}};
const PageFieldRef kVerticalNumbers[2] = {{kNumberChars, &B().layout3[2]}, {kNumberChars, &B().layout3[7]}};

// Fields of the bars' mark rows and marks, per bar.
constexpr int kMarkRow[2] = {22, 25};
// Indexed by bar - 1 and mark - 1; the values are positions in the current field list.
constexpr int kMarkField[2][2] = {{23, 24}, {26, 27}};

bool Vertical() { return Page().layout == 3; }
unsigned char* Area() { return Page().area; }
FieldBar& Bar(int b) { return Vertical() ? B().bar3[b - 1].bar : B().bar4[b - 1].bar; }
int NumberField(int b) { return b == 1 ? 2 : 7; }
float F32(std::size_t off) { return le::LoadF32(Area(), off); }
std::uint8_t BarPositionOf(int b, float x) {
  return BarPosition(x, F32(bar_area::BarStart(b)), F32(bar_area::BarEnd(b)));
}
// The argument is unsigned, so a negative count must be caught before the call, as BarPageBuild
// does.
std::int16_t Decimals(std::uint8_t d) { return static_cast<std::int16_t>(d > 3 ? 3 : d); }

void SetNumber(DisplayLine& line, float value, std::int16_t decimals, std::int16_t align) {
  unsigned char text[32] = {};
  FormatDeviceNumber(text, value, decimals, align, 0);
  SetPageTextBytes(line, text, kNumberChars);
}

// Fills in what stays fixed while the page is open, namely name, texts, scale labels and zero
// points, and sets the step counter to 0 so that BarPageDraw starts its pass with number 1.
void BarPageBuild(int layout) {
  BlockPageState& s = Page();
  unsigned char* a = Area();
  if (a == nullptr) return;
  ClearPageBuffers(layout);
  s.lineCounter = 0;
  SetPageTextBytes(PageLine(layout, 0), a + display_area::kName, display_area::kNameLength);
  const int textFields[4] = {3, 4, 8, 9};
  for (int n = 1; n <= 4; ++n) SetPageTextBytes(PageLine(layout, textFields[n - 1]), a + bar_area::Text(n), 6);
  const bool vertical = layout == 3;
  for (int b = 1; b <= 2; ++b) {
    // The byte is read as signed: 0xFF becomes -1 and then 0 decimals. Taken as unsigned it would
    // be 255 and end up as 3.
    const std::int16_t d = static_cast<std::int16_t>(static_cast<signed char>(le::LoadU8(a, bar_area::BarDecimals(b))));
    const std::int16_t decimals = d < 0 ? 0 : Decimals(static_cast<std::uint8_t>(d));
    const float start = F32(bar_area::BarStart(b));
    const float end = F32(bar_area::BarEnd(b));
    if (vertical) {
      SetNumber(PageLine(layout, b == 1 ? 6 : 11), end, decimals, b == 1 ? 1 : -1);
      SetNumber(PageLine(layout, b == 1 ? 5 : 10), start, decimals, b == 1 ? 1 : -1);
    } else {
      SetNumber(PageLine(layout, b == 1 ? 5 : 10), start, decimals, -1);
      SetNumber(PageLine(layout, b == 1 ? 6 : 11), end, decimals, 1);
    }
    FieldBar& bar = Bar(b);
    std::uint8_t zero = BarPositionOf(b, F32(bar_area::Zero(b)));
    // Until ShowBar sets the real value the bar stands at its zero position, taken before the
    // snapping below.
    bar.value = zero;
    // A zero point close to an end of the scale is moved to that end. On the horizontal page 10
    // becomes 1, 11 to 229 stay, and 230 becomes 241.
    if (zero < (vertical ? 25 : 11)) zero = 1;
    if (zero > (vertical ? 215 : 229)) zero = 241;
    bar.zeroPoint = zero;
  }
  SelectDisplayLayout(layout, 0);
  FieldListState& list = CurrentFields();
  for (int b = 0; b < 2; ++b) {
    for (int m = 0; m < 2; ++m) {
      const int f = kMarkField[b][m];
      if (f >= list.count) continue;
      // Parks the marks at the start of the scale, where PlaceMarks also puts a fraction of 0,
      // until steps 4 and 5 place them.
      list.geometry[f] = vertical ? FieldGeometry{static_cast<std::int16_t>(b == 0 ? 63 : 93), 73, 4, 2, 0, 0}
                                  : FieldGeometry{4, static_cast<std::int16_t>(b == 0 ? 28 : 56), 2, 4, 0, 0};
    }
  }
}

// Places the marks of bar b on its scale; a mark outside it is not drawn.
void PlaceMarks(int b) {
  FieldListState& list = CurrentFields();
  const float start = F32(bar_area::BarStart(b));
  const float end = F32(bar_area::BarEnd(b));
  const bool vertical = Vertical();
  for (int m = 1; m <= 2; ++m) {
    const int f = kMarkField[b - 1][m - 1];
    if (f >= list.count) continue;
    FieldGeometry& g = list.geometry[f];
    // The mark's place as a fraction of the scale. It also works for a falling scale: from 100 to
    // 0, a mark at 25 gives 0.75.
    const double fraction =
        (static_cast<double>(F32(bar_area::Mark(b, m))) - start) / (static_cast<double>(end) - start);
    // If start equals end, the division gives infinity or NaN; both fail this test and the mark is
    // hidden.
    const bool inside = fraction >= 0.0 && fraction <= 1.0;
    if (vertical) {
      g.x = static_cast<std::int16_t>(b == 1 ? 63 : 93);
      // The vertical scale runs upwards from y = 73 to y = 14: a fraction of 0.5 gives 73 - 29 =
      // 44. Outside the scale the mark is kept at the nearer end with zero size.
      g.y = static_cast<std::int16_t>(inside ? 73 - fconv::TruncToInt32(59.0 * fraction) : (fraction > 1.0 ? 14 : 73));
      g.w = inside ? 4 : 0;
      g.h = inside ? 2 : 0;
    } else {
      // The horizontal scale runs from x = 4 to x = 153: a fraction of 0.5 gives 4 + 74 = 78.
      g.x = static_cast<std::int16_t>(inside ? 4 + fconv::TruncToInt32(149.0 * fraction) : (fraction > 1.0 ? 153 : 4));
      g.y = static_cast<std::int16_t>(b == 1 ? 28 : 56);
      g.w = inside ? 2 : 0;
      g.h = inside ? 4 : 0;
    }
    if (list.changed[f] != nullptr) *list.changed[f] = 1;
  }
  DisplayLine& row = PageLine(Page().layout, kMarkRow[b - 1]);
  row.changed = 1;
}

void ShowNumber(int b, std::int16_t align) {
  const PageFloatValue shown{Area() + bar_area::Shown(b)};
  DisplayLine& line = PageLine(Page().layout, NumberField(b));
  // A field being edited is left alone, since the live value would overwrite the operator's
  // digits. A lock value of 2 also leaves the field untouched.
  if (PageFieldEdited(line) || shown.Locked() == 2) return;
  SetNumber(line, shown.Value(), Decimals(shown.Decimals()), align);
}

// Sets the new length and flags the three fields that follow the bar's first field, 13 to 15 for
// bar 1 and 17 to 19 for bar 2, as far as the list has them.
void ShowBar(int b) {
  FieldBar& bar = Bar(b);
  bar.value = BarPositionOf(b, F32(bar_area::BarValue(b)));
  const int first = Vertical() ? (b == 1 ? 12 : 16) : (b == 1 ? 12 : 16);
  FieldListState& list = CurrentFields();
  for (int f = first + 1; f <= first + 3 && f < list.count; ++f)
    if (list.changed[f] != nullptr) *list.changed[f] = 1;
}

void BarPageDraw() {
  BlockPageState& s = Page();
  unsigned char* a = Area();
  if (a == nullptr) return;
  const BlockDisplayArea head{a};
  const bool vertical = Vertical();
  switch (s.lineCounter) {
    case 0:
      // Cleared before the values are read, so a request that arrives during the pass is kept and
      // starts another pass afterwards.
      head.SetRefreshRequest(0);
      ShowNumber(1, vertical ? 1 : 0);
      break;
    case 1: ShowBar(1); break;
    case 2: ShowBar(2); break;
    case 3: ShowNumber(2, vertical ? -1 : 0); break;
    case 4: PlaceMarks(1); break;
    case 5: PlaceMarks(2); break;
    default:
      // The increment below turns -1 into 0, so the next call begins again with number 1.
      if (head.RefreshRequest() != 0) s.lineCounter = -1;
      break;
  }
  // The counter rests at 6, where the default case waits for a refresh request.
  if (s.lineCounter < 6) ++s.lineCounter;
}

// Moves a selection past locked entries, upwards while UP is held and downwards otherwise. It
// returns 0 when no unlocked entry is left in that direction: with both entries locked, going down
// from 1 passes 2, reaches 3 and gives 0.
std::int16_t BarSkip(std::int16_t selection, std::int16_t count) {
  const bool up = Display.keys.upHoldCount != 0;
  for (int guard = 0; guard <= count && selection >= 1 && selection <= count; ++guard) {
    if (PageFloatValue{Area() + bar_area::Edit(selection)}.Locked() == 0) return selection;
    selection = static_cast<std::int16_t>(up ? selection - 1 : selection + 1);
  }
  return selection >= 1 && selection <= count ? selection : 0;
}

}  // namespace

// The position in the table is the selection number: entry 0 is the head, and entries 1 and 2 are
// the numbers whose lock BarSkip tests through the same Edit offsets.
PageEntryTable HBarEntryTable = {
    PageEntry{&kHead, nullptr, 0, 0, 0},
    PageEntry{&kHorizontalNumbers[0], nullptr, bar_area::Edit(1), ENTRY_NUMBER, 0},
    PageEntry{&kHorizontalNumbers[1], nullptr, bar_area::Edit(2), ENTRY_NUMBER, 0},
};
PageEntryTable VBarEntryTable = {
    PageEntry{&kHead, nullptr, 0, 0, 0},
    PageEntry{&kVerticalNumbers[0], nullptr, bar_area::Edit(1), ENTRY_NUMBER, 0},
    PageEntry{&kVerticalNumbers[1], nullptr, bar_area::Edit(2), ENTRY_NUMBER, 0},
};

void HBarPageBuild() { BarPageBuild(4); }
// Both pages share one draw function, which takes the orientation from the page's layout.
void HBarPageDraw() { BarPageDraw(); }
std::int16_t HBarSkipEntries(std::int16_t selection, std::int16_t count) { return BarSkip(selection, count); }
void VBarPageBuild() { BarPageBuild(3); }
void VBarPageDraw() { BarPageDraw(); }
std::int16_t VBarSkipEntries(std::int16_t selection, std::int16_t count) { return BarSkip(selection, count); }
