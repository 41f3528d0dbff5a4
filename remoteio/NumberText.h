// Width-limited number text for the analog output fields.
//
// This is a local stand-in for the toolkit's number formatting, with the
// same rule for the positive widths VL500 uses; VL500 switches to the toolkit's function once the toolkit is in
// the tree, and this file goes.
//
// FormatNumber(value, width, decimals): the fixed-point text of |value| with
// `decimals` decimals, or fewer down to 0, the first whose length minus one
// fits `width`; then '-' in front of a negative value. The separator is '.'.
// Examples (width 4, decimals 2): 1.5 -> "1.50", 123.456 -> "123.5",
// -2.5 -> "-2.50", 123456 -> "123456".
#pragma once

#include <string>

namespace vl500 {

std::string FormatNumber(double value, int width, int decimals);

}  // namespace vl500
