// DUROV (type 93): the controller block with process-model adaptation.
//
// 10 analog inputs (X 1, X 2, X 3, Wext, OVC+, OVC-, Yp, Yhm, Yadd, Casc),
// 19 digital inputs (CONTR's without pi/p, d ovc+, d ovc-), 8 analog outputs
// as CONTR, 10 digital outputs (CONTR's without pi/p, o stab), 31 float
// parameters (W0 .. a, Tpause, Tpuls, Tm, thron, throff, Y2 .. Y0, dYopt,
// Xlimit, Tdrift, Tnoise, then the set Kp, Tn, Tv, Tp1, Tp2, VD, bW_p, cW_d,
// Tsat, Xsh), 4 integer parameters (PType, Drift, CSpeed, W Block), 3 float
// and 10 integer configuration values, 2 texts; 21 persistent words
// (ControllerRetained) and 1110 private words. Block numbers 100..450.
//
// It is built on the shared controller block code with its own layout row;
// the adaptation (DurovAdapt.h) replaces the core's parameter sets,
// self-tuning and PID elements.
#include "controllers/ControllerBlock.h"
#include "controllers/ControllerBlockCalc.h"
#include "controllers/ControllerBlockView.h"
#include "controllers/ControllerRows.h"
#include "runtime/display/pages/BlockPages.h"

using namespace ctl_block;

namespace {

constexpr float FloatDefaults[31] = {0,    100,  100, -32000, -32000, -32000, 0,  1,  0.1f, 0.3f, 30,
                                     0.2f, 0.2f, 0,   0,      100,    0,      20, 10, 30,   30,   1,
                                     40,   10,   5,   5,      4,      1,      0,  10, 0};
constexpr std::int16_t IntDefaults[4] = {1, 0, 1, 0};
constexpr float ConfigFloatDefaults[3] = {0.0f, 100.0f, 1.0f};
constexpr std::int16_t ConfigIntDefaults[10] = {1, 0, 0, 0, 1, 0, 0, 0, 0, 0};
constexpr char Texts[] = "DUROV           X-UNIT          ";

constexpr BlockTemplate Template{.size = 1411,
                                 .type = DUROV_TYPE,
                                 .A = 8,
                                 .D = 10,
                                 .I = 10,
                                 .J = 19,
                                 .F = 31,
                                 .floatParams = FloatDefaults,
                                 .P = 4,
                                 .intParams = IntDefaults,
                                 .C = 3,
                                 .floatConfig = ConfigFloatDefaults,
                                 .K = 10,
                                 .intConfig = ConfigIntDefaults,
                                 .T = 2,
                                 .texts = Texts,
                                 .N = 21,
                                 .dataWords = ControllerRetainedTemplate,
                                 .M = DUROV_PRIVATE_WORDS};
static_assert(TemplateSizeWords(Template) == 1411);

// Integer configuration 9 (XDp) is word 248 of the instance.
constexpr std::uint16_t XDP_WORD = 248;
static_assert(ControllerXdpWord(8, 10, 10, 19, 31, 4, 3, 9) == XDP_WORD);

constexpr std::int16_t DUROV_KC_CFUNC = 1;

// Float parameters by number (from 1); the set's ten values follow from
// DFP_SET1 on, in DurovSetValue order.
enum DurovFloatParam : int {
  DFP_W0 = 1,
  DFP_W100,
  DFP_W2,
  DFP_GRW_PLUS,
  DFP_GRW_MINUS,
  DFP_GRW2,
  DFP_N0,
  DFP_A,
  DFP_TPAUSE,
  DFP_TPULS,
  DFP_TM,
  DFP_THRON,
  DFP_THROFF,
  DFP_Y2,
  DFP_YMIN,
  DFP_YMAX,
  DFP_Y0,
  DFP_DYOPT,
  DFP_XLIMIT,
  DFP_TDRIFT,
  DFP_TNOISE,
  DFP_SET1
};
static_assert(DFP_SET1 - 1 + CONTROLLER_SET_VALUES == Template.F);

// CFunc, the kind of controller (DurovCoreTypeOf gives its core type).
enum DurovFunction : std::int16_t {
  DCF_TWO_POINT = 0,
  DCF_CONTINUOUS = 1,
  DCF_THREE_POINT = 2,
  DCF_CONT_SWITCH = 3,
  DCF_SWITCH_CONT = 4,
  DCF_SPLIT_RANGE = 5,
  DCF_STEPPING = 6,
  DCF_STEPPING_YP = 7,
  DCF_CONTINUOUS_YP = 8
};

std::int16_t StagedCFunc(std::int16_t block) {
  Ctl c;
  return c.Open(block) ? c.IntConfigStaged(int{DUROV_KC_CFUNC}) : 1;
}
float StagedFloat(std::int16_t block, int n) {
  Ctl c;
  return c.Open(block) ? c.FloatStaged(n) : 0.0f;
}

float DurovYminMin(std::int16_t block) {
  const std::int16_t f = StagedCFunc(block);
  if (CFuncIn(f, {DCF_TWO_POINT, DCF_CONTINUOUS, DCF_CONTINUOUS_YP})) return 0.0f;
  if (CFuncIn(f, {DCF_THREE_POINT, DCF_CONT_SWITCH})) return -100.0f;
  return -105.0f;
}
float DurovYminMax(std::int16_t block) { return StagedFloat(block, DFP_YMAX); }
float DurovYmaxMin(std::int16_t block) { return StagedFloat(block, DFP_YMIN); }
float DurovYmaxMax(std::int16_t block) {
  return CFuncIn(StagedCFunc(block), {DCF_TWO_POINT, DCF_THREE_POINT, DCF_SWITCH_CONT}) ? 100.0f : 105.0f;
}
std::int16_t DurovCFailMax(std::int16_t block) {
  return CFuncIn(StagedCFunc(block), {DCF_STEPPING, DCF_STEPPING_YP}) ? 2 : 4;
}
std::int16_t DurovCovcMax(std::int16_t block) {
  return CFuncIn(StagedCFunc(block), {DCF_STEPPING, DCF_STEPPING_YP}) ? 2 : 3;
}

constexpr FloatParamRow F(float lo, float hi, std::uint16_t kind) {
  return FloatParamRow{lo, hi, nullptr, nullptr, kind};
}
constexpr IntParamRow I(std::int16_t lo, std::int16_t hi) {
  return IntParamRow{lo, hi, nullptr, nullptr, nullptr, nullptr};
}

constexpr FloatParamRow FloatRows[31] = {
    {-29999.0f, 999999.0f, nullptr, &ContrStagedW100, XDP_WORD},
    {-29999.0f, 999999.0f, &ContrStagedW0, nullptr, XDP_WORD},
    {-29999.0f, 999999.0f, &ContrStagedW0, &ContrStagedW100, XDP_WORD},
    {-32000.0f, 999999.0f, &ContrGradientMin, nullptr, 3},
    {-32000.0f, 999999.0f, &ContrGradientMin, nullptr, 3},
    {-32000.0f, 999999.0f, &ContrGradientMin, nullptr, 3},
    F(-29999.0f, 999999.0f, 1),  // N0
    F(-9.99f, 99.99f, 2),        // a
    F(0.1f, 999999.0f, 1),       // Tpause
    F(0.1f, 2.0f, 1),            // Tpuls
    F(5.0f, 999999.0f, 0),       // Tm
    F(0.2f, 100.0f, 1),          // thron
    F(0.2f, 100.0f, 1),          // throff
    F(-105.0f, 105.0f, 1),       // Y2
    {-105.0f, 105.0f, &DurovYminMin, &DurovYminMax, 0},
    {-105.0f, 105.0f, &DurovYmaxMin, &DurovYmaxMax, 0},
    F(-105.0f, 105.0f, 1),    // Y0
    F(-100.0f, 100.0f, 0),    // dYopt
    F(0.5f, 999999.0f, 1),    // Xlimit
    F(0.0f, 999999.0f, 0),    // Tdrift
    F(0.0f, 999999.0f, 0),    // Tnoise
    F(0.001f, 999999.0f, 1),  // Kp
    F(0.0f, 999999.0f, 1),    // Tn
    F(0.0f, 999999.0f, 1),    // Tv
    F(0.4f, 999.9f, 1),       // Tp1
    F(0.4f, 999.9f, 1),       // Tp2
    F(1.0f, 999999.0f, 0),    // VD
    F(0.0f, 1.0f, 1),         // bW_p
    F(0.0f, 1.0f, 1),         // cW_d
    F(1.0f, 999999.0f, 0),    // Tsat
    F(0.0f, 999999.0f, 1),    // Xsh
};
constexpr IntParamRow IntRows[4] = {I(1, 2), I(0, 1), I(1, 3), CONTROLLER_W_BLOCK_ROW};
constexpr FloatParamRow ConfigFloatRows[3] = {CONTROLLER_CONFIG_FLOAT_ROWS(XDP_WORD)};
constexpr IntParamRow ConfigIntRows[10] = {
    I(0, 8),                                            // CFunc
    I(0, 2),                                            // CType
    I(0, 1),                                            // WFunc
    I(0, 1),                                            // CMode
    {0, 4, nullptr, &DurovCFailMax, nullptr, nullptr},  // CFail
    {0, 3, nullptr, &DurovCovcMax, nullptr, nullptr},   // COVC
    I(0, 2),                                            // WTrac
    I(0, 2),                                            // Ratio
    I(0, 3),                                            // XDp
    I(0, 2),                                            // Disp
};
constexpr ParamDescriptor Descriptors{IntRows, FloatRows, ConfigIntRows, ConfigFloatRows};

// Integer parameters.
constexpr int IP_PTYPE = 1, IP_DRIFT = 2, IP_CSPEED = 3;

bool DurovMarkFloat(ControllerInputs& in, int i, bool writeAll) {
  // i counts from 0, the parameter numbers from 1.
  switch (i + 1) {
    case DFP_W0:
    case DFP_W100:
      if (!writeAll) in.pendingRampRecalc = 1;
      return false;
    case DFP_GRW_PLUS:
    case DFP_GRW_MINUS:
    case DFP_GRW2: in.pendingRampRecalc = 1; return false;
    case DFP_W2: in.pendingRampRearm = 1; return false;
    case DFP_TPAUSE:
    case DFP_TPULS:
    case DFP_TM: in.pendingReset = 1; return false;
    case DFP_THRON:
    case DFP_THROFF: in.pendingHold = 1; return false;
    default: break;
  }
  // The set's value k (DurovSetValue order).
  const int k = i + 1 - DFP_SET1;
  if (k < 0 || k >= CONTROLLER_SET_VALUES) return false;
  in.pendingHold = 1;
  // Kp, Tn, Tv, VD, bW_p and cW_d are what the identification writes.
  return k == DSET_KP || k == DSET_TN || k == DSET_TV || k == DSET_VD || k == DSET_BWP || k == DSET_CWD;
}

void DurovRefresh(Ctl& c) {
  const float ts = c.st.sampleTime;
  RaiseToAtLeast(c, c.SetParam(0) + DSET_TP1, 4.0f * ts);
  RaiseToAtLeast(c, c.SetParam(0) + DSET_TP2, 4.0f * ts);
  CopySharedParams(c);
  for (int k = 0; k < CONTROLLER_SET_VALUES; ++k) c.par.paramSets[0][k] = c.FloatParam(c.SetParam(0) + k);
  c.ad.pTypeParam = c.IntParam(IP_PTYPE);
  c.ad.driftCompParam = static_cast<std::uint16_t>(c.IntParam(IP_DRIFT));
  c.ad.cSpeedParam = c.IntParam(IP_CSPEED);
}

}  // namespace

std::uint8_t DurovCoreTypeOf(std::int16_t cfunc) {
  switch (cfunc) {
    case DCF_TWO_POINT: return CORE_TWO_POINT;
    case DCF_CONTINUOUS: return CORE_CONTINUOUS;
    case DCF_SPLIT_RANGE: return CORE_SPLIT_RANGE;
    case DCF_CONTINUOUS_YP: return CORE_CONTINUOUS_YP;
    default: break;
  }
  // The others stand one below their core type (three-point .. stepping
  // with Yp); numbers past the core's 9 continue at its 16.
  int t = cfunc + 1;
  if (t > 9) t += 6;
  return static_cast<std::uint8_t>(t);
}

constexpr ControllerTypeLayout DurovLayout{
    .type = DUROV_TYPE,
    .sets = 1,
    .setValues = CONTROLLER_SET_VALUES,
    .setWriteFirst = 1,
    .floatCount = 31,
    .intCount = 4,
    .wBlockParam = 4,
    .poptParam = 0,
    .cascInput = 10,
    .parNoInput = 0,
    .blNoOutput = 8,
    .parNoOutput = 0,
    .xdpWord = XDP_WORD,
    .privateWords = DUROV_PRIVATE_WORDS,
    .adaptOff = DUROV_ADAPT_OFF,
    .blockStateOff = DUROV_BLOCK_STATE_OFF,
    .displayOff = DUROV_DISPLAY_OFF,
    .displayRoom = DUROV_DISPLAY_ROOM,
    .floatNo = {0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 10, 11, 19, 20, 21, 12, 13, 14, 15, 16, 17, 9, 18, 22},
    .intConfigNo = {0, 1, 2, 3, 4, 0, 5, 6, 7, 8, 9, 10, 0, 0},
    .dinNo = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19},
    .doutNo = {0, 1, 2, 3, 4, 5, 6, 7, 0, 8, 0, 9, 10},
    .coreTypeOf = &DurovCoreTypeOf,
    .adjustToFunction = &DurovAdjustToFunction,
    .refresh = &DurovRefresh,
    .markFloat = &DurovMarkFloat,
    .tuneStepDown = &DurovTuneStepDown,
    .tuneStepUp = &DurovTuneStepUp};

void FbDurovInit() { ControllerBlockInit(DurovLayout); }
void FbDurovCalc() { ControllerBlockCalc<Template, DurovLayout>(); }
std::uint8_t FbDurovPara(ParamRequest* request, std::uint16_t* out) {
  return ControllerBlockPara(DurovLayout, request, out);
}
void DurovConfigure(std::int16_t block) { ControllerConfigureBlock(block); }
void DurovRefreshParams(std::int16_t block) { ControllerRefreshBlockParams(block); }
void DurovAdjustToFunction(std::int16_t block) { ContrAdjustToFunction(block); }

std::int16_t DurovTuneStepDown(std::int16_t block, std::int16_t value) {
  return SetTuneOffer(block, CFuncIn(value, {9, 13, 14, 15, 16}) ? 11 : 10);
}
std::int16_t DurovTuneStepUp(std::int16_t block, std::int16_t value) {
  return SetTuneOffer(block, value == 12 ? 10 : 11);
}

namespace {
const BlockTypeRegistrar Registrar(DUROV_TYPE, RowFromTemplate(Template, {.calc = FbDurovCalc,
                                                                          .init = FbDurovInit,
                                                                          .para = FbDurovPara,
                                                                          .descriptors = &Descriptors,
                                                                          .cost = 115,
                                                                          .group = 23,
                                                                          .role = TYPE_ROLE_CONTROLLER}));
// DUROV's main page is CONTR's; its secondary page draws its own.
const BlockPageRegistrar PageRow({DUROV_TYPE, 1, ContrEntryTable, &ControllerPageBuild, &ControllerPageDraw, nullptr,
                                  nullptr, nullptr, PAGE_PLAIN});
const BlockPageRegistrar SecondaryPageRow({DUROV_TYPE + SECONDARY_PAGE_TYPE, 7, DurovSecondaryTable,
                                           &ControllerSecondaryBuild, &DurovSecondaryDraw, nullptr, nullptr, nullptr,
                                           PAGE_PLAIN});
const ControllerLayoutRegistrar LayoutRow(DurovLayout);
}  // namespace
