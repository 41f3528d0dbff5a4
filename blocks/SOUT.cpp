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
  const std::int16_t b = CurrentBlock;
  const std::uint32_t s = 2u * ReadDigitalInput(b, 1) + ReadDigitalInput(b, 2);
  for (std::uint8_t n = 1; n <= 4; ++n) SetAnalogOutput(b, n, ReadAnalogCell(UnconnectedAnalog));
  if (s <= 3) SetAnalogOutput(b, static_cast<std::uint8_t>(s + 1), ReadAnalogInput(b, 1));
}

namespace {
const BlockTypeRegistrar Registrar(TYPE,
                                   RowFromTemplate(Template,
                                                   {.calc = FbSoutCalc, .para = FbSoutPara, .cost = 1, .group = 13}));
}  // namespace
