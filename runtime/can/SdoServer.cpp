// The SDO server: the device's blocks as CANopen objects.
//
// Object 0x2000 + 16 x block + area, block 1..450 (0x2010..0x3C2F). The
// sub-index is the element number from 1; sub-index 0 of areas 0..12 reads the
// element count (area 0: the block type) as u16, least significant byte
// first. Element values go most significant byte first; x10 values are i16
// tenths, -32000 passes unchanged.
//
//   area  read                                write
//   0     sub-index 0 only: block type        0x08000000
//   1     analog inputs (f32 via the slot)    0x06010002
//   2     digital inputs (u16 via the slot)   0x06010002
//   3     analog outputs f32                  0x06010002
//   4     digital outputs u16                 0x06010002
//   5     float parameters f32                f32 as code 1000 + sub - 1
//   6     integer parameters i16              i16 as code 1250 + sub - 1
//   7     float configuration f32             0x06010000
//   8     integer configuration i16           0x06010000
//   9     analog inputs x10                   0x06010002
//   10    analog outputs x10                  0x06010002
//   11    float parameters x10                i16 / 10 as code 1000 + sub - 1
//   12    float configuration x10             0x06010000
//   13    block para, code 1 - sub (sub >= 1) 0x06010002
//   14    block para, code -499 - sub         i16 as code 499 + sub
//   15    block para, code -299 - sub         f32 as code 299 + sub
//
// Writes go through the parameter dispatch with the server's own request, so
// that the state rules, limits and staging are those of every protocol; the
// device's last write result (reported by ISO 1745) is left as it was.
#include <cmath>
#include <cstring>

#include "interfaces/FloatToInt.h"
#include "interfaces/LeBytes.h"
#include "runtime/can/CanManager.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/protocols/FrameBytes.h"
#include "runtime/protocols/ParamDispatch.h"

DEVICE_STATE(ParamRequest, SdoRequest);

namespace {

constexpr std::uint16_t OBJECT_BASE = 0x2000;
constexpr int AREAS_PER_BLOCK = 16;
constexpr std::uint16_t FIRST_INDEX = 0x2010;
constexpr std::uint16_t LAST_INDEX = 0x3C2F;

// The areas of a block's objects, as in the table above.
enum SdoArea : int {
  SDO_AREA_BLOCK = 0,                // the block itself: its type
  SDO_AREA_ANALOG_INPUTS = 1,        // f32 through the input slot
  SDO_AREA_DIGITAL_INPUTS = 2,       // u16 through the input slot
  SDO_AREA_ANALOG_OUTPUTS = 3,       // f32
  SDO_AREA_DIGITAL_OUTPUTS = 4,      // u16
  SDO_AREA_FLOAT_PARAMS = 5,         // f32, written as codes 1000..
  SDO_AREA_INT_PARAMS = 6,           // i16, written as codes 1250..
  SDO_AREA_FLOAT_CONFIG = 7,         // f32, not writable
  SDO_AREA_INT_CONFIG = 8,           // i16, not writable
  SDO_AREA_ANALOG_INPUTS_X10 = 9,    // i16 tenths
  SDO_AREA_ANALOG_OUTPUTS_X10 = 10,  // i16 tenths
  SDO_AREA_FLOAT_PARAMS_X10 = 11,    // i16 tenths, written as codes 1000..
  SDO_AREA_FLOAT_CONFIG_X10 = 12,    // i16 tenths, not writable
  SDO_AREA_BLOCK_READS = 13,         // the block's para with codes 0, -1, -2 ...
  SDO_AREA_CODES_500 = 14,           // the block's para with codes 500.. (i16)
  SDO_AREA_CODES_300 = 15,           // the block's para with codes 300.. (f32)
};
// Areas up to this one count their elements in sub-index 0.
constexpr int LAST_COUNTED_AREA = SDO_AREA_FLOAT_CONFIG_X10;

struct Object {
  std::int16_t block;
  int area;
  const BlockTypeRow* row;
};

bool Resolve(std::uint16_t index, Object* o) {
  if (index < FIRST_INDEX || index > LAST_INDEX) return false;
  o->block = static_cast<std::int16_t>((index - OBJECT_BASE) / AREAS_PER_BLOCK);
  o->area = (index - OBJECT_BASE) % AREAS_PER_BLOCK;
  o->row = BlockRow(o->block);
  return o->block >= 1 && o->row != nullptr;
}

// Element count of areas 1..LAST_COUNTED_AREA.
int CountOf(const Object& o) {
  const BlockTypeRow& r = *o.row;
  static constexpr int kinds[LAST_COUNTED_AREA + 1] = {0, 'I', 'J', 'A', 'D', 'F', 'P', 'C', 'K', 'I', 'A', 'F', 'C'};
  switch (kinds[o.area]) {
    case 'I': return r.I;
    case 'J': return r.J;
    case 'A': return r.A;
    case 'D': return r.D;
    case 'F': return r.F;
    case 'P': return r.P;
    case 'C': return r.C;
    case 'K': return r.K;
    default: return 0;
  }
}

std::int16_t Tenths(float v) {
  if (v == NO_VALUE_F) return NO_VALUE;
  return fconv::SatToInt16(static_cast<double>(v) * 10.0);
}

// Width of a write's value per area; 0 when the area takes no writes.
std::uint32_t WriteWidth(int area) {
  switch (area) {
    case SDO_AREA_FLOAT_PARAMS:
    case SDO_AREA_CODES_300: return 4;
    case SDO_AREA_INT_PARAMS:
    case SDO_AREA_FLOAT_PARAMS_X10:
    case SDO_AREA_CODES_500: return 2;
    default: return 0;
  }
}

std::uint32_t PutBigEndian(unsigned char out[4], std::uint32_t value, std::uint32_t length) {
  for (std::uint32_t i = 0; i < length; ++i) out[i] = static_cast<unsigned char>(value >> (8 * (length - 1 - i)));
  return length;
}

std::uint32_t PutFloat(unsigned char out[4], float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return PutBigEndian(out, bits, 4);
}

std::uint32_t PutI16(unsigned char out[4], std::int16_t v) {
  return PutBigEndian(out, static_cast<std::uint16_t>(v), 2);
}

// A read through the block's own para: its answer of 1, 2 or 4 bytes.
std::uint32_t ReadThroughPara(const Object& o, std::int32_t code, unsigned char out[4]) {
  ParamRequest& r = SdoRequest;
  std::memset(&r, 0, sizeof r);
  r.block = o.block;
  r.code = static_cast<std::int16_t>(code);
  std::uint16_t length = 0;
  const std::int16_t saved = CurrentBlock;
  CurrentBlock = o.block;
  const std::uint8_t result = o.row->para(&r, &length);
  CurrentBlock = saved;
  if (result != PARAM_OK || (length != 1 && length != 2 && length != 4)) return 0;
  std::uint32_t value = 0;
  for (std::uint32_t i = 0; i < length; ++i) value |= static_cast<std::uint32_t>(r.data[i]) << (8 * i);
  return PutBigEndian(out, value, length);
}

}  // namespace

std::uint32_t SdoServerCheck(std::uint16_t index, std::uint8_t subIndex, int write) {
  Object o{};
  if (!Resolve(index, &o)) return SDO_ABORT_NO_OBJECT;
  if (o.area <= LAST_COUNTED_AREA && subIndex > (o.area == SDO_AREA_BLOCK ? 0 : CountOf(o)))
    return SDO_ABORT_NO_SUB_INDEX;
  // The block reads take code 1 - sub-index: sub-index 0 would be the write code 1.
  if (o.area == SDO_AREA_BLOCK_READS && subIndex == 0) return SDO_ABORT_NO_SUB_INDEX;
  if (!write) return SDO_ABORT_NONE;
  if (o.area == SDO_AREA_BLOCK) return SDO_ABORT_GENERAL;
  if (o.area == SDO_AREA_FLOAT_CONFIG || o.area == SDO_AREA_INT_CONFIG || o.area == SDO_AREA_FLOAT_CONFIG_X10)
    return SDO_ABORT_NOT_WRITABLE;
  if (WriteWidth(o.area) == 0 || subIndex == 0) return SDO_ABORT_READ_ONLY;
  return SDO_ABORT_NONE;
}

std::uint32_t SdoServerRead(std::uint16_t index, std::uint8_t subIndex, unsigned char out[4]) {
  if (SdoServerCheck(index, subIndex, 0) != SDO_ABORT_NONE) return 0;
  Object o{};
  Resolve(index, &o);
  const std::int16_t b = o.block;
  const auto n = subIndex;
  if (o.area <= LAST_COUNTED_AREA && n == 0) {
    const int count = o.area == SDO_AREA_BLOCK ? BlockTypeOf(b) : CountOf(o);
    out[0] = static_cast<unsigned char>(count & 0xFF);
    out[1] = static_cast<unsigned char>(count >> 8);
    return 2;
  }
  switch (o.area) {
    case SDO_AREA_ANALOG_INPUTS: return PutFloat(out, ReadAnalogInput(b, n));
    case SDO_AREA_DIGITAL_INPUTS: return PutBigEndian(out, ReadDigitalInput(b, n), 2);
    case SDO_AREA_ANALOG_OUTPUTS: return PutFloat(out, GetAnalogOutput(b, n));
    case SDO_AREA_DIGITAL_OUTPUTS: return PutBigEndian(out, GetDigitalOutput(b, n), 2);
    case SDO_AREA_FLOAT_PARAMS: return PutFloat(out, GetFloatParam(b, n));
    case SDO_AREA_INT_PARAMS: return PutI16(out, GetIntParam(b, n));
    case SDO_AREA_FLOAT_CONFIG: return PutFloat(out, GetFloatConfig(b, n));
    case SDO_AREA_INT_CONFIG: return PutI16(out, GetIntConfig(b, n));
    case SDO_AREA_ANALOG_INPUTS_X10: return PutI16(out, Tenths(ReadAnalogInput(b, n)));
    case SDO_AREA_ANALOG_OUTPUTS_X10: return PutI16(out, Tenths(GetAnalogOutput(b, n)));
    case SDO_AREA_FLOAT_PARAMS_X10: return PutI16(out, Tenths(GetFloatParam(b, n)));
    case SDO_AREA_FLOAT_CONFIG_X10: return PutI16(out, Tenths(GetFloatConfig(b, n)));
    case SDO_AREA_BLOCK_READS: return ReadThroughPara(o, 1 - static_cast<std::int32_t>(n), out);
    case SDO_AREA_CODES_500: return ReadThroughPara(o, -499 - static_cast<std::int32_t>(n), out);
    case SDO_AREA_CODES_300: return ReadThroughPara(o, -299 - static_cast<std::int32_t>(n), out);
    default: return 0;
  }
}

std::uint32_t SdoServerWrite(std::uint16_t index, std::uint8_t subIndex, const unsigned char* data,
                             std::uint32_t size) {
  if (const std::uint32_t code = SdoServerCheck(index, subIndex, 1)) return code;
  Object o{};
  Resolve(index, &o);
  if (data == nullptr || size != WriteWidth(o.area)) return SDO_ABORT_GENERAL;

  ParamRequest& r = SdoRequest;
  std::memset(&r, 0, sizeof r);
  r.block = o.block;
  const std::int32_t n = subIndex;
  if (size == 4) {
    const std::uint32_t bits = GetBigEndianLong(data);
    float v;
    std::memcpy(&v, &bits, 4);
    if (!std::isfinite(v)) return SDO_ABORT_REFUSED;
    le::StoreF32(r.data, 0, v);
    r.code = static_cast<std::int16_t>(o.area == SDO_AREA_FLOAT_PARAMS ? 999 + n : 299 + n);
  } else {
    const auto v = static_cast<std::int16_t>(GetBigEndianWord(data));
    if (o.area == SDO_AREA_FLOAT_PARAMS_X10) {
      le::StoreF32(r.data, 0, v == NO_VALUE ? NO_VALUE_F : static_cast<float>(v) / 10.0f);
      r.code = static_cast<std::int16_t>(999 + n);
    } else {
      le::StoreI16(r.data, 0, v);
      r.code = static_cast<std::int16_t>(o.area == SDO_AREA_INT_PARAMS ? 1249 + n : 499 + n);
    }
  }
  r.address = InterfaceAddress{0, static_cast<std::uint16_t>(o.block), 0, REQUEST_VALUE};
  // The last write result belongs to the serial interface's status answer.
  const std::uint8_t lastResult = LastWriteResult;
  const std::uint16_t lastIndex = LastErrorIndex;
  const ParamResult result = DispatchParamWrite(r);
  LastWriteResult = lastResult;
  LastErrorIndex = lastIndex;
  return result == PARAM_OK ? SDO_ABORT_NONE : SDO_ABORT_REFUSED;
}
