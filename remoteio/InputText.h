// What an analog input field's text means to the rack.
//
//   text (blanks around it ignored)   value          failure  marked
//   ""                                0              0        0
//   "f..." / "F..."                   0              1        0
//   "#12,5"                           12.5           0        1
//   "1,5" / "1.5"                     1.5            0        0
//   "abc", "inf", "nan", "0x10"       0 (or the leading decimal digits)
//
// The number is the text's leading decimal number (',' taken as '.'), read
// by the same reader as the unit's request texts: no hexadecimal, infinity
// or not-a-number forms. It is held to the finite range of a 32-bit float,
// so a huge number saturates instead of becoming infinite.
#pragma once

#include <string_view>

namespace vl500 {

struct InputReading {
  float value = 0.0f;
  bool failure = false;
  bool marked = false;
};

InputReading ReadInputText(std::string_view text);

}  // namespace vl500
