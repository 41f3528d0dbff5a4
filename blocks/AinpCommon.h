// What the device analog input blocks AINP1, AINP3, AINP4, AINP5 and AINP6
// share: one fixed block per device input, each feeding its measuring channel
// (input number - 1) of AnalogChannelConfig at init and putting the channel's
// measured value out in its calc, corrected by two points and substituted by
// the simulation record. AINP1 and AINP6 also run the two-point calibration of
// the range and fill an AnalogInputDisplayArea for the analog input page.
//
// Per-input bits: the equipment bit in NvImage byte 23, the simulation bit in
// byte 34 and the error bit in DeviceErrorBytes[0] are all bit (input - 1).
//
// Private words, byte offsets from the first private word:
//
//   AINP1, AINP6 (M = 71)                 AINP3, AINP4, AINP5 (M = 7)
//   0   f32 correction gain               0   f32 correction gain
//   4   f32 correction offset             4   f32 correction offset
//   8   f32 scale gain                    8   SimulationRecord: u16 flag,
//   12  f32 scale offset                      f32 value
//   16  u16 start request (code 500)
//   18  u16 end request (code 501)
//   20  SimulationRecord: u16 flag of digital output 1, f32 value of analog
//       output 1, u16 flags of digital outputs 2, 3 and 4
//   32  AnalogInputDisplayArea (110 bytes)
//
// Para codes beyond the standard ones (1000..1003, 4000, 3000.., 3050..,
// 4010):
//
//   code        types          request                       effect
//   4101        all            W 5 / R 1 (AINP1, AINP6):     writes the simulation
//                              4 flags 0/1, 1 value;         record at once; 'l'
//                              W 2 / R 1 (others): 1 flag,   with the index of the
//                              1 value; value -29999..999999 first bad item
//   500, 501    AINP1, AINP6   single i16, exactly 1         sets the start / end
//                                                            request
//   -500, -501  AINP1, AINP6   -                             reads the request word
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "interfaces/LeBytes.h"
#include "runtime/display/AnalogInputDisplayArea.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/DeviceStatus.h"
#include "runtime/engine/NvImage.h"
#include "runtime/io/AnalogInputs.h"

namespace ainp {
constexpr std::size_t kGain = 0;
constexpr std::size_t kOffset = 4;
// AINP1, AINP6.
constexpr std::size_t kScaleGain = 8;
constexpr std::size_t kScaleOffset = 12;
constexpr std::size_t kStartRequest = 16;
constexpr std::size_t kEndRequest = 18;
constexpr std::size_t kPageSimulation = 20;
constexpr std::size_t kArea = 32;
constexpr std::uint16_t kPageM = (kArea + analog_input_area::kSizeWithoutSensor) / 2;
// AINP3..AINP5.
constexpr std::size_t kPlainSimulation = 8;
constexpr std::uint16_t kPlainM = (kPlainSimulation + 6) / 2;

// SimulationRecord offsets (from the record's start).
constexpr std::size_t kSimFlag1 = 0;
constexpr std::size_t kSimValue = 2;
constexpr std::size_t kSimFlag2 = 6;  // flags 2..4 follow at 6, 8, 10
constexpr std::size_t kPageSimulationBytes = 12;
constexpr std::size_t kPlainSimulationBytes = 6;

static_assert(kPageM == 71 && kPlainM == 7);
static_assert(kPageSimulation + kPageSimulationBytes == kArea);

// Access codes of the analog input types.
constexpr std::int16_t CODE_SIMULATION = 4101;
constexpr std::int16_t CODE_START_REQUEST = 500;
constexpr std::int16_t CODE_END_REQUEST = 501;

// The image bytes the analog inputs read (the image names them).
constexpr std::uint32_t NV_EQUIPMENT = NV_ANALOG_INPUT_EQUIPMENT;
constexpr std::uint32_t NV_SIMULATION = NV_INPUT_SIMULATION;

// The potentiometer input type, scaled to percent of the range.
constexpr std::uint16_t kPotentiometer = 40;
}  // namespace ainp

// One analog input type.
struct AinpType {
  int type;                    // 110, 112..115
  std::uint8_t input;          // device input 1, 3..6; the channel is input - 1
  bool withPage;               // AINP1, AINP6: page, calibration, scale, 4 digital outputs
  bool isAinp1;                // unit, cold junction and its own range refresh
  bool isAinp3;                // input type 50 and above stands for a fixed transmitter
  EnumStepFn calibrationNext;  // page types: next function of the command
  const ParamDescriptor* descriptors;
  void (*derive)(std::int16_t block);  // the type's derive helper (AinpDerive<Template, type>)
};

// The init of an analog input type (defined below): AinpStart on the
// block's view and private words, then the derive step.
template <const BlockTemplate& T, const AinpType& A>
void AinpInit();
// The start helper: the new configuration taken over and the channel set up
// from it, the page filled for a calibratable page type; an input that is
// not fitted puts its outputs to 0 instead.
void AinpStart(const AinpType& t, std::int16_t block, const BlockView& view, unsigned char* priv);
std::uint8_t AinpPara(const AinpType& t, ParamRequest* request, std::uint16_t* out);
// The derive step: correction and (page types) scale from the active values
// (defined below).
template <const BlockTemplate& T, const AinpType& A>
void AinpDerive(std::int16_t block);

// Acts on the calibration command or a start / end request of a page type;
// the page step calls it only while the command is committed or a request
// is set. v is the channel's value.
void AinpCalibrate(const AinpType& t, std::int16_t block, unsigned char* priv, float v);

// The calc of an analog input type, with the type's template for its element
// offsets: the channel's value (or the simulation record) out, then the page
// step of a calibratable page type, the error bit and the commit.
template <const BlockTemplate& T, const AinpType& A>
void AinpCalc();

// Previous function of the calibration command, both page types: 3 -> 2,
// anything else -> 0.
std::int16_t AinpCalibrationPrevious(std::int16_t block, std::int16_t value);
// Next function of a command that offers only the two points: 0 -> "Set 0%",
// "Set 0%" and "Set 100%" -> "Set 100%", anything else -> 0.
std::int16_t AinpStartEndCalibrationNext(std::int16_t block, std::int16_t value);

// Walks an ascending list of allowed values for an enumeration row: a member
// steps to its neighbour and stays at the ends; any other value steps to the
// nearest member in that direction (or the end member), so that CheckIntLimits
// refuses it.
std::int16_t EnumWalkNext(const std::int16_t* values, std::size_t count, std::int16_t value);
std::int16_t EnumWalkPrevious(const std::int16_t* values, std::size_t count, std::int16_t value);

// The enumeration step functions of an input-type row over an ascending list
// of allowed values (EnumWalkPrevious, EnumWalkNext).
template <const auto& Values>
std::int16_t EnumListPrevious(std::int16_t, std::int16_t value) {
  return EnumWalkPrevious(Values, std::size(Values), value);
}
template <const auto& Values>
std::int16_t EnumListNext(std::int16_t, std::int16_t value) {
  return EnumWalkNext(Values, std::size(Values), value);
}

// The rows and defaults every analog input type shares.
inline constexpr FloatParamRow AINP_FLOAT_PARAM_ROWS[4] = {USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW,
                                                           USUAL_FLOAT_ROW};
// Range start, range end, substitute value, filter time, external cold
// junction (AINP1 only).
inline constexpr FloatParamRow AINP_FLOAT_CONFIG_ROWS[5] = {USUAL_FLOAT_ROW,
                                                            USUAL_FLOAT_ROW,
                                                            USUAL_FLOAT_ROW,
                                                            {0.0f, 999999.0f, nullptr, nullptr, 1},
                                                            {0.0f, 140.0f, nullptr, nullptr, 3}};
inline constexpr IntParamRow AINP_FAIL_MODE_ROW{0, 3, nullptr, nullptr, nullptr, nullptr};
inline constexpr IntParamRow AINP_ON_OFF_ROW{0, 1, nullptr, nullptr, nullptr, nullptr};
inline constexpr IntParamRow AINP_ONE_TWO_ROW{1, 2, nullptr, nullptr, nullptr, nullptr};

// Correction points (0 -> 0) and (100 -> 100).
inline constexpr float AINP_FLOAT_DEFAULTS[4] = {0.0f, 0.0f, 100.0f, 100.0f};
// Range 0..100, substitute 0, filter 0.5 s, external cold junction 0.
inline constexpr float AINP_FLOAT_CONFIG_DEFAULTS[5] = {0.0f, 100.0f, 0.0f, 0.5f, 0.0f};
// Input type 30, fail mode 1 (upscale), correction off, degrees Celsius,
// internal cold junction.
inline constexpr std::int16_t AINP_INT_CONFIG_DEFAULTS[5] = {30, 1, 0, 1, 1};

// The template of AINP3..AINP6 ("texts" the block's name): one analog and one
// digital output; a type with the page (AINP6) has four digital outputs, an
// analog input, two digital inputs and the page's private words.
constexpr BlockTemplate AinpTemplate(int type, const char* texts, bool withPage) {
  return BlockTemplate{.size = static_cast<std::uint16_t>(withPage ? 145 : 72),
                       .type = static_cast<std::uint16_t>(type),
                       .A = 1,
                       .D = static_cast<std::uint16_t>(withPage ? 4 : 1),
                       .I = static_cast<std::uint16_t>(withPage ? 1 : 0),
                       .J = static_cast<std::uint16_t>(withPage ? 2 : 0),
                       .F = 4,
                       .floatParams = AINP_FLOAT_DEFAULTS,
                       .P = 0,
                       .intParams = nullptr,
                       .C = 4,
                       .floatConfig = AINP_FLOAT_CONFIG_DEFAULTS,
                       .K = 3,
                       .intConfig = AINP_INT_CONFIG_DEFAULTS,
                       .T = 1,
                       .texts = texts,
                       .N = 0,
                       .dataWords = nullptr,
                       .M = withPage ? ainp::kPageM : ainp::kPlainM};
}

// ---- the calc, per type ------------------------------------------------------------

namespace ainp {
template <const BlockTemplate& T, const AinpType& A>
unsigned char* PrivateWordsOf(const BlockPins<T>& pins) {
  if constexpr (T.M < (A.withPage ? kPageM : kPlainM))
    return nullptr;
  else
    return pins.PrivateWords();
}

constexpr int Channel(const AinpType& t) { return t.input - 1; }
constexpr std::uint8_t InputBit(const AinpType& t) { return static_cast<std::uint8_t>(1u << Channel(t)); }

// The stored input type as the channel table keeps it: any 16-bit pattern
// (`view` the block's pins or BlockView).
template <class View>
std::uint16_t InputType(const View& view) {
  return static_cast<std::uint16_t>(view.IntConfig(1));
}
// Digital input n as a flag 0/1.
template <class View>
std::uint16_t Flag(const View& view, std::uint8_t n) {
  return view.DigitalInput(n) != 0 ? 1 : 0;
}

constexpr bool Calibratable(const AinpType& t, std::uint16_t type) {
  if (type == kPotentiometer) return true;
  return t.isAinp1 && (type == 25 || type == 26);
}

inline AnalogInputDisplayArea Area(unsigned char* priv) { return {priv + kArea}; }

// The measured value of a channel that did not fail.
template <const BlockTemplate& T, const AinpType& A>
float MeasuredValue(const BlockPins<T>& pins, const unsigned char* priv, float v) {
  double s = v;
  if (A.withPage && InputType(pins) == kPotentiometer) {
    // A potentiometer is shown in percent of its range.
    s = ClampToOverflow(static_cast<double>(le::LoadF32(priv, kScaleGain)) * v + le::LoadF32(priv, kScaleOffset));
  }
  if (pins.IntConfig(3) == 0) return static_cast<float>(s);
  return ClampToOverflow(static_cast<double>(le::LoadF32(priv, kGain)) * s + le::LoadF32(priv, kOffset));
}

template <const BlockTemplate& T, const AinpType& A>
void PutSimulation(const BlockPins<T>& pins, const unsigned char* priv) {
  const unsigned char* sim = priv + (A.withPage ? kPageSimulation : kPlainSimulation);
  pins.SetAnalogOutput(1, le::LoadF32(sim, kSimValue));
  pins.SetDigitalOutput(1, le::LoadU16(sim, kSimFlag1));
  if constexpr (A.withPage)
    for (std::uint8_t n = 2; n <= 4; ++n) pins.SetDigitalOutput(n, le::LoadU16(sim, kSimFlag2 + 2u * (n - 2)));
}

// The page step of a calibratable AINP1/AINP6: hand the page's requests to
// the digital outputs, show the block's values, then act on a calibration.
template <const BlockTemplate& T, const AinpType& A>
void PageStep(const BlockPins<T>& pins, std::int16_t block, unsigned char* priv, float v, std::uint8_t f) {
  const AnalogInputDisplayArea area = Area(priv);
  const BlockDisplayArea head = area.Head();
  pins.SetDigitalOutput(3, area.UpSeen());
  pins.SetDigitalOutput(4, area.DownSeen());
  area.SetUpSeen(0);
  area.SetDownSeen(0);
  pins.SetDigitalOutput(2, head.AhToggle());
  head.SetPageClosed(static_cast<std::uint8_t>(Flag(pins, 2)));
  head.SetKeysLocked(static_cast<std::uint8_t>(Flag(pins, 1)));
  area.X().SetValue(v);
  area.SetFailed(f);
  area.Y().SetValue(pins.AnalogInput(1));
  area.SetManual(static_cast<std::uint8_t>(pins.DigitalOutput(2) & 0xFF));
  head.SetRefreshRequest(1);
  if (area.Calibration().Committed() != 0 || le::LoadU16(priv, kStartRequest) != 0 ||
      le::LoadU16(priv, kEndRequest) != 0)
    AinpCalibrate(A, block, priv, v);
}
}  // namespace ainp

template <const BlockTemplate& T, const AinpType& A>
void AinpCalc() {
  using namespace ainp;
  const std::int16_t block = CurrentBlock;
  const auto pins = BlockPins<T>::Of(block);
  unsigned char* priv = PrivateWordsOf<T, A>(pins);
  if (priv == nullptr) return;
  constexpr std::uint8_t bit = InputBit(A);
  if ((NvImage[NV_EQUIPMENT] & bit) == 0) {
    DeviceErrorBytes[0] &= static_cast<std::uint8_t>(~bit);
  } else {
    constexpr int c = Channel(A);
    const float v = AnalogInputValue[c];
    const std::uint8_t f = AnalogInputFail[c];
    if ((NvImage[NV_SIMULATION] & bit) != 0) {
      PutSimulation<T, A>(pins, priv);
    } else if (f != 0) {
      // A failed channel already carries its fail-mode value: no correction.
      pins.SetAnalogOutput(1, v);
      pins.SetDigitalOutput(1, 1);
    } else {
      pins.SetDigitalOutput(1, 0);
      pins.SetAnalogOutput(1, MeasuredValue<T, A>(pins, priv, v));
    }
    if (A.withPage && Calibratable(A, InputType(pins))) PageStep<T, A>(pins, block, priv, v, f);
    if (pins.DigitalOutput(1) != 0)
      DeviceErrorBytes[0] |= bit;
    else
      DeviceErrorBytes[0] &= static_cast<std::uint8_t>(~bit);
  }
  CommitStagedParams(pins, block, A.derive);
}

template <const BlockTemplate& T, const AinpType& A>
void AinpDerive(std::int16_t block) {
  using namespace ainp;
  const auto pins = BlockPins<T>::Of(block);
  unsigned char* priv = PrivateWordsOf<T, A>(pins);
  if (priv == nullptr) return;
  const float p1 = pins.FloatParam(1), p2 = pins.FloatParam(2);
  const float p3 = pins.FloatParam(3), p4 = pins.FloatParam(4);
  float gain = 1.0f, offset = 0.0f;
  if (p3 != p1) {
    gain = ClampToOverflow((static_cast<double>(p4) - p2) / (static_cast<double>(p3) - p1));
    offset = ClampToOverflow(static_cast<double>(p2) - static_cast<double>(gain) * p1);
  }
  le::StoreF32(priv, kGain, gain);
  le::StoreF32(priv, kOffset, offset);
  if constexpr (!A.withPage) return;
  const float start = pins.FloatConfig(1), end = pins.FloatConfig(2);
  float scaleGain = 1.0f, scaleOffset = 0.0f;
  if (end != start) {
    scaleGain = ClampToOverflow(100.0 / (static_cast<double>(end) - start));
    scaleOffset = ClampToOverflow(-static_cast<double>(scaleGain) * start);
  }
  le::StoreF32(priv, kScaleGain, scaleGain);
  le::StoreF32(priv, kScaleOffset, scaleOffset);
  if constexpr (!A.isAinp1) return;
  // AINP1's page and channel follow a new range at once; AINP6's wait for the
  // next start pass.
  const AnalogInputDisplayArea area = Area(priv);
  area.X0().SetValue(start);
  area.X100().SetValue(end);
  AnalogChannelConfig.rangeStart[Channel(A)] = start;
  AnalogChannelConfig.rangeEnd[Channel(A)] = end;
}

template <const BlockTemplate& T, const AinpType& A>
void AinpInit() {
  const std::int16_t block = CurrentBlock;
  const auto pins = BlockPins<T>::Of(block);
  unsigned char* priv = ainp::PrivateWordsOf<T, A>(pins);
  if (priv == nullptr) return;
  AinpStart(A, block, pins.View(), priv);
  A.derive(block);
}
