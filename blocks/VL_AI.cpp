// VL_AI (type 17): a four-channel analog input module of a remote-I/O node.
//
// Outputs "AI 1" .. "AI 4" (engineering values), "et-err", "slotid",
// "valid" (VlModule.h), "fail 1" .. "fail 4", "tcfail". Configuration as in
// VlAnalogInput.h ("MTyp" 0..7). Private words: the common three, per
// channel the conversion factor (f32), per channel the raw base (f32), then
// a request list of up to twelve entries.
#include "blocks/VlAnalogInput.h"
#include "blocks/VlModule.h"
#include "interfaces/LeBytes.h"

namespace {
// Converts the raw channel values of a remote module into engineering values and failure signals.
// Init starts the module through vlmod, builds its request list and works out a factor and a raw
// base per channel. In each calc, RunModule works with the Module description, whose callbacks
// match and accept the module and exchange its data. Exchange then needs only the values prepared
// by init and the slot record.
constexpr int TYPE = 17;
constexpr std::uint32_t FACTOR = vlmod::OWN;
// Four f32 values take 16 bytes, so the base array starts right behind the factors and the list
// right behind the bases.
constexpr std::uint32_t BASE = FACTOR + 16;
constexpr std::uint32_t LIST = BASE + 16;
constexpr std::uint32_t PRIVATE_END = LIST + vlmod::ListBytes(12);

constexpr ParamDescriptor Descriptors{nullptr, nullptr, vlai::AI_INT_CONFIG_ROWS, vlai::FLOAT_CONFIG_ROWS};
constexpr char Texts[] = "VL_AI           ";
constexpr BlockTemplate Template{.size = 208,
                                 .type = TYPE,
                                 .A = 4,
                                 .D = 8,
                                 .I = 1,
                                 .J = 0,
                                 .F = 0,
                                 .floatParams = nullptr,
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
                                 .M = 92};
static_assert(TemplateSizeWords(Template) == Template.size);
// The request list must end exactly with the private words, 184 bytes in all; a change to the
// arrays or the list length needs a new M.
static_assert(PRIVATE_END == 2 * Template.M);

// Digital outputs 4 to 7 are the channel failures, and 8 is the one sensor failure for the whole
// module.
constexpr std::uint8_t FIRST_FAIL = 4, TC_FAIL = 8;  // "fail 1", "tcfail"

// The raw range of a current or voltage channel: (divisor, base) such that
// the range's end is base + divisor.
struct RawScale {
  float divisor, base;
};
// Code 41 covers -10000 to 10000, hence the negative base with a divisor of 20000. The default
// divisor of 1 keeps the division in init valid for codes without a range of their own, such as
// the temperature codes below 40.
RawScale ScaleOf(std::int16_t code) {
  switch (code) {
    case 40: return {10000.0f, 0.0f};
    case 41: return {20000.0f, -10000.0f};
    case 51: return {16000.0f, 0.0f};
    case 52: return {20000.0f, 0.0f};
    default: return {1.0f, 0.0f};
  }
}

bool Matches(std::int16_t block, const unsigned char* record) { return vlai::MatchesModule(block, record); }
// Tells the common code where this block's request list lies. The leading false must agree with
// the other vlai calls here; VL_AI+ passes true throughout.
void Accept(std::int16_t block, unsigned char* priv, const unsigned char* record) {
  vlai::AcceptModule(false, block, priv, LIST, record);
}

void Exchange(std::int16_t b, unsigned char* w, unsigned char* record) {
  const auto pins = BlockPins<Template>::Of(b);
  // Only the served channels are written; the outputs of the others are left as they are.
  for (int k = 1; k <= vlai::ServedChannels(pins); ++k) {
    const std::uint32_t c = static_cast<std::uint32_t>(k - 1);
    const std::int16_t raw = le::LoadI16(record, VL_SLOT_INPUTS + 2 * c);
    const std::int16_t code = pins.IntConfig(vlai::STyp(k));
    double v;
    // Codes below 40 are temperatures, which are converted by code and unit and ignore factor,
    // base and X0.
    if (code < 40) {
      v = vlai::TemperatureValue(code, pins.IntConfig(vlai::Unit(k)), raw);
    } else {
      // Moves the raw value to start at 0, scales it and adds the lower end. With code 41 and a
      // scale of 0 to 100 the factor is 0.005, so raw 0 gives (0 + 10000) * 0.005 + 0 = 50.
      v = (raw - static_cast<double>(le::LoadF32(w, BASE + 4 * c))) * le::LoadF32(w, FACTOR + 4 * c) +
          pins.FloatConfig(vlai::X0(k));
    }
    pins.SetAnalogOutput(static_cast<std::uint8_t>(k), static_cast<float>(v));
    // The failure signal does not hold back the value: the analog output is written either way.
    pins.SetDigitalOutput(static_cast<std::uint8_t>(FIRST_FAIL + c), record[VL_SLOT_FAIL + c] != 0 ? 1 : 0);
  }
  pins.SetDigitalOutput(TC_FAIL, record[VL_SLOT_SENSOR_FAIL] != 0 ? 1 : 0);
}

// The 12 is the list's capacity and must match the ListBytes(12) that PRIVATE_END reserves.
constexpr vlmod::ModuleType Module{TYPE, LIST, 12, false, Matches, Accept, Exchange};
}  // namespace

void FbVlAiInit() {
  const std::int16_t b = CurrentBlock;
  const auto pins = BlockPins<Template>::Of(b);
  // Without a started module there is nothing to prepare, so neither the list nor the factors are
  // touched.
  if (vlmod::StartModule(Module, b) == nullptr) return;
  vlai::BuildRequestList(false, b, LIST);
  unsigned char* w = pins.PrivateWords();
  for (int k = 1; k <= vlai::CHANNELS; ++k) {
    const RawScale s = ScaleOf(pins.IntConfig(vlai::STyp(k)));
    // The span may be negative: X0 = 100 and X100 = 0 give a falling scale with a negative factor.
    const double span = static_cast<double>(pins.FloatConfig(vlai::X100(k))) - pins.FloatConfig(vlai::X0(k));
    const std::uint32_t c = static_cast<std::uint32_t>(k - 1);
    // Engineering units per raw step: code 51 with a span of 100 gives 100 / 16000 = 0.00625.
    le::StoreF32(w, FACTOR + 4 * c, static_cast<float>(span / s.divisor));
    le::StoreF32(w, BASE + 4 * c, s.base);
  }
}

void FbVlAiCalc() {
  // Leads to Matches, Accept and Exchange through Module; the outputs are set in Exchange.
  vlmod::RunModule<Template>(Module, CurrentBlock);
  CommitStagedParams(CurrentBlock);
}

std::uint8_t FbVlAiPara(ParamRequest* request, std::uint16_t* out) {
  // This result is the answer to the request; the adjustment of the sensor codes below does not
  // change it.
  const std::uint8_t result = vlmod::ModulePara(TYPE, request, out);
  // A write of the model, accepted or not, brings the sensor codes into its
  // sets.
  if (request->code == CODE_INT_CONFIG && result != PARAM_NO_BLOCK) vlai::ReplaceSensorCodes(false, request->block);
  return result;
}

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbVlAiCalc,
                                                                    .init = FbVlAiInit,
                                                                    .para = FbVlAiPara,
                                                                    .descriptors = &Descriptors,
                                                                    .cost = 10,
                                                                    .group = 0}));
}  // namespace
