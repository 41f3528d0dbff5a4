// PEAK (type 31): holds the largest and smallest value of "X 1".
//
// "reset" = 1 sets both to the input; while "stop" is not 0 nothing changes.
// A cold start takes the present input, a warm start restores the outputs
// from the held values.
//
// Private words (byte offsets): 0 f32 held maximum, 4 f32 held minimum.
#include "blocks/BlockSupport.h"
#include "interfaces/LeBytes.h"

namespace {
constexpr int TYPE = 31;
constexpr char Texts[] = "PEAK            ";
constexpr BlockTemplate Template{.size = 38,
                                 .type = TYPE,
                                 .A = 2,
                                 .D = 0,
                                 .I = 1,
                                 .J = 2,
                                 .F = 0,
                                 .floatParams = nullptr,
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
                                 .M = 4};
static_assert(TemplateSizeWords(Template) == Template.size);
constexpr std::size_t HELD_MAX = 0, HELD_MIN = 4;

using Pins = BlockPins<Template>;

void PeakStartHelper(std::int16_t block) {
  const auto pins = Pins::Of(block);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  if (WarmStart != 1) {
    const float x = pins.AnalogInput(1);
    le::StoreF32(w, HELD_MAX, x);
    le::StoreF32(w, HELD_MIN, x);
  }
  pins.SetAnalogOutput(1, le::LoadF32(w, HELD_MAX));
  pins.SetAnalogOutput(2, le::LoadF32(w, HELD_MIN));
}
}  // namespace

void FbPeakInit() { PeakStartHelper(CurrentBlock); }

std::uint8_t FbPeakPara(ParamRequest* request, std::uint16_t* out) { return BlockNoParaStub(request, out); }

void FbPeakCalc() {
  const auto pins = Pins::Of(CurrentBlock);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  const float x = pins.AnalogInput(1);
  if (pins.DigitalInput(2) == 1) {
    le::StoreF32(w, HELD_MAX, x);
    le::StoreF32(w, HELD_MIN, x);
    pins.SetAnalogOutput(1, x);
    pins.SetAnalogOutput(2, x);
  } else if (pins.DigitalInput(1) == 0) {
    if (x > le::LoadF32(w, HELD_MAX)) {
      le::StoreF32(w, HELD_MAX, x);
      pins.SetAnalogOutput(1, x);
    } else if (x < le::LoadF32(w, HELD_MIN)) {
      le::StoreF32(w, HELD_MIN, x);
      pins.SetAnalogOutput(2, x);
    }
  }
}

namespace {
const BlockTypeRegistrar Registrar(
    TYPE,
    RowFromTemplate(Template, {.calc = FbPeakCalc, .init = FbPeakInit, .para = FbPeakPara, .cost = 1, .group = 12}));
}  // namespace
