// DELA1 (type 53): dead time counted in clock pulses.
//
// On each rising edge of "clock" (every cycle while it is unconnected) the
// input enters a ring of 256 values and the value "Delay" pulses old comes
// out. "reset" clears the ring on its rising edge, "preset" puts out the
// "Preset" input and fills the ring with it when it falls.
//
// Private words (byte offsets): 0 u16 last "clock", 2 u16 write index, 4 u16
// read index, 6 u16 last "reset", 8 u16 last "preset", 10 f32 ring[256].
#include "blocks/BlockSupport.h"
#include "blocks/DynamicFamily.h"
#include <cstring>

#include "interfaces/LeBytes.h"

namespace {
constexpr int TYPE = 53;
constexpr std::int16_t IntDefaults[1] = {0};
constexpr char Texts[] = "DELA1           ";
constexpr IntParamRow IntRows[1] = {{0, 255, nullptr, nullptr, nullptr, nullptr}};
constexpr ParamDescriptor Descriptors{IntRows, nullptr, nullptr, nullptr};
constexpr BlockTemplate Template{.size = 555,
                                 .type = TYPE,
                                 .A = 1,
                                 .D = 0,
                                 .I = 2,
                                 .J = 3,
                                 .F = 0,
                                 .floatParams = nullptr,
                                 .P = 1,
                                 .intParams = IntDefaults,
                                 .C = 0,
                                 .floatConfig = nullptr,
                                 .K = 0,
                                 .intConfig = nullptr,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 517};
static_assert(TemplateSizeWords(Template) == Template.size);
constexpr std::size_t LAST_CLOCK = 0, WRITE = 2, READ = 4, LAST_RESET = 6, LAST_PRESET = 8, RING = 10;
static_assert(RING + 4 * DELAY_RING == 2 * 517);

using Pins = BlockPins<Template>;

void Dela1StartHelper(std::int16_t block) {
  const auto pins = Pins::Of(block);
  unsigned char* w = pins.PrivateWords();
  if (WarmStart == 1 || w == nullptr) return;
  std::memset(w, 0, 2 * 517);
  pins.SetAnalogOutput(1, 0.0f);
}
// The read index "Delay" behind the present write index.
void Dela1DeriveHelper(std::int16_t block) {
  const auto pins = Pins::Of(block);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  std::int16_t delay = pins.IntParam(1);
  delay = delay < 0 ? 0 : (delay > 255 ? 255 : delay);
  le::StoreU16(w, READ, RingReadIndex(le::LoadU16(w, WRITE), static_cast<std::uint16_t>(delay)));
}
}  // namespace

void FbDela1Init() {
  Dela1StartHelper(CurrentBlock);
  Dela1DeriveHelper(CurrentBlock);
}

void FbDela1Calc() {
  const std::int16_t b = CurrentBlock;
  const auto pins = Pins::Of(b);
  if (unsigned char* w = pins.PrivateWords()) {
    DelayRingState s{le::LoadU16(w, WRITE), le::LoadU16(w, READ), le::LoadU16(w, LAST_RESET),
                     le::LoadU16(w, LAST_PRESET)};
    const std::uint16_t clock = pins.DigitalInput(3);
    const bool sample =
        pins.DigitalSlotCell(3) == UnconnectedDigital || (clock != 0 && le::LoadU16(w, LAST_CLOCK) == 0);
    float y = pins.AnalogOutput(1);
    DelayRingStep(w + RING, s, pins.AnalogInput(1), pins.AnalogInput(2), pins.DigitalInput(1), pins.DigitalInput(2),
                  sample, y);
    pins.SetAnalogOutput(1, y);
    le::StoreU16(w, LAST_CLOCK, clock);
    le::StoreU16(w, WRITE, s.write);
    le::StoreU16(w, READ, s.read);
    le::StoreU16(w, LAST_RESET, s.lastReset);
    le::StoreU16(w, LAST_PRESET, s.lastPreset);
  }
  CommitStagedParams(pins, b, Dela1DeriveHelper);
}

namespace {
const BlockTypeRegistrar Registrar(
    TYPE,
    RowFromTemplate(Template,
                    {.calc = FbDela1Calc, .init = FbDela1Init, .descriptors = &Descriptors, .cost = 4, .group = 10}));
}  // namespace
