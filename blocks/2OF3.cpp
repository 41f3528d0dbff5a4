// 2OF3 (type 38): two-out-of-three voting (see StorageFamily.h).
//
// Measurements "X 1", "X 2", "X 3" with weights "X1mult".."X3mult" and
// failure inputs "fail 1".."fail 3"; "off" = 1 switches the voting off.
// "Y 1" is the weighted mean of the valid, agreeing measurements and "Casc"
// its weight sum; "err 1" reports a failed or deviating measurement, "err 2"
// two of them. Float parameter "Diff" (default 1), only checked not to be
// negative.
//
// Private words (byte offsets): 0 u16 mask of the used measurements (bit k-1
// set when "X k" is connected), rebuilt at every init.
#include "blocks/BlockSupport.h"
#include "blocks/StorageFamily.h"
#include "interfaces/LeBytes.h"

namespace {
constexpr int TYPE = 38;
constexpr float FloatDefaults[1] = {1.0f};
constexpr char Texts[] = "2OF3            ";
constexpr FloatParamRow FloatRows[1] = {{0.0f, 999999.0f, nullptr, nullptr, 3}};
constexpr ParamDescriptor Descriptors{nullptr, FloatRows, nullptr, nullptr};
constexpr BlockTemplate Template{.size = 55,
                                 .type = TYPE,
                                 .A = 2,
                                 .D = 2,
                                 .I = 6,
                                 .J = 4,
                                 .F = 1,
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
constexpr std::size_t MASK = 0;

void TwoOfThreeStartHelper(std::int16_t block) {
  const auto pins = BlockPins<Template>::Of(block);
  if (WarmStart != 1) {
    pins.SetAnalogOutput(1, 0.0f);
    pins.SetAnalogOutput(2, 0.0f);
    pins.SetDigitalOutput(1, 0);
    pins.SetDigitalOutput(2, 0);
  }
  std::uint16_t mask = 0;
  for (unsigned k = 0; k < 3; ++k) {
    if (pins.AnalogSlotCell(2 * k + 1) == UnconnectedAnalog) continue;
    mask = static_cast<std::uint16_t>(mask | (1u << k));
    RepointUnconnectedAnalog(block, static_cast<std::uint8_t>(2 * k + 2), UnconnectedOne);
  }
  if (unsigned char* w = pins.PrivateWords()) le::StoreU16(w, MASK, mask);
}
}  // namespace

void Fb2Of3Init() { TwoOfThreeStartHelper(CurrentBlock); }

std::uint8_t Fb2Of3Para(ParamRequest* request, std::uint16_t* out) { return NonNegativeFloatPara(TYPE, request, out); }

void Fb2Of3Calc() {
  const std::int16_t b = CurrentBlock;
  const auto pins = BlockPins<Template>::Of(b);
  if (const unsigned char* w = pins.PrivateWords()) {
    VoteInput in{};
    for (unsigned k = 0; k < 3; ++k) {
      in.x[k] = pins.AnalogInput(2 * k + 1);
      in.w[k] = pins.AnalogInput(2 * k + 2);
      in.failed[k] = pins.DigitalInput(k + 1);
    }
    in.mask = le::LoadU16(w, MASK);
    in.off = pins.DigitalInput(4);
    in.diff = pins.FloatParam(1);
    const VoteResult r = Vote2Of3(in);
    pins.SetAnalogOutput(1, r.y);
    pins.SetAnalogOutput(2, r.casc);
    pins.SetDigitalOutput(1, r.err1);
    pins.SetDigitalOutput(2, r.err2);
  }
  CommitStagedParams(pins, b);
}

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = Fb2Of3Calc,
                                                                    .init = Fb2Of3Init,
                                                                    .para = Fb2Of3Para,
                                                                    .descriptors = &Descriptors,
                                                                    .cost = 7,
                                                                    .group = 14}));
}  // namespace
