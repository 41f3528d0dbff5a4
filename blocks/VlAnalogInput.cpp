// The configuration and sensor sets of VL_AI and VL_AI+ (VlAnalogInput.h).
#include "blocks/VlAnalogInput.h"

#include <iterator>

#include "blocks/AinpCommon.h"
#include "blocks/BlockSupport.h"

namespace vlai {
namespace {
constexpr std::int16_t Current[] = {51, 52};
constexpr std::int16_t Voltage[] = {40, 41};
constexpr std::int16_t Thermo[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
constexpr std::int16_t ThermoPt[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 30};
constexpr std::int16_t None[] = {0};
constexpr std::int16_t Pt[] = {30};
constexpr std::int16_t Bipolar3V[] = {42};

template <std::size_t N>
constexpr SensorSet Set(const std::int16_t (&codes)[N]) {
  return {codes, N};
}

// Per model: channels 1, 2 and channels 3, 4.
constexpr SensorSet Front[9] = {Set(Current), Set(Voltage),  Set(Current), Set(Current), Set(Voltage),
                                Set(Current), Set(ThermoPt), Set(Thermo),  Set(Pt)};
constexpr SensorSet Back[9] = {Set(Current), Set(Voltage),  Set(Voltage), Set(Current), Set(Voltage),
                               Set(Voltage), Set(ThermoPt), Set(None),    Set(None)};

template <bool Plus, int Channel>
std::int16_t SensorNext(std::int16_t block, std::int16_t value) {
  const SensorSet s = AllowedSensors(Plus, Model(GetNewIntConfig(block, MTYP)), Channel);
  return EnumWalkNext(s.codes, s.count, value);
}
template <bool Plus, int Channel>
std::int16_t SensorPrevious(std::int16_t block, std::int16_t value) {
  const SensorSet s = AllowedSensors(Plus, Model(GetNewIntConfig(block, MTYP)), Channel);
  return EnumWalkPrevious(s.codes, s.count, value);
}
template <bool Plus, int Channel>
constexpr IntParamRow SensorRow{
    ENUM_LIMITS, 0, nullptr, nullptr, SensorPrevious<Plus, Channel>, SensorNext<Plus, Channel>};

constexpr IntParamRow UnitRow{0, 2, nullptr, nullptr, nullptr, nullptr};
constexpr IntParamRow FailRow{0, 1, nullptr, nullptr, nullptr, nullptr};
constexpr FloatParamRow FilterRow{0.0f, 999999.0f, nullptr, nullptr, 1};
}  // namespace

int Model(std::int16_t mtyp) { return mtyp >= 0 && mtyp <= 8 ? mtyp : 0; }

SensorSet AllowedSensors(bool plus, int model, int k) {
  model = Model(static_cast<std::int16_t>(model));
  if (plus && model == 8 && k == 1) return Set(Bipolar3V);
  if (plus && model == 8 && k == 2) return Set(Thermo);
  return k <= 2 ? Front[model] : Back[model];
}

std::int16_t ReplacementSensor(bool plus, int model, int k) {
  model = Model(static_cast<std::int16_t>(model));
  switch (model) {
    case 1:
    case 4: return 41;
    case 2:
    case 5: return k <= 2 ? 52 : 41;
    case 6: return 30;
    case 7: return k <= 2 ? 1 : 0;
    case 8:
      if (k >= 3) return plus ? 0 : 52;
      if (!plus) return 30;
      return k == 1 ? 42 : 1;
    default: return 52;
  }
}

void ReplaceSensorCodes(bool plus, std::int16_t block) {
  const int model = Model(GetNewIntConfig(block, MTYP));
  for (int k = 1; k <= CHANNELS; ++k) {
    const SensorSet s = AllowedSensors(plus, model, k);
    const std::int16_t code = GetNewIntConfig(block, STyp(k));
    bool allowed = false;
    for (std::size_t i = 0; i < s.count; ++i) allowed = allowed || s.codes[i] == code;
    if (!allowed) SetNewIntConfig(block, STyp(k), ReplacementSensor(plus, model, k));
  }
}

const std::int16_t INT_CONFIG_DEFAULTS[K] = {0, 52, 0, 52, 0, 52, 0, 52, 0, 0, 0, 0, 0};
const float FLOAT_CONFIG_DEFAULTS[C] = {0.5f, 0.0f, 100.0f, 0.5f, 0.0f, 100.0f, 0.5f, 0.0f, 100.0f, 0.5f, 0.0f, 100.0f};
const FloatParamRow FLOAT_CONFIG_ROWS[C] = {FilterRow,       USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, FilterRow,
                                            USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, FilterRow,       USUAL_FLOAT_ROW,
                                            USUAL_FLOAT_ROW, FilterRow,       USUAL_FLOAT_ROW, USUAL_FLOAT_ROW};
const IntParamRow AI_INT_CONFIG_ROWS[K] = {{0, 7, nullptr, nullptr, nullptr, nullptr},
                                           SensorRow<false, 1>,
                                           UnitRow,
                                           SensorRow<false, 2>,
                                           UnitRow,
                                           SensorRow<false, 3>,
                                           UnitRow,
                                           SensorRow<false, 4>,
                                           UnitRow,
                                           FailRow,
                                           FailRow,
                                           FailRow,
                                           FailRow};
const IntParamRow AI_PLUS_INT_CONFIG_ROWS[K] = {{0, 8, nullptr, nullptr, nullptr, nullptr},
                                                SensorRow<true, 1>,
                                                UnitRow,
                                                SensorRow<true, 2>,
                                                UnitRow,
                                                SensorRow<true, 3>,
                                                UnitRow,
                                                SensorRow<true, 4>,
                                                UnitRow,
                                                FailRow,
                                                FailRow,
                                                FailRow,
                                                FailRow};

}  // namespace vlai
