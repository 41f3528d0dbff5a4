// VTREND (type 99): records "X 1" into a ring of 125 samples, by its own time
// base ("Sample" in the unit "Unit") or at every rising edge of a connected
// "sample" input, and shows it on the trend page. Blocks chained through
// "X-125" (the oldest sample) hold a longer history; the page follows them.
//
// Private words (byte offsets): 0 i16 last "sample"; 2 f32 cycle time (s);
// 6 f32 sample period (s, 0 = external sampling); 10 i32 cycle counter; 14
// i16 ring index (the slot written next, which holds the oldest sample); 16
// the 125 samples (f32); 516 their 125 plot positions; 641 the display area
// (DisplayBlockAreas.h, 89 bytes).
#include <cmath>

#include "blocks/BlockSupport.h"
#include "interfaces/LeBytes.h"
#include "runtime/display/BarPosition.h"
#include "runtime/display/pages/DisplayBlockAreas.h"
#include "runtime/display/pages/BlockPages.h"

namespace {
constexpr int TYPE = trend_area::kType;
constexpr int RING = trend_area::kSamples;
constexpr float FloatConfigDefaults[3] = {1.0f, 0.0f, 100.0f};
constexpr std::int16_t IntConfigDefaults[2] = {0, 0};
constexpr char Texts[] =
    "VTREND          "
    "Unit            ";
constexpr std::uint8_t IC_UNIT = 1, IC_DP = 2;
constexpr std::uint8_t FC_SAMPLE = 1, FC_X0 = 2, FC_X100 = 3;
// The shortest period: 0.2 in seconds and minutes, 0.01 in hours (by the new
// unit, so that a write-all judges the period by the unit it brings).
float SampleMinimum(std::int16_t block) { return GetNewIntConfig(block, IC_UNIT) == 2 ? 0.01f : 0.2f; }
constexpr FloatParamRow FloatConfigRows[3] = {
    {0.01f, 3600.0f, &SampleMinimum, nullptr, 2}, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW};
// Unit is 0 for seconds, 1 for minutes and 2 for hours, the order of kSeconds in the start
// routine; the second row limits the decimals to 0..3.
constexpr IntParamRow IntConfigRows[2] = {{0, 2, nullptr, nullptr, nullptr, nullptr},
                                          {0, 3, nullptr, nullptr, nullptr, nullptr}};
constexpr ParamDescriptor Descriptors{nullptr, nullptr, IntConfigRows, FloatConfigRows};
constexpr BlockTemplate Template{.size = 430,
                                 .type = TYPE,
                                 .A = 2,
                                 .D = 1,
                                 .I = 1,
                                 .J = 4,
                                 .F = 0,
                                 .floatParams = nullptr,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = 3,
                                 .floatConfig = FloatConfigDefaults,
                                 .K = 2,
                                 .intConfig = IntConfigDefaults,
                                 .T = 2,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 367};
static_assert(TemplateSizeWords(Template) == Template.size);
constexpr std::size_t LAST_SAMPLE = 0, CYCLE_TIME = 2, PERIOD = 6, COUNTER = 10, RING_INDEX = 14, SAMPLES = 16,
                      POSITIONS = SAMPLES + 4 * RING, AREA = POSITIONS + RING;
// The display area ends at 641 + 89 = 730 bytes, within the 2 * 367 = 734 bytes that .M reserves.
// A larger ring or area needs a larger .M and .size.
static_assert(AREA + trend_area::kSize == 730 && AREA + trend_area::kSize <= 2 * 367);
constexpr std::uint8_t DI_HIDE = 1, DI_DISABLE = 2, DI_RESET = 3, DI_SAMPLE = 4;
constexpr std::uint8_t AO_OLDEST = 1, AO_BLNO = 2, DO_READY = 1;
// A warm start records these two one after the other to mark the break in the curve. They are
// ordinary ring entries, so they also reach "X-125" once they are the oldest.
constexpr float GAP_HIGH = 999999.0f, GAP_LOW = -29999.0f;
// Five read codes, counting downwards, each return 25 samples: 5 * 25 = 125, the whole ring.
constexpr std::int16_t CODE_RING_FIRST = -4180, CODE_RING_LAST = -4184;

using Pins = BlockPins<Template>;

unsigned char* Area(unsigned char* w) { return w + AREA; }
float Sample(const unsigned char* w, int i) { return le::LoadF32(w, SAMPLES + 4 * static_cast<std::size_t>(i)); }

// Empties the ring but leaves the period, the references and the chain link alone. Because the
// last "sample" is cleared too, an input still high when the reset ends counts as a new rising
// edge.
void ClearRing(const Pins& pins, unsigned char* w) {
  le::StoreI16(w, LAST_SAMPLE, 0);
  le::StoreI32(w, COUNTER, 0);
  le::StoreI16(w, RING_INDEX, 0);
  // One call clears both arrays, 500 bytes of samples and 125 of positions, which works only while
  // POSITIONS directly follows SAMPLES.
  std::memset(w + SAMPLES, 0, 4 * RING + RING);
  le::StoreI16(Area(w), trend_area::kCount, 0);
  le::StoreI16(Area(w), trend_area::kNewest, 0);
  pins.SetDigitalOutput(DO_READY, 0);
  pins.SetAnalogOutput(AO_OLDEST, 0.0f);
}

// Writes one sample at the ring index and moves the index on.
void Record(const Pins& pins, unsigned char* w, float x) {
  unsigned char* a = Area(w);
  const std::int16_t index = le::LoadI16(w, RING_INDEX);
  le::StoreF32(w, SAMPLES + 4 * static_cast<std::size_t>(index), x);
  // The position is worked out once, with the scale active now; entries already in the ring keep
  // the position of their own time.
  w[POSITIONS + index] = BarPosition(x, pins.FloatConfig(FC_X0), pins.FloatConfig(FC_X100));
  le::StoreI16(a, trend_area::kNewest, index);
  // Filling starts at slot 0 after a clear, so index + 1 is the count until the ring is full: slot
  // 0 gives 1, slot 124 gives 125. From then on the count stays.
  if (le::LoadI16(a, trend_area::kCount) < RING)
    le::StoreI16(a, trend_area::kCount, static_cast<std::int16_t>(index + 1));
  le::StoreI16(w, RING_INDEX, static_cast<std::int16_t>((index + 1) % RING));
}

// Record and Sample use the index unchecked as an offset, so a kept ring must pass this first. An
// index of 125 would already lie outside the ring, while a count of 125 just means full.
bool RingIsSound(const unsigned char* w) {
  const std::int16_t index = le::LoadI16(w, RING_INDEX);
  const std::int16_t count = le::LoadI16(w + AREA, trend_area::kCount);
  return index >= 0 && index < RING && count >= 0 && count <= RING;
}

// Takes over the staged configuration before reading it, repairs the chain links, keeps or clears
// the ring, and then fills the display area. The period and scale that FbVtrendCalc and Record
// work with are settled here.
void VtrendStartHelper(std::int16_t block) {
  TakeOverNewConfig(block);
  const auto pins = Pins::Of(block);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  unsigned char* a = Area(w);
  // The older segment stays only while it still records this block's X-125.
  std::uint16_t source = 0, output = 0;
  const auto older = static_cast<std::int16_t>(le::LoadU32(a, trend_area::kOlder));
  // The link is kept only if the older block is still a live VTREND whose "X 1" comes from this
  // block's "X-125". The live check comes first, so a stale number is never traced.
  if (!(LiveBlockOfType(older, TYPE) && FindInputSource(older, 1, &source, &output) == TYPE &&
        source == static_cast<std::uint16_t>(block) && output == AO_OLDEST))
    le::StoreU32(a, trend_area::kOlder, 0);
  // The view settings start afresh even when a warm start keeps the ring.
  le::StoreI32(a, trend_area::kOffset, 0);
  le::StoreI16(a, trend_area::kMode, 0);
  le::StoreI16(a, trend_area::kZoom, 0);
  le::StoreU32(a, trend_area::kShown, 0);
  // The other direction of the chain: if "X 1" is fed by another VTREND's "X-125", this block is
  // the older segment and enters itself in the newer one's area. A block fed by its own output is
  // left out, as it would link to itself.
  if (FindInputSource(block, 1, &source, &output) == TYPE && output == AO_OLDEST && source != block) {
    if (unsigned char* newer = PrivateWordBytes(static_cast<std::int16_t>(source)))
      le::StoreU32(Area(newer), trend_area::kOlder, static_cast<std::uint32_t>(block));
  }
  // The ring's references are taken at every start; a warm start keeps the
  // ring only when its index and count are sound.
  le::StoreU32(a, trend_area::kPositionsRef, PoolRefOf(w + POSITIONS));
  le::StoreU32(a, trend_area::kSamplesRef, PoolRefOf(w + SAMPLES));
  le::StoreI16(a, trend_area::kCapacity, RING);
  // The two gap marks take two slots, so a full ring loses its two oldest samples. A count of 60
  // becomes 62, and 124 is held at 125.
  if (WarmStart == 1 && RingIsSound(w)) {
    std::int16_t count = le::LoadI16(a, trend_area::kCount);
    Record(pins, w, GAP_HIGH);
    Record(pins, w, GAP_LOW);
    count = static_cast<std::int16_t>(count + 2 > RING ? RING : count + 2);
    le::StoreI16(a, trend_area::kCount, count);
    pins.SetDigitalOutput(DO_READY, count == RING ? 1 : 0);
    pins.SetAnalogOutput(AO_OLDEST, Sample(w, le::LoadI16(w, RING_INDEX)));
  } else {
    ClearRing(pins, w);
  }
  const float cycle = SampleTimeOf(block);
  le::StoreF32(w, CYCLE_TIME, cycle);
  // The unit indexes kSeconds below, so it is first brought into 0..2.
  const std::int16_t unit = NearestInRow(pins.IntConfig(IC_UNIT), 0, 2);
  if (pins.DigitalSlotCell(DI_SAMPLE) == UnconnectedDigital) {
    static constexpr float kSeconds[3] = {1.0f, 60.0f, 3600.0f};
    // The period is kept in seconds for the calculation, while the page gets the configured number
    // and its unit: 2 in minutes gives 2 * 60 = 120 s here, but interval 2 and time unit 2 in the
    // area.
    le::StoreF32(w, PERIOD, pins.FloatConfig(FC_SAMPLE) * kSeconds[unit]);
    le::StoreF32(a, trend_area::kInterval, pins.FloatConfig(FC_SAMPLE));
    le::StoreU8(a, trend_area::kTimeUnit, static_cast<std::uint8_t>(unit + 1));
  } else {
    // Exactly 0 tells FbVtrendCalc to sample on edges of the input instead of by time; time unit 0
    // marks the same in the area.
    le::StoreF32(w, PERIOD, 0.0f);
    le::StoreF32(a, trend_area::kInterval, 0.0f);
    le::StoreU8(a, trend_area::kTimeUnit, 0);
  }
  // The last argument is 0 because this block has no input that locks the keys.
  StartDisplayArea(block, a, TYPE, DI_HIDE, 0);
  BlockDisplayArea{a}.SetRefreshRequest(1);
  if (const unsigned char* text = pins.Element(AREA_TEXT, 2)) std::memcpy(a + trend_area::kUnit, text, 16);
  le::StoreU8(a, trend_area::kStopped, static_cast<std::uint8_t>(pins.DigitalInput(DI_DISABLE)));
  le::StoreU8(a, trend_area::kReset, static_cast<std::uint8_t>(pins.DigitalInput(DI_RESET)));
  le::StoreF32(a, trend_area::kCurrent, pins.AnalogInput(1));
  // The scale, the unit text and the decimals are written only at a start; the cyclic calculation
  // refreshes just the current value and the input states.
  le::StoreF32(a, trend_area::kStart, pins.FloatConfig(FC_X0));
  le::StoreF32(a, trend_area::kEnd, pins.FloatConfig(FC_X100));
  le::StoreU8(a, trend_area::kDecimals, static_cast<std::uint8_t>(NearestInRow(pins.IntConfig(IC_DP), 0, 3)));
  pins.SetAnalogOutput(AO_BLNO, static_cast<float>(block));
}
}  // namespace

void FbVtrendInit() { VtrendStartHelper(CurrentBlock); }

// Answers the ring read codes itself and passes everything else to StandardBlockPara, adding only
// what the link between "Sample" and its unit requires before and after that call.
std::uint8_t FbVtrendPara(ParamRequest* request, std::uint16_t* out) {
  const std::int16_t code = request->code;
  const std::int16_t b = request->block;
  if (code <= CODE_RING_FIRST && code >= CODE_RING_LAST) {
    *out = 0;
    unsigned char* w = BlockTypeOf(b) == TYPE ? PrivateWordBytes(b) : nullptr;
    if (w == nullptr) return PARAM_NO_BLOCK;
    // Code -4180 starts at sample 0, -4182 at 50 and -4184 at 100, which ends at 124.
    const int first = 25 * (CODE_RING_FIRST - code);
    request->data[0] = 2;
    request->data[1] = 25;
    le::StoreI16(request->data, MultiWordOffset(0), TYPE);
    // The samples go out in slot order, not by age; with the ring index the reader can find the
    // oldest one.
    le::StoreI16(request->data, MultiWordOffset(1), le::LoadI16(w, RING_INDEX));
    for (int i = 0; i < 25; ++i)
      le::StoreF32(request->data, MultiFloatOffset(2, static_cast<std::uint32_t>(i)), Sample(w, first + i));
    *out = static_cast<std::uint16_t>(MultiFloatOffset(2, 25));
    return PARAM_OK;
  }
  const bool typeOk = BlockTypeOf(b) == TYPE;
  // The staged unit is remembered so that a refused write-all can put it back.
  const std::int16_t unitBefore = typeOk ? GetNewIntConfig(b, IC_UNIT) : 0;
  if (code == CODE_ALL_CONFIG && typeOk && CheckRequestShape(request, 3, 3) == PARAM_OK) {
    // The new unit is judged first, so that the period is checked against it.
    const std::int16_t unit = le::LoadI16(request->data, MultiWordOffset(1));
    // SampleMinimum reads the staged unit. Going from seconds to hours with a period of 0.05, the
    // write would otherwise be held to 0.2 instead of 0.01. A unit out of range is not staged
    // here.
    if (unit >= 0 && unit <= 2) SetNewIntConfig(b, IC_UNIT, unit);
  }
  const std::uint8_t result = StandardBlockPara(TYPE, request, out);
  if (result != PARAM_OK) {
    if (typeOk && code == CODE_ALL_CONFIG) SetNewIntConfig(b, IC_UNIT, unitBefore);
    return result;
  }
  // A period valid in hours can be too short once the unit is seconds or minutes: 0.05 is raised
  // to 0.2 rather than left below the minimum.
  if ((code == CODE_INT_CONFIG || code == CODE_ALL_CONFIG) && GetNewIntConfig(b, IC_UNIT) <= 1 &&
      GetNewFloatConfig(b, FC_SAMPLE) < 0.2f)
    SetNewFloatConfig(b, FC_SAMPLE, 0.2f);
  return PARAM_OK;
}

// Reset takes precedence over disable, and sampling runs only when neither is set.
void FbVtrendCalc() {
  const auto pins = Pins::Of(CurrentBlock);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  unsigned char* a = Area(w);
  const BlockDisplayArea head{a};
  const std::uint16_t hide = pins.DigitalInput(DI_HIDE);
  head.SetPageClosed(static_cast<std::uint8_t>(hide));
  if (hide != 0) le::StoreI16(a, trend_area::kMode, 0);
  const std::uint16_t disabled = pins.DigitalInput(DI_DISABLE);
  const std::uint16_t reset = pins.DigitalInput(DI_RESET);
  le::StoreU8(a, trend_area::kStopped, static_cast<std::uint8_t>(disabled));
  le::StoreU8(a, trend_area::kReset, static_cast<std::uint8_t>(reset));
  if (reset != 0) {
    ClearRing(pins, w);
    head.SetRefreshRequest(1);
  } else if (disabled != 0) {
    // The counter and the last "sample" stand still while disabled, so the time base resumes where
    // it stopped, and an input that rose meanwhile and is still high records on release.
    head.SetRefreshRequest(0);
  } else {
    // This must come before Record: the output then still carries the oldest sample in the cycle
    // that overwrites it, which a chained block needs. Until the ring is full the slot is
    // unwritten and gives 0.
    pins.SetAnalogOutput(AO_OLDEST, Sample(w, le::LoadI16(w, RING_INDEX)));
    head.SetRefreshRequest(1);
    const float x = pins.AnalogInput(1);
    le::StoreF32(a, trend_area::kCurrent, x);
    const float period = le::LoadF32(w, PERIOD);
    if (period == 0.0f) {
      const std::uint16_t pulse = pins.DigitalInput(DI_SAMPLE);
      if (pulse != 0 && le::LoadI16(w, LAST_SAMPLE) == 0) Record(pins, w, x);
      le::StoreI16(w, LAST_SAMPLE, static_cast<std::int16_t>(pulse));
    } else if (std::isfinite(period) && period > 0.0f) {
      // A period that is no positive number records nothing.
      const std::int32_t counter = le::LoadI32(w, COUNTER) + 1;
      // With a period of 1 s and a cycle of 0.4 s the third call records, at 1.2 s; the excess is
      // dropped as the counter restarts at 0. The product is taken in double because long periods
      // need more cycles than a float can count exactly.
      if (static_cast<double>(counter) * le::LoadF32(w, CYCLE_TIME) >= period) {
        Record(pins, w, x);
        le::StoreI32(w, COUNTER, 0);
      } else {
        le::StoreI32(w, COUNTER, counter);
      }
    }
  }
  // Set after all branches, so it also falls in the cycle of a reset.
  pins.SetDigitalOutput(DO_READY, le::LoadI16(a, trend_area::kCount) == RING ? 1 : 0);
}

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbVtrendCalc,
                                                                    .init = FbVtrendInit,
                                                                    .para = FbVtrendPara,
                                                                    .descriptors = &Descriptors,
                                                                    .cost = 7,
                                                                    .group = 17}));
// Registered under the block's own type, so the trend page belongs to the area that the start
// routine and the calculation fill.
const BlockPageRegistrar PageRow({TYPE, 5, EmptyEntryTable, &TrendPageBuild, &TrendPageDraw, nullptr, nullptr,
                                  &TrendPageKeys, PAGE_PLAIN});
}  // namespace
