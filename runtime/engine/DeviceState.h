// The one place of all device state.
//
// The simulated unit exists once per process. Its state is spread over the
// modules that own it, but every piece is declared with DEVICE_STATE, which
// registers it here, so that ResetDevice() brings the whole device back to the
// zero state of a fresh process: a test calls it between cases.
//
//   DEVICE_STATE(SomeRecord, SomeName);        // in a .cpp, at file scope
//   DEVICE_STATE_ARRAY(uint16_t, Pool, 30000); // a zeroed array
//
// Everything is zero- or value-initialised, as the unit's RAM is after power
// on. Registration happens during static initialisation into a fixed table; no
// heap is used.
//
// Every piece also registers its address and size, so that the whole device
// can be saved into a caller's buffer and brought back later: a test runs two
// units in one process, and a fuzz driver starts each input from one booted
// state. Device state is therefore plain data (trivially copyable).
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

using DeviceResetFn = void (*)();

// Adds a reset function and the piece's bytes; returns its slot. Aborts at
// start-up if the table of registrations is full (a build fault, not a
// run-time condition).
int RegisterDeviceState(DeviceResetFn fn, void* address, std::size_t size);

// Resets every registered piece of device state to its initial value.
void ResetDevice();

// Bytes needed to hold a snapshot of the whole device state.
std::size_t DeviceStateSize();
// Copies every registered piece into buffer, in registration order. Returns
// false, copying nothing, when size is below DeviceStateSize().
bool SaveDeviceState(void* buffer, std::size_t size);
// Copies a snapshot taken by SaveDeviceState back. Returns false, changing
// nothing, when size is not DeviceStateSize().
bool RestoreDeviceState(const void* buffer, std::size_t size);

namespace device_state_detail {
template <typename T>
void ResetValue(T& v) {
  if constexpr (std::is_array_v<T>) {
    for (auto& e : v) ResetValue(e);
  } else if constexpr (std::is_trivially_default_constructible_v<T>) {
    std::memset(static_cast<void*>(&v), 0, sizeof(T));
  } else {
    v = T{};
  }
}
}  // namespace device_state_detail

#define DEVICE_STATE_CONCAT2(a, b) a##b
#define DEVICE_STATE_CONCAT(a, b) DEVICE_STATE_CONCAT2(a, b)

#define DEVICE_STATE(Type, name)                                                        \
  Type name{};                                                                          \
  static_assert(std::is_trivially_copyable_v<Type>, "device state must be plain data"); \
  static const int DEVICE_STATE_CONCAT(name##_reset_, __LINE__) =                       \
      RegisterDeviceState([] { device_state_detail::ResetValue(name); }, static_cast<void*>(&name), sizeof(name))

#define DEVICE_STATE_ARRAY(Type, name, count)                                           \
  Type name[count]{};                                                                   \
  static_assert(std::is_trivially_copyable_v<Type>, "device state must be plain data"); \
  static const int DEVICE_STATE_CONCAT(name##_reset_, __LINE__) =                       \
      RegisterDeviceState([] { device_state_detail::ResetValue(name); }, static_cast<void*>(&name), sizeof(name))
