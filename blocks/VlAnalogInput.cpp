// The configuration and sensor sets of VL_AI and VL_AI+ (VlAnalogInput.h).
#include "blocks/VlAnalogInput.h"

#include <iterator>

#include "blocks/AinpCommon.h"
#include "blocks/BlockSupport.h"
#include "blocks/VlModule.h"
#include "interfaces/LeBytes.h"
#include "runtime/io/Couplers.h"

namespace vlai {
namespace {
// Decides which sensor codes a module model allows on each channel and turns the configuration
// into the module's request entries. The code sets serve the enumeration rows and the replacement
// after a model change, both of which work on the new configuration. PlanEntries and MatchesModule
// read the active one. BuildRequestList writes the plan into the private words, and AcceptModule
// plans again and pairs entry i with plan i, so the configuration must stay the same between the
// two.
constexpr std::int16_t Current[] = {51, 52};
constexpr std::int16_t Voltage[] = {40, 41};
constexpr std::int16_t Thermo[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
constexpr std::int16_t ThermoPt[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 30};
// One code 0 instead of an empty set, so that the walk and the membership test still have a value
// to find.
constexpr std::int16_t None[] = {0};
constexpr std::int16_t Pt[] = {30};
constexpr std::int16_t Bipolar3V[] = {42};

// The array is taken by reference, so N is its true length. The set only points to the codes,
// which must therefore have static storage like those above.
template <std::size_t N>
constexpr SensorSet Set(const std::int16_t (&codes)[N]) {
  return {codes, N};
}

// Per model: channels 1, 2 and channels 3, 4.
constexpr SensorSet Front[9] = {Set(Current), Set(Voltage),  Set(Current), Set(Current), Set(Voltage),
                                Set(Current), Set(ThermoPt), Set(Thermo),  Set(Pt)};
constexpr SensorSet Back[9] = {Set(Current), Set(Voltage),  Set(Voltage), Set(Current), Set(Voltage),
                               Set(Voltage), Set(ThermoPt), Set(None),    Set(None)};

// Model and channel decide the set, but a row can hold only a plain function pointer, so the
// channel is a template argument. The model is read at each step, so the walk follows an MTyp that
// is written but not yet active.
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

// Keeps every later table access within the nine models: both -1 and 9 give 0.
int Model(std::int16_t mtyp) { return mtyp >= 0 && mtyp <= 8 ? mtyp : 0; }

SensorSet AllowedSensors(bool plus, int model, int k) {
  model = Model(static_cast<std::int16_t>(model));
  // The two VL_AI+ exceptions come before the tables. Its channels 3 and 4 under model 8 fall
  // through to Back and allow only 0.
  if (plus && model == 8 && k == 1) return Set(Bipolar3V);
  if (plus && model == 8 && k == 2) return Set(Thermo);
  return k <= 2 ? Front[model] : Back[model];
}

// Chosen per channel where the model mixes kinds: model 2 gives 52 on channel 2 and 41 on channel
// 3. Models 0 and 3 take the default branch.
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
    // A code the new model also allows is kept. Going from model 0 to 2 with 51 on all channels
    // leaves channels 1 and 2 alone and puts 41 on channels 3 and 4.
    if (!allowed) SetNewIntConfig(block, STyp(k), ReplacementSensor(plus, model, k));
  }
}

// Works out the number of entries first, then adds channel by channel until it is reached. Since
// channels 3 and 4 come last, the limit cuts them off for models 7 and 8.
int PlanEntries(bool plus, std::int16_t b, PlannedEntry plan[MAX_ENTRIES]) {
  const int perChannel = plus ? 4 : 3;
  const std::int16_t mtyp = GetIntConfig(b, MTYP);
  int count = CHANNELS * perChannel;
  for (int k = 1; k <= CHANNELS; ++k)
    if (GetIntConfig(b, STyp(k)) >= 40) --count;
  // VL_AI+ with model 8 and codes 42, 1, 0, 0 starts at 16, loses 1 for the 42 and 8 here. The
  // remaining 7 are three entries for channel 1 and four for channel 2.
  if (mtyp == 7 || mtyp == 8) count -= 2 * perChannel;
  int n = 0;
  auto add = [&](int k, std::uint16_t object, std::uint16_t size, std::uint32_t data) {
    if (n < count) plan[n++] = {static_cast<std::uint8_t>(k), object, size, data};
  };
  for (int k = 1; k <= CHANNELS; ++k) {
    const std::int16_t code = GetIntConfig(b, STyp(k));
    const std::uint32_t failBit = GetIntConfig(b, Fail(k)) == 1 ? 0x20u : 0u;
    // The code fills the low byte and the fail bit lands in the second: code 52 with Fail 1 gives
    // 0x2034.
    add(k, 0x6110, 2, (static_cast<std::uint32_t>(code) & 0xFFu) | failBit << 8);
    if (code < 40) {
      const bool temperature = (code >= 1 && code <= 10) || code == 30;
      const std::int16_t unit = temperature ? NearestInRow(GetIntConfig(b, Unit(k)), 0, 2) : 0;
      // Units 0, 1 and 2 give 0x3010, 0x3020 and 0x3030. A code below 40 that is no temperature
      // sensor, such as 0, takes 0x3010.
      add(k, 0x6131, 2, 0x3010u + 0x10u * static_cast<std::uint32_t>(unit));
    }
    add(k, 0x5100, 1, vlmod::FilterByte(GetFloatConfig(b, Tf(k))));
    if (plus) add(k, 0x7124, 2, 0);
  }
  return n;
}

// Appends behind the entries already counted, so the list must be empty beforehand; StartModule's
// clearing of the private words sees to that.
void BuildRequestList(bool plus, std::int16_t b, std::uint32_t list) {
  unsigned char* w = PrivateWordBytes(b);
  if (w == nullptr) return;
  PlannedEntry plan[MAX_ENTRIES];
  const int n = PlanEntries(plus, b, plan);
  for (int i = 0; i < n; ++i) vlmod::AppendEntry(w, list, MAX_ENTRIES, plan[i].object, plan[i].size, plan[i].data);
}

bool MatchesModule(std::int16_t b, const unsigned char* record) {
  // VL_AI and VL_AI+ share one row of the code table.
  const std::uint8_t asked = static_cast<std::uint8_t>(VlModuleCodeFor(17, GetIntConfig(b, MTYP)) & 0xFFu);
  const std::uint8_t found = record[VL_SLOT_MODULE_CODE];
  const bool sameKind = found == asked || (asked == 4 && found == 11) || (asked == 11 && found == 4);
  const bool temperature = asked == 8 || asked == 14 || asked == 15;
  // The variant is checked only for the temperature codes, so a node of variant 20 still matches
  // with any other module code.
  return sameKind && !(temperature && record[VL_SLOT_VARIANT] >= 20);
}

void AcceptModule(bool plus, std::int16_t b, unsigned char* w, std::uint32_t list, const unsigned char* record) {
  PlannedEntry plan[MAX_ENTRIES];
  // An entry in the private words does not say which channel it belongs to, so the plan is made
  // again to recover it.
  const int planned = PlanEntries(plus, b, plan);
  const int n = vlmod::EntryCount(w, list, MAX_ENTRIES);
  const std::uint8_t position = record[VL_SLOT_POSITION];
  const std::uint8_t variant = record[VL_SLOT_VARIANT];
  // Bounded by both counts, as the stored one comes from the private words and the plan from the
  // configuration.
  for (int i = 0; i < n && i < planned; ++i) {
    unsigned char* e = vlmod::Entry(w, list, i);
    // Channels count from 1, so a record at position 5 gives channel 1 sub-index 5 and channel 3
    // sub-index 7.
    const std::uint8_t sub = static_cast<std::uint8_t>(position + plan[i].channel - 1);
    if (plan[i].object == 0x7124 && variant < 2) {
      e[VL_ENTRY_DONE] = 1;
      e[VL_ENTRY_SEND] = 0;
      continue;
    }
    e[VL_ENTRY_SUB_INDEX] = sub;
    // Replaces the whole byte in which PlanEntries put the fail bit, so the Fail setting has no
    // effect on such a node: code 52 gives 0x40 and code 30 gives 0.
    if (plan[i].object == 0x6110 && variant == 0)
      e[VL_ENTRY_DATA + 1] = GetIntConfig(b, STyp(plan[i].channel)) < 31 ? 0 : 0x40;
  }
}

double TemperatureValue(std::int16_t code, std::int16_t unit, std::int16_t raw) {
  // The float constant widened to double, not the double 0.1, so results differ slightly in the
  // last digits from a plain division by 10.
  constexpr double tenth = 0.1f;
  double v = raw * tenth;
  // A 16-bit word in tenths ends at 3276.7. With the offset, raw 5000 on code 7 in unit 1 reads
  // 2500 degrees.
  if (unit == 1 && (code == 6 || code == 7 || code == 8 || code == 10)) v += 2000.0;
  return v;
}

// In element order: model 0, then sensor 52 and unit 0 for each channel, then four fail settings.
// Sensor 52 is allowed under model 0, so a new block starts consistent.
const std::int16_t INT_CONFIG_DEFAULTS[K] = {0, 52, 0, 52, 0, 52, 0, 52, 0, 0, 0, 0, 0};
const float FLOAT_CONFIG_DEFAULTS[C] = {0.5f, 0.0f, 100.0f, 0.5f, 0.0f, 100.0f, 0.5f, 0.0f, 100.0f, 0.5f, 0.0f, 100.0f};
// Three rows per channel in the order of Tf, X0 and X100. The filter row starts at 0, which keeps
// the divisor in FilterByte above zero.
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
// Differs from the VL_AI rows in the model limit of 8 and in the sensor walks, which use the
// VL_AI+ sets.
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
