// CONST (type 126, fixed block 99): sixteen constant values ("Y 1".."Y 16",
// the float parameters) and the digital constants 0 and 1.
//
// Single writes take NO_VALUE or -29999..999999; the write-all 4000 takes
// anything from -32000 to 999999 and names the first value outside.
#include "blocks/BlockSupport.h"
#include "interfaces/LeBytes.h"

namespace {
// Puts sixteen stored constants on the analog outputs and fixes the two digital outputs at 0 and
// 1. The outputs are filled at init; after that the calc copies nothing itself but hands
// CopyToOutputs to the commit of staged parameters. Single writes go through the standard para,
// while the write-all is checked here, held as pending values and staged for that commit.
constexpr int TYPE = 126;
constexpr int VALUES = 16;
constexpr float FloatDefaults[VALUES] = {};
constexpr char Texts[] = "CONST           ";
// The row's plain minimum is NO_VALUE_F so that the marker passes; this function supplies the
// -29999 bound for ordinary numbers. The bound is the same for any block, so the argument goes
// unused.
float ConstMinimum(std::int16_t) { return -29999.0f; }
constexpr FloatParamRow Row{NO_VALUE_F, 999999.0f, &ConstMinimum, nullptr, 3};
constexpr FloatParamRow FloatRows[VALUES] = {Row, Row, Row, Row, Row, Row, Row, Row,
                                             Row, Row, Row, Row, Row, Row, Row, Row};
constexpr ParamDescriptor Descriptors{nullptr, FloatRows, nullptr, nullptr};
constexpr BlockTemplate Template{.size = 122,
                                 .type = TYPE,
                                 .A = 16,
                                 .D = 2,
                                 .I = 0,
                                 .J = 0,
                                 .F = VALUES,
                                 .floatParams = FloatDefaults,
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
// Ties the hand-written size to the counts above: changing a count without the size stops the
// build.
static_assert(TemplateSizeWords(Template) == Template.size);
constexpr BlockNumberRange Numbers[] = {{99, 99}, {0, 0}};

using Pins = BlockPins<Template>;

void CopyValues(const Pins& pins) {
  for (unsigned n = 1; n <= VALUES; ++n) pins.SetAnalogOutput(n, pins.FloatParam(n));
}
void CopyToOutputs(std::int16_t block) { CopyValues(Pins::Of(block)); }
}  // namespace

void FbConstInit() {
  const auto pins = Pins::Of(CurrentBlock);
  pins.SetDigitalOutput(1, 0);
  pins.SetDigitalOutput(2, 1);
  CopyValues(pins);
}

// Works in two passes, first loading and checking the sixteen values, then writing them, so a
// refused request leaves the pending parameters untouched.
std::uint8_t FbConstPara(ParamRequest* request, std::uint16_t* out) {
  if (request->code != CODE_ALL_PARAMS) return StandardBlockPara(TYPE, request, out);
  *out = 0;
  if (BlockTypeOf(request->block) != TYPE) return PARAM_NO_BLOCK;
  if (const std::uint8_t shape = CheckRequestShape(request, 1, VALUES); shape != PARAM_OK) return shape;
  float values[VALUES];
  for (int i = 0; i < VALUES; ++i) {
    values[i] = le::LoadF32(request->data, MultiFloatOffset(1, static_cast<std::uint32_t>(i)));
    // The negated range test also refuses NaN, which fails both comparisons. The position is
    // reported from 1: if the third value is 1000000, out becomes 3.
    if (!(values[i] >= NO_VALUE_F && values[i] <= 999999.0f)) {
      *out = static_cast<std::uint16_t>(i + 1);
      return PARAM_LIMITS;
    }
  }
  for (int i = 0; i < VALUES; ++i) SetPendingFloatParam(request->block, static_cast<std::uint8_t>(i + 1), values[i]);
  // Staged once after the last value, so the commit gets the sixteen as one set.
  StageFloatParams(request->block);
  return PARAM_OK;
}

void FbConstCalc() { CommitStagedParams(CurrentBlock, &CopyToOutputs); }

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbConstCalc,
                                                                    .init = FbConstInit,
                                                                    .para = FbConstPara,
                                                                    .descriptors = &Descriptors,
                                                                    .allowed = Numbers,
                                                                    .key = 8,
                                                                    .cost = 1,
                                                                    .group = 104}));
}  // namespace
