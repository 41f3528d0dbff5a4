// TRST (type 32): "Y 1" tracks "X 1" while "hold" is 0 and keeps its value
// while "hold" is not 0.
#include "blocks/BlockSupport.h"

namespace {
constexpr int TYPE = 32;
constexpr char Texts[] = "TRST            ";
constexpr BlockTemplate Template{.size = 30,
                                 .type = TYPE,
                                 .A = 1,
                                 .D = 0,
                                 .I = 1,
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
// Stops the build when the hand-written size of 30 no longer matches the size computed from the
// template, so a changed layout needs a new size.
static_assert(TemplateSizeWords(Template) == Template.size);

}  // namespace

std::uint8_t FbTrstPara(ParamRequest* request, std::uint16_t* out) { return BlockNoParaStub(request, out); }

// Holding works by not writing: output 1 itself is the memory, and no other copy is kept here.
// With X 1 at 5.0 and hold 0 it becomes 5.0; if X 1 then moves to 7.0 with hold 1, it stays 5.0.
void FbTrstCalc() {
  const auto pins = BlockPins<Template>::Of(CurrentBlock);
  if (pins.DigitalInput(1) == 0) pins.SetAnalogOutput(1, pins.AnalogInput(1));
}

namespace {
// No init is supplied, so nothing in this block presets Y 1 before the first call with hold at 0.
const BlockTypeRegistrar Registrar(TYPE,
                                   RowFromTemplate(Template,
                                                   {.calc = FbTrstCalc, .para = FbTrstPara, .cost = 1, .group = 12}));
}  // namespace
