// VL_AI+ (type 19): a four-channel analog input module of a remote-I/O node
// with a two-point correction per channel and the analog input page.
//
// Inputs "Slot x", "lock", "hide"; outputs "AI 1" .. "AI 4", "et-err",
// "slotid", "valid" (VlModule.h), "fail 1" .. "fail 4", "tcfail". Float
// parameters 4k - 3 .. 4k: "x1in k", "x1out k", "x2in k", "x2out k", the two
// correction points of channel k. Configuration as in VlAnalogInput.h
// ("MTyp" 0..8).
//
// Private words: the common three; per channel, as arrays of four f32: raw
// minimum, raw maximum, engineering minimum, engineering maximum, plain
// factor C and offset D, corrected factor A and offset B; a request list of
// up to sixteen entries; the AnalogInputDisplayArea; in the last word the
// page channel (i16).
#include "blocks/VlAnalogInput.h"
#include "blocks/VlModule.h"
#include "runtime/display/AnalogInputDisplayArea.h"

namespace {
constexpr int TYPE = 19;
constexpr std::uint32_t RAW_MIN = vlmod::OWN;
constexpr std::uint32_t RAW_MAX = RAW_MIN + 16;
constexpr std::uint32_t ENG_MIN = RAW_MAX + 16;
constexpr std::uint32_t ENG_MAX = ENG_MIN + 16;
constexpr std::uint32_t PLAIN_FACTOR = ENG_MAX + 16;
constexpr std::uint32_t PLAIN_OFFSET = PLAIN_FACTOR + 16;
constexpr std::uint32_t FACTOR = PLAIN_OFFSET + 16;
constexpr std::uint32_t OFFSET = FACTOR + 16;
constexpr std::uint32_t LIST = OFFSET + 16;
constexpr std::uint32_t AREA = LIST + vlmod::ListBytes(16);
constexpr std::uint32_t PAGE_CHANNEL = 444;
constexpr std::uint32_t PRIVATE_END = PAGE_CHANNEL + 2;

constexpr float FloatParamDefaults[16] = {0.0f, 0.0f, 100.0f, 100.0f, 0.0f, 0.0f, 100.0f, 100.0f,
                                          0.0f, 0.0f, 100.0f, 100.0f, 0.0f, 0.0f, 100.0f, 100.0f};
constexpr FloatParamRow FloatParamRows[16] = {USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW,
                                              USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW,
                                              USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW,
                                              USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW};
constexpr ParamDescriptor Descriptors{nullptr, FloatParamRows, vlai::AI_PLUS_INT_CONFIG_ROWS, vlai::FLOAT_CONFIG_ROWS};
constexpr char Texts[] = "VL_AI+          ";
constexpr BlockTemplate Template{.size = 407,
                                 .type = TYPE,
                                 .A = 4,
                                 .D = 8,
                                 .I = 1,
                                 .J = 2,
                                 .F = 16,
                                 .floatParams = FloatParamDefaults,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = vlai::C,
                                 .floatConfig = vlai::FLOAT_CONFIG_DEFAULTS,
                                 .K = vlai::K,
                                 .intConfig = vlai::INT_CONFIG_DEFAULTS,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 223};
static_assert(TemplateSizeWords(Template) == Template.size);
static_assert(PRIVATE_END == 2 * Template.M);
static_assert(AREA == 328 && AREA + analog_input_area::kSize <= PAGE_CHANNEL,
              "the display area fits between the request list and the page channel");
}  // namespace

void FbVlAiPlusInit() { VlModuleStartPlain(CurrentBlock); }
void FbVlAiPlusCalc() { CommitStagedParams(CurrentBlock); }
std::uint8_t FbVlAiPlusPara(ParamRequest* request, std::uint16_t* out) { return StandardBlockPara(TYPE, request, out); }

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbVlAiPlusCalc,
                                                                    .init = FbVlAiPlusInit,
                                                                    .para = FbVlAiPlusPara,
                                                                    .descriptors = &Descriptors,
                                                                    .cost = 10,
                                                                    .group = 19}));
}  // namespace
