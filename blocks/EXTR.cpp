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

using Pins = BlockPins<Template>;

void ExtrStartHelper(std::int16_t block) {
  if (WarmStart == 1) return;
  const auto pins = Pins::Of(block);
  for (unsigned n = 1; n <= 3; ++n) {
    pins.SetAnalogOutput(n, ReadAnalogCell(UnconnectedAnalog));
    pins.SetAnalogOutput(n + 3, ReadAnalogCell(UnconnectedOne));
  }
}

float InputOrTop(const Pins& pins, unsigned n) {
  const std::uint32_t cell = pins.AnalogSlotCell(n);
  return cell != UnconnectedAnalog ? ReadAnalogCell(cell) : OverflowValue;
}
}  // namespace

void FbExtrInit() { ExtrStartHelper(CurrentBlock); }

std::uint8_t FbExtrPara(ParamRequest* request, std::uint16_t* out) { return BlockNoParaStub(request, out); }

void FbExtrCalc() {
  const auto pins = Pins::Of(CurrentBlock);
  const ExtrResult r = ExtrSort(InputOrTop(pins, 1), InputOrTop(pins, 2), InputOrTop(pins, 3));
  for (unsigned i = 0; i < 3; ++i) {
    pins.SetAnalogOutput(i + 1, r.value[i]);
    pins.SetAnalogOutput(i + 4, r.number[i]);
  }
}

namespace {
const BlockTypeRegistrar Registrar(
    TYPE,
    RowFromTemplate(Template, {.calc = FbExtrCalc, .init = FbExtrInit, .para = FbExtrPara, .cost = 3, .group = 12}));
}  // namespace
