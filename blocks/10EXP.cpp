// 10EXP (type 10): ten to the power of the input; beyond 36.7 +OverflowValue.
//
// One analog input "X 1", one analog output "Y 1", no parameters (the para
// answers 'i' to every code).
#include "blocks/BlockSupport.h"
#include "blocks/ExpLogFamily.h"

namespace {
// Describes the block type in a constant template, supplies its init, para and calc functions, and
// enters them all in the block table through a static registrar. Init and calc take no arguments:
// they work on the block that CurrentBlock names, so the caller must set it first.
constexpr int TYPE = 10;
constexpr char Texts[] = "10EXP           ";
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
// Ties the size to the counts above: changing a pin, parameter or text count without adjusting
// .size stops the build.
static_assert(TemplateSizeWords(Template) == Template.size);

void Exp10StartHelper(std::int16_t block) { StandardStartHelper(block); }
}  // namespace

void Fb10ExpInit() { Exp10StartHelper(CurrentBlock); }

std::uint8_t Fb10ExpPara(ParamRequest* request, std::uint16_t* out) { return BlockNoParaStub(request, out); }

void Fb10ExpCalc() {
  const auto pins = BlockPins<Template>::Of(CurrentBlock);
  // Pins count from 1. The limit is left to Exp10Value; an input of 2 gives 100.
  pins.SetAnalogOutput(1, Exp10Value(pins.AnalogInput(1)));
}

namespace {
// Its constructor runs during static initialisation, so no other code here has to call for the
// registration.
const BlockTypeRegistrar Registrar(
    TYPE,
    RowFromTemplate(Template, {.calc = Fb10ExpCalc, .init = Fb10ExpInit, .para = Fb10ExpPara, .cost = 20, .group = 2}));
}  // namespace
