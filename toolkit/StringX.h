// Strings, numbers and escapes of the toolkit.
//
// Texts are UTF-8 in std::string. Numbers are written and read without the
// user's locale: '.' inside, the decimal separator only where a text is
// shown. No formatting here uses a fixed buffer (1e308 with "%.0f" is 309
// digits), and infinities and not-a-number values are written "inf",
// "-inf" and "nan".
//
//   function                 result
//   FormatNumber             fixed-point text fitted to a width (below)
//   ParseLong                whole text: blanks, decimal or 0x hex, saturated
//                            to 32 bits; 0 and the output unchanged otherwise
//   ParseDouble              whole text: blanks, the first ',' as '.', a
//                            finite decimal number (no hex, inf, nan)
//   ReadLeadingNumber        the number at the start of a text, the rest
//                            ignored ("12abc" is 12; "0x10", "1e999" none)
//   EscapeC / UnescapeC      C escapes of bytes below 32, 127 and from 128
//
// FormatNumber (value, width, decimals): decimals -1 gives "%.8g" (".0" added
// without a '.'); else the most decimals from `decimals` down to 0 whose text
// of |value| is at most |width| + 1 characters long. A negative width then
// fills with '0's behind a '.' to |width| + 1 characters; a text without '.'
// gets one (and its zeros) unless it is |width| - 1 long, and a text that has
// no '.' afterwards gets no zeros. A negative value gets '-' in front.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

#include "FloatToInt.h"
#include "toolkit/Resources.h"

namespace toolkit {

// Locale-free "%.*g" and "%.*f"; non-finite values as "inf", "-inf", "nan".
std::string FormatG(double value, int precision);
std::string FormatFixed(double value, int decimals);
// The text of FormatNumber above with '.' replaced by `separator`.
std::string FormatNumber(double value, int width, int decimals, char separator = '.');

int ParseLong(std::string_view text, std::int32_t* out);
int ParseDouble(std::string_view text, double* out);
// Field `index` of a ';'-separated list, parsed as above.
int ParseListField(std::string_view text, int index, std::int32_t* out);
int ParseListFieldDouble(std::string_view text, int index, double* out);
// The finite number at text[*pos...] (blanks, sign, digits, '.', exponent);
// moves *pos behind it. False, *pos unchanged, when none starts there or
// when it is a hex prefix or overflows.
bool ReadLeadingNumber(std::string_view text, std::size_t* pos, double* value);

std::string EscapeC(std::string_view text);
std::string UnescapeC(std::string_view text);
// One character at *cursor (a backslash escape as UnescapeC reads it);
// advances past it. The caller makes sure *cursor < end.
char DecodeEscape(const char** cursor, const char* end);

// printf-style into a string, at most 1023 characters.
std::string FormatV(const char* format, va_list args);
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats the string resource `id` (a format compiled into the module) with
// the arguments; 0 and an empty text for an unknown id.
int FormatRes(std::string& out, UINT id, ...);

template <typename T>
T Clamp(T value, T low, T high) {
  return value < low ? low : (value > high ? high : value);
}
// Half away from zero; NaN and values beyond 32 bits as the unit converts.
std::int32_t RoundToLong(float value);

// The number formed by the digits at the end; -1 without one.
std::int32_t TrailingNumber(std::string_view text);

class CStringX : public std::string {
 public:
  enum CaseMode { kLower = 0, kUpper = 1, kCapital = 2 };
  struct ResId {
    UINT id;
  };

  CStringX() = default;
  CStringX(const std::string& s) : std::string(s) {}    // NOLINT: a string is a CStringX
  CStringX(const char* s) : std::string(s ? s : "") {}  // NOLINT
  CStringX(const char* s, std::size_t length) : std::string(s, length) {}
  CStringX(char ch, int count) : std::string(count > 0 ? static_cast<std::size_t>(count) : 0, ch) {}
  CStringX(const char* s, CaseMode mode);
  explicit CStringX(ResId id);
  explicit CStringX(double value);

  char Decimal() const { return decimal_; }
  // 0 takes [Intl] "sDecimal" of "win.ini" (default ',').
  void SetDecimal(char ch);
  CStringX& FormatNumber(double value, int width, int decimals, int flags = 1);
  int ReplaceChar(char from, char to);  // 0 stands for the separator
  int FindNoCase(std::string_view text, int start) const;
  int ReplaceAll(std::string_view from, std::string_view to, bool ignoreCase);
  void Pad(char fill, int width);
  void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void AppendFormatRes(UINT id, ...);
  void AppendNumber(int value, int digits);
  std::int32_t TrailingNumber() const { return toolkit::TrailingNumber(*this); }
  void Trim();
  void Capitalize();
  int LoadFromFile(const char* path);
  int SaveToFile(const char* path) const;
  void EscapeC() { assign(toolkit::EscapeC(*this)); }
  void UnescapeC() { assign(toolkit::UnescapeC(*this)); }

 private:
  char decimal_ = '.';
};

}  // namespace toolkit
