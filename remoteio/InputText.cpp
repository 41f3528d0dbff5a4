/*
 * Turns a field's text into a reading in fixed steps: trim the blanks, look for the failure
 * letter, take off the mark, then read what is left as a number.
 */
#include "remoteio/InputText.h"

#include <cfloat>
#include <cstdint>
#include <string>

#include "IsoNumber.h"

namespace vl500 {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Clamps before the cast, because converting a double beyond float's range is undefined.
float ToFiniteFloat(double v) {
  if (v > FLT_MAX) return FLT_MAX;
  if (v < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(v);
}

}  // namespace

InputReading ReadInputText(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  InputReading r;
  if (text.empty()) return r;
  if (text.front() == 'f' || text.front() == 'F') {
    r.failure = true;
    return r;
  }
  if (text.front() == '#') {
    r.marked = true;
    text.remove_prefix(1);
  }
  std::string number(text);
  for (char& c : number)
    if (c == ',') c = '.';
  double v = 0.0;
  std::uint32_t pos = 0;
  // A failed read leaves value at 0 but keeps the mark already set.
  if (ReadIsoNumber(reinterpret_cast<const unsigned char*>(number.data()), static_cast<std::uint32_t>(number.size()),
                    &pos, &v))
    r.value = ToFiniteFloat(v);
  return r;
}

}  // namespace vl500
