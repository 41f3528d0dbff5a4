// SELV2 (type 39): passes one of four analog inputs chosen by the analog
// "Select" (below 1.5, 2.5, 3.5, else input 4); "Casc" = Select - 3 feeds the
// next block of a cascade, whose "X 1" takes this block's "Y 1". A chain of
// n blocks selects among 3n + 1 inputs; the chain has no length limit here
// (the program generators that walk it bound their own walk).
#include "blocks/BlockSupport.h"
#include "blocks/SelectionFamily.h"

namespace {
constexpr int TYPE = 39;
constexpr char Texts[] = "SELV2           ";
constexpr BlockTemplate Template{.size = 38,
                                 .type = TYPE,
                                 .A = 2,
                                 .D = 0,
                                 .I = 5,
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

void Selv2StartHelper(std::int16_t block) {
  StandardStartHelper(block);
  if (WarmStart != 1) BlockPins<Template>::Of(block).SetAnalogOutput(2, ReadAnalogCell(UnconnectedAnalog));
}
}  // namespace

void FbSelv2Init() { Selv2StartHelper(CurrentBlock); }

std::uint8_t FbSelv2Para(ParamRequest* request, std::uint16_t* out) { return BlockNoParaStub(request, out); }

void FbSelv2Calc() {
  const auto pins = BlockPins<Template>::Of(CurrentBlock);
  const float s = pins.AnalogInput(5);
  pins.SetAnalogOutput(1, pins.AnalogInput(static_cast<unsigned>(SelectByValue(s))));
  pins.SetAnalogOutput(2, SelectCascade(s));
}

namespace {
const BlockTypeRegistrar Registrar(
    TYPE,
    RowFromTemplate(Template, {.calc = FbSelv2Calc, .init = FbSelv2Init, .para = FbSelv2Para, .cost = 2, .group = 14}));
}  // namespace
