// VL_AO (type 18): a four-channel analog output module of a remote-I/O node.
//
// Inputs "Slot x", "AO 1" .. "AO 4"; outputs "et-err", "slotid", "valid"
// (VlModule.h), "fail 1" .. "fail 4". Float configuration "x0 k", "x100 k";
// integer configuration "MTyp" (0 "VL 531-0", 1 "VL 531-1", 2 "VL 531-2"),
// "OTyp 1" .. "OTyp 4" (10 0..10 V, 11 -10..10 V, 20 0..20 mA, 21
// 4..20 mA), "Fail 1" .. "Fail 4" (0 off, 1 freeze). Private words: the
// common three, per channel the conversion factor and the raw base (f32),
// then a request list of four entries.
#include "blocks/AinpCommon.h"
#include "blocks/VlModule.h"

namespace {
constexpr int TYPE = 18;
constexpr std::uint32_t FACTOR = vlmod::OWN;
constexpr std::uint32_t BASE = FACTOR + 16;
constexpr std::uint32_t LIST = BASE + 16;
constexpr std::uint32_t PRIVATE_END = LIST + vlmod::ListBytes(4);

constexpr std::uint8_t MTYP = 1;

// Allowed output types: channels 1 and 2 allow 0..10 V under models 0 and 1,
// channels 3 and 4 under model 0 only; the others allow -10..10 V instead.
constexpr std::int16_t Unipolar[] = {10, 20, 21};
constexpr std::int16_t Bipolar[] = {11, 20, 21};
int Model(std::int16_t mtyp) { return mtyp >= 0 && mtyp <= 2 ? mtyp : 0; }
bool UnipolarChannel(int model, int k) { return k <= 2 ? model <= 1 : model == 0; }
template <int Channel>
std::int16_t OutputTypeNext(std::int16_t block, std::int16_t value) {
  return UnipolarChannel(Model(GetNewIntConfig(block, MTYP)), Channel) ? EnumWalkNext(Unipolar, 3, value)
                                                                       : EnumWalkNext(Bipolar, 3, value);
}
template <int Channel>
std::int16_t OutputTypePrevious(std::int16_t block, std::int16_t value) {
  return UnipolarChannel(Model(GetNewIntConfig(block, MTYP)), Channel) ? EnumWalkPrevious(Unipolar, 3, value)
                                                                       : EnumWalkPrevious(Bipolar, 3, value);
}
template <int Channel>
constexpr IntParamRow OutputTypeRow{
    ENUM_LIMITS, 0, nullptr, nullptr, OutputTypePrevious<Channel>, OutputTypeNext<Channel>};

constexpr IntParamRow FailRow{0, 1, nullptr, nullptr, nullptr, nullptr};
constexpr std::int16_t IntConfigDefaults[9] = {0, 20, 20, 20, 20, 0, 0, 0, 0};
constexpr IntParamRow IntConfigRows[9] = {{0, 2, nullptr, nullptr, nullptr, nullptr},
                                          OutputTypeRow<1>,
                                          OutputTypeRow<2>,
                                          OutputTypeRow<3>,
                                          OutputTypeRow<4>,
                                          FailRow,
                                          FailRow,
                                          FailRow,
                                          FailRow};
constexpr float FloatConfigDefaults[8] = {0.0f, 100.0f, 0.0f, 100.0f, 0.0f, 100.0f, 0.0f, 100.0f};
constexpr FloatParamRow FloatConfigRows[8] = {USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW,
                                              USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW};
constexpr ParamDescriptor Descriptors{nullptr, nullptr, IntConfigRows, FloatConfigRows};
constexpr char Texts[] = "VL_AO           ";
constexpr BlockTemplate Template{.size = 135,
                                 .type = TYPE,
                                 .A = 0,
                                 .D = 7,
                                 .I = 5,
                                 .J = 0,
                                 .F = 0,
                                 .floatParams = nullptr,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = 8,
                                 .floatConfig = FloatConfigDefaults,
                                 .K = 9,
                                 .intConfig = IntConfigDefaults,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 44};
static_assert(TemplateSizeWords(Template) == Template.size);
static_assert(PRIVATE_END == 2 * Template.M);
}  // namespace

void FbVlAoInit() { VlModuleStartPlain(CurrentBlock); }
void FbVlAoCalc() { CommitStagedParams(CurrentBlock); }
std::uint8_t FbVlAoPara(ParamRequest* request, std::uint16_t* out) { return StandardBlockPara(TYPE, request, out); }

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbVlAoCalc,
                                                                    .init = FbVlAoInit,
                                                                    .para = FbVlAoPara,
                                                                    .descriptors = &Descriptors,
                                                                    .cost = 13,
                                                                    .group = 19}));
}  // namespace
