// L1WRIT (type 101): values the serial interface writes, put out.
//
// Outputs "Y 1".."Y 8" (analog) and "z 1".."z 15" (digital). Codes (ISO 1745
// interface codes 0x31..0x39, function 0; Modbus registers of blocks 1..20,
// codes 300..308 there):
//
//   code       write (f32 at the data area's start)              read (*out 4)
//   300        digital word 0..32767, truncated toward zero       the word as f32
//   301..308   analog value n: -29999..999999                     stored value n
//
// A write acts at once on the persistent words, whatever the run switch; a
// value equal to the stored one changes nothing. The next calc moves changed
// values into force, the calc after that puts them out.
//
//   persistent words   1 digital word, 2..17 the eight stored f32 values
//   private words      1 change flag, 2..16 digital values in force (0/1),
//                      17..32 the eight f32 values in force
//
// Block numbers 1..20.
#include <cmath>

#include "interfaces/FloatToInt.h"
#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/DeviceStatus.h"

namespace {
constexpr int TYPE = 101;

constexpr char Texts[] = "L1WRIT          ";
constexpr std::uint16_t DataDefaults[17] = {};
constexpr ParamDescriptor Descriptors{nullptr, nullptr, nullptr, nullptr};
constexpr BlockNumberRange Numbers[] = {{1, 20}, {0, 0}};

constexpr BlockTemplate Template{.size = 104,
                                 .type = TYPE,
                                 .A = 8,
                                 .D = 15,
                                 .I = 0,
                                 .J = 0,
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
                                 .N = 17,
                                 .dataWords = DataDefaults,
                                 .M = 32};
static_assert(TemplateSizeWords(Template) == Template.size);

// Byte offsets inside the persistent and private areas.
constexpr std::uint32_t STORED_WORD = 0;
constexpr std::uint32_t StoredValue(std::uint32_t n) { return 2 + 4 * (n - 1); }
constexpr std::uint32_t CHANGE_FLAG = 0;
constexpr std::uint32_t ForceDigital(std::uint32_t k) { return 2 * k; }
constexpr std::uint32_t ForceValue(std::uint32_t n) { return 32 + 4 * (n - 1); }

using Pins = BlockPins<Template>;
static_assert(Template.N >= 17 && Template.M >= 32);

struct Areas {
  unsigned char* stored = nullptr;  // persistent word 1
  unsigned char* force = nullptr;   // private word 1
};

// The areas of an L1WRIT instance (false for an empty view).
bool GetAreas(const Pins& pins, Areas* a) {
  if (!pins) return false;
  a->stored = pins.Element(AREA_DATA_WORD, 1);
  a->force = pins.PrivateWords();
  return true;
}

void L1WritDeriveHelper(const Areas& a) {
  for (std::uint32_t n = 1; n <= 8; ++n) le::StoreF32(a.force, ForceValue(n), le::LoadF32(a.stored, StoredValue(n)));
  const std::uint16_t word = le::LoadU16(a.stored, STORED_WORD);
  for (std::uint32_t k = 1; k <= 15; ++k) le::StoreU16(a.force, ForceDigital(k), (word >> (k - 1)) & 1);
}

void L1WritStartHelper(const Areas& a) {
  le::StoreU16(a.force, CHANGE_FLAG, 0);
  if (WarmStart != 1) return;
  // A warm start keeps the values in force, also those written since the
  // engineering was last stored.
  for (std::uint32_t n = 1; n <= 8; ++n) le::StoreF32(a.stored, StoredValue(n), le::LoadF32(a.force, ForceValue(n)));
  std::uint16_t word = 0;
  for (std::uint32_t k = 1; k <= 15; ++k)
    if (le::LoadU16(a.force, ForceDigital(k)) != 0) word = static_cast<std::uint16_t>(word | (1u << (k - 1)));
  le::StoreU16(a.stored, STORED_WORD, word);
}
}  // namespace

void FbL1WritInit() {
  Areas a;
  if (!GetAreas(Pins::Of(CurrentBlock), &a)) return;
  L1WritStartHelper(a);
  L1WritDeriveHelper(a);
}

std::uint8_t FbL1WritPara(ParamRequest* request, std::uint16_t* out) {
  *out = 0;
  Areas a;
  if (!GetAreas(Pins::Of(request->block), &a)) return PARAM_NO_BLOCK;
  const std::int32_t code = request->code;
  if (code == -300) {
    le::StoreF32(request->data, 0, static_cast<float>(le::LoadU16(a.stored, STORED_WORD)));
    *out = 4;
    return PARAM_OK;
  }
  if (code >= -308 && code <= -301) {
    le::StoreF32(request->data, 0, le::LoadF32(a.stored, StoredValue(static_cast<std::uint32_t>(-300 - code))));
    *out = 4;
    return PARAM_OK;
  }
  const double v = le::LoadF32(request->data, 0);
  if (code == 300) {
    // Range-checked before the conversion: NaN and 65537.0 are refused, not
    // wrapped.
    const double t = std::trunc(v);
    if (!(t >= 0.0 && t <= 32767.0)) return PARAM_LIMITS;
    const std::uint16_t word = static_cast<std::uint16_t>(fconv::TruncToInt32(t));
    if (word == le::LoadU16(a.stored, STORED_WORD)) return PARAM_OK;
    le::StoreU16(a.stored, STORED_WORD, word);
    le::StoreU16(a.force, CHANGE_FLAG, 1);
    return PARAM_OK;
  }
  if (code >= 301 && code <= 308) {
    if (!(v >= -29999.0 && v <= 999999.0)) return PARAM_LIMITS;
    const std::uint32_t n = static_cast<std::uint32_t>(code - 300);
    const float f = static_cast<float>(v);
    if (f == le::LoadF32(a.stored, StoredValue(n))) return PARAM_OK;
    le::StoreF32(a.stored, StoredValue(n), f);
    le::StoreU16(a.force, CHANGE_FLAG, 1);
    return PARAM_OK;
  }
  return PARAM_UNDEFINED_CODE;
}

void FbL1WritCalc() {
  const auto pins = Pins::Of(CurrentBlock);
  Areas a;
  if (!GetAreas(pins, &a)) return;
  for (std::uint32_t k = 1; k <= 15; ++k)
    pins.SetDigitalOutput(static_cast<std::uint8_t>(k), le::LoadU16(a.force, ForceDigital(k)));
  for (std::uint32_t n = 1; n <= 8; ++n)
    pins.SetAnalogOutput(static_cast<std::uint8_t>(n), le::LoadF32(a.force, ForceValue(n)));
  if (le::LoadU16(a.force, CHANGE_FLAG) == 1) {
    le::StoreU16(a.force, CHANGE_FLAG, 0);
    L1WritDeriveHelper(a);
  }
}

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbL1WritCalc,
                                                                    .init = FbL1WritInit,
                                                                    .para = FbL1WritPara,
                                                                    .descriptors = &Descriptors,
                                                                    .allowed = Numbers,
                                                                    .cost = 2,
                                                                    .group = 18,
                                                                    .role = TYPE_ROLE_L1WRIT}));
}  // namespace
