// R_INP (type 77, blocks 67..70): the resistance card of option C in slot
// block - 67: resistance thermometers, plain resistances and potentiometers on
// two, three or four conductors.
//
// Init sets up the measuring channels 6 + 2s and 7 + 2s (input type = sensor
// type + 50; with three or four conductors both from the a data, channel b
// then carries no value of its own); calc takes their values over, scales
// potentiometers between their two calibration points, applies the two-point
// correction and runs the calibration from the analog input page.
//
// Sensor types (RINP_RANGE_FACTOR, RINP_RANGE_CODE): 0 "Pt100 850" (1, 2),
// 1 "Pt100 100" (1, 3), 2 "Pt1000-1" (10, 0), 3 "Pt1000-2" (10, 1), 4 "Ni100"
// (1, 2), 5 "Ni1000" (10, 0), 6 "R160" (1, 3), 7 "R450" (1, 2), 8 "R1600"
// (1, 1), 9 "R4500" (1, 0), 10..13 "Poti160", "Poti450", "Poti1600",
// "Poti4500" (1; 3, 2, 1, 0). Below 6 temperature sensors, 10..13
// potentiometers.
//
// Integer configuration: 1..4 Type_a, Fail_a, Xacorr, Unit_a; 5..8 the same
// for b; 9 Mode (0 "2-wire", 1 "3-wire", 2 "4-wire"; only 0 while either type
// is a potentiometer). Float configuration: 1..6 x0_a, x100_a, XaFail, Tfm_a,
// Kal_1a, Kal_2a; 7..12 the same for b.
//
// Private words, byte offsets:
//
//   0    16   correction gains and offsets (OptionCardBlocks.h)
//   16   112  AnalogInputDisplayArea of the page channel
//   128  u32  page channel (0 = a, 1 = b)
//   132       end (68 words hold 136 bytes)
//
// Para codes beyond the standard ones: a new type (3000, 3004) that leaves
// the stored Mode impermissible resets the stored Mode to 0; 500 and 501 take
// only the value 1 and do nothing else; -500 and -501 read 0.
#include <cstring>

#include "blocks/AinpCommon.h"
#include "blocks/BlockSupport.h"
#include "blocks/OptionCardBlocks.h"
#include "interfaces/LeBytes.h"
#include "runtime/display/AnalogInputDisplayArea.h"
#include "runtime/io/AnalogInputs.h"
#include "runtime/io/OptionCard.h"
#include "runtime/display/pages/BlockPages.h"

constexpr float RINP_RANGE_FACTOR[14] = {1, 1, 10, 10, 1, 10, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr std::uint16_t RINP_RANGE_CODE[14] = {2, 3, 0, 1, 2, 0, 3, 2, 1, 0, 3, 2, 1, 0};

namespace {
constexpr int TYPE = 77;
using namespace option_card;

constexpr std::size_t kArea = kCorrectionBytes;
constexpr std::size_t kPageChannel = kArea + analog_input_area::kSize;
constexpr std::uint16_t kM = 68;
static_assert(kPageChannel + 4 <= 2u * kM);

constexpr std::int16_t kFirstPotentiometer = 10;
constexpr std::int16_t kFirstNonTemperature = 6;

// A stored type or mode outside its row acts as the nearest bound (`view`
// the block's pins, or its BlockView where the pins are not declared yet).
template <class View>
std::int16_t SensorType(const View& view, int k) {
  return NearestInRow(view.IntConfig(static_cast<std::uint8_t>(1 + 4 * k)), 0, 13);
}
template <class View>
std::int16_t Mode(const View& view) {
  return NearestInRow(view.IntConfig(9), 0, 2);
}
bool Potentiometer(std::int16_t type) { return type >= kFirstPotentiometer; }

unsigned char* Priv(std::int16_t block) { return CardPrivateWords(block, 2u * kM); }
AnalogInputDisplayArea Area(unsigned char* priv) { return {priv + kArea}; }
int PageChannel(const unsigned char* priv) { return le::LoadU32(priv, kPageChannel) != 0 ? 1 : 0; }

// Mode may be 1 or 2 only while neither stored type is a potentiometer.
std::int16_t ModeMax(std::int16_t block) {
  const bool pot = Potentiometer(NearestInRow(GetNewIntConfig(block, 1), 0, 13)) ||
                   Potentiometer(NearestInRow(GetNewIntConfig(block, 5), 0, 13));
  return pot ? 0 : 2;
}

// Stepping of the calibration command (UP): a potentiometer goes on to
// "Set 0%", any other type offers "Set Dif".
std::int16_t CalibrationNext(std::int16_t block, std::int16_t value) {
  switch (value) {
    case CAL_IDLE:
    case CAL_SET_DIFFERENCE: {
      unsigned char* priv = Priv(block);
      const int c = priv != nullptr ? PageChannel(priv) : 0;
      return Potentiometer(SensorType(ViewOfBlock(block), c)) ? CAL_SET_START : CAL_SET_DIFFERENCE;
    }
    case CAL_SET_START:
    case CAL_SET_END: return CAL_SET_END;
    default: return CAL_IDLE;
  }
}
std::int16_t ChannelPrevious(std::int16_t, std::int16_t) { return 0; }
std::int16_t ChannelNext(std::int16_t, std::int16_t) { return 1; }

constexpr IntParamRow TypeRow{0, 13, nullptr, nullptr, nullptr, nullptr};
constexpr IntParamRow IntConfigRows[9] = {TypeRow,   kFailModeRow, kOnOffRow,
                                          kUnitRow,  TypeRow,      kFailModeRow,
                                          kOnOffRow, kUnitRow,     {0, 2, nullptr, ModeMax, nullptr, nullptr}};
constexpr FloatParamRow CalibrationRow{0.0f, 999999.0f, nullptr, nullptr, 3};
constexpr FloatParamRow FloatConfigRows[12] = {USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, kFilterRow,
                                               CalibrationRow,  CalibrationRow,  USUAL_FLOAT_ROW, USUAL_FLOAT_ROW,
                                               USUAL_FLOAT_ROW, kFilterRow,      CalibrationRow,  CalibrationRow};
constexpr ParamDescriptor Descriptors{nullptr, kCorrectionRows, IntConfigRows, FloatConfigRows};

constexpr float FloatConfig[12] = {0.0f, 100.0f, 0.0f, 0.5f, 0.0f, 100.0f, 0.0f, 100.0f, 0.0f, 0.5f, 0.0f, 100.0f};
constexpr std::int16_t IntConfig[9] = {0, 1, 0, 1, 0, 1, 0, 1, 0};
constexpr char Texts[] = "R_INP           ";
constexpr BlockTemplate Template{.size = 211,
                                 .type = TYPE,
                                 .A = 2,
                                 .D = 9,
                                 .I = 2,
                                 .J = 2,
                                 .F = 8,
                                 .floatParams = kCorrectionDefaults,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = 12,
                                 .floatConfig = FloatConfig,
                                 .K = 9,
                                 .intConfig = IntConfig,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = kM};
static_assert(TemplateSizeWords(Template) == Template.size);

using Pins = BlockPins<Template>;

// Digital outputs.
constexpr std::uint8_t kSlotId = 1;
constexpr std::uint8_t FailOutput(int k) { return static_cast<std::uint8_t>(2 + 4 * k); }
constexpr std::uint8_t ManualOutput(int k) { return static_cast<std::uint8_t>(3 + 4 * k); }
constexpr std::uint8_t IncOutput(int k) { return static_cast<std::uint8_t>(4 + 4 * k); }
constexpr std::uint8_t DecOutput(int k) { return static_cast<std::uint8_t>(5 + 4 * k); }
// Digital inputs.
constexpr std::uint8_t kLock = 1, kHide = 2;

// Float configuration n of channel k.
std::uint8_t FloatDatum(int k, int n) { return static_cast<std::uint8_t>(6 * k + n); }
float X0(const Pins& pins, int k) { return pins.FloatConfig(FloatDatum(k, 1)); }
float X100(const Pins& pins, int k) { return pins.FloatConfig(FloatDatum(k, 2)); }

void Derive(std::int16_t block) { DeriveCardCorrection<Template>(block, 3, 7); }

void SetUpChannels(const Pins& pins, std::int16_t block) {
  const std::int16_t mode = Mode(pins);
  for (int k = 0; k < 2; ++k) {
    // With three or four conductors both channels measure the a sensor.
    const int d = mode != 0 ? 0 : k;
    const std::int16_t type = SensorType(pins, d);
    const auto wires = static_cast<std::uint16_t>((mode + 1) * 256);
    SetUpCardChannel(CardChannelOf(block, k),
                     {.inputType = static_cast<std::uint16_t>(type + 50),
                      .unit = static_cast<std::uint16_t>(
                          NearestInRow(pins.IntConfig(static_cast<std::uint8_t>(4 + 4 * d)), 1, 2)),
                      .failMode = static_cast<std::uint16_t>(pins.IntConfig(static_cast<std::uint8_t>(2 + 4 * d))),
                      .coldJunction = static_cast<std::uint16_t>(RINP_RANGE_CODE[type] + wires),
                      .rangeStart = X0(pins, d),
                      .rangeEnd = X100(pins, d),
                      .substituteValue = pins.FloatConfig(FloatDatum(d, 3)),
                      .filterTime = pins.FloatConfig(FloatDatum(d, 4))});
  }
}

void FillPageValue(PageFloatValue v, float value, std::uint8_t decimals, std::uint8_t locked) {
  v.SetValue(value);
  v.SetMinimum(USUAL_FLOAT_ROW.min);
  v.SetMaximum(USUAL_FLOAT_ROW.max);
  v.SetDecimals(decimals);
  v.SetLocked(locked);
  v.SetCommitted(0);
}

void InitPage(const Pins& pins, std::int16_t block, unsigned char* priv, int c) {
  const AnalogInputDisplayArea area = Area(priv);
  const BlockDisplayArea head = area.Head();
  if (Mode(pins) != 0) {
    head.SetPageClosed(1);
    return;
  }
  head.SetPageClosed(0);
  head.SetKeysLocked(0);
  head.SetRefreshRequest(0);
  head.SetAhToggle(0);
  head.SetType(TYPE);
  unsigned char* name = nullptr;
  if (GetBlockTextPtr(block, 1, &name)) head.SetName(name);
  FillPageValue(area.X0(), X0(pins, c), 3, 1);
  FillPageValue(area.X100(), X100(pins, c), 3, 1);
  FillPageValue(area.X(), area.X().Value(), 3, 1);
  FillPageValue(area.Y(), area.Y().Value(), 1, 0);
  area.SetFailed(0);
  area.SetManual(0);
  const PageEnumValue command = area.Calibration();
  command.SetValue(CAL_IDLE);
  command.SetPrevious(AinpCalibrationPrevious);
  command.SetNext(CalibrationNext);
  command.SetLocked(0);
  command.SetCommitted(0);
  const PageEnumValue channel = area.Channel();
  channel.SetValue(static_cast<std::int16_t>(c));
  channel.SetPrevious(ChannelPrevious);
  channel.SetNext(ChannelNext);
  channel.SetLocked(0);
  channel.SetCommitted(0);
  area.SetUpSeen(0);
  area.SetDownSeen(0);
  area.SetTemperatureSensor(SensorType(pins, c) < kFirstNonTemperature ? 1 : 0);
  BlockInstanceTable[block].displayArea = area.p;
}

// Channel k's value: potentiometers scaled between their calibration points,
// then the correction where it is on.
void TakeChannel(const Pins& pins, std::int16_t block, unsigned char* priv, int k) {
  const int channel = CardChannelOf(block, k);
  float v = AnalogInputValue[channel];
  std::uint16_t fail = AnalogInputFail[channel] != 0 ? 1 : 0;
  if (Potentiometer(SensorType(pins, k))) {
    const double kal1 = pins.FloatConfig(FloatDatum(k, 5));
    const double kal2 = pins.FloatConfig(FloatDatum(k, 6));
    if (kal1 == kal2) {
      v = 999999.0f;
      fail = 1;
    } else {
      v = ClampToOverflow(
          static_cast<double>(v) / (kal2 - kal1) * (static_cast<double>(X100(pins, k)) - X0(pins, k)) + X0(pins, k));
    }
  }
  if (pins.IntConfig(static_cast<std::uint8_t>(3 + 4 * k)) != 0) v = CorrectCardValue(priv, k, v);
  pins.SetDigitalOutput(FailOutput(k), fail);
  pins.SetAnalogOutput(static_cast<std::uint8_t>(1 + k), v);
}

// Stores a calibration point (float configuration datum n, active and new
// copy) and persists it. A value that is not a number or lies outside
// 0..999999 is not stored; a full write queue puts the copies back, so that
// the confirmed command is tried again in the next cycle.
enum class CalResult { Stored, Refused, Retry };
CalResult StoreCalibration(std::int16_t block, std::uint8_t n, float value) {
  if (!CheckFloatLimits(value, CalibrationRow, block)) return CalResult::Refused;
  const float active = GetFloatConfig(block, n), fresh = GetNewFloatConfig(block, n);
  unsigned char* p = nullptr;
  if (!GetFloatConfigPtr(block, n, &p)) return CalResult::Refused;
  le::StoreF32(p, 0, value);
  SetNewFloatConfig(block, n, value);
  if (PersistFloatConfig(block, n, 1) != 0) {
    le::StoreF32(p, 0, active);
    SetNewFloatConfig(block, n, fresh);
    return CalResult::Retry;
  }
  return CalResult::Stored;
}

void Calibrate(std::int16_t block, const AnalogInputDisplayArea& area, int c) {
  const PageEnumValue command = area.Calibration();
  if (command.Committed() != 1) return;
  const std::int16_t type = SensorType(ViewOfBlock(block), c);
  const float r = AnalogChannelConfig.externalColdJunction[CardChannelOf(block, c)];
  CalResult result = CalResult::Refused;
  std::int16_t done = command.Value();
  switch (command.Value()) {
    case CAL_SET_DIFFERENCE:
      result = StoreCalibration(block, FloatDatum(c, 5),
                                static_cast<float>(static_cast<double>(r) * RINP_RANGE_FACTOR[type]));
      done = CAL_DIFFERENCE_DONE;
      break;
    case CAL_SET_START:
      result = StoreCalibration(block, FloatDatum(c, 5), r);
      done = CAL_START_DONE;
      break;
    case CAL_SET_END:
      result = StoreCalibration(block, FloatDatum(c, 6), r);
      done = CAL_END_DONE;
      break;
    default: break;
  }
  if (result == CalResult::Retry) return;
  if (result == CalResult::Stored) command.SetValue(done);
  command.SetCommitted(0);
}

void PageStep(const Pins& pins, std::int16_t block, unsigned char* priv) {
  const AnalogInputDisplayArea area = Area(priv);
  const BlockDisplayArea head = area.Head();
  CopyPageInputs(block, area.p, kHide, kLock);
  const int c = PageChannel(priv);
  const int channel = CardChannelOf(block, c);
  pins.SetDigitalOutput(ManualOutput(c), head.AhToggle());
  pins.SetDigitalOutput(IncOutput(c), area.UpSeen());
  pins.SetDigitalOutput(DecOutput(c), area.DownSeen());
  area.X().SetValue(AnalogInputValue[channel]);
  area.SetFailed(AnalogInputFail[channel]);
  area.SetManual(head.AhToggle());
  area.Y().SetValue(pins.AnalogInput(static_cast<std::uint8_t>(1 + c)));
  area.SetUpSeen(0);
  area.SetDownSeen(0);
  Calibrate(block, area, c);
  const PageEnumValue chosen = area.Channel();
  if (chosen.Committed() == 1) {
    const int next = chosen.Value() != 0 ? 1 : 0;
    le::StoreU32(priv, kPageChannel, static_cast<std::uint32_t>(next));
    InitPage(pins, block, priv, next);
    pins.SetDigitalOutput(ManualOutput(0), 0);
    pins.SetDigitalOutput(ManualOutput(1), 0);
    chosen.SetCommitted(0);
  }
  head.SetRefreshRequest(1);
}
}  // namespace

void FbRInpInit() {
  const std::int16_t block = CurrentBlock;
  const auto pins = Pins::Of(block);
  unsigned char* priv = pins.PrivateWords();
  if (priv == nullptr || CardSlotOf(block) < 0) return;
  TakeOverNewConfig(block);
  BlockInstanceTable[block].displayArea = nullptr;
  SetUpChannels(pins, block);
  le::StoreU32(priv, kPageChannel, 0);
  InitPage(pins, block, priv, 0);
  Derive(block);
}

void FbRInpCalc() {
  const std::int16_t block = CurrentBlock;
  const auto pins = Pins::Of(block);
  unsigned char* priv = pins.PrivateWords();
  if (priv == nullptr || CardSlotOf(block) < 0) return;
  TakeChannel(pins, block, priv, 0);
  if (Mode(pins) == 0) {
    TakeChannel(pins, block, priv, 1);
  } else {
    pins.SetDigitalOutput(FailOutput(1), 1);
    pins.SetAnalogOutput(2, 0.0f);
  }
  pins.SetDigitalOutput(kSlotId, ReadCardModule(CardSlotOf(block)) != MODULE_ANALOG_INPUT ? 1 : 0);
  if (Potentiometer(SensorType(pins, 0)) || Potentiometer(SensorType(pins, 1)) || Mode(pins) == 0)
    PageStep(pins, block, priv);
  CommitStagedParams(pins, block, Derive);
}

std::uint8_t FbRInpPara(ParamRequest* request, std::uint16_t* out) {
  const std::int16_t block = request->block;
  const std::int16_t code = request->code;
  if (code == 500 || code == 501 || code == -500 || code == -501) {
    *out = 0;
    if (!LiveBlockOfType(block, TYPE)) return PARAM_NO_BLOCK;
    if (code < 0) {
      le::StoreI16(request->data, 0, 0);
      *out = 2;
      return PARAM_OK;
    }
    return le::LoadI16(request->data, 0) == 1 ? PARAM_OK : PARAM_LIMITS;
  }
  if (code == CODE_ALL_CONFIG) {
    *out = 0;
    if (!LiveBlockOfType(block, TYPE)) return PARAM_NO_BLOCK;
    return WriteThenCheckConfig(TYPE, request, out);
  }
  const std::uint8_t result = StandardBlockPara(TYPE, request, out);
  if (result == PARAM_OK && (code == CODE_INT_CONFIG || code == CODE_INT_CONFIG + 4) &&
      GetNewIntConfig(block, 9) > ModeMax(block))
    SetNewIntConfig(block, 9, 0);
  return result;
}

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbRInpCalc,
                                                                    .init = FbRInpInit,
                                                                    .para = FbRInpPara,
                                                                    .descriptors = &Descriptors,
                                                                    .allowed = kNumbers,
                                                                    .key = 1,
                                                                    .cost = 12,
                                                                    .group = 106}));
const BlockPageRegistrar PageRow({TYPE, 7, RInpEntryTable, &InputPageBuild, &InputPageDraw, nullptr, nullptr, nullptr,
                                  PAGE_CALIBRATION});
}  // namespace
