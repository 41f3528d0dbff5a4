// VL_DMS (type 22): a two-channel strain-gauge module of a remote-I/O node.
//
// Inputs "Slot x", then per channel c "set_t c", "res_t c", "zero_c" (tare,
// reset tare, zero on a rising edge to 1); outputs "AI 1", "AI 2", "et-err",
// "slotid", "valid" (VlModule.h), "fail 1", "fail 2", "ready". Float
// parameters per channel "x1in", "x1out", "x2in", "x2out"; float
// configuration per channel "Tf", "x0", "x100", "Cn"; integer configuration
// "MTyp" (only 0), "STyp 1", "Unit 1", "STyp 2", "Unit 2" (only 71 and 0),
// "Fail 1", "Fail 2".
//
// Private words: the common three; the correction factors a[2] and offsets
// b[2] (f32); a request list of twelve entries; the runtime request entry;
// u8 command index, u8 strain-gauge position, u8 pending[6], u8 last[6].
#include "blocks/VlModule.h"

namespace {
constexpr int TYPE = 22;
constexpr std::uint32_t FACTOR = vlmod::OWN;
constexpr std::uint32_t OFFSET = FACTOR + 8;
constexpr std::uint32_t LIST = OFFSET + 8;
constexpr std::uint32_t RUNTIME = LIST + vlmod::ListBytes(12);
constexpr std::uint32_t COMMAND_INDEX = RUNTIME + vlmod::ENTRY_BYTES;
constexpr std::uint32_t GAUGE_POSITION = COMMAND_INDEX + 1;
constexpr std::uint32_t PENDING = GAUGE_POSITION + 1;
constexpr std::uint32_t LAST = PENDING + 6;
constexpr std::uint32_t PRIVATE_END = LAST + 6;

constexpr float FloatParamDefaults[8] = {0.0f, 0.0f, 100.0f, 100.0f, 0.0f, 0.0f, 100.0f, 100.0f};
constexpr FloatParamRow FloatParamRows[8] = {USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW,
                                             USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW};
constexpr FloatParamRow FilterRow{0.0f, 999999.0f, nullptr, nullptr, 1};
constexpr FloatParamRow RangeRow{0.0f, 999999.0f, nullptr, nullptr, 0};
constexpr FloatParamRow NominalRow{0.0f, 4.0f, nullptr, nullptr, 3};
constexpr float FloatConfigDefaults[8] = {0.5f, 0.0f, 100000.0f, 1.0f, 0.5f, 0.0f, 100000.0f, 1.0f};
constexpr FloatParamRow FloatConfigRows[8] = {FilterRow, RangeRow, RangeRow, NominalRow,
                                              FilterRow, RangeRow, RangeRow, NominalRow};
constexpr IntParamRow Zero{0, 0, nullptr, nullptr, nullptr, nullptr};
constexpr IntParamRow Gauge{71, 71, nullptr, nullptr, nullptr, nullptr};
constexpr IntParamRow FailRow{0, 1, nullptr, nullptr, nullptr, nullptr};
constexpr std::int16_t IntConfigDefaults[7] = {0, 71, 0, 71, 0, 0, 0};
constexpr IntParamRow IntConfigRows[7] = {Zero, Gauge, Zero, Gauge, Zero, FailRow, FailRow};
constexpr ParamDescriptor Descriptors{nullptr, FloatParamRows, IntConfigRows, FloatConfigRows};
constexpr char Texts[] = "VL_DMS          ";
constexpr BlockTemplate Template{.size = 223,
                                 .type = TYPE,
                                 .A = 2,
                                 .D = 6,
                                 .I = 1,
                                 .J = 6,
                                 .F = 8,
                                 .floatParams = FloatParamDefaults,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = 8,
                                 .floatConfig = FloatConfigDefaults,
                                 .K = 7,
                                 .intConfig = IntConfigDefaults,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 97};
static_assert(TemplateSizeWords(Template) == Template.size);
static_assert(PRIVATE_END == 2 * Template.M);
}  // namespace

void FbVlDmsInit() { VlModuleStartPlain(CurrentBlock); }
void FbVlDmsCalc() { CommitStagedParams(CurrentBlock); }
std::uint8_t FbVlDmsPara(ParamRequest* request, std::uint16_t* out) { return StandardBlockPara(TYPE, request, out); }

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbVlDmsCalc,
                                                                    .init = FbVlDmsInit,
                                                                    .para = FbVlDmsPara,
                                                                    .descriptors = &Descriptors,
                                                                    .cost = 10,
                                                                    .group = 19}));
}  // namespace
