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
  const auto pins = BlockPins<Template>::Of(CurrentBlock);
  int n;
  if (const std::uint32_t cell = pins.AnalogSlotCell(1); cell != UnconnectedAnalog) {
    const float s = ReadAnalogCell(cell);
    n = SelectByValue(s);
    pins.SetAnalogOutput(1, SelectCascade(s));
  } else {
    n = 1 + SelectByTwo(pins.DigitalInput(5), pins.DigitalInput(6));
  }
  pins.SetDigitalOutput(1, pins.DigitalInput(static_cast<unsigned>(n)));
}

namespace {
const BlockTypeRegistrar Registrar(TYPE,
                                   RowFromTemplate(Template,
                                                   {.calc = FbSeldCalc, .para = FbSeldPara, .cost = 1, .group = 13}));
}  // namespace
