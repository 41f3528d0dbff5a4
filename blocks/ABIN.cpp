// ABIN (type 71): converts between an analog value and eight digital
// signals.
//
// Integer configuration "Select": 0 binary, 1 BCD, 2 one of eight. "X 1" is
// put out on "z 1".."z 8"; "d 1".."d 8" are read back into "Y 1".
#include "blocks/BlockSupport.h"
#include "blocks/ConversionFamily.h"

namespace {
// Converts in both directions in a single calc call, using one Select value for both. Calc copies
// the eight digital inputs into an array, lets AbinConvert work out the analog result and the
// eight output signals, and then writes both to the pins. Init and calc act on the block in
// CurrentBlock, and the registrar at the end makes them known under the type number.
constexpr int TYPE = 71;
constexpr std::int16_t IntConfigDefaults[1] = {0};
constexpr char Texts[] = "ABIN            ";
// Limits Select to 0 to 2, the three codes; the default of 0 lies inside.
constexpr IntParamRow IntConfigRows[1] = {{0, 2, nullptr, nullptr, nullptr, nullptr}};
constexpr ParamDescriptor Descriptors{nullptr, nullptr, IntConfigRows, nullptr};
constexpr BlockTemplate Template{.size = 54,
                                 .type = TYPE,
                                 .A = 1,
                                 .D = 8,
                                 .I = 1,
                                 .J = 8,
                                 .F = 0,
                                 .floatParams = nullptr,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = 0,
                                 .floatConfig = nullptr,
                                 .K = 1,
                                 .intConfig = IntConfigDefaults,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 0};
static_assert(TemplateSizeWords(Template) == Template.size);

void AbinStartHelper(std::int16_t block) {
  StandardStartHelper(block);
  // On a warm start the digital outputs keep their last values; any other start clears them until
  // the first calc.
  if (WarmStart != 1) {
    const auto pins = BlockPins<Template>::Of(block);
    for (unsigned n = 1; n <= 8; ++n) pins.SetDigitalOutput(n, 0);
  }
}
}  // namespace

void FbAbinInit() { AbinStartHelper(CurrentBlock); }

void FbAbinCalc() {
  const auto pins = BlockPins<Template>::Of(CurrentBlock);
  // The arrays count from 0 and the pins from 1, so in[0] is "d 1" and out[7] is "z 8". The out
  // array has no initial values: AbinConvert must fill all eight elements, whatever Select is.
  std::uint16_t in[8], out[8];
  for (unsigned n = 0; n < 8; ++n) in[n] = pins.DigitalInput(n + 1);
  float y = 0.0f;
  AbinConvert(pins.IntConfig(1), pins.AnalogInput(1), in, out, &y);
  pins.SetAnalogOutput(1, y);
  for (unsigned n = 0; n < 8; ++n) pins.SetDigitalOutput(n + 1, out[n]);
}

namespace {
const BlockTypeRegistrar Registrar(
    TYPE,
    RowFromTemplate(Template,
                    {.calc = FbAbinCalc, .init = FbAbinInit, .descriptors = &Descriptors, .cost = 4, .group = 9}));
}  // namespace
