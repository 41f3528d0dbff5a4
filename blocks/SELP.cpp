// SELP (type 34): one of three parameters or the analog input.
//
// "d 1" (high bit) and "d 2" choose "C 1", "C 2", "C 3" or, with both set,
// the input "X 1". Standard float-parameter access and commit.
#include "blocks/BlockSupport.h"
#include "blocks/SelectionFamily.h"

namespace {
constexpr int TYPE = 34;
constexpr char Texts[] = "SELP            ";
// Until a parameter is changed, the three constant choices all put out 0 and only the fourth
// choice passes a live signal.
constexpr float FloatDefaults[3] = {0, 0, 0};
constexpr FloatParamRow FloatRows[3] = {USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW};
constexpr ParamDescriptor Descriptors{nullptr, FloatRows, nullptr, nullptr};
constexpr BlockTemplate Template{.size = 44,
                                 .type = TYPE,
                                 .A = 1,
                                 .D = 0,
                                 .I = 1,
                                 .J = 2,
                                 .F = 3,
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
// .size has to follow the pin, parameter and text counts, otherwise the build stops here.
static_assert(TemplateSizeWords(Template) == Template.size);

}  // namespace

// Forms a choice 0..3 from the two digital inputs and writes the single output from either a
// parameter or the input, then commits.
void FbSelpCalc() {
  const std::int16_t b = CurrentBlock;
  const auto pins = BlockPins<Template>::Of(b);
  // "d 1" weighs 2 and "d 2" weighs 1: "d 1" = 1 with "d 2" = 0 gives s = 2, which selects
  // parameter 3 ("C 3").
  const int s = SelectByTwo(pins.DigitalInput(1), pins.DigitalInput(2));
  // Choice 3 has to be split off first, since s + 1 would be 4 and the template has only three
  // float parameters. Only the selected source is read.
  pins.SetAnalogOutput(1, s == 3 ? pins.AnalogInput(1) : pins.FloatParam(static_cast<unsigned>(s + 1)));
  // Runs for choice 3 as well, so parameter changes are taken over even while "X 1" is being
  // passed.
  CommitStagedParams(pins, b);
}

namespace {
const BlockTypeRegistrar Registrar(
    TYPE, RowFromTemplate(Template, {.calc = FbSelpCalc, .descriptors = &Descriptors, .cost = 1, .group = 13}));
}  // namespace
