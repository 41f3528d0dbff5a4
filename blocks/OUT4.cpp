// OUT4 (type 119, fixed block 84): the unit's switching output 4, state in
// switchingOutput[2]; see OutCommon.h. Defaults: digital mode, not inverted,
// range 0..100.
#include "blocks/OutCommon.h"

namespace {
constexpr int TYPE = 119;

// Mode and inversion only: there is no third entry for a signal kind, which the analog outputs
// have.
constexpr std::int16_t IntConfigDefaults[] = {0, 0};
constexpr ParamDescriptor Descriptors{nullptr, nullptr, OUT_INT_CONFIG_ROWS, OUT_FLOAT_CONFIG_ROWS};

constexpr char Texts[] = "OUT4            ";
// The false goes with wordIndex -1 below; OUT1 to OUT3 pass true and have a word index.
constexpr BlockTemplate Template = OutTemplate(TYPE, Texts, IntConfigDefaults, false, 2);
static_assert(TemplateSizeWords(Template) == Template.size);
constexpr BlockNumberRange Numbers[] = {{84, 84}, {0, 0}};

// The bit is 1 << 3, the fourth in the series 1, 2, 4, 8, 16. The switching index is 2 and not 3,
// because OUT3 takes no place in switchingOutput.
constexpr OutType Out4{.type = TYPE, .bit = 8, .switchingIndex = 2, .wordIndex = -1, .calibration = 0};
}  // namespace

// Init and calc must name the same template and type record, since both work on the same block.
void FbOut4Init() { OutInit<Template, Out4>(); }
void FbOut4Calc() { OutCalc<Template, Out4>(); }

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbOut4Calc,
                                                                    .init = FbOut4Init,
                                                                    .descriptors = &Descriptors,
                                                                    .allowed = Numbers,
                                                                    .key = 106,
                                                                    .cost = 3,
                                                                    .group = 102}));
}  // namespace
