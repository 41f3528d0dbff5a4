// FLIP (type 65): edge-triggered flip-flop.
//
// "z 1" takes the "signal" word on a rising edge (0 -> 1) of "clock";
// "reset" forces it to 0 and wins over the clock, which is still recorded.
//
// Private words (byte offsets): 0 u16 the "clock" input of the previous cycle.
#include "blocks/BlockSupport.h"
#include "blocks/LogicFamily.h"
#include "interfaces/LeBytes.h"

namespace {
constexpr int TYPE = 65;
constexpr char Texts[] = "FLIP            ";
// M = 1 reserves the private word for the previous clock; the flip-flop value needs none, because
// output 1 itself stores it.
constexpr BlockTemplate Template{.size = 33,
                                 .type = TYPE,
                                 .A = 0,
                                 .D = 2,
                                 .I = 0,
                                 .J = 3,
                                 .F = 0,
                                 .floatParams = nullptr,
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
                                 .M = 1};
static_assert(TemplateSizeWords(Template) == Template.size);
constexpr std::size_t PREV_CLOCK = 0;

void FlipStartHelper(std::int16_t block) {
  // A warm start keeps the clock word and both outputs, so the flip-flop goes on with its old
  // value.
  if (WarmStart == 1) return;
  const auto pins = BlockPins<Template>::Of(block);
  // With the previous clock at 0, a clock input that is already 1 in the first calc after a cold
  // start counts as a rising edge.
  if (unsigned char* w = pins.PrivateWords()) le::StoreU16(w, PREV_CLOCK, 0);
  pins.SetDigitalOutput(1, ReadDigitalCell(UnconnectedDigital));
  pins.SetDigitalOutput(2, ReadDigitalCell(UnconnectedDigitalOne));
}
}  // namespace

void FbFlipInit() { FlipStartHelper(CurrentBlock); }

std::uint8_t FbFlipPara(ParamRequest* request, std::uint16_t* out) { return BlockNoParaStub(request, out); }

void FbFlipCalc() {
  const auto pins = BlockPins<Template>::Of(CurrentBlock);
  unsigned char* w = pins.PrivateWords();
  // Without private words no edge can be detected, so both outputs stay as they are.
  if (w == nullptr) return;
  // The state is put together from two places: the last clock from the private word, the value
  // from output 1. Anything else that writes output 1 would change what the flip-flop remembers.
  FlipState s{le::LoadU16(w, PREV_CLOCK), pins.DigitalOutput(1)};
  FlipStep(s, pins.DigitalInput(1), pins.DigitalInput(2), pins.DigitalInput(3));
  // Stored in every cycle, also under reset. Otherwise a clock that rose during the reset would
  // look like a new edge once the reset ends.
  le::StoreU16(w, PREV_CLOCK, s.prevClock);
  pins.SetDigitalOutput(1, s.z);
  // Derived from the new s.z, so the two outputs change in the same cycle and stay opposite.
  pins.SetDigitalOutput(2, LogicInverse(s.z));
}

namespace {
const BlockTypeRegistrar Registrar(
    TYPE,
    RowFromTemplate(Template, {.calc = FbFlipCalc, .init = FbFlipInit, .para = FbFlipPara, .cost = 1, .group = 7}));
}  // namespace
