// TRST (type 32): "Y 1" tracks "X 1" while "hold" is 0 and keeps its value
// while "hold" is not 0.
#include "blocks/BlockSupport.h"

namespace {
constexpr int TYPE = 32;
constexpr char Texts[] = "TRST            ";
static_assert(sizeof(Texts) == 16 + 1);
constexpr BlockTemplate Template{.size = 30, .type = TYPE, .A = 1, .D = 0, .I = 1, .J = 1,
                                 .F = 0, .floatParams = nullptr, .P = 0, .intParams = nullptr,
                                 .C = 0, .floatConfig = nullptr, .K = 0, .intConfig = nullptr,
                                 .T = 1, .texts = Texts, .N = 0, .dataWords = nullptr, .M = 0};
static_assert(TemplateSizeWords(Template) == Template.size);

void TrstStartHelper(std::int16_t block) { StandardStartHelper(block); }
void TrstDeriveHelper(std::int16_t) {}
}  // namespace

void FbTrstInit() {
  TrstStartHelper(CurrentBlock);
  TrstDeriveHelper(CurrentBlock);
}

std::uint8_t FbTrstPara(ParamRequest* request, std::uint16_t* out) { return BlockNoParaStub(request, out); }

void FbTrstCalc() {
  const std::int16_t b = CurrentBlock;
  if (ReadDigitalInput(b, 1) == 0) SetAnalogOutput(b, 1, ReadAnalogInput(b, 1));
}

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, FbTrstCalc, FbTrstInit, FbTrstPara, nullptr,
                                                         GENERAL_BLOCK_NUMBERS, 0, 1, 12));
}  // namespace
