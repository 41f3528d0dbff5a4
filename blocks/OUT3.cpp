// OUT3 (type 118, fixed block 83): the unit's analog output 3. Its switching
// state stays inside the block (a private byte that every start pass clears)
// and shows only through signal kind 0; its analog word is analogOutputWord[2]
// with the calibration at NvImage 184 (gain) and 188 (offset); see
// OutCommon.h. Defaults: analog mode, not inverted, signal kind 1, range
// 0..100.
#include "blocks/OutCommon.h"

namespace {
constexpr int TYPE = 118;

constexpr std::int16_t IntConfigDefaults[] = {1, 0, 1};
constexpr ParamDescriptor Descriptors{nullptr, nullptr, OUT_INT_CONFIG_ROWS, OUT_FLOAT_CONFIG_ROWS};

constexpr char Texts[] = "OUT3            ";
constexpr BlockTemplate Template = OutTemplate(TYPE, Texts, IntConfigDefaults, true, 3);
static_assert(TemplateSizeWords(Template) == Template.size);
constexpr BlockNumberRange Numbers[] = {{83, 83}, {0, 0}};

constexpr OutType Out3{
    .type = TYPE, .bit = 4, .switchingIndex = -1, .wordIndex = 2, .calibration = NV_OUT3_CALIBRATION};
}  // namespace

void FbOut3Init() { OutInit<Template, Out3>(); }
void FbOut3Calc() { OutCalc<Template, Out3>(); }

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbOut3Calc,
                                                                    .init = FbOut3Init,
                                                                    .descriptors = &Descriptors,
                                                                    .allowed = Numbers,
                                                                    .key = 105,
                                                                    .cost = 5,
                                                                    .group = 102}));
}  // namespace
