// DELA2 (type 54): dead time in seconds.
//
// Every cycle the input enters a ring of 256 values and the value n cycles
// old comes out, n = ceil("Td" / dt * 0.99999), at most 255. "reset" clears
// the ring on its rising edge, "preset" puts out the "Preset" input and fills
// the ring with it when it falls.
//
// Private words (byte offsets): 0 u16 write index, 2 u16 read index, 4 u16
// last "reset", 6 u16 last "preset", 8 f32 ring[256].
#include "blocks/BlockSupport.h"
#include "blocks/DynamicFamily.h"
#include <cstring>

#include "interfaces/LeBytes.h"

namespace {
constexpr int TYPE = 54;
constexpr float FloatDefaults[1] = {0.0f};
constexpr char Texts[] = "DELA2           ";
constexpr FloatParamRow FloatRows[1] = {{0.0f, 204.0f, nullptr, nullptr, 1}};
constexpr ParamDescriptor Descriptors{nullptr, FloatRows, nullptr, nullptr};
constexpr BlockTemplate Template{.size = 554,
                                 .type = TYPE,
                                 .A = 1,
                                 .D = 0,
                                 .I = 2,
                                 .J = 2,
                                 .F = 1,
                                 .floatParams = FloatDefaults,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = 0,
                                 .floatConfig = nullptr,
                                 .K = 0,
                                 .intConfig = nullptr,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 516};
static_assert(TemplateSizeWords(Template) == Template.size);
constexpr std::size_t WRITE = 0, READ = 2, LAST_RESET = 4, LAST_PRESET = 6, RING = 8;
static_assert(RING + 4 * DELAY_RING == 2 * 516);

using Pins = BlockPins<Template>;

void Dela2StartHelper(std::int16_t block) {
  const auto pins = Pins::Of(block);
  unsigned char* w = pins.PrivateWords();
  if (WarmStart == 1 || w == nullptr) return;
  std::memset(w, 0, 2 * 516);
  pins.SetAnalogOutput(1, 0.0f);
}
// The read index n cycles behind the present write index.
void Dela2DeriveHelper(std::int16_t block) {
  const auto pins = Pins::Of(block);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  const std::uint16_t n = Dela2Cycles(pins.FloatParam(1), SampleTimeOf(block));
  le::StoreU16(w, READ, RingReadIndex(le::LoadU16(w, WRITE), n));
}
}  // namespace

void FbDela2Init() {
  Dela2StartHelper(CurrentBlock);
  Dela2DeriveHelper(CurrentBlock);
}

void FbDela2Calc() {
  const std::int16_t b = CurrentBlock;
  const auto pins = Pins::Of(b);
  if (unsigned char* w = pins.PrivateWords()) {
    DelayRingState s{le::LoadU16(w, WRITE), le::LoadU16(w, READ), le::LoadU16(w, LAST_RESET),
                     le::LoadU16(w, LAST_PRESET)};
    float y = pins.AnalogOutput(1);
    DelayRingStep(w + RING, s, pins.AnalogInput(1), pins.AnalogInput(2), pins.DigitalInput(1), pins.DigitalInput(2),
                  true, y);
    pins.SetAnalogOutput(1, y);
    le::StoreU16(w, WRITE, s.write);
    le::StoreU16(w, READ, s.read);
    le::StoreU16(w, LAST_RESET, s.lastReset);
    le::StoreU16(w, LAST_PRESET, s.lastPreset);
  }
  CommitStagedParams(pins, b, Dela2DeriveHelper);
}

namespace {
const BlockTypeRegistrar Registrar(
    TYPE,
    RowFromTemplate(Template,
                    {.calc = FbDela2Calc, .init = FbDela2Init, .descriptors = &Descriptors, .cost = 4, .group = 11}));
}  // namespace
