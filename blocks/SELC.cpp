// SELC (type 33): one of two sets of four constants.
//
// "d 1" = 0 puts out "C 1.1".."C 1.4" (default 0), otherwise "C 2.1".."C 2.4"
// (default 1). Standard float-parameter access and commit.
#include "blocks/BlockSupport.h"
#include "blocks/SelectionFamily.h"

namespace {
constexpr int TYPE = 33;
constexpr char Texts[] = "SELC            ";
constexpr float FloatDefaults[8] = {0, 0, 0, 0, 1, 1, 1, 1};
constexpr FloatParamRow FloatRows[8] = {USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW,
                                        USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW};
constexpr ParamDescriptor Descriptors{nullptr, FloatRows, nullptr, nullptr};
constexpr BlockTemplate Template{.size = 66,
                                 .type = TYPE,
                                 .A = 4,
                                 .D = 0,
                                 .I = 0,
                                 .J = 1,
                                 .F = 8,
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
// Fails the build when a count in the template changes and .size does not follow.
static_assert(TemplateSizeWords(Template) == Template.size);

// With WarmStart at 1 the outputs are left as they are, so readers go on seeing the earlier
// values. On any other start all four get the value read from the UnconnectedAnalog cell, which
// stands until the first calc picks a set.
void SelcStartHelper(std::int16_t block) {
  if (WarmStart == 1) return;
  const auto pins = BlockPins<Template>::Of(block);
  for (unsigned n = 1; n <= 4; ++n) pins.SetAnalogOutput(n, ReadAnalogCell(UnconnectedAnalog));
}
}  // namespace

void FbSelcInit() { SelcStartHelper(CurrentBlock); }

void FbSelcCalc() {
  const std::int16_t b = CurrentBlock;
  const auto pins = BlockPins<Template>::Of(b);
  // Gives the number of the first parameter in the chosen set; any nonzero word picks the second
  // set. With "d 1" = 1, first is 5, so n = 2 puts parameter 7 ("C 2.3") on output 3.
  const unsigned first = pins.DigitalInput(1) == 0 ? 1 : 5;
  for (unsigned n = 0; n < 4; ++n) pins.SetAnalogOutput(n + 1, pins.FloatParam(first + n));
  // Follows the output loop, so the four outputs of a pass come from the same parameter set.
  CommitStagedParams(pins, b);
}

namespace {
// Built during static initialisation, which enters the type without a call from elsewhere in this
// file. The row keeps the address of Descriptors, which therefore needs static storage.
const BlockTypeRegistrar Registrar(
    TYPE,
    RowFromTemplate(Template,
                    {.calc = FbSelcCalc, .init = FbSelcInit, .descriptors = &Descriptors, .cost = 1, .group = 12}));
}  // namespace
