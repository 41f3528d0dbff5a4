// The analog input page (layout 7) of AINP1, AINP6, R_INP and VL_AI+: the
// scaling points, the measured value, the failure, the output value Y (set
// by hand), the channel and the two-point calibration.
#include <cstdio>
#include <cstring>

#include "runtime/system/DeviceTexts.h"
#include "runtime/display/AnalogInputDisplayArea.h"
#include "runtime/display/DisplayLayouts.h"
#include "runtime/display/NumberFormat.h"
#include "runtime/display/pages/BlockPages.h"

namespace {

// Fills the lines of display layout 7 from the block's display area record. InputPageBuild sets up
// the fixed parts and resets the line counter that both functions share; InputPageDraw then
// repaints one group of lines per call, so a full pass takes six calls. After that it rests until
// the record asks for a refresh. The entry tables tie the editable fields to their offsets in the
// same record, and drawing leaves the channel and calibration lines alone while they are being
// edited.
constexpr int kLayout = 7;
constexpr std::int16_t kVlAiPlus = 19, kRInp = 77;
constexpr std::uint16_t kCalibrationTexts = TXT_CALIBRATION_STEPS, kRInpChannels = TXT_R_INP_CHANNELS,
                        kVlChannels = TXT_VL_CHANNELS;
constexpr int kCalibrationCount = 7, kRInpChannelCount = 6, kVlChannelCount = 4;

LayoutBuffers& B() { return Display.buffers; }
const PageFieldRef kHead2{2, nullptr};
const PageFieldRef kHead3{3, nullptr};
const PageFieldRef kY{9, &B().layout7[8]};
const PageFieldRef kChannel{6, &B().layout7[10]};
const PageFieldRef kCalibration{9, &B().layout7[11]};

AnalogInputDisplayArea Area() { return {Page().area}; }
std::int16_t Type() { return Page().type; }

// The text of an enumeration value, or question marks outside its texts.
void EnumText(char* out, std::size_t size, std::uint16_t first, int count, std::int16_t value) {
  // The range check comes before the cast, so a negative value cannot turn into a wrong text id.
  // With a count of 7, values 0 to 6 are looked up, while -1 and 7 give question marks, as does a
  // null from GetText.
  const unsigned char* t = value >= 0 && value < count ? GetText(static_cast<std::uint16_t>(first + value)) : nullptr;
  std::snprintf(out, size, "%s", t != nullptr ? reinterpret_cast<const char*>(t) : "??????");
}

void NumberText(char* out, std::size_t size, const PageFloatValue& v) {
  unsigned char number[32] = {};
  // More than 3 decimals are shown as 3.
  FormatDeviceNumber(number, v.Value(), static_cast<std::int16_t>(v.Decimals() > 3 ? 3 : v.Decimals()), 1, 0);
  std::snprintf(out, size, "%s", reinterpret_cast<const char*>(number));
}

void LabelLine(int field, const char* label, const char* value) {
  char text[64];
  std::snprintf(text, sizeof text, "%-6s = %17s", label, value);
  // Label 6, separator 3 and value 17 make 26 characters; a longer value loses its right end here.
  text[26] = 0;
  SetPageText(PageLine(kLayout, field), text);
}

void ShowY() {
  char number[16], text[32];
  NumberText(number, sizeof number, Area().Y());
  std::snprintf(text, sizeof text, "%9s", number);
  // Nine characters is the width of kY: a four-character number gets five leading spaces, a longer
  // one is cut.
  text[9] = 0;
  SetPageText(*kY.line, text);
}

}  // namespace

PageEntryTable AinpEntryTable = {
    PageEntry{&kHead2, nullptr, 0, 0, 0},
    PageEntry{&kY, nullptr, analog_input_area::kY, ENTRY_NUMBER, 0},
    PageEntry{&kCalibration, nullptr, analog_input_area::kCalibration, ENTRY_ENUM, kCalibrationTexts},
};
PageEntryTable RInpEntryTable = {
    PageEntry{&kHead3, nullptr, 0, 0, 0},
    PageEntry{&kY, nullptr, analog_input_area::kY, ENTRY_NUMBER, 0},
    PageEntry{&kChannel, nullptr, analog_input_area::kChannel, ENTRY_ENUM, kRInpChannels},
    PageEntry{&kCalibration, nullptr, analog_input_area::kCalibration, ENTRY_ENUM, kCalibrationTexts},
};
// There is no entry for Y, matching the build and draw code, which skip Y for this type.
PageEntryTable VlAiEntryTable = {
    PageEntry{&kHead2, nullptr, 0, 0, 0},
    PageEntry{&kChannel, nullptr, analog_input_area::kChannel, ENTRY_ENUM, kVlChannels},
    PageEntry{&kCalibration, nullptr, analog_input_area::kCalibration, ENTRY_ENUM, kCalibrationTexts},
};

void InputPageBuild() {
  if (Page().area == nullptr) return;
  ClearPageBuffers(kLayout);
  Page().lineCounter = 0;
  SetPageTextBytes(PageLine(kLayout, 0), Area().p + display_area::kName, display_area::kNameLength);
  // Only the label is written here; the number has its own line, filled by ShowY.
  if (Type() != kVlAiPlus) LabelLine(16, "Y", "");
  SelectDisplayLayout(kLayout, 0);
}

void InputPageDraw() {
  BlockPageState& s = Page();
  if (s.area == nullptr) return;
  const AnalogInputDisplayArea a = Area();
  ValueEditorState& e = Display.editor;
  // This runs on every call while Y is edited, so the shown Y follows the record even when the
  // counter rests. The editor receives pointers into the record itself.
  if (s.editing != 0 && e.text == kY.line->text) {
    e.upSeen = a.p + analog_input_area::kUpSeen;
    e.dnSeen = a.p + analog_input_area::kDownSeen;
    ShowY();
  }
  char value[32];
  switch (s.lineCounter) {
    case 0:
      // Cleared before any value is read, so a request arriving during the later steps survives
      // and starts another pass.
      a.Head().SetRefreshRequest(0);
      NumberText(value, sizeof value, a.X0());
      LabelLine(12, "x0", value);
      break;
    case 1:
      NumberText(value, sizeof value, a.X100());
      LabelLine(13, "x100", value);
      break;
    case 2:
      NumberText(value, sizeof value, a.X());
      LabelLine(14, "X", value);
      break;
    case 3: {
      const unsigned char* t = GetText(a.Failed() != 0 ? TXT_ON : TXT_OFF);
      LabelLine(15, "fail", t != nullptr ? reinterpret_cast<const char*>(t) : "");
      break;
    }
    case 4:
      if (!PageFieldEdited(*kY.line) && Type() != kVlAiPlus) ShowY();
      break;
    case 5: {
      char text[32];
      // Padding to four characters lets blanks overwrite an earlier "Man.".
      std::snprintf(text, sizeof text, "%-4s", a.Manual() != 0 ? "Man." : "");
      SetPageText(PageLine(kLayout, 9), text);
      if (Type() == kRInp || Type() == kVlAiPlus) {
        if (!PageFieldEdited(*kChannel.line)) {
          const bool vl = Type() == kVlAiPlus;
          EnumText(value, sizeof value, vl ? kVlChannels : kRInpChannels, vl ? kVlChannelCount : kRInpChannelCount,
                   a.Channel().Value());
          std::snprintf(text, sizeof text, "%6.6s", value);
          SetPageText(*kChannel.line, text);
        }
      } else {
        SetPageText(*kChannel.line, "");
      }
      if (!PageFieldEdited(*kCalibration.line)) {
        EnumText(value, sizeof value, kCalibrationTexts, kCalibrationCount, a.Calibration().Value());
        std::snprintf(text, sizeof text, "%9.9s", value);
        SetPageText(*kCalibration.line, text);
      }
      break;
    }
    default:
      // The increment below turns -1 into 0, so the next call starts again at step 0.
      if (a.Head().RefreshRequest() != 0) s.lineCounter = -1;
      break;
  }
  // The counter stops at 6, which lands in the default case.
  if (s.lineCounter < 6) ++s.lineCounter;
}
