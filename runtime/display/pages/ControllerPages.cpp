// The controller pages of CONTR, CONTR+ and DUROV: the main page (layout 1:
// process value, setpoint, state and bar) and the secondary page (layout 7:
// the tuning data). Both read the controller's display record
// (runtime/display/pages/ControllerDisplayRecord.h) and write operator input into its
// value records.
//
// The record's words as the pages use them: pageStatus is the status word
// (bit 1 manual, 7 "Y2", ...), barKind the bar flags (1 X, 2 xw, 3 Y, 4 OVC+,
// 5 OVC-, 6 prepare the zero point), status the cascade flags (0 slave, 2
// open, 3 closed: the partner's values are shown, 4 cascade error, 5 the
// main page is shown), optHide the title link, weffField the shown setpoint.
#include <cstdio>
#include <cstring>

#include "runtime/display/pages/ControllerDisplayRecord.h"
#include "interfaces/FloatToInt.h"
#include "runtime/system/DeviceTexts.h"
#include "runtime/display/BarPosition.h"
#include "runtime/display/DisplayLayouts.h"
#include "runtime/display/NumberFormat.h"
#include "runtime/display/pages/BlockPages.h"
#include "runtime/display/pages/DisplayBlockAreas.h"
#include "runtime/engine/DeviceState.h"

namespace {

constexpr std::uint16_t kTuningTexts = TXT_TUNING_STATES, kSwitchTexts = TXT_SWITCH_STATES,
                        kCascadeTexts = TXT_CASCADE_STATES;
constexpr std::uint16_t kResultTexts = TXT_TUNING_RESULTS, kManualEndText = TXT_MANUAL_END;
// These counts bound the index that TextOr accepts, so tuning states run 0 to 16 and results 0 to
// 13. They have to grow together with the text blocks they describe.
constexpr int kTuningCount = 17, kResultCount = 14;
constexpr std::int16_t kContrPlus = 91, kDurov = 93;
constexpr std::uint16_t kStManual = 0x0002;

struct ControllerPageState {
  // Manual state at the last build or draw. A difference from the present state tells the draw
  // that the operating mode has flipped, which cancels a running manual edit and starts the bar
  // afresh.
  std::uint8_t manualBefore;
};
DEVICE_STATE(ControllerPageState, ControllerPage);

LayoutBuffers& B() { return Display.buffers; }
// The number in a head reference equals the count of entries that follow the head in its table:
// six here for CONTR+, then five, three and two. A table that gains or loses an entry needs a head
// with the matching number.
const PageFieldRef kHead6{6, nullptr};
const PageFieldRef kHead5{5, nullptr};
const PageFieldRef kHead3{3, nullptr};
const PageFieldRef kHead2{2, nullptr};
// The index into the layout buffer is the same field number the draw passes to Field1 or Field7,
// here 5. Moving a field means changing both places, or the edit test would look at another line
// than the one drawn.
const PageFieldRef kLink{2, &B().layout1[5]};
const PageFieldRef kCascade{15, &B().layout1[8]};
const PageFieldRef kSwitch{7, &B().layout1[6]};
const PageFieldRef kSetpoint{6, &B().layout1[3]};
const PageFieldRef kManual{6, &B().layout1[11]};
const PageFieldRef kParamSet{2, &B().layout1[9]};
const PageFieldRef kSecondSetpoint{6, &B().layout7[5]};
const PageFieldRef kTuning{6, &B().layout7[4]};
const PageFieldRef kTuningSet{1, &B().layout7[2]};

// Gives a view on the shown block's memory, not a snapshot, so two reads in one draw can differ if
// the block writes in between. There is no null test here: the build and draw functions check the
// area before they call any helper.
ControllerDisplayRecord Rec() { return {Page().area}; }
std::uint16_t StatusWord(const ControllerDisplayRecord& r) { return r.U16(ctl_display::kPageStatus); }
bool Manual() { return (StatusWord(Rec()) & kStManual) != 0; }
std::uint16_t Cascade() { return Rec().Status(); }

// The partner's record (the cascade master), or this one.
ControllerDisplayRecord Partner() {
  // The master may be any of the three controller types, so each is tried in turn. If none
  // matches, the block's own record is returned, and callers always get a usable view without
  // testing for a missing master.
  const auto master = static_cast<std::int32_t>(Rec().U32(ctl_display::kMaster));
  for (int type : {90, 91, 93})
    if (unsigned char* a = DisplayAreaOfType(master, type)) return {a};
  return Rec();
}

void Number(char* out, std::size_t size, const PageFloatValue& v, std::int16_t align) {
  unsigned char text[32] = {};
  // Decimals above 3 are cut to 3, so a record asking for 5 is formatted with 3.
  FormatDeviceNumber(text, v.Value(), static_cast<std::int16_t>(v.Decimals() > 3 ? 3 : v.Decimals()), align, 0);
  std::snprintf(out, size, "%s", reinterpret_cast<const char*>(text));
}
void Field1(int field, const char* text) { SetPageText(PageLine(1, field), text); }
void Field7(int field, const char* text) { SetPageText(PageLine(7, field), text); }
const char* TextOr(std::uint16_t first, int count, int value) {
  // An index outside 0..count-1 and a text that is absent both end in the question marks, so the
  // result is never null and can go straight into a format string. With count 2, value 1 fetches
  // the text numbered first + 1.
  const unsigned char* t = value >= 0 && value < count ? GetText(static_cast<std::uint16_t>(first + value)) : nullptr;
  return t != nullptr ? reinterpret_cast<const char*>(t) : "??????";
}

void StatusFields() {
  const ControllerDisplayRecord r = Rec();
  // With the cascade closed, the setpoint kind, ramp state and status text come from the master,
  // while the operating state below still comes from this block's own word.
  const ControllerDisplayRecord S = (Cascade() & CTL_STATUS_CLOSED) != 0 ? Partner() : r;
  const std::uint16_t own = StatusWord(r);
  const char* state = "      ";
  // The order of the tests is the priority when several bits are set: a word of 0x0082 has both Y2
  // and manual set and shows "Y2".
  if (own & 0x0080)
    state = "Y2    ";
  else if (own & 0x0100)
    state = "Yhm   ";
  else if (own & 0x0002)
    state = "Man.  ";
  else if (own & 0x1000)
    state = "Oerr  ";
  else if (own & 0x0800)
    state = "Orun  ";
  Field1(10, state);
  const std::uint16_t s = StatusWord(S);
  // The status text shares this field with the operator's choice of setpoint kind, so it is held
  // back while the field is being edited or a committed choice is still nonzero.
  if (!PageFieldEdited(*kSwitch.line) && r.Choice(ctl_display::kSelectField).Committed() == 0) {
    char text[16];
    // Two independent choices are joined, each with its own priority. A word of 0x0021 gives "We
    // Grw ", and 0x0034 gives "W2 Stp " because W2 is tested before We.
    std::snprintf(text, sizeof text, "%s%s",
                  (s & 0x10)   ? "W2 "
                  : (s & 0x20) ? "We "
                               : "W  ",
                  (s & 0x04)   ? "Stp "
                  : (s & 0x01) ? "Grw "
                  : (s & 0x08) ? "Trk "
                               : "    ");
    Field1(6, text);
  }
  char text[32];
  // The wiring error is read from this block's own cascade word and outranks the fault bits, which
  // come from the record chosen above.
  if (Cascade() & CTL_STATUS_CASC_ERROR) {
    std::snprintf(text, sizeof text, "C Err  ");
  } else if (s & 0x0400) {
    std::snprintf(text, sizeof text, "Coff   ");
  } else if (s & 0x0040) {
    std::snprintf(text, sizeof text, "XFail  ");
  } else if (s & 0x0200) {
    std::snprintf(text, sizeof text, "YpFail ");
  } else {
    std::memset(text, 0, sizeof text);
    // Zero bytes become blanks so that the text is always seven characters long. A terminator
    // among the first four would hide the slave suffix that may be written behind them.
    for (int i = 0; i < 7; ++i) {
      const unsigned char c = S.U8(ctl_display::kUnitText + i);
      text[i] = c != 0 ? static_cast<char>(c) : ' ';
    }
  }
  // An open slave keeps four characters of the text and has the rest overwritten, so "XFail  "
  // turns into "XFai Slave".
  if ((Cascade() & CTL_STATUS_SLAVE) != 0 && (Cascade() & CTL_STATUS_CLOSED) == 0)
    std::snprintf(text + 4, sizeof text - 4, " Slave");
  Field1(12, text);
}

void BarFields() {
  const ControllerDisplayRecord r = Rec();
  const std::uint16_t kind = r.BarKind();
  // Only an X or XW bar is taken from the master. A Y bar stays with this block even when the
  // cascade is closed.
  const bool partner = (Cascade() & CTL_STATUS_CLOSED) != 0 && (kind & (CTL_BAR_X | CTL_BAR_XW)) != 0;
  const ControllerDisplayRecord b = partner ? Partner() : r;
  FieldBar& bar = B().bar1.bar;
  char text[16];
  if (!Manual()) {
    const PageFloatValue v = b.Value(ctl_display::kBarField);
    // The page flag is a one-shot request. Zero point and value are both put on the zero position
    // before the layout is selected, and the flag is then cleared so that later passes move only
    // the value. It is tested and cleared in this block's record even when the figures come from
    // the master.
    if (kind & CTL_BAR_PAGE) {
      bar.zeroPoint = bar.value = BarPosition(b.F32(ctl_display::kBarZero), v.Minimum(), v.Maximum());
      SelectDisplayLayout(1, 0);
      r.SetBarKind(static_cast<std::uint16_t>(r.BarKind() & ~CTL_BAR_PAGE));
    }
    // The label and the override state follow the record that supplies the bar, which may be the
    // master's, so they always describe the value drawn.
    const std::uint16_t bk = b.BarKind();
    Field1(4, (bk & CTL_BAR_X) ? "X:" : (bk & CTL_BAR_Y) ? "Y:" : (bk & CTL_BAR_XW) ? "xw" : "  ");
    bar.value = BarPosition(v.Value(), v.Minimum(), v.Maximum());
    // While an override acts, its name takes the place of the number beside the bar.
    if (bk & CTL_BAR_OVC_PLUS) {
      Field1(11, "  OVC+");
    } else if (bk & CTL_BAR_OVC_MINUS) {
      Field1(11, "  OVC-");
    } else {
      Number(text, sizeof text, b.Value(ctl_display::kBarValueField), 1);
      Field1(11, text);
    }
  } else {
    // In manual operation the bar shows this block's own output whatever the bar kind says, scaled
    // by the limits of the output field.
    const PageFloatValue y = r.Value(ctl_display::kYField);
    if (kind & CTL_BAR_PAGE) {
      bar.zeroPoint = bar.value = BarPosition(r.F32(ctl_display::kBarZero), y.Minimum(), y.Maximum());
      SelectDisplayLayout(1, 0);
      r.SetBarKind(static_cast<std::uint16_t>(r.BarKind() & ~CTL_BAR_PAGE));
    }
    Field1(4, "Y:");
    Number(text, sizeof text, y, 1);
    Field1(11, text);
    bar.value = BarPosition(y.Value(), y.Minimum(), y.Maximum());
  }
  // Every part is marked as changed on each pass, whether or not the bar has moved.
  for (std::uint16_t& c : B().bar1.partChanged) c = 1;
}

// "Tu    H: %6s  C: %6s" and the like: a heating and a cooling value.
void HeatCoolLine(int field, const char* label, std::size_t heat, std::size_t cool, int decimals) {
  const ControllerDisplayRecord r = Rec();
  unsigned char h[32] = {}, c[32] = {};
  FormatDeviceNumber(h, r.F32(heat), static_cast<std::int16_t>(decimals), 0, 0);
  FormatDeviceNumber(c, r.F32(cool), static_cast<std::int16_t>(decimals), 0, 0);
  char text[80];  // room for two numbers of the longest form; the line is cut below
  std::snprintf(text, sizeof text, "%-6sH: %6s  C: %6s", label, reinterpret_cast<const char*>(h),
                reinterpret_cast<const char*>(c));
  // The format fills exactly 26 columns when both numbers fit their width: 6 + 3 + 6 + 2 + 3 + 6.
  // A longer number pushes the line to the right, and the cut keeps it within the field.
  text[26] = 0;
  Field7(field, text);
}

std::int16_t PlusType() { return BlockDisplayArea{Page().area}.Type(); }

void FreeNumber(char* out, float v, int decimals) {
  // The output is written with a fixed limit of 32 bytes, so the caller's buffer must be at least
  // that large.
  unsigned char t[32] = {};
  FormatDeviceNumber(t, v, static_cast<std::int16_t>(decimals), 0, 0);
  std::snprintf(out, 32, "%s", reinterpret_cast<const char*>(t));
}

// Phases 0..2 of both secondary pages: X and Y, the secondary setpoint, Weff.
void SecondaryValuePhase(int phase) {
  const ControllerDisplayRecord r = Rec();
  char text[96], a[32], b[32];
  switch (phase) {
    case 0: {
      // The request is cleared before the values are read. If the block raises it again during the
      // pass, it is still set at the end and starts another pass, so no change is lost.
      BlockDisplayArea{r.p}.SetRefreshRequest(0);
      const PageFloatValue x = r.Value(ctl_display::kXField);
      FreeNumber(a, x.Value(), x.Decimals() > 3 ? 3 : x.Decimals());
      FreeNumber(b, r.F32(ctl_display::kYValue), 0);
      std::snprintf(text, sizeof text, "X =%6s   Y = %s%4s", a, Manual() ? "(Man.)" : "      ", b);
      text[26] = 0;
      Field7(12, text);
      break;
    }
    case 1:
      if (!PageFieldEdited(*kSecondSetpoint.line)) {
        Number(text, sizeof text, r.Value(ctl_display::kSetpointField2), 1);
        Field7(5, text);
      }
      break;
    case 2:
      Number(text, sizeof text, r.Value(ctl_display::kWeffField2), 1);
      Field7(6, text);
      break;
    default: break;
  }
}

void TuningCommandField() {
  if (PageFieldEdited(*kTuning.line)) return;
  char text[16];
  // Pads a short state text and cuts a long one to exactly six characters, so nothing of a
  // previous longer text remains.
  std::snprintf(text, sizeof text, "%6.6s",
                TextOr(kTuningTexts, kTuningCount, Rec().Choice(ctl_display::kOptimiseField).Value()));
  Field7(4, text);
}

// The secondary page's draw is one phase a cycle up to `last`, then waits
// for the block's refresh request.
void NextSecondaryPhase(int last) {
  BlockPageState& s = Page();
  // The idle position is last + 1. With last = 8 the counter rests at 9; a request sets it to -1,
  // the next line raises it to 0, and the following cycle draws phase 0.
  if (s.lineCounter > last && BlockDisplayArea{Page().area}.RefreshRequest() != 0) s.lineCounter = -1;
  if (s.lineCounter <= last) ++s.lineCounter;
}

}  // namespace

PageEntryTable ContrEntryTable = {
    PageEntry{&kHead5, nullptr, 0, 0, 0},
    PageEntry{&kLink, nullptr, ctl_display::kOptHide, ENTRY_SECONDARY_LINK, 0},
    PageEntry{&kCascade, nullptr, ctl_display::kCascadeField, ENTRY_ENUM, kCascadeTexts},
    PageEntry{&kSwitch, nullptr, ctl_display::kSelectField, ENTRY_ENUM, kSwitchTexts},
    PageEntry{&kSetpoint, nullptr, ctl_display::kSetpointField, ENTRY_NUMBER, 0},
    PageEntry{&kManual, nullptr, ctl_display::kYField, ENTRY_NUMBER, 0},
};
// Differs from the CONTR table only by the parameter set entry, which is why it needs the larger
// head.
PageEntryTable ContrPlusEntryTable = {
    PageEntry{&kHead6, nullptr, 0, 0, 0},
    PageEntry{&kLink, nullptr, ctl_display::kOptHide, ENTRY_SECONDARY_LINK, 0},
    PageEntry{&kParamSet, nullptr, ctl_display::kParamSetField, ENTRY_INTEGER, 0},
    PageEntry{&kCascade, nullptr, ctl_display::kCascadeField, ENTRY_ENUM, kCascadeTexts},
    PageEntry{&kSwitch, nullptr, ctl_display::kSelectField, ENTRY_ENUM, kSwitchTexts},
    PageEntry{&kSetpoint, nullptr, ctl_display::kSetpointField, ENTRY_NUMBER, 0},
    PageEntry{&kManual, nullptr, ctl_display::kYField, ENTRY_NUMBER, 0},
};
PageEntryTable ContrSecondaryTable = {
    PageEntry{&kHead2, nullptr, 0, 1, 0},
    PageEntry{&kSecondSetpoint, nullptr, ctl_display::kSetpointField2, ENTRY_NUMBER, 0},
    PageEntry{&kTuning, nullptr, ctl_display::kOptimiseField, ENTRY_ENUM, kTuningTexts},
};
PageEntryTable ContrPlusSecondaryTable = {
    PageEntry{&kHead3, nullptr, 0, 1, 0},
    PageEntry{&kSecondSetpoint, nullptr, ctl_display::kSetpointField2, ENTRY_NUMBER, 0},
    PageEntry{&kTuningSet, nullptr, ctl_display::kPoptField, ENTRY_INTEGER, 0},
    PageEntry{&kTuning, nullptr, ctl_display::kOptimiseField, ENTRY_ENUM, kTuningTexts},
};

void ControllerPageBuild() {
  if (Page().area == nullptr) return;
  const ControllerDisplayRecord r = Rec();
  // Taking the present state here keeps the first draw from seeing a false mode change. The bar is
  // still prepared once, through the flag set below.
  ControllerPage.manualBefore = Manual() ? 1 : 0;
  ClearPageBuffers(1);
  Page().lineCounter = 0;
  SetPageTextBytes(PageLine(1, 0), r.p + display_area::kName, display_area::kNameLength);
  r.SetBarKind(static_cast<std::uint16_t>(r.BarKind() | CTL_BAR_PAGE));
  const char link[3] = {static_cast<char>(GLYPH_MARKER), static_cast<char>(GLYPH_MARKER), 0};
  Field1(5, link);
  SelectDisplayLayout(1, 0);
}

void ControllerPageDraw() {
  BlockPageState& s = Page();
  if (s.area == nullptr) return;
  const ControllerDisplayRecord r = Rec();
  // Set again on every call, not just in the build, so the block keeps being told that its main
  // page is on show.
  r.SetStatusBits(CTL_STATUS_REFRESH, true);
  const std::uint8_t manual = Manual() ? 1 : 0;
  ValueEditorState& e = Display.editor;
  // The editor is recognised as working on the manual output by its text pointer. Only in manual
  // operation are its key marks directed at the increase and decrease bytes of the record; in
  // automatic they are detached.
  if (s.editing != 0 && e.text == kManual.line->text) {
    e.upSeen = manual != 0 ? r.p + ctl_display::kPageKeyInc : nullptr;
    e.dnSeen = manual != 0 ? r.p + ctl_display::kPageKeyDec : nullptr;
    // An edit of the output begun in one mode is abandoned when the mode changes under it.
    if (manual != ControllerPage.manualBefore) e.cancelRequest = 1;
  }
  // Manual and automatic bars use different limits, so a change of mode asks for a new zero point,
  // which BarFields works out in phase 5.
  if (manual != ControllerPage.manualBefore) r.SetBarKind(static_cast<std::uint16_t>(r.BarKind() | CTL_BAR_PAGE));
  ControllerPage.manualBefore = manual;
  const bool slave = (Cascade() & CTL_STATUS_SLAVE) != 0;
  char text[40];
  switch (s.lineCounter) {
    case 0: {
      BlockDisplayArea{r.p}.SetRefreshRequest(0);
      const PageIntValue set = r.Number(ctl_display::kParamSetField);
      // A locked value of 2 means there is no parameter set, so no "P" number is written.
      if (!PageFieldEdited(*kParamSet.line) && set.Locked() != 2) {
        std::snprintf(text, sizeof text, "P%d", set.Value());
        Field1(9, text);
      }
      break;
    }
    case 1:
      // Here it is enough to be a slave: the master's process value is shown with the cascade open
      // as well, and the block's own one goes to field 7 in phase 4. The setpoint in phase 2 is
      // stricter and needs a closed cascade.
      Number(text, sizeof text, (slave ? Partner() : r).Value(ctl_display::kXField), 1);
      Field1(2, text);
      break;
    case 2:
      if (!PageFieldEdited(*kSetpoint.line)) {
        const ControllerDisplayRecord w = (Cascade() & CTL_STATUS_CLOSED) != 0 ? Partner() : r;
        Number(text, sizeof text, w.Value(ctl_display::kWeffField), 1);
        Field1(3, text);
      }
      break;
    case 3: StatusFields(); break;
    case 4:
      if (slave) {
        const PageEnumValue casc = r.Choice(ctl_display::kCascadeField);
        if (!PageFieldEdited(*kCascade.line) && casc.Committed() == 0) {
          const bool open = (Cascade() & CTL_STATUS_OPEN) != 0;
          const std::uint16_t st = StatusWord(r);
          // The state text is padded to ten columns so that a master fault starts in a fixed
          // place. Faults are added only when the cascade is not open, with "Coff" ahead of
          // "XFail".
          std::snprintf(text, sizeof text, "%-10s%s", open ? TextOr(kCascadeTexts, 2, 1) : TextOr(kCascadeTexts, 2, 0),
                        open            ? ""
                        : (st & 0x0400) ? "Coff"
                        : (st & 0x0040) ? "XFail"
                                        : "");
          // Keeps the field's stored value in step with the text just drawn, so the enum entry for
          // this field holds the actual cascade state.
          casc.SetValue(open ? 1 : 0);
          Field1(8, text);
        }
        Number(text, sizeof text, r.Value(ctl_display::kXField), 1);
        Field1(7, text);
      }
      break;
    case 5: BarFields(); break;
    default:
      // Phases 0 to 5 take one call each, then the counter rests at 6. A request sends it through
      // -1 to 0, and the next call begins a new pass.
      if (BlockDisplayArea{r.p}.RefreshRequest() != 0) s.lineCounter = -1;
      break;
  }
  if (s.lineCounter < 6) ++s.lineCounter;
}

void ControllerSecondaryBuild() {
  BlockPageState& s = Page();
  if (s.area == nullptr) return;
  const ControllerDisplayRecord r = Rec();
  ClearPageBuffers(7);
  s.lineCounter = 0;
  // Points at the byte in the record itself, so a later change of the input is visible through the
  // link without a rebuild.
  s.titleLink = r.p + ctl_display::kOptHide;
  SetPageTextBytes(PageLine(7, 0), r.p + display_area::kName, display_area::kNameLength);
  // This line and field 14 hold the fixed labels and are written only here. The draw phases fill
  // in separate fields, so a label must leave room where those values appear.
  Field7(13, "W =       Weff =");
  char text[64];
  if (PlusType() == kContrPlus) {
    std::snprintf(text, sizeof text, "Popt:%d(%d) Stat:%6s", r.Number(ctl_display::kPoptField).Value(),
                  r.Number(ctl_display::kParamSetField).Value(), "");
  } else if (PlusType() == kDurov) {
    std::snprintf(text, sizeof text, "T = %5s Status:%6s", "", "");
  } else {
    // Nine blanks stand where CONTR+ has a text such as "Popt:2(1)", so "Stat:" begins in the same
    // column for both.
    std::snprintf(text, sizeof text, "%9s Stat:%6s", "", "");
  }
  text[26] = 0;
  Field7(14, text);
  SelectDisplayLayout(7, 0);
}

void ContrSecondaryDraw() {
  BlockPageState& s = Page();
  if (s.area == nullptr) return;
  const ControllerDisplayRecord r = Rec();
  const bool plus = PlusType() == kContrPlus;
  char text[64];
  switch (s.lineCounter) {
    case 0:
    case 1:
    case 2: SecondaryValuePhase(s.lineCounter); break;
    case 3:
      // A plain CONTR passes through phases 3 and 4 without drawing, which lets both types share
      // one phase numbering.
      if (plus && !PageFieldEdited(*kTuningSet.line)) {
        std::snprintf(text, sizeof text, "%d", r.Number(ctl_display::kPoptField).Value());
        Field7(2, text);
      }
      break;
    case 4:
      if (plus) {
        std::snprintf(text, sizeof text, "%d", r.Number(ctl_display::kParamSetField).Value());
        Field7(3, text);
      }
      break;
    case 5: TuningCommandField(); break;
    case 6:
      // The result words are stored unsigned but read as signed, so 0xFFFF appears as -1 and not
      // as 65535.
      std::snprintf(text, sizeof text, "Ores  H: %6d  C: %6d",
                    static_cast<int>(static_cast<std::int16_t>(r.U16(ctl_display::kInfoWord1))),
                    static_cast<int>(static_cast<std::int16_t>(r.U16(ctl_display::kInfoWord2))));
      text[26] = 0;
      Field7(17, text);
      break;
    case 7: HeatCoolLine(18, "Tu", ctl_display::kInfoValue1, ctl_display::kInfoValue3, 0); break;
    case 8: HeatCoolLine(19, "Vmax", ctl_display::kInfoValue2, ctl_display::kInfoValue4, 3); break;
    default: break;
  }
  // The argument must be the highest phase handled above; a smaller one would leave the last lines
  // undrawn.
  NextSecondaryPhase(8);
}

// DUROV keeps its identification result in the heating word, Kp and Tn as
// the heating values, the delay time T and Tv as the cooling values.
void DurovSecondaryDraw() {
  BlockPageState& s = Page();
  if (s.area == nullptr) return;
  const ControllerDisplayRecord r = Rec();
  char text[96], a[32], b[32];
  switch (s.lineCounter) {
    case 0:
    case 1:
    case 2: SecondaryValuePhase(s.lineCounter); break;
    case 3:
      // Exactly five characters, matching the gap the build leaves between "T = " and "Status:".
      std::snprintf(text, sizeof text, "%5d", fconv::SatToInt32(r.F32(ctl_display::kInfoValue3)));
      text[5] = 0;
      Field7(7, text);
      break;
    case 4: TuningCommandField(); break;
    case 5: {
      const int result = static_cast<std::int16_t>(r.U16(ctl_display::kInfoWord1));
      if (result >= 0 && result <= 13)
        std::snprintf(text, sizeof text, "Ores = %s", TextOr(kResultTexts, kResultCount, result));
      else if (result == 100)
        std::snprintf(text, sizeof text, "Ores = %s", TextOr(kManualEndText, 1, 0));
      else
        std::snprintf(text, sizeof text, "Ores = %d:???", result);
      text[26] = 0;
      Field7(17, text);
      break;
    }
    case 6:
      FreeNumber(a, r.F32(ctl_display::kInfoValue1), 3);
      std::snprintf(text, sizeof text, "Kp = %6s", a);
      text[26] = 0;
      Field7(18, text);
      break;
    case 7:
      FreeNumber(a, r.F32(ctl_display::kInfoValue2), 1);
      FreeNumber(b, r.F32(ctl_display::kInfoValue4), 1);
      // With both numbers within six characters the line is exactly 26 columns: 5 + 6 + 4 + 5 + 6.
      std::snprintf(text, sizeof text, "Tn = %6s    Tv = %6s", a, b);
      text[26] = 0;
      Field7(19, text);
      break;
    default: break;
  }
  NextSecondaryPhase(7);
}
