// EEXP (type 11): e to the power of the input; beyond 85 +OverflowValue.
//
// One analog input "X 1", one analog output "Y 1", no parameters (the para
// answers 'i' to every code).
#include "blocks/BlockSupport.h"
#include "blocks/ExpLogFamily.h"

namespace {
constexpr int TYPE = 11;
constexpr char Texts[] = "EEXP            ";
// One analog input and one analog output are all the block has. With F, P, C, K and M at 0 there
// is nothing to set and no state between cycles.
constexpr BlockTemplate Template{.size = 28,
                                 .type = TYPE,
                                 .A = 1,
                                 .D = 0,
                                 .I = 1,
                                 .J = 0,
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
// Adding a pin or parameter above means changing .size too, or the build stops here.
static_assert(TemplateSizeWords(Template) == Template.size);

// The start is left entirely to the shared helper, as this block has no private state to prepare.
void EexpStartHelper(std::int16_t block) { StandardStartHelper(block); }
}  // namespace

void FbEexpInit() { EexpStartHelper(CurrentBlock); }

std::uint8_t FbEexpPara(ParamRequest* request, std::uint16_t* out) { return BlockNoParaStub(request, out); }

void FbEexpCalc() {
  const auto pins = BlockPins<Template>::Of(CurrentBlock);
  // The result depends on the present input alone: 0 gives 1, and an input of 100 gives
  // OverflowValue. A non-number is not caught by the bound and comes out as a non-number.
  pins.SetAnalogOutput(1, EexpValue(pins.AnalogInput(1)));
}

namespace {
const BlockTypeRegistrar Registrar(
    TYPE,
    RowFromTemplate(Template, {.calc = FbEexpCalc, .init = FbEexpInit, .para = FbEexpPara, .cost = 10, .group = 2}));
}  // namespace
