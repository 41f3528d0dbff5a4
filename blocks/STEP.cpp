// STEP (type 68): step sequencer.
//
// After a reset the step number is 1; step s advances when "d s" is 1, or
// on a rising edge of "skip"; "stop" holds it. After step 10 "active" goes
// to 0. "Step" = step number + "Casc", so that a second STEP continues the
// numbering of a first. A warm start keeps the step number.
//
// Private words (byte offsets): 0 i16 step number, 2 u16 previous "skip".
#include "blocks/BlockSupport.h"
#include "blocks/TimerFamily.h"
#include "interfaces/LeBytes.h"

namespace {
constexpr int TYPE = 68;
constexpr char Texts[] = "STEP            ";
constexpr BlockTemplate Template{.size = 57,
                                 .type = TYPE,
                                 .A = 1,
                                 .D = 1,
                                 .I = 1,
                                 .J = 13,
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
                                 .M = 2};
static_assert(TemplateSizeWords(Template) == Template.size);
constexpr std::size_t STEP_NUMBER = 0, PREV_SKIP = 2;

using Pins = BlockPins<Template>;

void Store(const Pins& pins, unsigned char* w, const StepState& s) {
  le::StoreI16(w, STEP_NUMBER, s.step);
  le::StoreU16(w, PREV_SKIP, s.prevSkip);
  pins.SetDigitalOutput(1, s.active);
  pins.SetAnalogOutput(1, s.out);
}

void StepStartHelper(std::int16_t block) {
  const auto pins = Pins::Of(block);
  unsigned char* w = pins.PrivateWords();
  if (WarmStart != 0 || w == nullptr) return;
  StepState s{};
  StepReset(s, AnalogInputConnected(pins, 1), pins.AnalogInput(1));
  Store(pins, w, s);
}
}  // namespace

void FbStepInit() { StepStartHelper(CurrentBlock); }

std::uint8_t FbStepPara(ParamRequest* request, std::uint16_t* out) { return BlockNoParaStub(request, out); }

void FbStepCalc() {
  const auto pins = Pins::Of(CurrentBlock);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  StepState s{le::LoadI16(w, STEP_NUMBER), le::LoadU16(w, PREV_SKIP), pins.DigitalOutput(1), pins.AnalogOutput(1)};
  std::uint16_t d[10];
  for (unsigned n = 0; n < 10; ++n) d[n] = pins.DigitalInput(n + 1);
  StepStep(s, d, pins.DigitalInput(11), pins.DigitalInput(12), pins.DigitalInput(13), AnalogInputConnected(pins, 1),
           pins.AnalogInput(1));
  Store(pins, w, s);
}

namespace {
const BlockTypeRegistrar Registrar(
    TYPE,
    RowFromTemplate(Template, {.calc = FbStepCalc, .init = FbStepInit, .para = FbStepPara, .cost = 4, .group = 8}));
}  // namespace
