// VL_DO (type 16): a digital output module of a remote-I/O node.
//
// Inputs "Slot x", "do 1" .. "do 8"; outputs "et-err", "slotid", "valid"
// (VlModule.h), then "fail 1" .. "fail 8". Integer configuration "MTyp"
// (0 "VL 551", 1 "VL 552"), then per output k "Inv k", "FMode k" (take the
// fail state on a bus failure) and "FStat k" (the fail state). Private
// words: the common three, then a request list of three entries.
#include "blocks/VlModule.h"

namespace {
constexpr int TYPE = 16;
constexpr std::uint32_t LIST = vlmod::OWN;
constexpr std::uint32_t PRIVATE_END = LIST + vlmod::ListBytes(3);

constexpr std::int16_t IntConfigDefaults[25] = {};
constexpr IntParamRow OnOff{0, 1, nullptr, nullptr, nullptr, nullptr};
constexpr IntParamRow IntConfigRows[25] = {OnOff, OnOff, OnOff, OnOff, OnOff, OnOff, OnOff, OnOff, OnOff,
                                           OnOff, OnOff, OnOff, OnOff, OnOff, OnOff, OnOff, OnOff, OnOff,
                                           OnOff, OnOff, OnOff, OnOff, OnOff, OnOff, OnOff};
constexpr ParamDescriptor Descriptors{nullptr, nullptr, IntConfigRows, nullptr};
constexpr char Texts[] = "VL_DO           ";
constexpr BlockTemplate Template{.size = 125,
                                 .type = TYPE,
                                 .A = 0,
                                 .D = 11,
                                 .I = 1,
                                 .J = 8,
                                 .F = 0,
                                 .floatParams = nullptr,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = 0,
                                 .floatConfig = nullptr,
                                 .K = 25,
                                 .intConfig = IntConfigDefaults,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 22};
static_assert(TemplateSizeWords(Template) == Template.size);
static_assert(PRIVATE_END == 2 * Template.M);
}  // namespace

void FbVlDoInit() { VlModuleStartPlain(CurrentBlock); }
void FbVlDoCalc() { CommitStagedParams(CurrentBlock); }
std::uint8_t FbVlDoPara(ParamRequest* request, std::uint16_t* out) { return StandardBlockPara(TYPE, request, out); }

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbVlDoCalc,
                                                                    .init = FbVlDoInit,
                                                                    .para = FbVlDoPara,
                                                                    .descriptors = &Descriptors,
                                                                    .cost = 2,
                                                                    .group = 19}));
}  // namespace
