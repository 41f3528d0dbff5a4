// TRUNC (type 72): the integer part of "X 1" toward zero, as a float.
#include "blocks/BlockSupport.h"
#include "blocks/ConversionFamily.h"

namespace {
constexpr int TYPE = 72;
constexpr char Texts[] = "TRUNC           ";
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
// Ties the literal 28 to the size computed from the template; a change of pins or text length that
// alters the layout breaks the build until size follows.
static_assert(TemplateSizeWords(Template) == Template.size);

}  // namespace

// The template declares no parameters, so the request goes unchanged to the shared stub, whose
// result is returned as it is.
std::uint8_t FbTruncPara(ParamRequest* request, std::uint16_t* out) { return BlockNoParaStub(request, out); }

// Writes the output on each call without a condition and keeps no state, so a result depends on
// the present input alone. Changes to the conversion belong in TruncValue, not here.
void FbTruncCalc() {
  const auto pins = BlockPins<Template>::Of(CurrentBlock);
  pins.SetAnalogOutput(1, TruncValue(pins.AnalogInput(1)));
}

namespace {
const BlockTypeRegistrar Registrar(TYPE,
                                   RowFromTemplate(Template,
                                                   {.calc = FbTruncCalc, .para = FbTruncPara, .cost = 1, .group = 9}));
}  // namespace
