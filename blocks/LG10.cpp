// LG10 (type 13): decimal logarithm; zero, negative or non-number input -OverflowValue.
//
// One analog input "X 1", one analog output "Y 1", no parameters (the para
// answers 'i' to every code).
#include "blocks/BlockSupport.h"
#include "blocks/ExpLogFamily.h"

namespace {
constexpr int TYPE = 13;
constexpr char Texts[] = "LG10            ";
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
static_assert(TemplateSizeWords(Template) == Template.size);

void Lg10StartHelper(std::int16_t block) {
  StandardStartHelper(block);
  // An unconnected input reads 1.0, so that the block puts out 0 instead of
  // the domain error; independent of WarmStart.
  RepointUnconnectedAnalog(block, 1, UnconnectedOne);
}
}  // namespace

void FbLg10Init() { Lg10StartHelper(CurrentBlock); }

std::uint8_t FbLg10Para(ParamRequest* request, std::uint16_t* out) { return BlockNoParaStub(request, out); }

void FbLg10Calc() {
  const auto pins = BlockPins<Template>::Of(CurrentBlock);
  pins.SetAnalogOutput(1, Lg10Value(pins.AnalogInput(1)));
}

namespace {
const BlockTypeRegistrar Registrar(
    TYPE,
    RowFromTemplate(Template, {.calc = FbLg10Calc, .init = FbLg10Init, .para = FbLg10Para, .cost = 10, .group = 2}));
}  // namespace
