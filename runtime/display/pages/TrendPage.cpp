// The trend page of VTREND (layout 5): the recorded samples as a plot, the
// value, the scale and the time axis; the page handles all keys itself.
//
// Modes (the marked field): 0 nothing, 1 time axis, 2 scrolling, 3 scale
// arrows, 4 zoom level, 5 zoom. Scrolling walks back along the chain of
// older segments; the walk stops at the oldest, at a segment already visited
// or after 450 steps, so that blocks feeding each other cannot hang it.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "runtime/display/DisplayLayouts.h"
#include "runtime/display/NumberFormat.h"
#include "runtime/display/PageCalls.h"
#include "runtime/display/pages/BlockPages.h"
#include "runtime/display/pages/DisplayBlockAreas.h"
#include "runtime/engine/DeviceState.h"

namespace {

constexpr int kLayout = 5;
constexpr int kRing = trend_area::kSamples;
// Also sizes the visited list in FillWindow and caps the offset that the scroll keys can store, so
// the three limits move together.
constexpr int kMaxSteps = 450;

// Read as a ring by the plot: index is the slot of the newest sample. A live copy keeps the ring
// order of the block, while a scrolled window is written oldest first with index on its last
// entry. index and count are single bytes, so kRing has to fit in one.
struct TrendPlotBuffer {
  std::uint8_t samples[kRing];
  std::uint8_t index;
  std::uint8_t count;
  std::uint8_t zoom;
};
struct TrendPageState {
  TrendPlotBuffer plot;
  std::uint8_t buildGuard;
  std::uint8_t resetNoted;
  std::int16_t lastMode;
  unsigned char* shown;  // the segment reached by the scroll
  // Newest index of the shown segment when the window was filled; a difference from the current
  // one tells TrendPageDraw that samples were added.
  std::int16_t shownNewest;
};
DEVICE_STATE(TrendPageState, Trend);

// Fetched from the page state on each call. The helpers below use it without a test, so the null
// checks in TrendPageBuild, TrendPageDraw and TrendPageKeys must come first.
unsigned char* Area() { return Page().area; }
std::int16_t I16(std::size_t off) { return le::LoadI16(Area(), off); }
std::int32_t Offset() { return le::LoadI32(Area(), trend_area::kOffset); }
void SetOffset(std::int32_t v) { le::StoreI32(Area(), trend_area::kOffset, v); }
std::int16_t Mode() { return I16(trend_area::kMode); }
void SetMode(std::int16_t m) { le::StoreI16(Area(), trend_area::kMode, m); }
std::int16_t Zoom() { return I16(trend_area::kZoom); }
void SetZoom(std::int16_t z) { le::StoreI16(Area(), trend_area::kZoom, z); }
std::int16_t Decimals() {
  // The byte is read as signed, so 0xFF counts as -1 and gives 0 decimals, not 3.
  return static_cast<std::int16_t>(std::clamp<int>(static_cast<signed char>(Area()[trend_area::kDecimals]), 0, 3));
}

// Count and newest index are clamped on reading, so a bad value in the block cannot lead outside
// the sample arrays.
int CountOf(const unsigned char* seg) { return std::clamp<int>(le::LoadI16(seg, trend_area::kCount), 0, kRing); }
int NewestOf(const unsigned char* seg) { return std::clamp<int>(le::LoadI16(seg, trend_area::kNewest), 0, kRing - 1); }

// The samples of a segment in time order: k = 0 the newest, 1 the one before.
bool SampleBack(const unsigned char* seg, int k, std::uint8_t& position, float& value) {
  const unsigned char* positions = TrendPositions(seg);
  const unsigned char* samples = TrendSamples(seg);
  const int count = CountOf(seg);
  if (positions == nullptr || samples == nullptr || k < 0 || k >= count) return false;
  // Steps backwards round the ring: with newest 3 and k 5 the difference is -2, which becomes slot
  // kRing - 2. The added kRing is needed because % keeps the negative sign.
  const int i = ((NewestOf(seg) - k) % kRing + kRing) % kRing;
  position = positions[i];
  value = le::LoadF32(samples, 4 * static_cast<std::size_t>(i));
  return true;
}

void SetText(int field, const char* text) { SetPageText(PageLine(kLayout, field), text); }
void SetNumberField(int field, float value, std::int16_t align, bool bracket) {
  unsigned char number[32] = {};
  FormatDeviceNumber(number, value, Decimals(), align, 0);
  char text[40];
  std::snprintf(text, sizeof text, bracket ? "[%s]" : "%s", reinterpret_cast<const char*>(number));
  SetText(field, text);
}
void MarkField(int field, signed char level) {
  DisplayLine& l = PageLine(kLayout, field);
  // Marks only on a change, since ModeAttributes runs on every key call.
  if (l.attribute[0] != level) MarkPageField(l, level);
}

// Fills the window that ends `offset` samples before the newest sample of
// the shown block, across the older segments. Returns the offset used.
std::int32_t FillWindow(std::int32_t offset) {
  TrendPageState& t = Trend;
  unsigned char* seg = Area();
  std::int32_t steps = offset / kRing;
  int taken = 0;
  // Holds the start segment plus one entry per step; only the first taken + 1 entries are valid,
  // and the search is limited to them.
  const unsigned char* visited[kMaxSteps + 1] = {seg};
  for (; taken < steps && taken < kMaxSteps; ++taken) {
    unsigned char* older = TrendOlderSegment(seg);
    if (older == nullptr || std::find(visited, visited + taken + 1, older) != visited + taken + 1) break;
    seg = older;
    visited[taken + 1] = seg;
  }
  // The chain ended early, so the offset falls back to the last slot of the segment reached. With
  // one older segment, a request for 2 * kRing + 5 becomes kRing + kRing - 1.
  if (taken < steps) offset = kRing * taken + kRing - 1;
  int r = offset % kRing;
  const int count = CountOf(seg);
  // A partly filled segment limits the offset further: with 10 samples in the first older segment,
  // r becomes 9 and the offset kRing + 9. An empty segment leaves the offset as it is and yields
  // no samples.
  if (r >= count && count > 0) {
    offset = kRing * (offset / kRing) + count - 1;
    r = count - 1;
  }
  // Newest first: from the segment reached, then the next older one.
  std::uint8_t back[kRing];
  int filled = 0;
  float endValue = 0.0f;
  std::uint8_t p = 0;
  float v = 0.0f;
  for (int k = r; filled < kRing && SampleBack(seg, k, p, v); ++k) {
    if (filled == 0) endValue = v;
    back[filled++] = p;
  }
  const unsigned char* older = TrendOlderSegment(seg);
  // Continues into the older segment only if this one is full. With r = 5 a full segment supplies
  // kRing - 5 samples and the older one the remaining 5. The comparison with Area() keeps a chain
  // that loops back from appending the live samples.
  if (older != nullptr && older != Area() && CountOf(seg) == kRing) {
    for (int k = 0; filled < kRing && SampleBack(older, k, p, v); ++k) back[filled++] = p;
  }
  // Collected newest first, so the order is turned round here to put the oldest at slot 0.
  for (int i = 0; i < filled; ++i) t.plot.samples[i] = back[filled - 1 - i];
  t.plot.count = static_cast<std::uint8_t>(filled);
  t.plot.index = static_cast<std::uint8_t>(filled > 0 ? filled - 1 : 0);
  t.shown = seg;
  t.shownNewest = static_cast<std::int16_t>(NewestOf(seg));
  le::StoreU8(Area(), trend_area::kNewestSeen, static_cast<std::uint8_t>(NewestOf(seg)));
  // The bracketed number is the value at the newest end of the window, as opposed to the
  // unbracketed current value of the live view.
  if (filled > 0) SetNumberField(2, endValue, 0, true);
  return offset;
}

// Live view: copies the whole position ring unrotated and takes over the block's newest index.
// Without positions the plot is emptied through its count.
void CopyLive() {
  TrendPageState& t = Trend;
  const unsigned char* positions = TrendPositions(Area());
  if (positions == nullptr) {
    t.plot.count = 0;
    return;
  }
  std::memcpy(t.plot.samples, positions, kRing);
  t.plot.count = static_cast<std::uint8_t>(CountOf(Area()));
  t.plot.index = static_cast<std::uint8_t>(NewestOf(Area()));
  t.shown = Area();
  le::StoreU8(Area(), trend_area::kNewestSeen, t.plot.index);
}

void TimeLabels(std::int32_t offset) {
  const unsigned char* a = Area();
  const std::uint8_t unit = a[trend_area::kTimeUnit];
  char left[40] = {}, right[40] = {};
  // Unit 0 labels the axis in samples back from the newest; the left label stays empty in the live
  // view.
  if (unit == 0) {
    std::snprintf(right, sizeof right, "%d", offset);
    if (offset != 0) std::snprintf(left, sizeof left, "%d", offset + kRing);
  } else {
    const char letter = unit == 1 ? 'S' : unit == 2 ? 'M' : unit == 3 ? 'H' : '?';
    const double interval = le::LoadF32(a, trend_area::kInterval);
    // The decimals follow the width of the whole window, so both labels share one format: a width
    // of 500 gives one decimal, 2000 none.
    const char* format = kRing * interval > 1000.0 ? "%.0f %c" : kRing * interval > 100.0 ? "%.1f %c" : "%.2f %c";
    std::snprintf(left, sizeof left, format, -(offset + kRing) * interval, letter);
    std::snprintf(right, sizeof right, format, -offset * interval, letter);
  }
  SetText(4, left);
  SetText(5, right);
}

void ModeAttributes() {
  const std::int16_t mode = Mode();
  const std::uint16_t idle = Display.keys.idleCycles;
  // The blinking of modes 2 and 4 starts only after some idle cycles, so the field stays steady
  // while keys are being pressed.
  MarkField(5, mode == 1 ? ATTR_SELECTED : (mode == 2 && idle > 8) ? ATTR_BLINK_INVERSE : ATTR_NORMAL);
  MarkField(6, mode == 5 ? ATTR_SELECTED : (mode == 4 && idle > 9) ? ATTR_BLINK_INVERSE : ATTR_NORMAL);
  MarkField(8, mode == 3 ? ATTR_SELECTED : ATTR_NORMAL);
  MarkField(9, mode == 3 ? ATTR_SELECTED : ATTR_NORMAL);
}

// Used by drawing and key handling, which hand the build over as a deferred call and do not run it
// in their own middle.
void Rebuild() { DeferPageCall(&TrendPageBuild); }

}  // namespace

void TrendPageInit() {
  Trend.buildGuard = 0;
  Trend.resetNoted = 0;
}

void TrendPageBuild() {
  TrendPageState& t = Trend;
  unsigned char* a = Area();
  // The guard rejects a nested call while a build is in progress; TrendPageInit clears it for a
  // fresh start.
  if (a == nullptr || t.buildGuard != 0) return;
  t.buildGuard = 1;
  ClearPageBuffers(kLayout);
  // Makes the next TrendPageDraw take its refresh branch, which writes the live value that the
  // cleared buffers have lost.
  Page().lineCounter = 0;
  SetPageTextBytes(PageLine(kLayout, 0), a + display_area::kName, display_area::kNameLength);
  SetPageTextBytes(PageLine(kLayout, 3), a + trend_area::kUnit, 6);
  const float start = le::LoadF32(a, trend_area::kStart);
  const float end = le::LoadF32(a, trend_area::kEnd);
  const std::int16_t zoom = Zoom();
  const char previous[2] = {static_cast<char>(GLYPH_PAGE_PREVIOUS), 0};
  const char next[2] = {static_cast<char>(GLYPH_PAGE_NEXT), 0};
  // Zero and negative levels show the full scale; a negative one keeps the level to return to.
  if (zoom <= 0 || zoom > 7) {
    SetNumberField(6, start, -1, false);
    SetNumberField(7, end, -1, false);
    SetText(8, next);
    SetText(9, previous);
    t.plot.zoom = 0;
  } else {
    // Each level shows a quarter of the scale, moved by an eighth. For 0 to 80 the step is 10:
    // level 3 shows 20 to 40, level 7 shows 60 to 80.
    const double step = (static_cast<double>(end) - start) * 0.125;
    const double low = start + (zoom - 1) * step;
    SetNumberField(6, static_cast<float>(low), -1, false);
    SetNumberField(7, static_cast<float>(low + 2 * step), -1, false);
    SetText(8, previous);
    SetText(9, next);
    t.plot.zoom = static_cast<std::uint8_t>(zoom);
  }
  std::int32_t offset = std::max<std::int32_t>(Offset(), 0);
  if (offset == 0) {
    CopyLive();
  } else {
    offset = FillWindow(offset);
    const char arrow[2] = {static_cast<char>(GLYPH_ARROW_LEFT), 0};
    SetText(10, arrow);
  }
  // Stores the limited offset, so that the next scroll key counts from the position really shown.
  SetOffset(offset);
  TimeLabels(offset);
  ModeAttributes();
  // The layout gets pointers into the page state, so later calls of CopyLive and FillWindow change
  // the plot without selecting the layout again.
  Display.layout.trendSource = TrendPlotSource{t.plot.samples, &t.plot.index, &t.plot.count, &t.plot.zoom};
  SelectDisplayLayout(kLayout, 0);
  t.buildGuard = 0;
}

void TrendPageDraw() {
  TrendPageState& t = Trend;
  unsigned char* a = Area();
  if (a == nullptr) return;
  const BlockDisplayArea head{a};
  if (head.PageClosed() != 0) SetMode(0);
  const bool reset = a[trend_area::kReset] != 0;
  // resetNoted turns the reset level into an edge: one rebuild when it appears, and none again
  // until it has gone away.
  if (reset && t.resetNoted == 0) {
    t.resetNoted = 1;
    Rebuild();
  } else if (!reset) {
    t.resetNoted = 0;
  }
  BlockPageState& s = Page();
  const bool stopped = a[trend_area::kStopped] != 0;
  // lineCounter alternates between two phases: 0 refreshes the fields and clears the request, 1
  // waits for a new request, which the following call then serves.
  if (s.lineCounter == 0) {
    head.SetRefreshRequest(0);
    s.lineCounter = 1;
    if (Offset() == 0) {
      SetText(10, "");
      // Checks the count as well as the index, because either can show that the ring has changed.
      if (NewestOf(a) != t.plot.index || CountOf(a) != t.plot.count) CopyLive();
      if (reset) {
        SetText(2, "Reset");
      } else if (!stopped) {
        SetNumberField(2, le::LoadF32(a, trend_area::kCurrent), 1, false);
      }
    } else if (t.shown != nullptr && NewestOf(t.shown) != t.shownNewest) {
      FillWindow(Offset());
      if (reset) SetText(2, "Reset");
    }
  } else {
    if (head.RefreshRequest() != 0) s.lineCounter = 0;
    if (stopped && Offset() == 0) SetText(2, "Stop");
  }
}

// Returns 1 without a block or for OK with nothing marked, otherwise 0. Up walks the modes 0, 1,
// 5, 3 and back to 0, down the reverse; 5 is left out while the zoom is below 1. OK enters and
// leaves 2 and 4.
std::uint8_t TrendPageKeys() {
  FrontKeyState& k = Display.keys;
  if (Area() == nullptr) return 1;
  const std::int16_t mode = Mode();
  const bool up = k.upStepEvent != 0;
  const bool dn = k.dnStepEvent != 0;
  // Longer presses of OK are not taken as a key press here.
  const bool ok = k.lastOkPressLength >= 1 && k.lastOkPressLength <= 29;
  const std::int16_t zoom = Zoom();
  std::int16_t next = mode;
  switch (mode) {
    case 0:
      if (up) next = 1;
      if (dn) next = 3;
      if (ok) return 1;
      break;
    case 1:
      if (up) next = zoom >= 1 ? 5 : 3;
      if (dn) next = 0;
      if (ok) next = 2;
      break;
    case 2:
      if (up || k.upHoldCount > 6) {
        // A key step moves by one sample, a held key by 25. Setting the hold count back to 1 makes
        // the next jump wait until it has passed 6 again.
        SetOffset(std::min<std::int32_t>(Offset() + (up ? 1 : 25), kRing * (kMaxSteps + 1)));
        if (!up) k.upHoldCount = 1;
        Rebuild();
      } else if (dn || k.dnHoldCount > 6) {
        SetOffset(std::max<std::int32_t>(Offset() - (dn ? 1 : 25), 0));
        if (!dn) k.dnHoldCount = 1;
        Rebuild();
      }
      if (ok) next = 1;
      break;
    case 3:
      if (up) next = 0;
      if (dn) next = zoom >= 1 ? 5 : 1;
      if (ok) {
        // Toggles the zoom by its sign: 3 becomes -3 and later 3 again, while 0 has no level to
        // restore and starts at 1.
        SetZoom(static_cast<std::int16_t>(zoom < 1 ? (zoom == 0 ? 1 : -zoom) : -zoom));
        Rebuild();
      }
      break;
    case 4:
      // The comma keeps Rebuild under the condition. The level stays within 1 to 7 here; switching
      // the zoom off is left to mode 3.
      if (up && zoom < 7) SetZoom(static_cast<std::int16_t>(zoom + 1)), Rebuild();
      if (dn && zoom > 1) SetZoom(static_cast<std::int16_t>(zoom - 1)), Rebuild();
      if (ok) next = 5;
      break;
    case 5:
      if (up) next = 3;
      if (dn) next = 1;
      if (ok) next = 4;
      break;
    default: next = 0; break;
  }
  // Overrides whatever the keys chose. Only the mark is dropped; scroll offset and zoom remain.
  if (k.idleCycles > 600) next = 0;
  if (next != mode) SetMode(next);
  ModeAttributes();
  return 0;
}
