// OUT2 (type 117, fixed block 82): the unit's analog output 2, which can also
// switch. Its switching state is switchingOutput[1], its analog word
// analogOutputWord[1] with the calibration at NvImage 200 (gain) and 204
// (offset); see OutCommon.h. Defaults: digital mode, not inverted, signal kind
// 1 (0..100 %), range 0..100.
#include "blocks/OutCommon.h"

namespace {
constexpr int TYPE = 117;

constexpr std::int16_t IntConfigDefaults[] = {0, 0, 1};
constexpr ParamDescriptor Descriptors{nullptr, nullptr, OUT_INT_CONFIG_ROWS, OUT_FLOAT_CONFIG_ROWS};

constexpr char Texts[] = "OUT2            ";
constexpr BlockTemplate Template = OutTemplate(TYPE, Texts, IntConfigDefaults, true, 2);
static_assert(TemplateSizeWords(Template) == Template.size);
constexpr BlockNumberRange Numbers[] = {{82, 82}, {0, 0}};

constexpr OutType Out2{.type = TYPE, .bit = 2, .switchingIndex = 1, .wordIndex = 1, .calibration = NV_OUT2_CALIBRATION};
}  // namespace

void FbOut2Init() { OutInit<Template, Out2>(); }
void FbOut2Calc() { OutCalc<Template, Out2>(); }

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbOut2Calc,
                                                                    .init = FbOut2Init,
                                                                    .descriptors = &Descriptors,
                                                                    .allowed = Numbers,
                                                                    .key = 104,
                                                                    .cost = 5,
                                                                    .group = 102}));
}  // namespace
