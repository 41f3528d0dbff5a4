// A bounded writer of ISO 1745 answer texts: STX, text, ETX, BCC.
//
// Every answer goes into a caller's buffer of fixed capacity. The writer never
// writes beyond it; an answer that does not fit marks the writer overflowed,
// and the caller refuses the request ('u') instead of sending a cut answer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "runtime/protocols/FrameBytes.h"

class IsoReply {
 public:
  IsoReply(std::uint8_t* buffer, std::uint32_t capacity) : buffer_(buffer), capacity_(capacity) {}

  void Byte(std::uint8_t b) {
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
