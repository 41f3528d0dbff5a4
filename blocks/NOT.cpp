// NOT (type 61): inverts one digital input.
//
// No parameters; the para answers 'i' to every code.
#include "blocks/BlockSupport.h"
#include "blocks/LogicFamily.h"

namespace {
constexpr int TYPE = 61;
constexpr char Texts[] = "NOT             ";
// One digital input (J), one digital output (D) and no private words (M): the block remembers
// nothing between cycles.
constexpr BlockTemplate Template{.size = 27,
                                 .type = TYPE,
                                 .A = 0,
                                 .D = 1,
                                 .I = 0,
                                 .J = 1,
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
                                 .M = 0};
static_assert(TemplateSizeWords(Template) == Template.size);

// The first calc corrects the cold-start output.
void NotStartHelper(std::int16_t block) {
  // A warm start skips this and keeps the output as it was until the next calc.
  if (WarmStart != 1) BlockPins<Template>::Of(block).SetDigitalOutput(1, ReadDigitalCell(UnconnectedDigital));
}
}  // namespace

// No derive step follows, as there are no parameters to derive anything from.
void FbNotInit() { NotStartHelper(CurrentBlock); }

std::uint8_t FbNotPara(ParamRequest* request, std::uint16_t* out) { return BlockNoParaStub(request, out); }

void FbNotCalc() {
  const auto pins = BlockPins<Template>::Of(CurrentBlock);
  // The output depends on the present input alone, so a single calc is enough to make it right
  // after either kind of start.
  pins.SetDigitalOutput(1, LogicInverse(pins.DigitalInput(1)));
}

namespace {
// No descriptors are given because the block has no parameter or configuration rows to describe.
const BlockTypeRegistrar Registrar(
    TYPE, RowFromTemplate(Template, {.calc = FbNotCalc, .init = FbNotInit, .para = FbNotPara, .cost = 1, .group = 6}));
}  // namespace
