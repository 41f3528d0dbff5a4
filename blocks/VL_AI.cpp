// VL_AI (type 17): a four-channel analog input module of a remote-I/O node.
//
// Outputs "AI 1" .. "AI 4" (engineering values), "et-err", "slotid",
// "valid" (VlModule.h), "fail 1" .. "fail 4", "tcfail". Configuration as in
// VlAnalogInput.h ("MTyp" 0..7). Private words: the common three, per
// channel the conversion factor (f32), per channel the raw base (f32), then
// a request list of up to twelve entries.
#include "blocks/VlAnalogInput.h"
#include "blocks/VlModule.h"

namespace {
constexpr int TYPE = 17;
constexpr std::uint32_t FACTOR = vlmod::OWN;
constexpr std::uint32_t BASE = FACTOR + 16;
constexpr std::uint32_t LIST = BASE + 16;
constexpr std::uint32_t PRIVATE_END = LIST + vlmod::ListBytes(12);

constexpr ParamDescriptor Descriptors{nullptr, nullptr, vlai::AI_INT_CONFIG_ROWS, vlai::FLOAT_CONFIG_ROWS};
constexpr char Texts[] = "VL_AI           ";
constexpr BlockTemplate Template{.size = 208,
                                 .type = TYPE,
                                 .A = 4,
                                 .D = 8,
                                 .I = 1,
                                 .J = 0,
                                 .F = 0,
                                 .floatParams = nullptr,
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
                                 .M = 92};
static_assert(TemplateSizeWords(Template) == Template.size);
static_assert(PRIVATE_END == 2 * Template.M);
}  // namespace

void FbVlAiInit() { VlModuleStartPlain(CurrentBlock); }
void FbVlAiCalc() { CommitStagedParams(CurrentBlock); }
std::uint8_t FbVlAiPara(ParamRequest* request, std::uint16_t* out) { return StandardBlockPara(TYPE, request, out); }

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbVlAiCalc,
                                                                    .init = FbVlAiInit,
                                                                    .para = FbVlAiPara,
                                                                    .descriptors = &Descriptors,
                                                                    .cost = 10,
                                                                    .group = 0}));
}  // namespace
