// VBAR (type 97): an operating page with two numbers, two bars with limit
// marks, and two values the operator sets ("Y 1", "Y 2", the float
// parameters).
//
// Inputs: "X 1", "X 2" the numbers (taken over on a rising "store"), "Bar1",
// "Bar2" the bars, "Mark11".."Mark22" the marks (an unconnected mark is not
// shown); "hide", "lock", "store". Configuration: the two scales and zero
// points ("X3   0".."X4 mid"), "Disp 1/2", "Dp 1/2" and "Typ" (0 horizontal).
//
// Private words: the display area (DisplayBlockAreas.h, 201 bytes), then per
// edit record two u32 pool references to an ALLP block's lower and upper
// limit 1 (0 none) at 201 + 8(b - 1), and at 217 the last "store".
#include "blocks/BlockSupport.h"
#include "blocks/LimitFamily.h"
#include "interfaces/LeBytes.h"
#include "runtime/display/pages/DisplayBlockAreas.h"
#include "runtime/display/pages/BlockPages.h"

namespace {
// Feeds an operating page from the block's inputs and carries two operator values back into the
// float parameters. Init fills the display area with texts, scales and limits, then VbarDerive
// puts the parameters on the outputs and into the edit records. Calc refreshes the shown values,
// then takes new parameter values from a rising "store" or from an entry committed on the page.
// Staged parameters are committed last, with VbarDerive handed over so that outputs and page can
// follow them. The private words hold the state between cycles.
constexpr int TYPE = bar_area::kType;
constexpr float FloatDefaults[2] = {};
// Three values per bar: start, end and zero point, so both bars run from 0 to 100 with their zero
// at 0.
constexpr float FloatConfigDefaults[6] = {0.0f, 100.0f, 0.0f, 0.0f, 100.0f, 0.0f};
constexpr std::int16_t IntConfigDefaults[5] = {1, 1, 0, 0, 0};
constexpr char Texts[] =
    "VBAR            "
    "Name_1          "
    "Unit_1          "
    "Name_2          "
    "Unit_2          ";
constexpr FloatParamRow U = USUAL_FLOAT_ROW;
constexpr FloatParamRow FloatRows[2] = {U, U};
constexpr FloatParamRow FloatConfigRows[6] = {U, U, U, U, U, U};
constexpr IntParamRow Disp{0, 2, nullptr, nullptr, nullptr, nullptr};
constexpr IntParamRow Dp{0, 3, nullptr, nullptr, nullptr, nullptr};
constexpr IntParamRow Typ{0, 1, nullptr, nullptr, nullptr, nullptr};
constexpr IntParamRow IntConfigRows[5] = {Disp, Disp, Dp, Dp, Typ};
constexpr ParamDescriptor Descriptors{nullptr, FloatRows, IntConfigRows, FloatConfigRows};
constexpr BlockTemplate Template{.size = 239,
                                 .type = TYPE,
                                 .A = 3,
                                 .D = 0,
                                 .I = 8,
                                 .J = 3,
                                 .F = 2,
                                 .floatParams = FloatDefaults,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = 6,
                                 .floatConfig = FloatConfigDefaults,
                                 .K = 5,
                                 .intConfig = IntConfigDefaults,
                                 .T = 5,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 113};
static_assert(TemplateSizeWords(Template) == Template.size);
constexpr std::size_t ALLP_REFS = bar_area::kSize;
// Two edit records with two references of four bytes each take up the 16 bytes.
constexpr std::size_t LAST_STORE = ALLP_REFS + 16;
// The last "store" ends at byte 219, within the 226 bytes that 113 words provide. Anything added
// behind it must stay below that bound.
static_assert(LAST_STORE + 2 == 219 && LAST_STORE + 2 <= 2 * 113);
constexpr std::uint8_t DI_HIDE = 1, DI_LOCK = 2, DI_STORE = 3;
constexpr std::uint8_t AO_BLNO = 3;
using Pins = BlockPins<Template>;

// Starts from the parameter's own range and replaces each end separately when its reference
// resolves. The references are resolved anew on every call, so calc picks up limits that have
// changed in the ALLP block. For b = 2 the lower reference is at byte 209 and the upper one at
// 213.
void ReadLimits(unsigned char* w, int b) {
  const PageFloatValue r{w + bar_area::Edit(b)};
  float lo = FloatRows[b - 1].min, hi = FloatRows[b - 1].max;
  if (const unsigned char* p = ResolvePoolRef(le::LoadU32(w, ALLP_REFS + 8 * (b - 1)), 40, 4)) lo = le::LoadF32(p, 0);
  if (const unsigned char* p = ResolvePoolRef(le::LoadU32(w, ALLP_REFS + 8 * (b - 1) + 4), 40, 4))
    hi = le::LoadF32(p, 0);
  r.SetMinimum(lo);
  r.SetMaximum(hi);
}

// Brings outputs and edit records into line with the float parameters. It serves both init and the
// commit of staged parameters, so the two cannot drift apart.
void VbarDerive(std::int16_t block) {
  const auto pins = Pins::Of(block);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  for (unsigned b = 1; b <= 2; ++b) {
    pins.SetAnalogOutput(b, pins.FloatParam(b));
    PageFloatValue{w + bar_area::Edit(static_cast<int>(b))}.SetValue(pins.FloatParam(b));
  }
  BlockDisplayArea{w}.SetRefreshRequest(1);
}

void VbarStartHelper(std::int16_t block) {
  TakeOverNewConfig(block);
  const auto pins = Pins::Of(block);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  StartDisplayArea(block, w, TYPE, DI_HIDE, DI_LOCK);
  unsigned char* text = nullptr;
  // Text 1 is the block's own name, so texts 2 to 5 go to the area's places 1 to 4. Each is copied
  // as a fixed 16 bytes without a terminator.
  for (int n = 1; n <= 4; ++n)
    if (GetBlockTextPtr(block, static_cast<std::uint8_t>(n + 1), &text)) std::memcpy(w + bar_area::Text(n), text, 16);
  for (int b = 1; b <= 2; ++b) {
    const auto n = static_cast<std::uint8_t>(b);
    const std::int16_t disp = pins.IntConfig(n);
    // The value goes into one byte. Without the test, -1 would wrap to 255; here -1 and 300 both
    // become 2, while values from 0 to 255 pass unchanged.
    const auto state = static_cast<std::uint8_t>(disp < 0 || disp > 255 ? 2 : disp);
    // Config integers 3 and 4 hold the decimals; a value outside the row is drawn to its nearer
    // end, so 5 becomes 3.
    const auto decimals = static_cast<std::uint8_t>(NearestInRow(pins.IntConfig(2u + n), 0, 3));
    const PageFloatValue shown{w + bar_area::Shown(b)};
    shown.SetValue(pins.AnalogInput(n));
    shown.SetMinimum(-29999.0f);
    shown.SetMaximum(999999.0f);
    shown.SetDecimals(decimals);
    shown.SetLocked(state);
    shown.SetCommitted(0);
    le::StoreF32(w, bar_area::BarValue(b), pins.AnalogInput(2u + n));
    // The config floats come in threes: bar 1 uses 1, 2 and 3, bar 2 uses 4, 5 and 6, with the
    // zero point last.
    le::StoreF32(w, bar_area::BarStart(b), pins.FloatConfig(3u * n - 2));
    le::StoreF32(w, bar_area::BarEnd(b), pins.FloatConfig(3u * n - 1));
    le::StoreU8(w, bar_area::BarDecimals(b), 3);
    le::StoreF32(w, bar_area::Zero(b), pins.FloatConfig(3u * n));
    unsigned char* upper = nullptr;
    unsigned char* lower = nullptr;
    // The call returns the upper limit first, but the private words keep the lower one first, as
    // ReadLimits expects. Pool references are stored instead of the pointers themselves.
    const bool allp = FindAllpSource(block, static_cast<std::int16_t>(b), &upper, &lower);
    le::StoreU32(w, ALLP_REFS + 8 * (b - 1), allp ? PoolRefOf(lower) : 0);
    le::StoreU32(w, ALLP_REFS + 8 * (b - 1) + 4, allp ? PoolRefOf(upper) : 0);
    const PageFloatValue edit{w + bar_area::Edit(b)};
    // Must come after the two references are stored, since ReadLimits reads them from the private
    // words.
    ReadLimits(w, b);
    edit.SetDecimals(decimals);
    edit.SetLocked(state);
    edit.SetCommitted(0);
    // Calc writes a mark only when its input is connected, so this preset is what keeps an
    // unconnected mark off the page.
    for (int m = 1; m <= 2; ++m) le::StoreF32(w, bar_area::Mark(b, m), bar_area::kNoMark);
  }
  le::StoreU8(w, bar_area::kOrientation, pins.IntConfig(5) != 0 ? 1 : 0);
  pins.SetAnalogOutput(AO_BLNO, static_cast<float>(block));
  // With 0 as the last state, a "store" that is already on at the first calc counts as a rising
  // edge.
  le::StoreU16(w, LAST_STORE, 0);
}
}  // namespace

void FbVbarInit() {
  // The helper prepares the edit records but leaves their values open; VbarDerive then fills them
  // from the parameters.
  VbarStartHelper(CurrentBlock);
  VbarDerive(CurrentBlock);
}

void FbVbarCalc() {
  const std::int16_t block = CurrentBlock;
  const auto pins = Pins::Of(block);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  CopyPageInputs(pins, w, DI_HIDE, DI_LOCK);
  for (int b = 1; b <= 2; ++b) {
    const auto n = static_cast<unsigned>(b);
    PageFloatValue{w + bar_area::Shown(b)}.SetValue(pins.AnalogInput(n));
    le::StoreF32(w, bar_area::BarValue(b), pins.AnalogInput(2 + n));
    for (int m = 1; m <= 2; ++m) {
      // Inputs 5 and 6 are the marks of bar 1, 7 and 8 those of bar 2: b = 2 and m = 1 gives 4 + 2
      // + 1 = 7.
      const auto mark = static_cast<unsigned>(4 + 2 * (b - 1) + m);
      if (AnalogInputConnected(pins, mark)) le::StoreF32(w, bar_area::Mark(b, m), pins.AnalogInput(mark));
    }
    ReadLimits(w, b);
  }
  BlockDisplayArea{w}.SetRefreshRequest(1);
  const std::uint16_t store = pins.DigitalInput(DI_STORE);
  // Acts on the change from 0 only, so a "store" held on does not overwrite later entries by the
  // operator in every cycle.
  if (store != 0 && le::LoadU16(w, LAST_STORE) == 0) {
    for (unsigned b = 1; b <= 2; ++b) {
      const float x = pins.AnalogInput(b);
      // An unchanged value needs no parameter write.
      if (x == pins.FloatParam(b)) continue;
      SetFloatParamNow(pins, block, b, x);
    }
  }
  // Stored in every cycle, also when nothing was taken over; otherwise the return to 0 would be
  // missed and no further edge found.
  le::StoreU16(w, LAST_STORE, store);
  // Runs after the "store" step, so an operator's entry committed in the same cycle is written
  // last.
  for (int b = 1; b <= 2; ++b) {
    const PageFloatValue edit{w + bar_area::Edit(b)};
    if (edit.Committed() == 0) continue;
    // Clearing the mark makes each entry count once.
    edit.SetCommitted(0);
    SetFloatParamNow(pins, block, static_cast<unsigned>(b), edit.Value());
  }
  CommitStagedParams(pins, block, &VbarDerive);
}

namespace {
const BlockTypeRegistrar Registrar(
    TYPE,
    RowFromTemplate(Template,
                    {.calc = FbVbarCalc, .init = FbVbarInit, .descriptors = &Descriptors, .cost = 4, .group = 17}));
// The horizontal page first: it serves a lookup without an area.
const BlockPageRegistrar HorizontalPage({TYPE, 4, HBarEntryTable, &HBarPageBuild, &HBarPageDraw, nullptr,
                                         &HBarSkipEntries, nullptr, PAGE_PLAIN});
const BlockPageRegistrar VerticalPage({TYPE, 3, VBarEntryTable, &VBarPageBuild, &VBarPageDraw, nullptr,
                                       &VBarSkipEntries, nullptr, PAGE_PLAIN});
}  // namespace
