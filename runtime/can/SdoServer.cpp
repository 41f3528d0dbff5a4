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

constexpr std::uint16_t FIRST_INDEX = 0x2010;
constexpr std::uint16_t LAST_INDEX = 0x3C2F;

struct Object {
  std::int16_t block;
  int area;
  const BlockTypeRow* row;
};

bool Resolve(std::uint16_t index, Object* o) {
  if (index < FIRST_INDEX || index > LAST_INDEX) return false;
  o->block = static_cast<std::int16_t>((index - 0x2000) / 16);
  o->area = (index - 0x2000) % 16;
  o->row = BlockRow(o->block);
  return o->block >= 1 && o->row != nullptr;
}

// Element count of areas 1..12.
int CountOf(const Object& o) {
  const BlockTypeRow& r = *o.row;
  static constexpr int kinds[13] = {0, 'I', 'J', 'A', 'D', 'F', 'P', 'C', 'K', 'I', 'A', 'F', 'C'};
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
    case 5:
    case 15: return 4;
    case 6:
    case 11:
    case 14: return 2;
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
  if (o.area <= 12 && subIndex > (o.area == 0 ? 0 : CountOf(o))) return SDO_ABORT_NO_SUB_INDEX;
  // Area 13 reads code 1 - sub-index: sub-index 0 would be the write code 1.
  if (o.area == 13 && subIndex == 0) return SDO_ABORT_NO_SUB_INDEX;
  if (!write) return SDO_ABORT_NONE;
  if (o.area == 0) return SDO_ABORT_GENERAL;
  if (o.area == 7 || o.area == 8 || o.area == 12) return SDO_ABORT_NOT_WRITABLE;
  if (WriteWidth(o.area) == 0 || subIndex == 0) return SDO_ABORT_READ_ONLY;
  return SDO_ABORT_NONE;
}

std::uint32_t SdoServerRead(std::uint16_t index, std::uint8_t subIndex, unsigned char out[4]) {
  if (SdoServerCheck(index, subIndex, 0) != SDO_ABORT_NONE) return 0;
  Object o{};
  Resolve(index, &o);
  const std::int16_t b = o.block;
  const auto n = subIndex;
  if (o.area <= 12 && n == 0) {
    const int count = o.area == 0 ? BlockTypeOf(b) : CountOf(o);
    out[0] = static_cast<unsigned char>(count & 0xFF);
    out[1] = static_cast<unsigned char>(count >> 8);
    return 2;
  }
  switch (o.area) {
    case 1: return PutFloat(out, ReadAnalogInput(b, n));
    case 2: return PutBigEndian(out, ReadDigitalInput(b, n), 2);
    case 3: return PutFloat(out, GetAnalogOutput(b, n));
    case 4: return PutBigEndian(out, GetDigitalOutput(b, n), 2);
    case 5: return PutFloat(out, GetFloatParam(b, n));
    case 6: return PutI16(out, GetIntParam(b, n));
    case 7: return PutFloat(out, GetFloatConfig(b, n));
    case 8: return PutI16(out, GetIntConfig(b, n));
    case 9: return PutI16(out, Tenths(ReadAnalogInput(b, n)));
    case 10: return PutI16(out, Tenths(GetAnalogOutput(b, n)));
    case 11: return PutI16(out, Tenths(GetFloatParam(b, n)));
    case 12: return PutI16(out, Tenths(GetFloatConfig(b, n)));
    case 13: return ReadThroughPara(o, 1 - static_cast<std::int32_t>(n), out);
    case 14: return ReadThroughPara(o, -499 - static_cast<std::int32_t>(n), out);
    case 15: return ReadThroughPara(o, -299 - static_cast<std::int32_t>(n), out);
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
    r.code = static_cast<std::int16_t>(o.area == 5 ? 999 + n : 299 + n);
  } else {
    const auto v = static_cast<std::int16_t>(GetBigEndianWord(data));
    if (o.area == 11) {
      le::StoreF32(r.data, 0, v == NO_VALUE ? NO_VALUE_F : static_cast<float>(v) / 10.0f);
      r.code = static_cast<std::int16_t>(999 + n);
    } else {
      le::StoreI16(r.data, 0, v);
      r.code = static_cast<std::int16_t>(o.area == 6 ? 1249 + n : 499 + n);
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
