// Function references stored in device memory.
//
// Device memory holds only 32-bit values, so a reference to a function (the
// stepping functions of an enumeration value, the limit functions of a
// parameter descriptor) is an index into a table of functions of one
// signature; 0 means none. The table fills on first use of each function, so
// the index of a function is stable for the life of the process (device
// memory that holds such indices is never stored across processes).
//
//   static FunctionTable<float (*)(int), 64> LimitFns;
//   uint32_t ref = LimitFns.IndexOf(&MyLimit);   // registers if new
//   if (auto fn = LimitFns.Get(ref)) fn(b);      // nullptr for 0 or unknown
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

template <typename Fn, std::uint32_t Capacity>
class FunctionTable {
 public:
  // Returns the index of fn, registering it first when it is new. nullptr is 0.
  std::uint32_t IndexOf(Fn fn) {
    if (fn == nullptr) return 0;
    for (std::uint32_t i = 0; i < count_; ++i)
      if (entries_[i] == fn) return i + 1;
    if (count_ >= Capacity) {
      std::fputs("EMU63: function table full\n", stderr);
      std::abort();
    }
    entries_[count_++] = fn;
    return count_;
  }

  // The function at index, or nullptr for 0 and for an index never handed out.
  Fn Get(std::uint32_t index) const {
    if (index == 0 || index > count_ || index > Capacity) return nullptr;
    return entries_[index - 1];
  }

  std::uint32_t Count() const { return count_; }

 private:
  Fn entries_[Capacity]{};
  std::uint32_t count_ = 0;
};
