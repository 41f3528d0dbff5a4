// Little-endian access to byte-exact memory.
//
// Device memory whose size is fixed in 16-bit words (the non-volatile image,
// the block data pool, the wiring pool, private block words and the records
// laid inside them) and every file or record that crosses programs keeps an
// exact little-endian layout. Floats sit at 2-byte alignment there, so nothing
// is ever cast into such memory: every value goes through these helpers, which
// copy bytes with memcpy and work at any byte offset.
//
//   LoadU16(base, off)        value of the u16 at byte offset off
//   StoreF32(base, off, v)    write the f32 at byte offset off
//   LeAt<float>(base, off)    a small view: .Get(), .Set(v)
//
// base may be a byte array or a 16-bit word array; offsets are in bytes.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

static_assert(std::endian::native == std::endian::little, "EMU63 is built for little-endian hosts");
static_assert(sizeof(float) == 4, "f32 must be 32 bits");

namespace le {

template <typename T>
inline T Load(const void* base, std::size_t offset) {
  static_assert(std::is_trivially_copyable_v<T>);
  T value;
  std::memcpy(&value, static_cast<const unsigned char*>(base) + offset, sizeof(T));
  return value;
}

template <typename T>
inline void Store(void* base, std::size_t offset, T value) {
  static_assert(std::is_trivially_copyable_v<T>);
  std::memcpy(static_cast<unsigned char*>(base) + offset, &value, sizeof(T));
}

inline std::uint8_t LoadU8(const void* b, std::size_t o) { return Load<std::uint8_t>(b, o); }
inline std::uint16_t LoadU16(const void* b, std::size_t o) { return Load<std::uint16_t>(b, o); }
inline std::int16_t LoadI16(const void* b, std::size_t o) { return Load<std::int16_t>(b, o); }
inline std::uint32_t LoadU32(const void* b, std::size_t o) { return Load<std::uint32_t>(b, o); }
inline std::int32_t LoadI32(const void* b, std::size_t o) { return Load<std::int32_t>(b, o); }
inline float LoadF32(const void* b, std::size_t o) { return Load<float>(b, o); }

inline void StoreU8(void* b, std::size_t o, std::uint8_t v) { Store(b, o, v); }
inline void StoreU16(void* b, std::size_t o, std::uint16_t v) { Store(b, o, v); }
inline void StoreI16(void* b, std::size_t o, std::int16_t v) { Store(b, o, v); }
inline void StoreU32(void* b, std::size_t o, std::uint32_t v) { Store(b, o, v); }
inline void StoreI32(void* b, std::size_t o, std::int32_t v) { Store(b, o, v); }
inline void StoreF32(void* b, std::size_t o, float v) { Store(b, o, v); }

// "The T at byte offset n of this record": a view that reads and writes
// through memcpy, never through a cast pointer.
template <typename T>
class LeRef {
 public:
  LeRef(void* base, std::size_t offset) : p_(static_cast<unsigned char*>(base) + offset) {}
  T Get() const { return Load<T>(p_, 0); }
  void Set(T value) const { Store<T>(p_, 0, value); }
  operator T() const { return Get(); }
  const LeRef& operator=(T value) const {
    Set(value);
    return *this;
  }
  unsigned char* Bytes() const { return p_; }

 private:
  unsigned char* p_;
};

template <typename T>
inline LeRef<T> LeAt(void* base, std::size_t offset) {
  return LeRef<T>(base, offset);
}

}  // namespace le
