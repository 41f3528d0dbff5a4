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
#include <cmath>
#include <cstring>

#include "blocks/AinpCommon.h"
#include "blocks/VlAnalogInput.h"
#include "blocks/VlModule.h"
#include "interfaces/LeBytes.h"
#include "runtime/display/AnalogInputDisplayArea.h"
#include "runtime/io/Couplers.h"
#include "runtime/display/pages/BlockPages.h"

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

namespace {
constexpr std::uint8_t FIRST_FAIL = 4, TC_FAIL = 8;  // "fail 1", "tcfail"
constexpr std::uint8_t IN_LOCK = 1, IN_HIDE = 2;     // digital inputs
// The models with the page: "VL 522-1" (all four channels are voltage
// channels) and "VL 522-2" (channels 3 and 4).
constexpr std::int16_t PAGE_ALL_CHANNELS = 4, PAGE_BACK_CHANNELS = 5;

// Float parameter numbers of channel k's points.
constexpr std::uint8_t X1In(int k) { return static_cast<std::uint8_t>(4 * k - 3); }
constexpr std::uint8_t X1Out(int k) { return static_cast<std::uint8_t>(4 * k - 2); }
constexpr std::uint8_t X2In(int k) { return static_cast<std::uint8_t>(4 * k - 1); }
constexpr std::uint8_t X2Out(int k) { return static_cast<std::uint8_t>(4 * k); }

float Word(const unsigned char* w, std::uint32_t array, int k) {
  return le::LoadF32(w, array + 4u * static_cast<std::uint32_t>(k - 1));
}
void SetWord(unsigned char* w, std::uint32_t array, int k, double v) {
  le::StoreF32(w, array + 4u * static_cast<std::uint32_t>(k - 1), static_cast<float>(v));
}

using Pins = BlockPins<Template>;

bool HasPage(const Pins& pins) {
  const std::int16_t m = pins.IntConfig(vlai::MTYP);
  return m == PAGE_ALL_CHANNELS || m == PAGE_BACK_CHANNELS;
}
AnalogInputDisplayArea Area(unsigned char* w) { return {w + AREA}; }
// The page channel (0..3) as stored.
int PageChannel(const unsigned char* w) { return NearestInRow(le::LoadI16(w, PAGE_CHANNEL), 0, 3); }

// The straight line through channel k's two points; (1, 0) when both points
// have the same input.
struct Line {
  double a, b;
};
Line PointsLine(const Pins& pins, int k) {
  const double x1 = pins.FloatParam(X1In(k)), y1 = pins.FloatParam(X1Out(k));
  const double x2 = pins.FloatParam(X2In(k)), y2 = pins.FloatParam(X2Out(k));
  if (x1 == x2) return {1.0, 0.0};
  const double a = (y2 - y1) / (x2 - x1);
  return {a, y1 - a * x1};
}

// Derive: the corrected factor and offset of every channel.
void Derive(std::int16_t b) {
  const auto pins = Pins::Of(b);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  for (int k = 1; k <= vlai::CHANNELS; ++k) {
    const Line l = PointsLine(pins, k);
    SetWord(w, FACTOR, k, l.a * Word(w, PLAIN_FACTOR, k));
    SetWord(w, OFFSET, k, l.a * Word(w, PLAIN_OFFSET, k) + l.b);
  }
}
}  // namespace

// The page's stepping functions: the calibration command offers "Set 0%"
// and "Set 100%" (AinpStartEndCalibrationNext, AinpCalibrationPrevious); the
// channel steps over the voltage channels of the block's model.
std::int16_t VlAiPlusChannelPrevious(std::int16_t block, std::int16_t value) {
  const std::int16_t lowest = GetIntConfig(block, vlai::MTYP) == PAGE_BACK_CHANNELS ? 2 : 0;
  return value - 1 < lowest ? lowest : static_cast<std::int16_t>(value - 1);
}
std::int16_t VlAiPlusChannelNext(std::int16_t, std::int16_t value) {
  return value + 1 > 3 ? std::int16_t{3} : static_cast<std::int16_t>(value + 1);
}

namespace {
// Sets the display area up for page channel c and registers it; models
// without the page keep it closed and unregistered.
void SetUpArea(std::int16_t b, unsigned char* w, int c) {
  const AnalogInputDisplayArea area = Area(w);
  const BlockDisplayArea head = area.Head();
  if (!HasPage(Pins::Of(b))) {
    head.SetPageClosed(1);
    return;
  }
  head.SetPageClosed(0);
  head.SetKeysLocked(0);
  head.SetRefreshRequest(0);
  head.SetAhToggle(0);
  head.SetType(TYPE);
  unsigned char* name = nullptr;
  if (GetBlockTextPtr(b, 1, &name)) head.SetName(name);
  auto shown = [](PageFloatValue v) {
    v.SetMinimum(-29999.0f);
    v.SetMaximum(999999.0f);
    v.SetDecimals(3);
    v.SetLocked(1);
    v.SetCommitted(0);
  };
  shown(area.X0());
  area.X0().SetValue(Word(w, ENG_MIN, c + 1));
  shown(area.X100());
  area.X100().SetValue(Word(w, ENG_MAX, c + 1));
  shown(area.X());
  area.SetFailed(0);
  area.SetManual(0);
  const PageEnumValue command = area.Calibration();
  command.SetValue(CAL_IDLE);
  command.SetPrevious(AinpCalibrationPrevious);
  command.SetNext(AinpStartEndCalibrationNext);
  command.SetLocked(0);
  command.SetCommitted(0);
  const PageEnumValue channel = area.Channel();
  channel.SetValue(static_cast<std::int16_t>(c));
  channel.SetPrevious(VlAiPlusChannelPrevious);
  channel.SetNext(VlAiPlusChannelNext);
  channel.SetLocked(0);
  channel.SetCommitted(0);
  // The two adjust bytes and what follows them to the area's end.
  std::memset(area.p + analog_input_area::kUpSeen, 0, analog_input_area::kSize - analog_input_area::kUpSeen);
  BlockInstanceTable[b].displayArea = area.p;
}

// A committed calibration command of the page channel: the uncorrected value
// of the channel becomes the input of the point, the range end its output.
// An uncorrected value that cannot be stored as a point (a flat line gives
// no finite value) stores nothing and leaves the command as it was.
void Capture(const Pins& pins, std::int16_t b, unsigned char* w, const PageEnumValue& command) {
  const int k = PageChannel(w) + 1;
  const std::int16_t cmd = command.Value();
  if (cmd != CAL_SET_START && cmd != CAL_SET_END) return;
  const Line l = PointsLine(pins, k);
  const double u = (pins.AnalogOutput(static_cast<std::uint8_t>(k)) - l.b) / l.a;
  if (!std::isfinite(u) || u < USUAL_FLOAT_ROW.min || u > USUAL_FLOAT_ROW.max) return;
  for (std::uint8_t n = 1; n <= 16; ++n) pins.SetPendingFloatParam(n, pins.FloatParam(n));
  if (cmd == CAL_SET_START) {
    pins.SetPendingFloatParam(X1In(k), static_cast<float>(u));
    pins.SetPendingFloatParam(X1Out(k), Word(w, ENG_MIN, k));
    command.SetValue(CAL_START_DONE);
  } else {
    pins.SetPendingFloatParam(X2In(k), static_cast<float>(u));
    pins.SetPendingFloatParam(X2Out(k), Word(w, ENG_MAX, k));
    command.SetValue(CAL_END_DONE);
  }
  PendingParamFlags.floatFlag[b] = 1;
}

// The page of the models 4 and 5 while the slot is served.
void ServePage(const Pins& pins, std::int16_t b, unsigned char* w) {
  const AnalogInputDisplayArea area = Area(w);
  area.SetUpSeen(0);
  area.SetDownSeen(0);
  CopyPageInputs(b, area.p, IN_HIDE, IN_LOCK);
  const int c = PageChannel(w);
  area.X().SetValue(pins.AnalogOutput(static_cast<std::uint8_t>(c + 1)));
  area.SetFailed(static_cast<std::uint8_t>(pins.DigitalOutput(static_cast<std::uint8_t>(FIRST_FAIL + c))));
  area.Head().SetRefreshRequest(1);
  const PageEnumValue command = area.Calibration();
  const PageEnumValue channel = area.Channel();
  if (command.Committed() != 0) {
    Capture(pins, b, w, command);
    command.SetCommitted(0);
  } else if (channel.Committed() != 0) {
    const int chosen = NearestInRow(channel.Value(), 0, 3);
    le::StoreI16(w, PAGE_CHANNEL, static_cast<std::int16_t>(chosen));
    SetUpArea(b, w, chosen);
    channel.SetCommitted(0);
  }
}

bool Matches(std::int16_t block, const unsigned char* record) { return vlai::MatchesModule(block, record); }
void Accept(std::int16_t block, unsigned char* priv, const unsigned char* record) {
  vlai::AcceptModule(true, block, priv, LIST, record);
}

void Exchange(std::int16_t b, unsigned char* w, unsigned char* record) {
  const auto pins = BlockPins<Template>::Of(b);
  for (int k = 1; k <= vlai::ServedChannels(pins); ++k) {
    const std::uint32_t c = static_cast<std::uint32_t>(k - 1);
    const std::int16_t raw = le::LoadI16(record, VL_SLOT_INPUTS + 2 * c);
    const std::int16_t code = pins.IntConfig(vlai::STyp(k));
    const double v = code < 40 ? vlai::TemperatureValue(code, pins.IntConfig(vlai::Unit(k)), raw) : raw;
    const bool failed = record[VL_SLOT_FAIL + c] != 0;
    // A channel in failure shows its substitute through the plain scale: the
    // correction is meant for measured values.
    const double y =
        failed ? v * Word(w, PLAIN_FACTOR, k) + Word(w, PLAIN_OFFSET, k) : v * Word(w, FACTOR, k) + Word(w, OFFSET, k);
    pins.SetDigitalOutput(static_cast<std::uint8_t>(FIRST_FAIL + c), failed ? 1 : 0);
    pins.SetAnalogOutput(static_cast<std::uint8_t>(k), static_cast<float>(y));
  }
  pins.SetDigitalOutput(TC_FAIL, record[VL_SLOT_SENSOR_FAIL] != 0 ? 1 : 0);
  if (HasPage(pins) && pins.DigitalOutput(vlmod::VALID) == 1) ServePage(pins, b, w);
}

constexpr vlmod::ModuleType Module{TYPE, LIST, 16, false, Matches, Accept, Exchange};

void Start(std::int16_t b) {
  const auto pins = BlockPins<Template>::Of(b);
  BlockInstanceTable[b].displayArea = nullptr;
  if (vlmod::StartModule(Module, b) == nullptr) return;
  unsigned char* w = pins.PrivateWords();
  vlai::BuildRequestList(true, b, LIST);
  for (int k = 1; k <= vlai::CHANNELS; ++k) {
    const std::int16_t code = pins.IntConfig(vlai::STyp(k));
    const VlSensorRange raw = VlSensorRangeOf(code, pins.IntConfig(vlai::Unit(k)));
    const bool temperature = code < 40;
    const double engMin = temperature ? raw.min : pins.FloatConfig(vlai::X0(k));
    const double engMax = temperature ? raw.max : pins.FloatConfig(vlai::X100(k));
    const double factor = (engMax - engMin) / (static_cast<double>(raw.max) - raw.min);
    SetWord(w, RAW_MIN, k, raw.min);
    SetWord(w, RAW_MAX, k, raw.max);
    SetWord(w, ENG_MIN, k, engMin);
    SetWord(w, ENG_MAX, k, engMax);
    SetWord(w, PLAIN_FACTOR, k, factor);
    SetWord(w, PLAIN_OFFSET, k, engMin - factor * raw.min);
  }
  const int c = pins.IntConfig(vlai::MTYP) == PAGE_BACK_CHANNELS ? 2 : 0;
  le::StoreI16(w, PAGE_CHANNEL, static_cast<std::int16_t>(c));
  SetUpArea(b, w, c);
}
}  // namespace

void FbVlAiPlusInit() {
  Start(CurrentBlock);
  Derive(CurrentBlock);
}

void FbVlAiPlusCalc() {
  const std::int16_t b = CurrentBlock;
  const auto pins = BlockPins<Template>::Of(b);
  unsigned char* w = pins.PrivateWords();
  if (w != nullptr && pins.DigitalOutput(vlmod::ET_ERR) == 0) {
    const BlockDisplayArea head = Area(w).Head();
    head.SetPageClosed(1);
    head.SetKeysLocked(1);
    vlmod::RunModule<Template>(Module, b);
  }
  CommitStagedParams(pins, b, Derive);
}

std::uint8_t FbVlAiPlusPara(ParamRequest* request, std::uint16_t* out) {
  const std::uint8_t result = vlmod::ModulePara(TYPE, request, out);
  if (request->code == CODE_INT_CONFIG && result != PARAM_NO_BLOCK) vlai::ReplaceSensorCodes(true, request->block);
  return result;
}

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbVlAiPlusCalc,
                                                                    .init = FbVlAiPlusInit,
                                                                    .para = FbVlAiPlusPara,
                                                                    .descriptors = &Descriptors,
                                                                    .cost = 10,
                                                                    .group = 19}));
// Its page opens from its coupler's lists, not from the operating list.
const BlockPageRegistrar PageRow({TYPE, 7, VlAiEntryTable, &InputPageBuild, &InputPageDraw, nullptr, nullptr, nullptr,
                                  PAGE_CALIBRATION | PAGE_NOT_OPERATING_LIST});
}  // namespace
