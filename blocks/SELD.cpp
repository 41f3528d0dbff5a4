// SELD (type 6): passes one of four digital inputs.
//
// With "Select" connected the analog value chooses "d 1".."d 4" (below 1.5,
// 2.5, 3.5, else 4) and "Casc" = Select - 3 feeds the next block of a
// cascade; unconnected, "seld 1" (high bit) and "seld 2" choose and "Casc"
// keeps its value.
#include "blocks/BlockSupport.h"
#include "blocks/SelectionFamily.h"

namespace {
constexpr int TYPE = 6;
constexpr char Texts[] = "SELD            ";
constexpr BlockTemplate Template{.size = 41,
                                 .type = TYPE,
                                 .A = 1,
                                 .D = 1,
                                 .I = 1,
                                 .J = 6,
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

}  // namespace

std::uint8_t FbSeldPara(ParamRequest* request, std::uint16_t* out) { return BlockNoParaStub(request, out); }

void FbSeldCalc() {
  const std::int16_t b = CurrentBlock;
  int n;
  if (AnalogInputConnected(b, 1)) {
    const float s = ReadAnalogInput(b, 1);
    n = SelectByValue(s);
    SetAnalogOutput(b, 1, SelectCascade(s));
  } else {
    n = 1 + SelectByTwo(ReadDigitalInput(b, 5), ReadDigitalInput(b, 6));
  }
  SetDigitalOutput(b, 1, ReadDigitalInput(b, static_cast<std::uint8_t>(n)));
}

namespace {
const BlockTypeRegistrar Registrar(TYPE,
                                   RowFromTemplate(Template,
                                                   {.calc = FbSeldCalc, .para = FbSeldPara, .cost = 1, .group = 13}));
}  // namespace
