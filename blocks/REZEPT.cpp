// REZEPT (type 37): recipe store of five sets of four values.
//
// "SetNo" n = 1..5 (rounded) puts out set n ("manual" = 1 passes the inputs
// instead); a rising edge of "store" takes "X 1".."X 4" into set n and
// persists them, repeating in the next cycle while the NV write queue is
// full. Other set numbers pass the inputs through. "Casc" = SetNo - 5
// rounded, so that a second block serves sets 6..10.
//
// Float parameters "Set1.1" .. "Set5.4" (set n, value k is 4(n-1)+k).
//
// Private words (byte offsets): 0 u16 previous "store".
#include "blocks/BlockSupport.h"
#include "blocks/StorageFamily.h"
#include "interfaces/LeBytes.h"

namespace {
constexpr int TYPE = 37;
constexpr float FloatDefaults[20] = {};
constexpr char Texts[] = "REZEPT          ";
constexpr FloatParamRow FloatRows[20] = {
    USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW,
    USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW,
    USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW,
    USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW,
};
constexpr ParamDescriptor Descriptors{nullptr, FloatRows, nullptr, nullptr};
constexpr BlockTemplate Template{.size = 129,
                                 .type = TYPE,
                                 .A = 5,
                                 .D = 0,
                                 .I = 5,
                                 .J = 2,
                                 .F = 20,
                                 .floatParams = FloatDefaults,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = 0,
                                 .floatConfig = nullptr,
                                 .K = 0,
                                 .intConfig = nullptr,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 1};
static_assert(TemplateSizeWords(Template) == Template.size);
constexpr std::size_t PREV_STORE = 0;

using Pins = BlockPins<Template>;

void RezeptStartHelper(std::int16_t block) {
  if (WarmStart == 1) return;
  const auto pins = Pins::Of(block);
  if (unsigned char* w = pins.PrivateWords()) le::StoreU16(w, PREV_STORE, 0);
  for (unsigned n = 1; n <= 5; ++n) pins.SetAnalogOutput(n, 0.0f);
}

// Input k to output k in order: an input wired to an earlier output of the
// block reads the value just put out.
void PassInputs(const Pins& pins) {
  for (unsigned k = 1; k <= 4; ++k) pins.SetAnalogOutput(k, pins.AnalogInput(k));
}
}  // namespace

void FbRezeptInit() { RezeptStartHelper(CurrentBlock); }

void FbRezeptCalc() {
  const std::int16_t b = CurrentBlock;
  const auto pins = Pins::Of(b);
  unsigned char* w = pins.PrivateWords();
  const float s = pins.AnalogInput(5);
  const std::int32_t n = RezeptSetNumber(s);
  pins.SetAnalogOutput(5, RezeptCascade(s));
  const std::uint16_t store = pins.DigitalInput(1);
  if (s < 0.0f || n < 1 || n > 5 || w == nullptr) {
    PassInputs(pins);
    // The previous "store" follows the input whatever the set number, so that
    // moving into a set with "store" held is no edge.
    if (w != nullptr) le::StoreU16(w, PREV_STORE, store);
  } else {
    const std::uint8_t first = static_cast<std::uint8_t>(4 * n - 3);
    if (pins.DigitalInput(2) == 1)
      PassInputs(pins);
    else
      for (unsigned k = 0; k < 4; ++k) pins.SetAnalogOutput(k + 1, pins.FloatParam(first + k));
    if (store == 1 && le::LoadU16(w, PREV_STORE) == 0) {
      for (unsigned k = 0; k < 4; ++k) {
        const float x = pins.AnalogInput(k + 1);
        pins.SetFloatParam(first + k, x);
        pins.SetPendingFloatParam(first + k, x);
      }
      // A full queue leaves the previous "store" at 0: the store repeats.
      le::StoreU16(w, PREV_STORE, PersistFloatParams(b, first, 4) == 0 ? 1 : 0);
    } else {
      le::StoreU16(w, PREV_STORE, store);
    }
  }
  CommitStagedParams(pins, b);
}

namespace {
const BlockTypeRegistrar Registrar(
    TYPE,
    RowFromTemplate(Template,
                    {.calc = FbRezeptCalc, .init = FbRezeptInit, .descriptors = &Descriptors, .cost = 5, .group = 13}));
}  // namespace
