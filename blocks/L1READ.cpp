// L1READ (type 100): values of the engineering offered to the serial
// interface.
//
// Seven analog inputs "X 1".."X 7" and twelve digital inputs "d 1".."d 12";
// no outputs. Codes (ISO 1745 interface codes 0x01..0x09, function 0; Modbus
// registers of blocks 1..20):
//
//   code         answer                                                 *out
//   0 (also as a write)  "d 1".."d 6" as the bits 0..5 of a byte        1
//   -1           "d 7".."d 12" likewise                                 1
//   -2..-8       the f32 of "X 1".."X 7"; above 999999 or NaN: 999999   4
//
// Private word 1 holds the packed inputs: low byte d1..d6, high byte
// d7..d12. Block numbers 1..20.
#include <cmath>

#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockContract.h"

namespace {
constexpr int TYPE = 100;

constexpr char Texts[] = "L1READ          ";
constexpr ParamDescriptor Descriptors{nullptr, nullptr, nullptr, nullptr};
constexpr BlockNumberRange Numbers[] = {{1, 20}, {0, 0}};

constexpr BlockTemplate Template{.size = 63,
                                 .type = TYPE,
                                 .A = 0,
                                 .D = 0,
                                 .I = 7,
                                 .J = 12,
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
                                 .M = 1};
static_assert(TemplateSizeWords(Template) == Template.size);

using Pins = BlockPins<Template>;

unsigned char* PackedInputs(std::int16_t block) {
  static_assert(Template.M >= 1);
  return Pins::Of(block).PrivateWords();
}

// Six digital inputs from `first` packed in 8-bit arithmetic, d1 lowest.
std::uint8_t PackSix(const Pins& pins, std::uint8_t first) {
  std::uint8_t v = 0;
  for (int k = 5; k >= 0; --k)
    v = static_cast<std::uint8_t>(v * 2 +
                                  static_cast<std::uint8_t>(pins.DigitalInput(static_cast<std::uint8_t>(first + k))));
  return v;
}

void L1ReadStartHelper(std::int16_t block) {
  if (unsigned char* p = PackedInputs(block)) le::StoreU16(p, 0, 0);
}
}  // namespace

void FbL1ReadInit() { L1ReadStartHelper(CurrentBlock); }

std::uint8_t FbL1ReadPara(ParamRequest* request, std::uint16_t* out) {
  *out = 0;
  const std::int16_t block = request->block;
  const std::int32_t code = request->code;
  if (!LiveBlockOfType(block, TYPE)) return PARAM_NO_BLOCK;
  if (code == 0 || code == -1) {
    const unsigned char* p = PackedInputs(block);
    request->data[0] = p ? le::LoadU8(p, code == 0 ? 0 : 1) : 0;
    *out = 1;
    return PARAM_OK;
  }
  if (code >= -8 && code <= -2) {
    const float x = Pins::Of(block).AnalogInput(static_cast<std::uint8_t>(-1 - code));
    le::StoreF32(request->data, 0, (std::isnan(x) || x > 999999.0f) ? 999999.0f : x);
    *out = 4;
    return PARAM_OK;
  }
  return PARAM_UNDEFINED_CODE;
}

void FbL1ReadCalc() {
  const auto pins = Pins::Of(CurrentBlock);
  unsigned char* p = pins.PrivateWords();
  if (p == nullptr) return;
  le::StoreU8(p, 0, PackSix(pins, 1));
  le::StoreU8(p, 1, PackSix(pins, 7));
}

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbL1ReadCalc,
                                                                    .init = FbL1ReadInit,
                                                                    .para = FbL1ReadPara,
                                                                    .descriptors = &Descriptors,
                                                                    .allowed = Numbers,
                                                                    .cost = 1,
                                                                    .group = 18}));
}  // namespace
