// TRUNC (type 72): the integer part of "X 1" toward zero, as a float.
#include "blocks/BlockSupport.h"
#include "blocks/ConversionFamily.h"

namespace {
constexpr int TYPE = 72;
constexpr char Texts[] = "TRUNC           ";
static_assert(sizeof(Texts) == 16 + 1);
constexpr BlockTemplate Template{.size = 28, .type = TYPE, .A = 1, .D = 0, .I = 1, .J = 0,
                                 .F = 0, .floatParams = nullptr, .P = 0, .intParams = nullptr,
                                 .C = 0, .floatConfig = nullptr, .K = 0, .intConfig = nullptr,
                                 .T = 1, .texts = Texts, .N = 0, .dataWords = nullptr, .M = 0};
static_assert(TemplateSizeWords(Template) == Template.size);

void TruncStartHelper(std::int16_t block) { StandardStartHelper(block); }
void TruncDeriveHelper(std::int16_t) {}
}  // namespace

void FbTruncInit() {
  TruncStartHelper(CurrentBlock);
  TruncDeriveHelper(CurrentBlock);
}

std::uint8_t FbTruncPara(ParamRequest* request, std::uint16_t* out) { return BlockNoParaStub(request, out); }

void FbTruncCalc() {
  const std::int16_t b = CurrentBlock;
  SetAnalogOutput(b, 1, TruncValue(ReadAnalogInput(b, 1)));
}

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, FbTruncCalc, FbTruncInit, FbTruncPara, nullptr,
                                                         GENERAL_BLOCK_NUMBERS, 0, 1, 9));
}  // namespace
