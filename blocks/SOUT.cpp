// SOUT (type 36): routes the analog input to one of four outputs.
//
// s = 2 * "d 1" + "d 2" formed from the words arithmetically; s = 0..3 puts
// "X 1" on "Y 1".."Y 4", the other outputs (and all four for any other s)
// are 0.
#include "blocks/BlockSupport.h"
#include "blocks/SelectionFamily.h"

namespace {
constexpr int TYPE = 36;
constexpr char Texts[] = "SOUT            ";
constexpr BlockTemplate Template{.size = 38,
                                 .type = TYPE,
                                 .A = 4,
                                 .D = 0,
                                 .I = 1,
                                 .J = 2,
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

std::uint8_t FbSoutPara(ParamRequest* request, std::uint16_t* out) { return BlockNoParaStub(request, out); }

void FbSoutCalc() {
  const auto pins = BlockPins<Template>::Of(CurrentBlock);
  const std::uint32_t s = 2u * pins.DigitalInput(1) + pins.DigitalInput(2);
  // The outputs are cleared before the input is read: an input wired to one
  // of the block's own outputs reads the cleared value.
  for (unsigned n = 1; n <= 4; ++n) pins.SetAnalogOutput(n, ReadAnalogCell(UnconnectedAnalog));
  if (s <= 3) pins.SetAnalogOutput(s + 1, pins.AnalogInput(1));
}

namespace {
const BlockTypeRegistrar Registrar(TYPE,
                                   RowFromTemplate(Template,
                                                   {.calc = FbSoutCalc, .para = FbSoutPara, .cost = 1, .group = 13}));
}  // namespace
