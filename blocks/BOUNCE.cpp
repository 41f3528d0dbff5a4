// BOUNCE (type 63): debouncer.
//
// "z 1" takes a new input value in the N-th cycle after the input's last
// change, N = ceil("Delay" / sampling time); every further change restarts
// the count; with N = 0 the output follows the input at once.
//
// Float parameter 1 "Delay" (s), default 0; the para's only check is that it
// is not negative (a non-number is refused too).
//
// Private words (byte offsets): 0 u32 N, 4 u32 cycle counter, 8 u16 previous
// input.
#include "blocks/BlockSupport.h"
#include "blocks/LogicFamily.h"
#include "interfaces/LeBytes.h"

namespace {
constexpr int TYPE = 63;
constexpr float FloatDefaults[] = {0.0f};
constexpr char Texts[] = "BOUNCE          ";
constexpr FloatParamRow FloatRows[] = {{0.0f, 999999.0f, nullptr, nullptr, 3}};
constexpr ParamDescriptor Descriptors{nullptr, FloatRows, nullptr, nullptr};
constexpr BlockTemplate Template{.size = 36,
                                 .type = TYPE,
                                 .A = 0,
                                 .D = 1,
                                 .I = 0,
                                 .J = 1,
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
                                 .M = 5};
static_assert(TemplateSizeWords(Template) == Template.size);
constexpr std::size_t DELAY_CYCLES = 0, COUNTER = 4, PREV_INPUT = 8;

void BounceStartHelper(std::int16_t block) {
  if (WarmStart == 1) return;
  const auto pins = BlockPins<Template>::Of(block);
  pins.SetDigitalOutput(1, ReadDigitalCell(UnconnectedDigital));
  if (unsigned char* w = pins.PrivateWords()) le::StoreU16(w, PREV_INPUT, 0);
}

// Runs on warm starts too, so the counter always restarts at 0.
void BounceDeriveHelper(std::int16_t block) {
  const auto pins = BlockPins<Template>::Of(block);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  le::StoreU32(w, DELAY_CYCLES, BounceDelayCycles(pins.FloatParam(1), SampleTimeOf(pins)));
  le::StoreU32(w, COUNTER, 0);
}
}  // namespace

void FbBounceInit() {
  BounceStartHelper(CurrentBlock);
  BounceDeriveHelper(CurrentBlock);
}

std::uint8_t FbBouncePara(ParamRequest* request, std::uint16_t* out) {
  return NonNegativeFloatPara(TYPE, request, out);
}

void FbBounceCalc() {
  const std::int16_t b = CurrentBlock;
  const auto pins = BlockPins<Template>::Of(b);
  if (unsigned char* w = pins.PrivateWords()) {
    BounceState s{le::LoadU32(w, DELAY_CYCLES), le::LoadU32(w, COUNTER), le::LoadU16(w, PREV_INPUT),
                  pins.DigitalOutput(1)};
    BounceStep(s, pins.DigitalInput(1));
    le::StoreU32(w, COUNTER, s.counter);
    le::StoreU16(w, PREV_INPUT, s.prev);
    pins.SetDigitalOutput(1, s.z);
  }
  CommitStagedParams(pins, b, BounceDeriveHelper);
}

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbBounceCalc,
                                                                    .init = FbBounceInit,
                                                                    .para = FbBouncePara,
                                                                    .descriptors = &Descriptors,
                                                                    .cost = 1,
                                                                    .group = 7}));
}  // namespace
