/*
 * Takes a received ISO 1745 telegram apart, runs the request and builds the answer text.
 * HandleIso1745Telegram tells writes from reads by the closing bytes; the parsers fill the shared
 * IsoRequest, the dispatch works on it in place, and a formatter turns its data area into text. A
 * refusal is kept as a letter in LastWriteResult or LastReadResult, for writes with a position in
 * LastErrorIndex, and later status reads return these. Parsing has to come first, since dispatch,
 * formatters and MarkInterfaceWrite rely on the address it stores. Code 0x98 runs a separate
 * handshake that switches the device into service mode.
 */
#include "runtime/protocols/Iso1745.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "interfaces/FloatToInt.h"
#include "interfaces/LeBytes.h"
#include "runtime/engine/DeviceStatus.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/protocols/CodeTable.h"
#include "runtime/protocols/FrameBytes.h"
#include "runtime/protocols/IsoText.h"
#include "runtime/protocols/SerialInterface.h"
#include "runtime/protocols/ServiceChars.h"

// One request area serves reads and writes. Its address outlives the handling, and
// HandleIso1745Telegram passes it to MarkInterfaceWrite after an accepted write.
DEVICE_STATE(ParamRequest, IsoRequest);
// Position of the first character behind '=' in the last parsed write; HandshakeWrite takes its
// character from there.
DEVICE_STATE(std::uint16_t, IsoWriteValueStart);

namespace {

// A bounded writer of ISO 1745 answer texts: STX, text, ETX, BCC. It never
// writes beyond its buffer; an answer that does not fit marks the writer
// overflowed, and the caller refuses the request ('u') instead of sending a
// cut answer.
class IsoReply {
 public:
  IsoReply(std::uint8_t* buffer, std::uint32_t capacity) : buffer_(buffer), capacity_(capacity) {}

  void Byte(std::uint8_t b) {
    // The overflow mark stays set once a byte was dropped, so callers can append freely and test a
    // single time at the end.
    if (length_ < capacity_)
      buffer_[length_++] = b;
    else
      overflow_ = true;
  }
  void Bytes(const void* p, std::uint32_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    for (std::uint32_t i = 0; i < n; ++i) Byte(b[i]);
  }
  void Text(const char* s) { Bytes(s, static_cast<std::uint32_t>(std::strlen(s))); }
  // printf into a small scratch and append (numbers, codes).
  template <typename... Args>
  void Format(const char* format, Args... args) {
    char scratch[48];
    const int n = std::snprintf(scratch, sizeof scratch, format, args...);
    // snprintf returns the length it needed, so 48 or more means the scratch holds a cut text.
    // Nothing of it is appended then.
    if (n < 0 || n >= static_cast<int>(sizeof scratch)) {
      overflow_ = true;
      return;
    }
    Bytes(scratch, static_cast<std::uint32_t>(n));
  }
  void Start() { Byte(2); }
  // ETX and the BCC over everything after the STX at byte 0.
  void Finish() {
    Byte(3);
    // The ETX is already in the buffer and so is part of the check, while the STX is not. If the
    // ETX took the last free place, this Byte call marks the overflow.
    if (!overflow_ && length_ >= 2) Byte(BlockCheckXor(buffer_ + 1, length_ - 1));
  }
  std::uint32_t Length() const { return length_; }
  bool Overflowed() const { return overflow_; }
  // Replaces the last byte (a list's trailing ',').
  void ReplaceLast(std::uint8_t b) {
    if (length_ > 0) buffer_[length_ - 1] = b;
  }
  std::uint8_t Last() const { return length_ > 0 ? buffer_[length_ - 1] : 0; }

 private:
  std::uint8_t* buffer_;
  std::uint32_t capacity_;
  std::uint32_t length_ = 0;
  bool overflow_ = false;
};

// Accepts 0x00..0x99 and 0xB1..0xB4: 154..176 is 0x9A..0xB0 and 180 is 0xB4. A code such as 0x1A
// passes here and is left to the code lookup.
bool InterfaceCodeValid(std::uint32_t code) { return code <= 180 && !(code >= 154 && code <= 176); }

// ---- request texts ------------------------------------------------------------

// Cursor over the value part of a write: [pos, end) with end at the ETX.
struct ValueCursor {
  const std::uint8_t* text;
  std::uint32_t pos;
  std::uint32_t end;

  bool AtEnd() const { return pos >= end; }
  // Only looks at the character; the caller moves pos on.
  bool Next(std::uint8_t c) const { return pos < end && text[pos] == c; }
};

// A float value: 't' when missing or out of range.
std::uint8_t ReadFloatValue(ValueCursor& c, float* out) {
  double v = 0;
  if (!ReadIsoNumber(c.text, c.end, &c.pos, &v)) return ISO_FLOAT_RANGE;
  // NaN cannot come from the reader, and would fail both tests anyway.
  if (!((v >= -29999.0 && v <= 999999.0) || v == -32000.0)) return ISO_FLOAT_RANGE;
  *out = static_cast<float>(v);
  return 0;
}

// An integer value: the number truncated toward zero, range-checked before
// any conversion. 'l' when missing or out of range.
std::uint8_t ReadIntValue(ValueCursor& c, std::int16_t* out) {
  double v = 0;
  if (!ReadIsoNumber(c.text, c.end, &c.pos, &v)) return PARAM_LIMITS;
  // Truncating before the test widens the accepted input slightly: 32767.9 is taken as 32767 and
  // -0.5 as 0, while 32768 is refused.
  const double t = std::trunc(v);
  if (!((t >= 0.0 && t <= 32767.0) || t == -32000.0)) return PARAM_LIMITS;
  *out = static_cast<std::int16_t>(fconv::TruncToInt32(t));
  return 0;
}

// A decimal count or type word read as a plain integer.
bool ReadCount(ValueCursor& c, std::int32_t* out) { return ReadIsoInteger(c.text, c.end, &c.pos, out); }

// Separator after a value: ',' expected ('q' otherwise), or the ETX after the
// last ('u' otherwise).
std::uint8_t Separator(ValueCursor& c, bool last) {
  // The last value has to end exactly at the ETX, so surplus characters are refused for their
  // length, not for a missing separator.
  if (last) return c.AtEnd() ? 0 : PARAM_BAD_LENGTH;
  if (!c.Next(',')) return ISO_SEPARATOR_MISSING;
  ++c.pos;
  return 0;
}

// type,F,floats,I,integers -> the multi-value form.
std::uint8_t ParseMultiValue(ValueCursor& c, ParamRequest* request) {
  std::int32_t type = 0;
  std::int32_t floats = 0;
  std::int32_t ints = 0;
  // LastErrorIndex is set ahead of each field, so any early return leaves the position of the
  // refused field behind. With two floats the type is 1, the float count 2, the floats 3 and 4,
  // the integer count 5 and the first integer 6.
  LastErrorIndex = 1;
  if (!ReadCount(c, &type) || type < -32768 || type > 32767) return RESULT_BAD_NUMBER;
  if (std::uint8_t r = Separator(c, false)) return r;
  LastErrorIndex = 2;
  if (!ReadCount(c, &floats) || floats < 0 || floats > 25) return PARAM_FLOAT_COUNT;
  if (std::uint8_t r = Separator(c, false)) return r;
  // The floats come first in the telegram but lie behind the integers in the data area. They wait
  // here until the integer count is known and their offset can be computed.
  float floatValues[25];
  for (std::int32_t i = 0; i < floats; ++i) {
    LastErrorIndex = static_cast<std::uint16_t>(3 + i);
    if (std::uint8_t r = ReadFloatValue(c, &floatValues[i])) return r;
    if (std::uint8_t r = Separator(c, false)) return r;
  }
  LastErrorIndex = static_cast<std::uint16_t>(3 + floats);
  if (!ReadCount(c, &ints) || ints < 0 || ints > 38) return PARAM_WORD_COUNT;
  // With no integers the count itself is the last field, and the ETX has to follow it.
  if (std::uint8_t r = Separator(c, ints == 0)) return r;
  // The word count includes the type, so 38 integers give 39.
  const std::uint32_t words = static_cast<std::uint32_t>(ints) + 1;
  unsigned char* data = request->data;
  le::StoreU8(data, 0, static_cast<std::uint8_t>(words));
  le::StoreU8(data, 1, static_cast<std::uint8_t>(floats));
  le::StoreI16(data, MultiWordOffset(0), static_cast<std::int16_t>(type));
  for (std::int32_t i = 0; i < ints; ++i) {
    LastErrorIndex = static_cast<std::uint16_t>(4 + floats + i);
    std::int16_t v = 0;
    if (std::uint8_t r = ReadIntValue(c, &v)) return r;
    if (std::uint8_t r = Separator(c, i == ints - 1)) return r;
    le::StoreI16(data, MultiWordOffset(static_cast<std::uint32_t>(1 + i)), v);
  }
  for (std::int32_t i = 0; i < floats; ++i)
    le::StoreF32(data, MultiFloatOffset(words, static_cast<std::uint32_t>(i)), floatValues[i]);
  static_assert(2 * 39 + 2 + 4 * 25 <= PARAM_DATA_BYTES, "the largest list fits the data area");
  return 0;
}

// type,0,n: the head of the text, byte and definition lists.
std::uint8_t ParseListHead(ValueCursor& c, std::int32_t* type, std::int32_t* n, std::int32_t nMin, std::int32_t nMax) {
  // Starts at a refused value, so only a 0 read from the telegram passes the test below.
  std::int32_t zero = -1;
  LastErrorIndex = 1;
  if (!ReadCount(c, type) || *type < -32768 || *type > 32767) return RESULT_BAD_NUMBER;
  if (std::uint8_t r = Separator(c, false)) return r;
  LastErrorIndex = 2;
  if (!ReadCount(c, &zero) || zero != 0) return PARAM_FLOAT_COUNT;
  if (std::uint8_t r = Separator(c, false)) return r;
  LastErrorIndex = 3;
  // The limits come from the caller and are what keeps its later stores inside the data area and
  // its local arrays.
  if (!ReadCount(c, n) || *n < nMin || *n > nMax) return PARAM_WORD_COUNT;
  return Separator(c, *n == 0);
}

std::uint8_t ParseTextList(ValueCursor& c, ParamRequest* request) {
  std::int32_t type = 0;
  std::int32_t n = 0;
  if (std::uint8_t r = ParseListHead(c, &type, &n, 0, 13)) return r;
  unsigned char* data = request->data;
  // A text of 16 characters fills 8 words, and one more word holds the type: 2 texts give 17, the
  // largest list of 13 gives 105.
  le::StoreU8(data, 0, static_cast<std::uint8_t>(8 * n + 1));
  le::StoreU8(data, 1, 0);
  le::StoreI16(data, 2, static_cast<std::int16_t>(type));
  for (std::int32_t i = 0; i < n; ++i) {
    LastErrorIndex = static_cast<std::uint16_t>(4 + i);
    // Texts are taken by length, not by separator, so a comma inside the 16 characters belongs to
    // the text. Shorter texts have to arrive padded.
    if (c.end - c.pos < 16) return ISO_TEXT_OVERRUN;
    std::memcpy(data + 4 + 16 * i, c.text + c.pos, 16);
    c.pos += 16;
    if (std::uint8_t r = Separator(c, i == n - 1)) return r;
  }
  static_assert(4 + 16 * 13 <= PARAM_DATA_BYTES);
  return 0;
}

std::uint8_t ParseByteList(ValueCursor& c, ParamRequest* request) {
  std::int32_t type = 0;
  std::int32_t n = 0;
  if (std::uint8_t r = ParseListHead(c, &type, &n, 0, 57)) return r;
  unsigned char* data = request->data;
  // Bytes are counted in whole words plus the type: 3 bytes give 2 + 1 = 3, and the largest list
  // of 57 gives 29 + 1 = 30.
  le::StoreU8(data, 0, static_cast<std::uint8_t>((n + 1) / 2 + 1));
  le::StoreU8(data, 1, 0);
  le::StoreI16(data, 2, static_cast<std::int16_t>(type));
  for (std::int32_t i = 0; i < n; ++i) {
    LastErrorIndex = static_cast<std::uint16_t>(4 + i);
    std::int32_t b = -1;
    if (!ReadCount(c, &b) || b < 0 || b > 255) return ISO_BYTE_RANGE;
    // The separator is checked before the byte is stored; a refused list can still leave earlier
    // bytes in the request, which is not dispatched then.
    if (std::uint8_t r = Separator(c, i == n - 1)) return r;
    data[4 + i] = static_cast<unsigned char>(b);
  }
  // The padding byte of an odd count is already 0: the data area was cleared.
  return 0;
}

std::uint8_t ParseBlockDefinition(ValueCursor& c, ParamRequest* request) {
  std::int32_t type = 0;
  std::int32_t n = 0;
  // The shortest list is group, predecessor and two zero counts, 4 values; 33 links of two words
  // each bring it to 70, the size of v.
  if (std::uint8_t r = ParseListHead(c, &type, &n, 4, 70)) return r;
  std::int16_t v[70] = {};
  std::int32_t analog = 0;
  std::int32_t digital = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    LastErrorIndex = static_cast<std::uint16_t>(4 + i);
    if (std::uint8_t r = ReadIntValue(c, &v[i])) return r;
    if (std::uint8_t r = Separator(c, i == n - 1)) return r;
    // Positions count from 1 at the group. The place of the digital count depends on the analog
    // count, so the list is interpreted while it is read: with one analog input the digital count
    // stands at position 6, with none at 4.
    const std::int32_t position = i + 1;
    if (position == 3) {
      analog = v[i];
      // The second test makes sure that the digital count still lies inside the n values
      // announced.
      if (analog > 33 || 2 * analog + 4 > n) return RESULT_TOO_MANY_INPUTS;
    } else if (position == 4 + 2 * analog) {
      digital = v[i];
      if (analog + digital > 33) return RESULT_TOO_MANY_LINKS;
      // The announced length has to match both counts exactly. One analog and one digital link
      // need 2 * 2 + 4 = 8 values.
      if (n != 2 * (analog + digital) + 4) return PARAM_WORD_COUNT;
    }
  }
  // Values: group, predecessor, I, I pairs, J, J pairs. The request keeps the
  // digital list first: type, group, predecessor, J, J pairs, I, I pairs.
  unsigned char* data = request->data;
  // Type, group, predecessor and the two counts make the 5; each link adds two words. One analog
  // and one digital link give 9.
  le::StoreU8(data, 0, static_cast<std::uint8_t>(2 * (analog + digital) + 5));
  le::StoreU8(data, 1, 0);
  le::StoreI16(data, 2, static_cast<std::int16_t>(type));
  le::StoreI16(data, 4, v[0]);
  le::StoreI16(data, 6, v[1]);
  // From here the offset moves with the data, because the analog count has no fixed place behind
  // the digital pairs. With one link of each kind the digital count lies at 8, its pair at 10, the
  // analog count at 14 and its pair at 16.
  std::uint32_t at = 8;
  le::StoreI16(data, at, static_cast<std::int16_t>(digital));
  at += 2;
  // The digital pairs start behind the analog pairs and both counts: with one analog link at v[6],
  // the seventh value.
  for (std::int32_t k = 0; k < 2 * digital; ++k, at += 2) le::StoreI16(data, at, v[4 + 2 * analog + k]);
  le::StoreI16(data, at, static_cast<std::int16_t>(analog));
  at += 2;
  for (std::int32_t k = 0; k < 2 * analog; ++k, at += 2) le::StoreI16(data, at, v[3 + k]);
  static_assert(2 + 2 * (70 + 1) <= PARAM_DATA_BYTES);
  return 0;
}

std::uint8_t ParseSingleValue(ValueCursor& c, ParamRequest* request) {
  LastErrorIndex = 1;
  switch (CodeValueKind(request->code)) {
    case VALUE_FLOAT: {
      // A number, then the ETX ('u' otherwise), then its range.
      ValueCursor probe = c;
      double ignored = 0;
      if (!ReadIsoNumber(probe.text, probe.end, &probe.pos, &ignored)) return ISO_FLOAT_RANGE;
      if (!probe.AtEnd()) return PARAM_BAD_LENGTH;
      float v = 0;
      if (std::uint8_t r = ReadFloatValue(c, &v)) return r;
      le::StoreF32(request->data, 0, v);
      return 0;
    }
    case VALUE_INTEGER: {
      // Same order as for a float: 40000 followed by more characters is refused for its length,
      // 40000 alone for its range.
      ValueCursor probe = c;
      double ignored = 0;
      if (!ReadIsoNumber(probe.text, probe.end, &probe.pos, &ignored)) return PARAM_LIMITS;
      if (!probe.AtEnd()) return PARAM_BAD_LENGTH;
      std::int16_t v = 0;
      if (std::uint8_t r = ReadIntValue(c, &v)) return r;
      le::StoreI16(request->data, 0, v);
      return 0;
    }
    case VALUE_TEXT:
      // A text has to fill the space up to the ETX with exactly 16 characters; shorter ones are
      // not padded here.
      if (c.end - c.pos != 16) return PARAM_LIMITS;
      std::memcpy(request->data, c.text + c.pos, 16);
      c.pos += 16;
      return 0;
    // Letter codes and codes without a value end here: they have no single-value write form.
    default: return PARAM_LIMITS;
  }
}

// Interface code, then ',' block [',' function].
struct ParsedAddress {
  std::uint32_t code = 0;
  std::int32_t block = 0;
  std::uint32_t function = 0;
  // Set by the write parser to tell a code followed directly by '=' from one that names block 0;
  // both leave block at 0.
  bool hasBlock = false;
};

}  // namespace

// ---- parsers --------------------------------------------------------------------

std::uint8_t ParseIso1745Read(const std::uint8_t* text, std::uint32_t length, ParamRequest* request) {
  // Keeps the letter for a later status read and returns the 1 that callers turn into a NAK.
  // Success leaves LastReadResult as it was.
  auto refuse = [](std::uint8_t r) -> std::uint8_t {
    LastReadResult = r;
    return 1;
  };
  // Every step below stays within length: a telegram too short for its
  // code is refused with 'i' by the code's own check.
  const std::uint32_t end = length;
  // A read has its code at byte 3, where a write has the STX.
  std::uint32_t pos = 3;
  std::uint32_t code = 0;
  if (!ReadHexCode(text, end, &pos, &code) || !InterfaceCodeValid(code)) return refuse(PARAM_UNDEFINED_CODE);
  ParsedAddress a;
  a.code = code;
  if (pos < end && text[pos] == ISO_ENQ) {
    // The ENQ has to be the last byte received, so anything behind it refuses the telegram.
    if (pos != length - 1) return refuse(PARAM_BAD_LENGTH);
    std::memset(request->data, 0, sizeof request->data);
    // Block and code keep their earlier contents in this form; a plain read goes by the address
    // alone.
    request->address = InterfaceAddress{static_cast<std::uint16_t>(code), 0, 0, REQUEST_PLAIN};
    if (!ProtocolAccessAllowed(static_cast<std::uint16_t>(code), 0, 0)) return refuse(PARAM_NOT_ADDRESSABLE);
    return 0;
  }
  if (pos >= end || text[pos] != ',') return refuse(PARAM_UNDEFINED_CODE);
  ++pos;
  if (!ReadIsoInteger(text, end, &pos, &a.block)) return refuse(PARAM_NO_BLOCK);
  if (pos >= end || (text[pos] != ',' && text[pos] != ISO_ENQ)) return refuse(PARAM_NO_BLOCK);
  // The range is tested before the casts to 16 bits below, which would otherwise fold a large
  // number onto a valid block.
  if (a.block < 0 || a.block > MAX_INTERFACE_BLOCK) return refuse(PARAM_NO_BLOCK);
  if (text[pos] == ',') {
    ++pos;
    if (!ReadIsoHex(text, end, &pos, &a.function)) return refuse(PARAM_BAD_FUNCTION);
    if (pos >= end || text[pos] != ISO_ENQ) return refuse(PARAM_BAD_FUNCTION);
    if (a.function > MAX_FUNCTION) return refuse(PARAM_BAD_FUNCTION);
  }
  if (pos != length - 1) return refuse(PARAM_BAD_LENGTH);

  std::uint16_t kind = REQUEST_VALUE;
  std::int16_t internal = 0;
  // A code ending in 0 asks for a list: 0x20 stands for 0x21..0x29. This is decided before the
  // lookup, so such a code is not searched for itself.
  if (code <= 0x99 && (code & 0x0F) == 0) {
    kind = REQUEST_LIST;
  } else if (a.block == 0 && a.function == 2 && code >= 0x21 && code <= 0x23) {
    // Block 0 with function 2 reads back the stored results at 0x21..0x23 and bypasses the code
    // table.
    kind = REQUEST_STATUS;
  } else {
    const std::uint16_t found = LookupIntCode(a.function, code);
    if (found == CODE_NOT_FOUND) return refuse(PARAM_UNDEFINED_CODE);
    // Reads use the negated code; the write parser stores the same table entry with its positive
    // sign.
    internal = static_cast<std::int16_t>(-static_cast<std::int32_t>(found));
  }
  // The area still holds the previous request or answer, which must not show through in this one.
  std::memset(request->data, 0, sizeof request->data);
  request->block = static_cast<std::int16_t>(a.block);
  request->code = internal;
  request->address = InterfaceAddress{static_cast<std::uint16_t>(code), static_cast<std::uint16_t>(a.block),
                                      static_cast<std::uint16_t>(a.function), kind};
  if (!ProtocolAccessAllowed(static_cast<std::uint16_t>(code), static_cast<std::uint16_t>(a.block), 0))
    return refuse(PARAM_NOT_ADDRESSABLE);
  return 0;
}

std::uint8_t ParseIso1745Write(const std::uint8_t* text, std::uint32_t length, ParamRequest* request) {
  // Cleared first, so that whatever a status read finds afterwards belongs to this write.
  LastWriteResult = 0;
  LastErrorIndex = 0;
  auto refuse = [](std::uint8_t r) -> std::uint8_t {
    LastWriteResult = r;
    return 1;
  };
  // The length tests come ahead of each access: byte length - 2 needs two bytes, and the STX at
  // byte 3 needs four.
  if (length < 2 || text[length - 2] != ISO_ETX) return refuse(PARAM_BAD_LENGTH);
  if (length < 4 || text[3] != ISO_STX) return refuse(ISO_NO_STX);
  // The run covers the text, the ETX and the check character itself, so a correct telegram gives
  // 0. For the single text byte 0x31 and the ETX 0x03 the check character is 0x32, and 0x31 ^ 0x03
  // ^ 0x32 = 0.
  if (BlockCheckXor(text + 4, length - 4) != 0) return refuse(RESULT_BAD_BCC);
  const std::uint32_t end = length - 2;  // the ETX
  std::uint32_t pos = 4;
  std::uint32_t code = 0;
  if (!ReadHexCode(text, end, &pos, &code) || !InterfaceCodeValid(code)) return refuse(PARAM_UNDEFINED_CODE);
  ParsedAddress a;
  a.code = code;
  if (pos < end && text[pos] == ',') {
    a.hasBlock = true;
    ++pos;
    if (!ReadIsoInteger(text, end, &pos, &a.block)) return refuse(PARAM_NO_BLOCK);
    // The separator is tested before the block's range, so a write with both wrong reports the
    // separator.
    if (pos >= end || (text[pos] != ',' && text[pos] != '=')) return refuse(ISO_BAD_SEPARATOR);
    if (a.block < 0 || a.block > MAX_INTERFACE_BLOCK) return refuse(PARAM_NO_BLOCK);
    if (text[pos] == ',') {
      ++pos;
      if (!ReadIsoHex(text, end, &pos, &a.function)) return refuse(PARAM_BAD_FUNCTION);
      if (pos >= end || text[pos] != '=') return refuse(ISO_BAD_SEPARATOR);
      if (a.function > MAX_FUNCTION) return refuse(PARAM_BAD_FUNCTION);
    }
  } else if (pos >= end || text[pos] != '=') {
    return refuse(ISO_BAD_SEPARATOR);
  }
  ++pos;  // behind '='
  IsoWriteValueStart = static_cast<std::uint16_t>(pos);

  // The list parsers count on this: unused bytes, such as the padding of an odd byte list, are not
  // written by them.
  std::memset(request->data, 0, sizeof request->data);
  if (!a.hasBlock) {
    request->block = 0;
    request->code = 0;
    // The value of a plain write stays in the telegram; HandshakeWrite fetches it through
    // IsoWriteValueStart.
    request->address = InterfaceAddress{static_cast<std::uint16_t>(code), 0, 0, REQUEST_PLAIN};
  } else {
    const std::uint16_t found = LookupIntCode(a.function, code);
    if (found == CODE_NOT_FOUND) return refuse(PARAM_UNDEFINED_CODE);
    request->block = static_cast<std::int16_t>(a.block);
    request->code = static_cast<std::int16_t>(found);
    request->address = InterfaceAddress{static_cast<std::uint16_t>(code), static_cast<std::uint16_t>(a.block),
                                        static_cast<std::uint16_t>(a.function), REQUEST_VALUE};
    ValueCursor c{text, pos, end};
    std::uint8_t r = 0;
    // The form of the value part follows from code and function: 0xB2 carries a multi-value list
    // up to function 127, texts for 128..132 and bytes above that, and 0xB4 carries a block
    // definition. The branches have to stay in this order, as the later ones rely on the earlier
    // bounds.
    if (code == 0xB1 || code == 0xB3 || (code == 0xB2 && a.function <= 127)) {
      r = ParseMultiValue(c, request);
    } else if (code == 0xB2 && a.function <= 132) {
      r = ParseTextList(c, request);
    } else if (code == 0xB2) {
      r = ParseByteList(c, request);
    } else if (code == 0xB4) {
      r = ParseBlockDefinition(c, request);
    } else {
      r = ParseSingleValue(c, request);
    }
    if (r != 0) return refuse(r);
  }
  // The value parsers leave the position of their last field here even on success, and it must not
  // look like a refused value.
  LastErrorIndex = 0;
  // Access is tested last, so a malformed telegram reports its own fault even where writing is
  // refused. The final argument is 1 for a write and 0 for a read.
  if (!ProtocolAccessAllowed(static_cast<std::uint16_t>(code), static_cast<std::uint16_t>(a.block), 1))
    return refuse(PARAM_REFUSED);
  return 0;
}

// ---- answer texts -----------------------------------------------------------------

namespace {

void AppendValue(IsoReply& reply, std::uint8_t kind, const unsigned char* data) {
  switch (kind) {
    case VALUE_FLOAT: {
      char field[FLOAT_FIELD_CAPACITY];
      reply.Bytes(field, static_cast<std::uint32_t>(FormatFloatField(field, sizeof field, le::LoadF32(data, 0))));
      break;
    }
    case VALUE_INTEGER: reply.Format("%d", static_cast<int>(le::LoadI16(data, 0))); break;
    // Letters are stored as numbers from 1: 1 gives 'A', 64 + 1 = 65.
    case VALUE_LETTER: reply.Byte(static_cast<std::uint8_t>(le::LoadU8(data, 0) + 64)); break;
    case VALUE_TEXT: reply.Bytes(data, 16); break;
    default: break;
  }
}

std::uint8_t Done(const IsoReply& reply, std::uint32_t* length) {
  // On overflow *length stays untouched, so the cut text in the buffer is not passed on as an
  // answer.
  if (reply.Overflowed()) return PARAM_BAD_LENGTH;
  *length = reply.Length();
  return 0;
}

// Counts W and R of a multi-value answer, checked against the data area.
bool MultiCounts(const ParamRequest& request, std::uint32_t* words, std::uint32_t* floats) {
  *words = le::LoadU8(request.data, 0);
  *floats = le::LoadU8(request.data, 1);
  // The type alone makes one word, so 0 words is no valid answer; the test also keeps words - 1 in
  // the formatter from wrapping.
  return *words >= 1 && 2 * *words + 2 + 4 * *floats <= PARAM_DATA_BYTES;
}

}  // namespace

std::uint8_t FormatValueReply(const ParamRequest& request, std::uint8_t* buffer, std::uint32_t capacity,
                              std::uint32_t* length) {
  IsoReply reply(buffer, capacity);
  reply.Start();
  // The answer names the code but not block or function: a 5 read from code 0x31 gives "31=5"
  // between STX and ETX.
  reply.Format("%02X=", static_cast<unsigned>(request.address.interfaceCode));
  AppendValue(reply, CodeValueKind(request.code), request.data);
  reply.Finish();
  return Done(reply, length);
}

std::uint8_t FormatListReply(ParamRequest* request, std::uint8_t* buffer, std::uint32_t capacity,
                             std::uint32_t* length) {
  // The address is copied first because the request is handed to ReadListCode again for every code
  // of the list.
  const InterfaceAddress address = request->address;
  request->block = static_cast<std::int16_t>(address.block);
  IsoReply reply(buffer, capacity);
  reply.Start();
  bool any = false;
  for (std::uint32_t i = address.interfaceCode + 1u; i <= address.interfaceCode + 9u; ++i) {
    const std::uint16_t internal = LookupIntCode(address.function, i);
    if (internal == CODE_NOT_FOUND) continue;
    const std::uint8_t kind = CodeValueKind(internal);
    std::uint16_t out = 0;
    const ParamResult r = ReadListCode(*request, internal, &out);
    // Codes that are refused or hold no number or letter are left out and the list goes on; only
    // an empty list is refused as a whole.
    if (r != 0 || kind == VALUE_TEXT || kind == VALUE_NONE) continue;
    reply.Format("%02x=", i);
    AppendValue(reply, kind, request->data);
    reply.Byte(',');
    any = true;
  }
  if (!any) return PARAM_UNDEFINED_CODE;
  // Each entry ends in ',', so the last comma becomes the ETX. Finish would add a second ETX, and
  // for that reason the check character is appended by hand.
  reply.ReplaceLast(ISO_ETX);
  if (!reply.Overflowed()) reply.Byte(BlockCheckXor(buffer + 1, reply.Length() - 1));
  return Done(reply, length);
}

std::uint8_t FormatMultiValueReply(const ParamRequest& request, std::uint8_t* buffer, std::uint32_t capacity,
                                   std::uint32_t* length) {
  std::uint32_t words = 0;
  std::uint32_t floats = 0;
  if (!MultiCounts(request, &words, &floats)) return PARAM_BAD_LENGTH;
  const InterfaceAddress& a = request.address;
  IsoReply reply(buffer, capacity);
  reply.Start();
  reply.Format("%02X,%d,%x=", static_cast<unsigned>(a.interfaceCode), static_cast<int>(a.block),
               static_cast<unsigned>(a.function));
  // Same order as ParseMultiValue reads: type, float count, floats, integer count, integers. W = 3
  // and R = 1 give one float, then a 2 and two integers.
  reply.Format("%d,%u", static_cast<int>(le::LoadI16(request.data, MultiWordOffset(0))), floats);
  for (std::uint32_t i = 0; i < floats; ++i) {
    char field[FLOAT_FIELD_CAPACITY];
    reply.Byte(',');
    reply.Bytes(field, static_cast<std::uint32_t>(FormatFloatField(
                           field, sizeof field, le::LoadF32(request.data, MultiFloatOffset(words, i)))));
  }
  // The type is one of the words but is not counted in the text.
  reply.Format(",%u", words - 1);
  for (std::uint32_t i = 1; i < words; ++i)
    reply.Format(",%d", static_cast<int>(le::LoadI16(request.data, MultiWordOffset(i))));
  reply.Finish();
  return Done(reply, length);
}

std::uint8_t FormatTextsReply(const ParamRequest& request, std::uint8_t* buffer, std::uint32_t capacity,
                              std::uint32_t* length) {
  const std::uint32_t words = le::LoadU8(request.data, 0);
  // Reverses 8T + 1: 17 words give 2 texts. A word count of 0 gives none instead of wrapping below
  // zero.
  const std::uint32_t texts = words >= 1 ? (words - 1) / 8 : 0;
  if (4 + 16 * texts > PARAM_DATA_BYTES) return PARAM_BAD_LENGTH;
  const InterfaceAddress& a = request.address;
  IsoReply reply(buffer, capacity);
  reply.Start();
  reply.Format("B2,%d,%x=%d,%u,%u", static_cast<int>(a.block), static_cast<unsigned>(a.function),
               static_cast<int>(le::LoadI16(request.data, 2)), static_cast<unsigned>(le::LoadU8(request.data, 1)),
               texts);
  for (std::uint32_t t = 0; t < texts; ++t) {
    reply.Byte(',');
    reply.Bytes(request.data + 4 + 16 * t, 16);
  }
  reply.Finish();
  return Done(reply, length);
}

std::uint8_t FormatBlockTextReply(const ParamRequest& request, std::uint8_t* buffer, std::uint32_t capacity,
                                  std::uint32_t* length) {
  const std::uint32_t words = le::LoadU8(request.data, 0);
  // The count is even, since the data area counts in words: W = 3 gives 4 bytes, including the
  // padding byte of a record of 3.
  const std::uint32_t bytes = words >= 1 ? 2 * (words - 1) : 0;
  if (4 + bytes > PARAM_DATA_BYTES) return PARAM_BAD_LENGTH;
  const InterfaceAddress& a = request.address;
  IsoReply reply(buffer, capacity);
  reply.Start();
  reply.Format("B2,%d,%x=%d,%u,%u", static_cast<int>(a.block), static_cast<unsigned>(a.function),
               static_cast<int>(le::LoadI16(request.data, 2)), static_cast<unsigned>(le::LoadU8(request.data, 1)),
               bytes);
  for (std::uint32_t i = 0; i < bytes; ++i) reply.Format(",%u", static_cast<unsigned>(request.data[4 + i]));
  reply.Finish();
  return Done(reply, length);
}

std::uint8_t FormatBlockDefReply(const ParamRequest& request, std::uint8_t* buffer, std::uint32_t capacity,
                                 std::uint32_t* length) {
  const unsigned char* d = request.data;
  // The text again puts the analog list before the digital one, the reverse of the data area, so
  // this undoes the reordering of ParseBlockDefinition.
  const std::uint32_t words = le::LoadU8(d, 0);
  const std::int16_t type = le::LoadI16(d, 2);
  const InterfaceAddress& a = request.address;
  IsoReply reply(buffer, capacity);
  reply.Start();
  reply.Format("B4,%d,%x=", static_cast<int>(a.block), static_cast<unsigned>(a.function));
  reply.Format("%d,%u,%d", static_cast<int>(type), static_cast<unsigned>(le::LoadU8(d, 1)),
               static_cast<int>(words) - 1);
  reply.Format(",%d,%d", static_cast<int>(le::LoadI16(d, 4)), static_cast<int>(le::LoadI16(d, 6)));
  const std::int32_t digital = le::LoadI16(d, 8);
  if (type == 0) {
    // No pairs: the analog count sits right behind the digital count, which
    // then names the next defined block.
    reply.Format(",%d,%d", static_cast<int>(le::LoadI16(d, 10)), static_cast<int>(digital));
  } else {
    // Has to pass before analogAt is formed from it: 33 pairs put the analog count at byte 142,
    // and a larger count would lead further out.
    if (digital < 0 || digital > 33) return PARAM_BAD_LENGTH;
    const std::uint32_t analogAt = 10 + 4 * static_cast<std::uint32_t>(digital);
    const std::int32_t analog = le::LoadI16(d, analogAt);
    // With at most 33 links in total, the pairs read below end no later than byte 143.
    if (analog < 0 || analog + digital > 33) return PARAM_BAD_LENGTH;
    reply.Format(",%d", static_cast<int>(analog));
    for (std::int32_t k = 0; k < analog; ++k)
      reply.Format(",%d,%d", static_cast<int>(le::LoadI16(d, analogAt + 2 + 4 * k)),
                   static_cast<int>(le::LoadI16(d, analogAt + 4 + 4 * k)));
    reply.Format(",%d", static_cast<int>(digital));
    for (std::int32_t k = 0; k < digital; ++k)
      reply.Format(",%d,%d", static_cast<int>(le::LoadI16(d, 10 + 4 * k)),
                   static_cast<int>(le::LoadI16(d, 12 + 4 * k)));
  }
  reply.Finish();
  return Done(reply, length);
}

std::uint8_t FormatDeviceStatusReply(std::uint8_t* buffer, std::uint32_t capacity, std::uint32_t* length) {
  IsoReply reply(buffer, capacity);
  reply.Start();
  // Formatted before ReadList records its own result, so the third value is that of the read
  // before this one.
  reply.Format("21=%u,22=%u,23=%u", static_cast<unsigned>(LastWriteResult), static_cast<unsigned>(LastErrorIndex),
               static_cast<unsigned>(LastReadResult));
  reply.Finish();
  if (reply.Overflowed()) return PARAM_BAD_LENGTH;
  *length = reply.Length();
  return 0;
}

// ---- telegrams ---------------------------------------------------------------------

void MarkInterfaceWrite(std::uint16_t mode, const InterfaceAddress& address) {
  // A write to 0x23 of block 0, function 0 concerns the stored status and does not count as a
  // change of the engineering.
  const bool statusReset =
      address.interfaceCode == 0x23 && address.block == 0 && address.function == 0 && address.kind != REQUEST_PLAIN;
  if (mode != 2 || statusReset) return;
  EngineeringFlags |= ENG_WRITTEN_OVER_INTERFACE;
  // The changed mark is added only with the switch at stop; the interface mark is set in either
  // position.
  if (RunSwitch == SWITCH_STOP) EngineeringFlags |= ENG_CHANGED;
}

std::uint8_t FormatStatusReply(std::uint32_t* length, std::uint8_t* buffer, std::uint32_t capacity,
                               const InterfaceAddress& address) {
  unsigned value = 0;
  switch (address.interfaceCode) {
    case 0x21: value = LastWriteResult; break;
    case 0x22: value = LastErrorIndex; break;
    case 0x23: value = LastReadResult; break;
    // Both this and an overflow return 1, and the caller records PARAM_BAD_LENGTH for either.
    default: return 1;
  }
  IsoReply reply(buffer, capacity);
  reply.Start();
  reply.Format("%02X=%u", static_cast<unsigned>(address.interfaceCode), value);
  reply.Finish();
  if (reply.Overflowed()) return 1;
  *length = reply.Length();
  return 0;
}

namespace {

const char VERSION_TEXT[] = "Aug 12 2010: Version 2.4.100: Drifterkennung CONTR";

std::uint8_t Recorded(ParamResult result) {
  // Every list or value read that got past the parser replaces the stored result, a successful one
  // with PARAM_OK.
  LastReadResult = result;
  return result == PARAM_OK ? 0 : 1;
}

// The nine codes after a code ending in 0, or the device status of block 0.
std::uint8_t ReadList(std::uint8_t* answer, std::uint32_t capacity, std::uint32_t* answerLength) {
  const InterfaceAddress address = IsoRequest.address;
  if (!ListReadAllowed(address)) return Recorded(PARAM_NOT_ADDRESSABLE);
  // This one list is answered from the stored results instead of the code table.
  if (address.block == 0 && address.interfaceCode == 0x20 && address.function == 0)
    return Recorded(FormatDeviceStatusReply(answer, capacity, answerLength));
  return Recorded(FormatListReply(&IsoRequest, answer, capacity, answerLength));
}

// One code: the dispatch reads it, the answer text follows what it read.
std::uint8_t ReadValue(std::uint8_t* answer, std::uint32_t capacity, std::uint32_t* answerLength) {
  ParamAnswer how = ANSWER_NONE;
  // The dispatch puts the data into IsoRequest and names its layout in how, which selects the
  // formatter that understands that layout.
  ParamResult result = DispatchParamRead(IsoRequest, &how);
  if (result != PARAM_OK) return Recorded(result);
  const ParamRequest& r = IsoRequest;
  switch (how) {
    case ANSWER_VALUE: result = FormatValueReply(r, answer, capacity, answerLength); break;
    case ANSWER_MULTI: result = FormatMultiValueReply(r, answer, capacity, answerLength); break;
    case ANSWER_DEF: result = FormatBlockDefReply(r, answer, capacity, answerLength); break;
    case ANSWER_TEXTS: result = FormatTextsReply(r, answer, capacity, answerLength); break;
    case ANSWER_RECORD: result = FormatBlockTextReply(r, answer, capacity, answerLength); break;
    // A read without an answer form is refused like an unknown code.
    case ANSWER_NONE: result = PARAM_UNDEFINED_CODE; break;
  }
  return Recorded(result);
}

// The answer of a plain read (code without block), or 'i'.
std::uint8_t PlainRead(std::uint16_t code, std::uint8_t* answer, std::uint32_t capacity, std::uint32_t* length) {
  IsoReply reply(answer, capacity);
  reply.Start();
  switch (code) {
    case 0x18:
      reply.Text("18=");
      reply.Bytes(IdentAnswerText, IDENT_ANSWER_BYTES);
      break;
    case 0x92:
      reply.Text("92=");
      reply.Text(VERSION_TEXT);
      break;
    case 0x98:
      reply.Text("98=");
      // Second step of the handshake: reading 0x98 after the arming write confirms it and moves
      // the state from 1 to 2. Repeating the read stays at 2; in any other state it answers idle
      // and resets to 0.
      if (HandshakeState == 1 || HandshakeState == 2) {
        reply.Byte(SERVICE_ARM_CHAR);
        HandshakeState = 2;
      } else {
        reply.Byte(SERVICE_IDLE_CHAR);
        HandshakeState = 0;
      }
      break;
    default: return PARAM_UNDEFINED_CODE;
  }
  reply.Finish();
  if (reply.Overflowed()) return PARAM_BAD_LENGTH;
  *length = reply.Length();
  return 0;
}

// The service handshake write (code 0x98). 0 acknowledged, 1 refused.
std::uint8_t HandshakeWrite(const std::uint8_t* telegram, std::uint32_t length, std::uint16_t mode) {
  const std::uint32_t at = IsoWriteValueStart;
  // The parser has ensured the ETX at length - 2, so an empty value, where the position is that of
  // the ETX, is recognised here.
  const bool hasChar = at < length - 2;  // before the ETX
  const std::uint8_t c = hasChar ? telegram[at] : 0;
  // First step: the arming character is taken only in state 0 and only in mode 2.
  if (HandshakeState == 0 && hasChar && c == SERVICE_ARM_CHAR && mode == 2) {
    HandshakeState = 1;
    return 0;
  }
  // Last step: it needs state 2, so 0x98 has to be read between the two writes.
  if (HandshakeState == 2 && hasChar && c == SERVICE_ENTER_CHAR) {
    ResetSerialLineForService();
    ServiceMode = SERVICE_MODE_ON;
    HandshakeState = 0;
    return 0;
  }
  // Any write out of turn drops the handshake to the start, and the tool has to arm again.
  HandshakeState = 0;
  LastWriteResult = ISO_HANDSHAKE_REFUSED;
  LastErrorIndex = 0;
  return 1;
}

}  // namespace

std::uint8_t IsoReadTelegram(const std::uint8_t* telegram, std::uint32_t length, std::uint16_t, std::uint8_t* answer,
                             std::uint32_t capacity, std::uint32_t* answerLength) {
  if (ParseIso1745Read(telegram, length, &IsoRequest) != 0) return 1;
  const InterfaceAddress address = IsoRequest.address;
  switch (address.kind) {
    case REQUEST_STATUS:
      if (FormatStatusReply(answerLength, answer, capacity, address) != 0) {
        LastReadResult = PARAM_BAD_LENGTH;
        return 1;
      }
      // LastReadResult is left alone here, so 0x21, 0x22 and 0x23 can be read one after another
      // without disturbing each other.
      return 0;
    case REQUEST_LIST: return ReadList(answer, capacity, answerLength);
    case REQUEST_VALUE: return ReadValue(answer, capacity, answerLength);
    default: {
      const std::uint8_t r = PlainRead(address.interfaceCode, answer, capacity, answerLength);
      // PlainRead only returns its refusal; it is stored here for the status read.
      if (r != 0) {
        LastReadResult = r;
        return 1;
      }
      return 0;
    }
  }
}

namespace {
// The telegram position of a refused value from the operation's index: the
// multi-value writes (0xB1, 0xB3, 0xB2 below function 122) send the floats
// before the integers, the text writes (0xB2 from 128) report no position,
// and the wiring write (0xB4) counts its fields as the telegram has them.
std::uint16_t IsoErrorPosition(std::uint16_t index, const ParamRequest& request) {
  const InterfaceAddress& address = request.address;
  if (index == 0) return 0;
  const std::uint16_t code = address.interfaceCode;
  const std::uint16_t fn = address.function;
  const std::uint8_t words = le::LoadU8(request.data, 0);
  const std::uint8_t floats = le::LoadU8(request.data, 1);
  if (code == 0xB1 || code == 0xB3 || (code == 0xB2 && fn <= 121)) {
    // With 3 words and 2 floats, index 1 gives 3 and index 2 gives 4, while the float indices 3
    // and 4 give 0 and 1.
    return index < words ? static_cast<std::uint16_t>(floats + index) : static_cast<std::uint16_t>(index - words);
  }
  if (code == 0xB2) return fn >= 128 ? 0 : index;
  if (code == 0xB4) {
    if (index == 1) return 0;
    if (index == 2) return 1;
    if (index == 3) return 2;
    const std::int32_t digital = le::LoadI16(request.data, 8);
    // The count comes from the telegram, so it is held to 0..33 here to keep the analog count's
    // offset at 142 or below.
    const std::uint32_t analogAt = 10 + 4 * static_cast<std::uint32_t>(digital < 0 ? 0 : digital > 33 ? 33 : digital);
    const std::int32_t analog = le::LoadI16(request.data, analogAt);
    // Positions count from 1 at the group, as in ParseBlockDefinition. An index in the analog part
    // is reported at the analog count, position 3; one in the digital part at the digital count,
    // which with one analog link is 2 * (1 + 2) = 6.
    if (index >= digital + 5) return 3;
    return static_cast<std::uint16_t>(2 * (analog + 2));
  }
  return index;
}
}  // namespace

std::uint8_t IsoWriteTelegram(const std::uint8_t* telegram, std::uint32_t length, std::uint16_t mode) {
  if (ParseIso1745Write(telegram, length, &IsoRequest) != 0) return 1;
  if (IsoRequest.address.kind != REQUEST_PLAIN) {
    if (DispatchParamWrite(IsoRequest) == PARAM_OK) return 0;
    // The dispatch counts in the order of the data area, which differs from the telegram's; this
    // needs the request's counts and address still in place.
    LastErrorIndex = IsoErrorPosition(LastErrorIndex, IsoRequest);
    return 1;
  }
  // Code 0x98 is the only one that can be written without a block.
  if (IsoRequest.address.interfaceCode != 0x98) {
    LastWriteResult = PARAM_UNDEFINED_CODE;
    LastErrorIndex = 0;
    return 1;
  }
  return HandshakeWrite(telegram, length, mode);
}

std::uint8_t HandleIso1745Read(std::uint16_t mode) {
  std::uint32_t length = 0;
  if (IsoReadTelegram(SerialRxBuffer, SerialRxLength, mode, SerialTxBuffer, ISO_ANSWER_CAPACITY, &length) != 0)
    return 1;
  // Set only for a complete answer; after a refusal the caller puts a NAK in its place.
  SerialTxLength = static_cast<std::uint16_t>(length);
  return 0;
}

std::uint8_t HandleIso1745Write(std::uint16_t mode) { return IsoWriteTelegram(SerialRxBuffer, SerialRxLength, mode); }

std::uint8_t HandleIso1745Telegram(std::uint16_t mode) {
  // Drops the length of the previous answer before anything of this telegram is looked at.
  SerialTxLength = 0;
  const std::uint32_t length = SerialRxLength;
  // A telegram of two to five bytes is too short for any request: the parser
  // refuses it below and keeps its letter for the status read. Nothing
  // shorter is looked into.
  if (length < 2 || length > SERIAL_RX_BYTES) {
    SetControlAnswer(CHAR_NAK);
    return 1;
  }
  // The ETX is looked for first, as one check character follows it. That character can happen to
  // equal ENQ, and such a write must not be taken for a read.
  if (SerialRxBuffer[length - 2] == ISO_ETX) {
    // The lock applies in mode 1 and is tested before parsing, so a locked write leaves IsoRequest
    // as it was.
    if (mode == 1 && InterfaceWriteLocked()) {
      LastWriteResult = PARAM_REFUSED;
      LastErrorIndex = 0;
      SetControlAnswer(CHAR_NAK);
      return 1;
    }
    if (HandleIso1745Write(mode) != 0) {
      SetControlAnswer(CHAR_NAK);
      return 1;
    }
    // Runs only after an accepted write, when IsoRequest still holds the address of this telegram.
    MarkInterfaceWrite(mode, IsoRequest.address);
    SetControlAnswer(CHAR_ACK);
    return 0;
  }
  if (SerialRxBuffer[length - 1] == ISO_ENQ) {
    if (HandleIso1745Read(mode) != 0) {
      SetControlAnswer(CHAR_NAK);
      return 1;
    }
    // No control character is set here: the answer text already in SerialTxBuffer is the reply.
    return 0;
  }
  // Neither ending fits, so the telegram gets a NAK and the stored results stay as they are.
  SetControlAnswer(CHAR_NAK);
  return 1;
}
