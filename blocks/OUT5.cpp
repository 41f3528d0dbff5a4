// OUT5 (type 120, fixed block 85): the unit's switching output 5, state in
// switchingOutput[3]; see OutCommon.h. Defaults: digital mode, not inverted,
// range 0..100.
#include "blocks/OutCommon.h"

namespace {
constexpr int TYPE = 120;

// Two entries, mode and inversion; a signal kind is absent as in OUT4.
constexpr std::int16_t IntConfigDefaults[] = {0, 0};
constexpr ParamDescriptor Descriptors{nullptr, nullptr, OUT_INT_CONFIG_ROWS, OUT_FLOAT_CONFIG_ROWS};

constexpr char Texts[] = "OUT5            ";
constexpr BlockTemplate Template = OutTemplate(TYPE, Texts, IntConfigDefaults, false, 2);
static_assert(TemplateSizeWords(Template) == Template.size);
// The single range 85..85 ties the type to one block number; the pair {0, 0} closes the list.
constexpr BlockNumberRange Numbers[] = {{85, 85}, {0, 0}};

// The bit must differ from those of the other outputs: 16 is 1 << 4. Switching index 3 follows
// OUT4's 2, and -1 stands for no analog word, so the calibration is left at 0.
constexpr OutType Out5{.type = TYPE, .bit = 16, .switchingIndex = 3, .wordIndex = -1, .calibration = 0};
}  // namespace

// Template and record are compile-time arguments, so the shared code is instantiated separately
// for this output.
void FbOut5Init() { OutInit<Template, Out5>(); }
void FbOut5Calc() { OutCalc<Template, Out5>(); }

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbOut5Calc,
                                                                    .init = FbOut5Init,
                                                                    .descriptors = &Descriptors,
                                                                    .allowed = Numbers,
                                                                    .key = 107,
                                                                    .cost = 3,
                                                                    .group = 102}));
}  // namespace
