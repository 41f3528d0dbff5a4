// The controller blocks around the controller core: CONTR (90), CONTR+ (91)
// and DUROV (93).
//
// All are written once against a per-type layout (counts, the element
// numbers that differ, the private offsets); CONTR+ is CONTR with an input and
// an output ParNo, six parameter sets instead of one and the integer
// parameter POpt; DUROV has fewer elements, its own parameter list and its
// adaptation record in the private words (below).
//
// Private words of CONTR and CONTR+, in this order (byte offsets):
//
//   off   size  record
//   0     110   ControllerInputs
//   110   60    ControllerOutputs
//   170   352   ControllerParams
//   522   40    ControllerConfig
//   562   448   ControllerState
//   1010  18    ControllerBlockState (9 words, below)
//   1028  308   ControllerDisplayRecord (271 used)
//
// The persistent data words (21) hold ControllerRetained.
//
// Change marks: FbContrPara sets the pending marks of ControllerInputs;
// LatchParamChangeMarks moves them to the core's requests when staged floats
// become active.
//
// FbContrPara results: 0, 'i' code not defined, 'l' value outside its limits
// (*out the 1-based position of the first bad value of a multi-value write),
// 'y' / 'z' wrong request shape. Reads put their answer at data[0] and its
// length into *out.
#pragma once

#include <cstddef>
#include <array>
#include <cstdint>

#include "controllers/ControllerLink.h"

#include "controllers/ControllerCore.h"
#include "runtime/display/pages/ControllerDisplayRecord.h"
#include "controllers/DurovAdapt.h"
#include "runtime/engine/BlockContract.h"

constexpr std::size_t CTL_INPUTS_OFF = 0;
constexpr std::size_t CTL_OUTPUTS_OFF = 110;
constexpr std::size_t CTL_PARAMS_OFF = 170;
constexpr std::size_t CTL_CONFIG_OFF = 522;
constexpr std::size_t CTL_STATE_OFF = 562;
constexpr std::size_t CTL_BLOCK_STATE_OFF = 1010;
constexpr std::size_t CTL_DISPLAY_OFF = 1028;
constexpr std::size_t CTL_PRIVATE_WORDS = 668;
constexpr std::size_t CTL_PERSISTENT_WORDS = 21;

#pragma pack(push, 1)
struct ControllerBlockState {
  std::uint16_t manualRequest;
  std::uint16_t manualLatch;
  std::uint16_t pageTuneRequest;
  std::uint16_t lastPageTuneRequest;
  std::uint16_t lastOstart;
  std::uint16_t lastRstart;
  std::uint16_t tuneOffer;
  std::uint16_t unused;
  std::uint16_t persistRequest;
};
#pragma pack(pop)

static_assert(sizeof(ControllerBlockState) == 18);
static_assert(CTL_OUTPUTS_OFF == CTL_INPUTS_OFF + sizeof(ControllerInputs));
static_assert(CTL_PARAMS_OFF == CTL_OUTPUTS_OFF + sizeof(ControllerOutputs));
static_assert(CTL_CONFIG_OFF == CTL_PARAMS_OFF + sizeof(ControllerParams));
static_assert(CTL_STATE_OFF == CTL_CONFIG_OFF + sizeof(ControllerConfig));
static_assert(CTL_BLOCK_STATE_OFF == CTL_STATE_OFF + sizeof(ControllerState));
static_assert(CTL_DISPLAY_OFF == CTL_BLOCK_STATE_OFF + sizeof(ControllerBlockState));
static_assert(CTL_DISPLAY_OFF + ctl_display::kRoom == 2 * CTL_PRIVATE_WORDS);
static_assert(sizeof(ControllerRetained) == 2 * CTL_PERSISTENT_WORDS);

// Element numbers shared by the controller types.
enum ControllerAnalogInput : std::uint8_t {
  CIN_X1 = 1,
  CIN_X2,
  CIN_X3,
  CIN_WEXT,
  CIN_OVC_PLUS,
  CIN_OVC_MINUS,
  CIN_YP,
  CIN_YHM,
  CIN_YADD
};
enum ControllerDigitalInput : std::uint8_t {
  DIN_HIDE = 1,
  DIN_LOCK,
  DIN_INC,
  DIN_DEC,
  DIN_XF,
  DIN_YPF,
  DIN_AM,
  DIN_W2,
  DIN_WEWI,
  DIN_PIP,
  DIN_OVC_PLUS,
  DIN_OVC_MINUS,
  DIN_TRACK,
  DIN_Y2,
  DIN_OFF,
  DIN_SMHM,
  DIN_OSTART,
  DIN_WSTOP,
  DIN_GROFF,
  DIN_RSTART,
  DIN_OHIDE,
  DIN_OPLOCK
};
enum ControllerAnalogOutput : std::uint8_t { COUT_WEFF = 1, COUT_X, COUT_Y, COUT_XW, COUT_W, COUT_YOUT1, COUT_YOUT2 };
enum ControllerDigitalOutput : std::uint8_t {
  DOUT_Y1 = 1,
  DOUT_Y2,
  DOUT_CFAIL,
  DOUT_OFF,
  DOUT_AM,
  DOUT_Y2ACTIVE,
  DOUT_WEWI,
  DOUT_PIP,
  DOUT_ORUN,
  DOUT_OSTAB,
  DOUT_OERR,
  DOUT_XWSUP
};
// Float parameters 1..22 (the set parameters follow) and configuration.
enum ControllerFloatParam : std::uint8_t {
  FP_W0 = 1,
  FP_W100,
  FP_W2,
  FP_GRW_PLUS,
  FP_GRW_MINUS,
  FP_GRW2,
  FP_N0,
  FP_A,
  FP_XSH,
  FP_TPULS,
  FP_TM,
  FP_XSD1,
  FP_LW,
  FP_XSD2,
  FP_XSH1,
  FP_XSH2,
  FP_Y2,
  FP_YMIN,
  FP_YMAX,
  FP_Y0,
  FP_YOPTM,
  FP_DYOPT,
  FP_SET1
};
enum ControllerIntConfig : std::uint8_t {
  KC_CFUNC = 1,
  KC_CTYPE,
  KC_WFUNC,
  KC_CMODE,
  KC_CDIFF,
  KC_CFAIL,
  KC_COVC,
  KC_WTRAC,
  KC_RATIO,
  KC_XDP,
  KC_DISP,
  KC_OMODE,
  KC_OCOND
};
enum ControllerFloatConfig : std::uint8_t { FC_XN0 = 1, FC_XN100, FC_SFAC };
constexpr std::uint8_t CTL_INT_CONFIG_COUNT = 13;

namespace ctl_block {
struct Ctl;
}

// Element numbers of a type by the names above (CONTR's numbering); 0 where
// the type has no such element.
template <std::size_t N>
using ElementNumbers = std::array<std::uint8_t, N + 1>;

// What differs between the controller block types.
struct ControllerTypeLayout {
  std::int16_t type;
  std::uint8_t sets;           // parameter sets
  std::uint8_t setValues;      // float parameters per set
  std::uint8_t setWriteFirst;  // first set value the set writes 4001.. carry (0-based)
  std::uint8_t floatCount;     // F
  std::uint8_t intCount;       // P
  std::uint8_t wBlockParam;    // integer parameter of W Block
  std::uint8_t poptParam;      // integer parameter of POpt, 0 none
  std::uint8_t cascInput;      // analog input Casc
  std::uint8_t parNoInput;     // analog input ParNo, 0 none
  std::uint8_t blNoOutput;     // analog output Bl-no
  std::uint8_t parNoOutput;    // analog output ParNo, 0 none
  std::uint16_t xdpWord;       // word position of XDp in the instance
  // Private words: byte offsets of the records after the core records.
  std::uint16_t privateWords;
  std::uint16_t adaptOff;  // DurovAdaptState, 0 none
  std::uint16_t blockStateOff;
  std::uint16_t displayOff;
  std::uint16_t displayRoom;
  ElementNumbers<FP_SET1> floatNo;
  ElementNumbers<KC_OCOND> intConfigNo;
  ElementNumbers<DIN_OPLOCK> dinNo;
  ElementNumbers<DOUT_XWSUP> doutNo;
  // CFunc as a core type.
  std::uint8_t (*coreTypeOf)(std::int16_t cfunc);
  // Staged configuration made to fit a newly written CFunc.
  void (*adjustToFunction)(std::int16_t block);
  // Active parameters into the core's working copy (after init and every
  // take-over).
  void (*refresh)(ctl_block::Ctl& c);
  // The change mark of a write of float parameter i (0-based); true when the
  // change makes identified parameters stale.
  bool (*markFloat)(ControllerInputs& in, int i, bool writeAll);
  // Step functions of the self-tuning field.
  std::int16_t (*tuneStepDown)(std::int16_t block, std::int16_t value);
  std::int16_t (*tuneStepUp)(std::int16_t block, std::int16_t value);
};
// The layouts of the type files (tests read their element numbers).
extern const ControllerTypeLayout ContrLayout;
extern const ControllerTypeLayout ContrPlusLayout;
extern const ControllerTypeLayout DurovLayout;

// Each controller type file enters its layout with a ControllerLayoutRegistrar
// at start-up, beside its BlockTypeRegistrar; the shared controller code
// reaches a type's layout only through ControllerLayoutOf, never by the type
// file's name:
//
//   const ControllerLayoutRegistrar LayoutRow(ContrLayout);
//
// A second layout for one type number stops the program at start-up.
struct ControllerLayoutRegistrar {
  explicit ControllerLayoutRegistrar(const ControllerTypeLayout& layout);
};
// The layout registered for a block type, or nullptr.
const ControllerTypeLayout* ControllerLayoutOf(int type);

constexpr std::uint8_t CTL_FLOAT_CONFIG_COUNT = 3;
constexpr std::uint8_t CTL_SHARED_FLOATS = 22;

// CONTR.
void FbContrInit();
void FbContrCalc();
std::uint8_t FbContrPara(ParamRequest* request, std::uint16_t* out);
void ContrConfigure(std::int16_t block);
void ContrRefreshParams(std::int16_t block);
void ContrAdjustToFunction(std::int16_t block);
void LatchParamChangeMarks(std::int16_t block);

// Numbers of an element by CONTR's own numbering.
template <std::size_t N>
constexpr ElementNumbers<N> SameNumbers() {
  ElementNumbers<N> a{};
  for (std::size_t i = 0; i <= N; ++i) a[i] = static_cast<std::uint8_t>(i);
  return a;
}
std::uint8_t ContrCoreTypeOf(std::int16_t cfunc);
bool ContrMarkFloat(ControllerInputs& in, int i, bool writeAll);

// CONTR+.
void FbContrPlusInit();
void FbContrPlusCalc();
std::uint8_t FbContrPlusPara(ParamRequest* request, std::uint16_t* out);
void ContrPlusConfigure(std::int16_t block);
void ContrPlusRefreshParams(std::int16_t block);

// The controllers' own limit checks. A value that does not compare (NaN) is
// always refused.
bool ControllerCheckFloat(float value, const FloatParamRow& row, std::int16_t block);
bool ControllerCheckInt(std::int16_t value, const IntParamRow& row, std::int16_t block);

// The display record of a controller block (type 90, 91 or 93), or one
// whose p is null.
ControllerDisplayRecord ControllerDisplayOf(std::int16_t block);
// Prepares barKind, barField and barValueField for a display kind: 0 Y, 1 XW,
// 2 Xeff; any other kind only marks the bar as set.
void SelectDisplayBar(std::uint16_t kind, std::int16_t block);
// The present values into barField and barValueField.
void SetDisplayBarValue(std::int16_t block);

// Step functions of the choice fields.
std::int16_t CascadeStepDown(std::int16_t block, std::int16_t value);
std::int16_t CascadeStepUp(std::int16_t block, std::int16_t value);
std::int16_t TuneStepDown(std::int16_t block, std::int16_t value);
std::int16_t TuneStepUp(std::int16_t block, std::int16_t value);

// Cascade link and the setpoint switch list.
void LinkCascadeMaster(std::int16_t block);
void BuildControllerModeList(std::int16_t block, std::uint16_t flags[5]);
std::int16_t PrevAllowedControllerMode(std::int16_t block, std::int16_t current);
std::int16_t NextAllowedControllerMode(std::int16_t block, std::int16_t current);

// The five status bytes the plant coupling reads for the host's controller
// status word: manualActive, internalActive, w2Active, y2Active, failActive.
// False when the block is no controller.
bool ControllerStatusBytes(std::int16_t block, std::uint8_t bytes[5]);

// Shared implementation used by the type files.
void ControllerBlockInit(const ControllerTypeLayout& layout);
std::uint8_t ControllerBlockPara(const ControllerTypeLayout& layout, ParamRequest* request, std::uint16_t* out);
void ControllerConfigureBlock(std::int16_t block);
void ControllerRefreshBlockParams(std::int16_t block);

// Limit functions of the descriptor rows (CONTR and CONTR+; DUROV shares
// those of W0, W100, the gradients and the range).
float ContrStagedW0(std::int16_t block);
float ContrStagedW100(std::int16_t block);
float ContrGradientMin(std::int16_t block);
float ContrLwMin(std::int16_t block);
float ContrYminMin(std::int16_t block);
float ContrYminMax(std::int16_t block);
float ContrYmaxMin(std::int16_t block);
float ContrYmaxMax(std::int16_t block);
float ContrStagedXn0(std::int16_t block);
float ContrStagedXn100(std::int16_t block);
std::int16_t ContrCFailMax(std::int16_t block);
std::int16_t ContrCovcMax(std::int16_t block);

// DUROV (93): the controller with process-model adaptation. Its private
// words hold DurovAdaptState after the core records, then the block state
// and the display record:
//
//   off   size  record
//   0..1009      the five core records, as CONTR
//   1010  885   DurovAdaptState
//   1895  18    ControllerBlockState
//   1913  307   ControllerDisplayRecord (271 used)
constexpr std::size_t DUROV_ADAPT_OFF = 1010;
constexpr std::size_t DUROV_BLOCK_STATE_OFF = 1895;
constexpr std::size_t DUROV_DISPLAY_OFF = 1913;
constexpr std::size_t DUROV_PRIVATE_WORDS = 1110;
constexpr std::size_t DUROV_DISPLAY_ROOM = 307;
static_assert(DUROV_ADAPT_OFF == CTL_BLOCK_STATE_OFF);
static_assert(DUROV_BLOCK_STATE_OFF == DUROV_ADAPT_OFF + sizeof(DurovAdaptState));
static_assert(DUROV_DISPLAY_OFF == DUROV_BLOCK_STATE_OFF + sizeof(ControllerBlockState));
static_assert(DUROV_DISPLAY_OFF + DUROV_DISPLAY_ROOM == 2 * DUROV_PRIVATE_WORDS);
static_assert(ctl_display::kSize <= DUROV_DISPLAY_ROOM);

void FbDurovInit();
void FbDurovCalc();
std::uint8_t FbDurovPara(ParamRequest* request, std::uint16_t* out);
void DurovConfigure(std::int16_t block);
void DurovRefreshParams(std::int16_t block);
void DurovAdjustToFunction(std::int16_t block);
std::int16_t DurovTuneStepDown(std::int16_t block, std::int16_t value);
std::int16_t DurovTuneStepUp(std::int16_t block, std::int16_t value);
// CFunc of a DUROV as a core type.
std::uint8_t DurovCoreTypeOf(std::int16_t cfunc);
