// AND (type 60): bitwise AND of four digital inputs.
//
// No parameters; the para answers 'i' to every code.
#include "blocks/BlockSupport.h"
#include "blocks/LogicFamily.h"

namespace {
constexpr int TYPE = 60;
constexpr char Texts[] = "AND             ";
constexpr BlockTemplate Template{.size = 34,
                                 .type = TYPE,
                                 .A = 0,
                                 .D = 2,
                                 .I = 0,
                                 .J = 4,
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

// Unconnected inputs read 1, so that they do not force the result to 0.
void AndStartHelper(std::int16_t block) {
  for (std::uint8_t n = 1; n <= 4; ++n) RepointUnconnectedDigital(block, n, UnconnectedDigitalOne);
  if (WarmStart != 1) {
    SetDigitalOutput(block, 1, ReadDigitalCell(UnconnectedDigital));
    SetDigitalOutput(block, 2, ReadDigitalCell(UnconnectedDigitalOne));
  }
}
}  // namespace

void FbAndInit() { AndStartHelper(CurrentBlock); }

std::uint8_t FbAndPara(ParamRequest* request, std::uint16_t* out) { return BlockNoParaStub(request, out); }

void FbAndCalc() {
  const std::int16_t b = CurrentBlock;
  const BlockView view = ViewOfBlock(b);
  const std::uint16_t z = static_cast<std::uint16_t>(view.DigitalInput(1) & view.DigitalInput(2) &
                                                     view.DigitalInput(3) & view.DigitalInput(4));
  view.SetDigitalOutput(1, z);
  view.SetDigitalOutput(2, LogicInverse(z));
}

namespace {
const BlockTypeRegistrar Registrar(
    TYPE, RowFromTemplate(Template, {.calc = FbAndCalc, .init = FbAndInit, .para = FbAndPara, .cost = 1, .group = 6}));
}  // namespace
