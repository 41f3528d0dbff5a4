// OUT1 (type 116, fixed block 81): the unit's analog output 1, which can also
// switch. Its switching state is switchingOutput[0], its analog word
// analogOutputWord[0] with the calibration at NvImage 192 (gain) and 196
// (offset); see OutCommon.h. Defaults: digital mode, not inverted, signal kind
// 1 (0..100 %), range 0..100.
#include "blocks/OutCommon.h"

namespace {
constexpr int TYPE = 116;

constexpr std::int16_t IntConfigDefaults[] = {0, 0, 1};
constexpr ParamDescriptor Descriptors{nullptr, nullptr, OUT_INT_CONFIG_ROWS, OUT_FLOAT_CONFIG_ROWS};

constexpr char Texts[] = "OUT1            ";
constexpr BlockTemplate Template = OutTemplate(TYPE, Texts, IntConfigDefaults, true, 2);
static_assert(TemplateSizeWords(Template) == Template.size);
constexpr BlockNumberRange Numbers[] = {{81, 81}, {0, 0}};

constexpr OutType Out1{.type = TYPE, .bit = 1, .switchingIndex = 0, .wordIndex = 0, .calibration = NV_OUT1_CALIBRATION};
}  // namespace

void FbOut1Init() { OutInit<Template, Out1>(); }
void FbOut1Calc() { OutCalc<Template, Out1>(); }

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbOut1Calc,
                                                                    .init = FbOut1Init,
                                                                    .descriptors = &Descriptors,
                                                                    .allowed = Numbers,
                                                                    .key = 103,
                                                                    .cost = 5,
                                                                    .group = 102}));
}  // namespace
