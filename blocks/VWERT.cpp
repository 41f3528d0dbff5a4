// VWERT (type 96): an operating page of six value lines (numbers, times,
// switches, buttons, record names and page links) whose edits become the
// block's parameters "Y k" / "z k" and outputs.
//
// Inputs "X 1".."X 6" and "d 1".."d 6" are shown on the lines and taken over
// on a rising "store"; "Casc" chains value pages ("Bl-no" of another VWERT);
// "hide" closes and "lock" locks the page. Configuration per line: "Disp k"
// (0 shown and adjustable, 1 shown, 2 empty), "Mode k" (the line type, 0..7)
// and "Dp k" (decimals; the float rows' display kinds 115..120 name these
// words of the instance).
//
// Private words: the display area (DisplayBlockAreas.h, 524 bytes), then per
// line two u32 pool words of an ALLP block's lower and upper limit 1 (0 none)
// at 524 + 8(k - 1), and at 572 the last "store" value.
#include "blocks/BlockSupport.h"
#include "blocks/LimitFamily.h"
#include "interfaces/LeBytes.h"
#include "runtime/display/pages/DisplayBlockAreas.h"
#include "runtime/display/pages/BlockPages.h"

namespace {
// Carries a line's value between the page, the parameters and the outputs. An edit arrives either
// as a committed value in the line's display record or as a parameter request through FbVwertPara,
// and VwertDerive copies the resulting parameters back to the records and outputs. FbVwertInit
// fills the display area and derives once. FbVwertCalc then refreshes the inputs, takes committed
// edits, handles the store edge and commits staged parameters last. The private words are the
// shared state, and without them neither start nor calc touches the page.
constexpr int TYPE = vwert_area::kType;
constexpr int LINES = 6;
constexpr float FloatDefaults[6] = {};
constexpr std::int16_t IntDefaults[6] = {};
// Three groups of six in the order of IC_DISP, IC_MODE and IC_DP: a new line is shown only (1), of
// type 0 and without decimals (0).
constexpr std::int16_t IntConfigDefaults[18] = {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// Thirteen texts of exactly 16 characters: the title is text 1, and line k owns texts 2k and 2k +
// 1. The padding matters because the start step copies 16 bytes of each.
constexpr char Texts[] =
    "VWERT           "
    "Name_1          Unit_1          "
    "Name_2          Unit_2          "
    "Name_3          Unit_3          "
    "Name_4          Unit_4          "
    "Name_5          Unit_5          "
    "Name_6          Unit_6          ";
constexpr FloatParamRow Row(std::uint16_t kind) { return {-29999.0f, 999999.0f, nullptr, nullptr, kind}; }
constexpr FloatParamRow FloatRows[6] = {Row(115), Row(116), Row(117), Row(118), Row(119), Row(120)};
constexpr IntParamRow Bit{0, 1, nullptr, nullptr, nullptr, nullptr};
constexpr IntParamRow IntRows[6] = {Bit, Bit, Bit, Bit, Bit, Bit};
constexpr IntParamRow Disp{0, 2, nullptr, nullptr, nullptr, nullptr};
constexpr IntParamRow Mode{0, 7, nullptr, nullptr, nullptr, nullptr};
constexpr IntParamRow Dp{0, 3, nullptr, nullptr, nullptr, nullptr};
// Same order as the defaults and the IC_ functions; a row moved here would check another element's
// range.
constexpr IntParamRow IntConfigRows[18] = {Disp, Disp, Disp, Disp, Disp, Disp, Mode, Mode, Mode,
                                           Mode, Mode, Mode, Dp,   Dp,   Dp,   Dp,   Dp,   Dp};
constexpr ParamDescriptor Descriptors{IntRows, FloatRows, IntConfigRows, nullptr};
constexpr BlockTemplate Template{.size = 535,
                                 .type = TYPE,
                                 .A = 8,
                                 .D = 7,
                                 .I = 7,
                                 .J = 9,
                                 .F = 6,
                                 .floatParams = FloatDefaults,
                                 .P = 6,
                                 .intParams = IntDefaults,
                                 .C = 0,
                                 .floatConfig = nullptr,
                                 .K = 18,
                                 .intConfig = IntConfigDefaults,
                                 .T = 13,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 288};
static_assert(TemplateSizeWords(Template) == Template.size);

// Private words after the area.
constexpr std::size_t ALLP_WORDS = vwert_area::kSize;
constexpr std::size_t LAST_STORE = ALLP_WORDS + 8 * LINES;
// The store word ends at byte 574 and the 288 private words give 576, so one more word fits before
// the template must grow.
static_assert(LAST_STORE + 2 == 574 && LAST_STORE + 2 <= 2 * 288);

// Elements.
constexpr std::uint8_t AI_CASC = 7;
constexpr std::uint8_t DI_HIDE = 1, DI_LOCK = 2, DI_STORE = 9;
constexpr std::uint8_t AO_BLNO = 7, AO_LINE = 8;
constexpr std::uint8_t DO_CHANGE = 7;
constexpr std::uint8_t DI_LINE(int k) { return static_cast<std::uint8_t>(2 + k); }
constexpr std::uint8_t IC_DISP(int k) { return static_cast<std::uint8_t>(k); }
constexpr std::uint8_t IC_MODE(int k) { return static_cast<std::uint8_t>(6 + k); }
constexpr std::uint8_t IC_DP(int k) { return static_cast<std::uint8_t>(12 + k); }
constexpr std::int16_t MODE_RADIO = 3, MODE_PUSH = 5, MODE_TEXT = 6;
constexpr int TEXT_TYPE = 79;
using Pins = BlockPins<Template>;

std::uint8_t Decimals(const Pins& pins, int k) {
  return static_cast<std::uint8_t>(NearestInRow(pins.IntConfig(IC_DP(k)), 0, 3));
}

// Resolves the stored reference afresh on each call. When it does not resolve, value stays
// untouched and the caller keeps its own default.
bool ReadAllpLimit(std::uint32_t ref, float& value) {
  const unsigned char* p = ResolvePoolRef(ref, 40, 4);
  if (p == nullptr) return false;
  value = le::LoadF32(p, 0);
  return true;
}

// Minimum and maximum of line k's edit record: an ALLP block's limits where
// one feeds "X k", else the row's.
void SetRecordLimits(unsigned char* w, int k) {
  const PageFloatValue r{w + vwert_area::FloatRecord(k)};
  // A record-name line has its own range, set in the start step from the number of TEXT blocks.
  // The calc calls this function every pass and would overwrite it.
  if (le::LoadU8(w, vwert_area::LineType(k)) == MODE_TEXT) return;
  float lo = FloatRows[k - 1].min, hi = FloatRows[k - 1].max;
  const std::size_t at = ALLP_WORDS + 8 * (k - 1);
  float v = 0.0f;
  // Each limit falls back on its own: with only the lower reference resolving, the upper one stays
  // at the row's 999999.
  if (ReadAllpLimit(le::LoadU32(w, at), v)) lo = v;
  if (ReadAllpLimit(le::LoadU32(w, at + 4), v)) hi = v;
  r.SetMinimum(lo);
  r.SetMaximum(hi);
}

// Makes the parameters visible: each goes to its line's record and to the output of the same
// number. It runs at start and is handed to the commit at the end of the calc.
void VwertDerive(std::int16_t block) {
  const auto pins = Pins::Of(block);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  for (int k = 1; k <= LINES; ++k) {
    const auto n = static_cast<unsigned>(k);
    // This replaces whatever value the record holds, so a committed edit must have been read out
    // before this function runs.
    PageIntValue{w + vwert_area::IntRecord(k)}.SetValue(pins.IntParam(n));
    pins.SetDigitalOutput(n, static_cast<std::uint16_t>(pins.IntParam(n)));
    PageFloatValue{w + vwert_area::FloatRecord(k)}.SetValue(pins.FloatParam(n));
    pins.SetAnalogOutput(n, pins.FloatParam(n));
  }
  BlockDisplayArea{w}.SetRefreshRequest(1);
}

// The TEXT blocks of a record-name line: the block feeding "X k", then the
// block feeding that one's "Casc", at most ten.
int CollectTextBlocks(std::int16_t block, unsigned char* w, int k) {
  int count = 0;
  std::uint16_t source = 0, output = 0;
  std::int16_t from = block;
  std::int16_t n = static_cast<std::int16_t>(k);
  // The count is tested first, which also ends the walk when TEXT blocks are wired in a ring.
  while (count < vwert_area::kTextBlocks && FindInputSource(from, n, &source, &output) == TEXT_TYPE) {
    le::StoreU16(w, vwert_area::TextList(k) + 2 * count, source);
    ++count;
    from = static_cast<std::int16_t>(source);
    // From the second hop on, the walk follows input 2 of the block just found, no longer the
    // input of this block's line.
    n = 2;
  }
  // A zero ends a short list: three blocks fill entries 0 to 2 and entry 3 becomes 0. A full list
  // has no end mark, so a reader must also stop at kTextBlocks.
  if (count < vwert_area::kTextBlocks) le::StoreU16(w, vwert_area::TextList(k) + 2 * count, 0);
  return count;
}

// Rebuilds the whole page state from configuration, inputs and parameters. The order inside the
// loop counts: the line type must be stored before SetRecordLimits reads it, and the text range
// must be set after that call.
void VwertStartHelper(std::int16_t block) {
  TakeOverNewConfig(block);
  const auto pins = Pins::Of(block);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  StartDisplayArea(block, w, TYPE, DI_HIDE, DI_LOCK);
  for (int k = 1; k <= LINES; ++k) {
    const auto n = static_cast<unsigned>(k);
    const std::int16_t disp = pins.IntConfig(IC_DISP(k));
    // A plain cast to a byte would turn 256 into 0 and make the line adjustable. Values that do
    // not fit a byte therefore become 2, an empty line.
    const auto locked = static_cast<std::uint8_t>(disp < 0 || disp > 255 ? 2 : disp);
    le::StoreU8(w, vwert_area::LineType(k), static_cast<std::uint8_t>(pins.IntConfig(IC_MODE(k))));
    le::StoreU16(w, vwert_area::Digital(k), pins.DigitalInput(DI_LINE(k)));
    le::StoreF32(w, vwert_area::Analog(k), pins.AnalogInput(n));
    const PageIntValue ir{w + vwert_area::IntRecord(k)};
    ir.SetValue(pins.IntParam(n));
    ir.SetMinimum(0);
    ir.SetMaximum(1);
    ir.SetLocked(locked);
    // Cleared so that an edit left in the record from before the start is not taken by the first
    // calc.
    ir.SetCommitted(0);
    const PageFloatValue fr{w + vwert_area::FloatRecord(k)};
    fr.SetValue(pins.FloatParam(n));
    fr.SetDecimals(Decimals(pins, k));
    fr.SetLocked(locked);
    fr.SetCommitted(0);
    unsigned char* upper = nullptr;
    unsigned char* lower = nullptr;
    const std::size_t at = ALLP_WORDS + 8 * (k - 1);
    const bool allp = FindAllpSource(block, static_cast<std::int16_t>(k), &upper, &lower);
    // References are kept instead of the pointers, and 0 marks a line without an ALLP source.
    // SetRecordLimits resolves them again on each pass.
    le::StoreU32(w, at, allp ? PoolRefOf(lower) : 0);
    le::StoreU32(w, at + 4, allp ? PoolRefOf(upper) : 0);
    SetRecordLimits(w, k);
    unsigned char* t = nullptr;
    if (GetBlockTextPtr(block, static_cast<std::uint8_t>(2 * k), &t)) std::memcpy(w + vwert_area::Text1(k), t, 16);
    if (GetBlockTextPtr(block, static_cast<std::uint8_t>(2 * k + 1), &t)) std::memcpy(w + vwert_area::Text2(k), t, 16);
    // Every line's list is emptied, so a line that is not of the record-name type keeps no block
    // numbers from an earlier configuration.
    for (int i = 0; i < vwert_area::kTextBlocks; ++i) le::StoreU16(w, vwert_area::TextList(k) + 2 * i, 0);
    if (pins.IntConfig(IC_MODE(k)) == MODE_TEXT) {
      const int count = CollectTextBlocks(block, w, k);
      fr.SetMinimum(1.0f);
      // Each TEXT block found counts for four selectable numbers: three chained blocks give the
      // range 1 to 12.
      fr.SetMaximum(4.0f * static_cast<float>(count));
    }
  }
  // Page chaining through "Casc" fed by "Bl-no" of another VWERT.
  le::StoreI16(w, vwert_area::kNext, 0);
  std::uint16_t source = 0, output = 0;
  // The link needs the right block type and also its block number output; another output of a
  // VWERT does not chain. A block wired to itself is left out, as its page would follow itself.
  if (FindInputSource(block, AI_CASC, &source, &output) == TYPE && output == AO_BLNO &&
      source != static_cast<std::uint16_t>(block)) {
    le::StoreI16(w, vwert_area::kNext, static_cast<std::int16_t>(source));
    // The back link goes into the other block's words, so this start sets both directions. If two
    // blocks chain to the same page, the later write stands.
    if (unsigned char* other = PrivateWordBytes(static_cast<std::int16_t>(source)))
      le::StoreI16(other, vwert_area::kPrevious, block);
  }
  pins.SetAnalogOutput(AO_LINE, 0.0f);
  pins.SetDigitalOutput(DO_CHANGE, 0);
  pins.SetAnalogOutput(AO_BLNO, static_cast<float>(block));
  // With 0 as the last value, a store input that is already on at the first calc counts as a
  // rising edge.
  le::StoreU16(w, LAST_STORE, 0);
}

// Reads the new copy of the configuration, so a line type just written counts before it becomes
// active.
bool IsRadio(std::int16_t block, int k) { return GetNewIntConfig(block, IC_MODE(k)) == MODE_RADIO; }

// An accepted non-zero write of z k: the other radio lines of its run lose
// their pending value, a push button falls back to 0.
void ApplyLineRule(std::int16_t block, int k) {
  // Writing 0 changes no other line, so a radio run can be left with no line set.
  if (GetPendingIntParam(block, static_cast<std::uint8_t>(k)) == 0) return;
  if (IsRadio(block, k)) {
    for (int j = k - 1; j >= 1 && IsRadio(block, j); --j) SetPendingIntParam(block, static_cast<std::uint8_t>(j), 0);
    for (int j = k + 1; j <= LINES && IsRadio(block, j); ++j)
      SetPendingIntParam(block, static_cast<std::uint8_t>(j), 0);
  } else if (GetNewIntConfig(block, IC_MODE(k)) == MODE_PUSH) {
    SetPendingIntParam(block, static_cast<std::uint8_t>(k), 0);
  }
}
}  // namespace

void FbVwertInit() {
  VwertStartHelper(CurrentBlock);
  VwertDerive(CurrentBlock);
}

// Lets the standard handling check and write first, then adjusts the pending values. A refused
// request returns before any line rule is applied.
std::uint8_t FbVwertPara(ParamRequest* request, std::uint16_t* out) {
  const std::uint8_t result = StandardBlockPara(TYPE, request, out);
  if (result != PARAM_OK) return result;
  const std::int16_t b = request->block;
  const std::int16_t code = request->code;
  if (code >= CODE_INT_PARAM && code < CODE_INT_PARAM + LINES) {
    ApplyLineRule(b, code - CODE_INT_PARAM + 1);
    // Staged only after the rule, because the rule may have changed lines other than the one
    // written.
    StageIntParams(b);
  } else if (code == CODE_ALL_PARAMS) {
    for (int k = 1; k <= LINES; ++k) ApplyLineRule(b, k);
    StageIntParams(b);
  }
  return PARAM_OK;
}

void FbVwertCalc() {
  const std::int16_t b = CurrentBlock;
  const auto pins = Pins::Of(b);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  CopyPageInputs(pins, w, DI_HIDE, DI_LOCK);
  BlockDisplayArea{w}.SetRefreshRequest(1);
  for (int k = 1; k <= LINES; ++k) {
    le::StoreU16(w, vwert_area::Digital(k), pins.DigitalInput(DI_LINE(k)));
    le::StoreF32(w, vwert_area::Analog(k), pins.AnalogInput(static_cast<unsigned>(k)));
    // Repeated every pass so that limits changed in the ALLP block reach the edit record without a
    // new start.
    SetRecordLimits(w, k);
  }
  // Both outputs are cleared before the edits are looked at, so they report an edit for one pass
  // only.
  pins.SetDigitalOutput(DO_CHANGE, 0);
  pins.SetAnalogOutput(AO_LINE, 0.0f);
  for (int k = 1; k <= LINES; ++k) {
    const PageIntValue r{w + vwert_area::IntRecord(k)};
    if (r.Committed() == 0) continue;
    // The flag is dropped as the edit is taken; left set, the same value would be written and
    // reported again on the next pass.
    r.SetCommitted(0);
    SetIntParamNow(pins, b, static_cast<unsigned>(k), r.Value());
    pins.SetDigitalOutput(DO_CHANGE, 1);
    if (!(pins.IntConfig(IC_MODE(k)) == MODE_RADIO && r.Value() == 0))
      pins.SetAnalogOutput(AO_LINE, static_cast<float>(k));
  }
  // Runs after the switches, so with several edits in one pass the line output names the highest
  // edited float line.
  for (int k = 1; k <= LINES; ++k) {
    const PageFloatValue r{w + vwert_area::FloatRecord(k)};
    if (r.Committed() == 0) continue;
    r.SetCommitted(0);
    SetFloatParamNow(pins, b, static_cast<unsigned>(k), r.Value());
    pins.SetDigitalOutput(DO_CHANGE, 1);
    pins.SetAnalogOutput(AO_LINE, static_cast<float>(k));
  }
  const std::uint16_t store = pins.DigitalInput(DI_STORE);
  // Takes the inputs over once per rising edge. As this follows the page edits, an input that
  // differs from a value just edited replaces it in the same pass.
  if (store != 0 && le::LoadU16(w, LAST_STORE) == 0) {
    for (int k = 1; k <= LINES; ++k) {
      const auto n = static_cast<unsigned>(k);
      const auto d = static_cast<std::int16_t>(pins.DigitalInput(DI_LINE(k)));
      if (d != pins.IntParam(n)) SetIntParamNow(pins, b, n, d);
      const float x = pins.AnalogInput(n);
      if (x != pins.FloatParam(n)) SetFloatParamNow(pins, b, n, x);
    }
  }
  // Stored on every pass, not only on an edge, so that a return to 0 arms the next one.
  le::StoreU16(w, LAST_STORE, store);
  CommitStagedParams(pins, b, &VwertDerive);
}

namespace {
// Both registrars are objects at namespace scope: their constructors enter the block type and its
// page during static initialisation, without a call from elsewhere.
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbVwertCalc,
                                                                    .init = FbVwertInit,
                                                                    .para = FbVwertPara,
                                                                    .descriptors = &Descriptors,
                                                                    .cost = 8,
                                                                    .group = 17}));
const BlockPageRegistrar PageRow({TYPE, 8, VwertEntryTable, &VwertPageBuild, &VwertPageDraw, &VwertButtonAction,
                                  &VwertSkipLines, nullptr, PAGE_VALUE});
}  // namespace
