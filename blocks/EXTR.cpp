// EXTR (type 30): sorts three inputs into "Max", "Mid", "Min" with the
// numbers of the inputs they came from ("MaxNo", "MidNo", "MinNo", 1.0..3.0).
//
// An unconnected input reads +1.5e37 and, like an overflow, counts as
// invalid; with no valid input all three values are +1.5e37 with numbers 0.
#include "blocks/BlockSupport.h"
#include "blocks/StorageFamily.h"

namespace {
constexpr int TYPE = 30;
constexpr char Texts[] = "EXTR            ";
constexpr BlockTemplate Template{.size = 42,
                                 .type = TYPE,
                                 .A = 6,
                                 .D = 0,
                                 .I = 3,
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

void ExtrStartHelper(std::int16_t block) {
  if (WarmStart == 1) return;
  for (std::uint8_t n = 1; n <= 3; ++n) {
    SetAnalogOutput(block, n, ReadAnalogCell(UnconnectedAnalog));
    SetAnalogOutput(block, static_cast<std::uint8_t>(n + 3), ReadAnalogCell(UnconnectedOne));
  }
}

float InputOrTop(std::int16_t block, std::uint8_t n) {
  return AnalogInputConnected(block, n) ? ReadAnalogInput(block, n) : OverflowValue;
}
}  // namespace

void FbExtrInit() { ExtrStartHelper(CurrentBlock); }

std::uint8_t FbExtrPara(ParamRequest* request, std::uint16_t* out) { return BlockNoParaStub(request, out); }

void FbExtrCalc() {
  const std::int16_t b = CurrentBlock;
  const ExtrResult r = ExtrSort(InputOrTop(b, 1), InputOrTop(b, 2), InputOrTop(b, 3));
  for (std::uint8_t i = 0; i < 3; ++i) {
    SetAnalogOutput(b, static_cast<std::uint8_t>(i + 1), r.value[i]);
    SetAnalogOutput(b, static_cast<std::uint8_t>(i + 4), r.number[i]);
  }
}

namespace {
const BlockTypeRegistrar Registrar(
    TYPE,
    RowFromTemplate(Template, {.calc = FbExtrCalc, .init = FbExtrInit, .para = FbExtrPara, .cost = 3, .group = 12}));
}  // namespace
