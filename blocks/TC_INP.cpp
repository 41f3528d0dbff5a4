// TC_INP (type 46, blocks 67..70): the thermocouple and millivolt card of
// option C in slot block - 67.
//
// Init writes both channels' settings into the measuring channels 6 + 2s and
// 7 + 2s; the option C exchange puts their values in at the end of each cycle,
// and calc takes them over (fail_a / fail_b from the channels' failure flags),
// corrected by two points where Xacorr / Xbcorr is on. slotid is 1 while the
// slot holds no analog input card.
//
// Integer configuration per channel (a: 1..5, b: 6..10): sensor type
// (enumeration 0..10 thermocouples, 27..31 mV and mA), fail mode 0..3,
// correction 0/1, unit 1 C / 2 F, cold junction 1 internal / 2 external.
// Float configuration per channel (a: 1..5, b: 6..10): x0, x100, substitute
// value, filter time, external cold-junction temperature 0..140.
#include <iterator>

#include "blocks/AinpCommon.h"
#include "blocks/BlockSupport.h"
#include "blocks/OptionCardBlocks.h"
#include "runtime/io/AnalogInputs.h"

namespace {
constexpr int TYPE = 46;
using namespace option_card;

constexpr std::int16_t SensorCodes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 27, 28, 29, 30, 31};
std::int16_t SensorPrevious(std::int16_t, std::int16_t value) {
  return EnumWalkPrevious(SensorCodes, std::size(SensorCodes), value);
}
std::int16_t SensorNext(std::int16_t, std::int16_t value) {
  return EnumWalkNext(SensorCodes, std::size(SensorCodes), value);
}
constexpr IntParamRow SensorRow{ENUM_LIMITS, 0, nullptr, nullptr, SensorPrevious, SensorNext};
constexpr IntParamRow ColdJunctionRow = kUnitRow;

constexpr IntParamRow IntConfigRows[10] = {SensorRow, kFailModeRow, kOnOffRow, kUnitRow, ColdJunctionRow,
                                           SensorRow, kFailModeRow, kOnOffRow, kUnitRow, ColdJunctionRow};
constexpr FloatParamRow ColdJunctionTemperatureRow{0.0f, 140.0f, nullptr, nullptr, 3};
constexpr FloatParamRow FloatConfigRows[10] = {
    USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, kFilterRow, ColdJunctionTemperatureRow,
    USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, kFilterRow, ColdJunctionTemperatureRow};
constexpr ParamDescriptor Descriptors{nullptr, kCorrectionRows, IntConfigRows, FloatConfigRows};

constexpr float FloatConfig[10] = {0.0f, 100.0f, 0.0f, 0.5f, 0.0f, 0.0f, 100.0f, 0.0f, 0.5f, 0.0f};
constexpr std::int16_t IntConfig[10] = {2, 1, 0, 1, 1, 2, 1, 0, 1, 1};
constexpr char Texts[] = "TC_INP          ";
constexpr BlockTemplate Template{.size = 131,
                                 .type = TYPE,
                                 .A = 2,
                                 .D = 3,
                                 .I = 0,
                                 .J = 0,
                                 .F = 8,
                                 .floatParams = kCorrectionDefaults,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = 10,
                                 .floatConfig = FloatConfig,
                                 .K = 10,
                                 .intConfig = IntConfig,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 8};
static_assert(TemplateSizeWords(Template) == Template.size);

void Derive(std::int16_t block) { DeriveCardCorrection<Template>(block, 0, 0); }
}  // namespace

void FbTcInpInit() {
  const std::int16_t block = CurrentBlock;
  const auto pins = BlockPins<Template>::Of(block);
  TakeOverNewConfig(block);
  for (int k = 0; k < 2; ++k) {
    const auto i = static_cast<std::uint8_t>(5 * k);
    const int channel = CardChannelOf(block, k);
    SetUpCardChannel(channel, {.inputType = static_cast<std::uint16_t>(pins.IntConfig(i + 1)),
                               .unit = static_cast<std::uint16_t>(NearestInRow(pins.IntConfig(i + 4), 1, 2)),
                               .failMode = static_cast<std::uint16_t>(pins.IntConfig(i + 2)),
                               .coldJunction = static_cast<std::uint16_t>(pins.IntConfig(i + 5)),
                               .rangeStart = pins.FloatConfig(i + 1),
                               .rangeEnd = pins.FloatConfig(i + 2),
                               .substituteValue = pins.FloatConfig(i + 3),
                               .filterTime = pins.FloatConfig(i + 4)});
    if (channel >= 6) AnalogChannelConfig.externalColdJunction[channel] = pins.FloatConfig(i + 5);
  }
  Derive(block);
}

void FbTcInpCalc() { CardInputCalc<Template>(3, 8, Derive); }

std::uint8_t FbTcInpPara(ParamRequest* request, std::uint16_t* out) { return StandardBlockPara(TYPE, request, out); }

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbTcInpCalc,
                                                                    .init = FbTcInpInit,
                                                                    .para = FbTcInpPara,
                                                                    .descriptors = &Descriptors,
                                                                    .allowed = kNumbers,
                                                                    .key = 1,
                                                                    .cost = 10,
                                                                    .group = 106}));
}  // namespace
