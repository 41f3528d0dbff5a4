/*
 * Converts numbers, escapes and printf-style formats to and from text, and gives CStringX its
 * editing operations on top. Parsers return 0 or false and leave the output number unchanged when
 * the text does not fit. Decimal input goes through ReadLeadingNumber and integers through
 * ParseLong, also when they come from a ';' list. Formatted text is built by FormatV and shares
 * its length limit. CStringX keeps its own decimal separator, which its FormatNumber and
 * ReplaceChar use and SetDecimal changes.
 */
#include "toolkit/StringX.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "IsoNumber.h"
#include "platform/FileText.h"
#include "platform/Profile.h"

namespace toolkit {
namespace {

// Counts characters without the terminator. It limits one FormatV result and also the whole string
// after AppendFormat or AppendFormatRes.
constexpr std::size_t kFormatLimit = 1023;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view t) {
  while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);
  return t;
}

std::string NonFinite(double value) {
  if (std::isnan(value)) return "nan";
  return value < 0 ? "-inf" : "inf";
}

std::string ToChars(double value, std::chars_format fmt, int precision) {
  if (!std::isfinite(value)) return NonFinite(value);
  if (precision < 0) precision = 0;
  if (precision > 1100) precision = 1100;
  // The largest double has 309 digits before the point, so precision plus 400 bytes has room for
  // digits, sign and point, and the conversion cannot run out of space. std::to_chars also ignores
  // the C locale, so the point is '.' here.
  std::vector<char> buf(static_cast<std::size_t>(precision) + 400);
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value, fmt, precision);
  return std::string(buf.data(), r.ptr);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Fields are counted from 0: index 1 of "10;20;30" is "20". A field may be empty, so "10;" has an
// empty field 1, but asking for field 2 fails.
bool Field(std::string_view text, int index, std::string_view* out) {
  if (index < 0) return false;
  std::size_t pos = 0;
  for (int i = 0; i < index; ++i) {
    std::size_t semi = text.find(';', pos);
    if (semi == std::string_view::npos) return false;
    pos = semi + 1;
  }
  std::size_t end = text.find(';', pos);
  *out = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
  return true;
}

}  // namespace

std::string FormatG(double value, int precision) { return ToChars(value, std::chars_format::general, precision); }

std::string FormatFixed(double value, int decimals) { return ToChars(value, std::chars_format::fixed, decimals); }

std::string FormatNumber(double value, int width, int decimals, char separator) {
  if (!std::isfinite(value)) return NonFinite(value);
  const double magnitude = std::fabs(value);
  const std::size_t absWidth =
      width < 0 ? static_cast<std::size_t>(-static_cast<long long>(width)) : static_cast<std::size_t>(width);
  std::string t;
  if (decimals == -1) {
    t = FormatG(magnitude, 8);
    if (t.find('.') == std::string::npos) t += ".0";
  } else {
    // Decimals are dropped until the digits fit the width, which counts neither sign nor point. At
    // width 4 and 3 decimals, 12.3456 gives "12.346" with 5 digits, then "12.35" with 4, which is
    // kept. Digits before the point are not cut: 123456.7 ends as "123457".
    for (int d = decimals < 0 ? 0 : decimals; d >= 0; --d) {
      t = FormatFixed(magnitude, d);
      if (t.size() - 1 <= absWidth) break;
    }
  }
  // A negative width also pads to that many digits: 3.14159 with width -6 and 2 decimals becomes
  // "3.14000". With no decimals and width -4, 12 becomes "12.00", while 123 stays "123" because a
  // point would already fill the width.
  if (width < 0) {
    if (t.find('.') == std::string::npos && t.size() + 1 != absWidth) t += '.';
    // Zeros only behind a '.': without one they would multiply the number.
    if (t.find('.') != std::string::npos)
      while (t.size() < absWidth + 1) t += '0';
  }
  // The sign is added after fitting and padding, so it takes no digit from the width.
  if (value < 0) t.insert(t.begin(), '-');
  if (separator != '.')
    for (char& c : t)
      if (c == '.') c = separator;
  return t;
}

int ParseLong(std::string_view text, std::int32_t* out) {
  std::string_view t = TrimBlanks(text);
  if (t.empty()) return 0;
  bool negative = false;
  int base = 10;
  // Hex digits need the prefix first and take no sign: "0x10" is 16, while "-0x10" fails at the
  // 'x'.
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    t.remove_prefix(2);
  } else if (t[0] == '+' || t[0] == '-') {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  if (t.empty()) return 0;
  long long v = 0;
  for (char c : t) {
    int d = base == 16 ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (d < 0) return 0;
    // Growth stops once v is far outside 32 bits, so long input cannot overflow, yet the remaining
    // characters are still checked. The result is then clamped: "0xFFFFFFFF" gives 2147483647, not
    // -1.
    if (v < (1LL << 40)) v = v * base + d;
  }
  if (negative) v = -v;
  *out = static_cast<std::int32_t>(
      Clamp<long long>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  return 1;
}

// Reads from *pos and moves it behind the number; on failure both *pos and *value keep their
// values. The length check is needed because the reader works with 32-bit positions.
bool ReadLeadingNumber(std::string_view text, std::size_t* pos, double* value) {
  if (*pos > text.size() || text.size() > std::numeric_limits<std::uint32_t>::max()) return false;
  std::uint32_t p = static_cast<std::uint32_t>(*pos);
  double v = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  if (!ReadIsoNumber(bytes, static_cast<std::uint32_t>(text.size()), &p, &v)) return false;
  if (p < text.size() && (text[p] == 'x' || text[p] == 'X')) return false;  // a hex prefix
  if (std::fabs(v) == 1e300) {
    // The reader saturates an overflowing exponent; only a real 1e300 passes.
    std::string_view digits = TrimBlanks(text.substr(*pos, p - *pos));
    // std::from_chars accepts no '+', and the sign has no bearing on overflow, so it is removed
    // before the check.
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
    double check = 0;
    auto r = std::from_chars(digits.data(), digits.data() + digits.size(), check);
    if (r.ec != std::errc()) return false;
  }
  *value = v;
  *pos = p;
  return true;
}

int ParseDouble(std::string_view text, double* out) {
  std::string t(TrimBlanks(text));
  if (t.empty() || t.size() > 79) return 0;
  std::size_t comma = t.find(',');
  // Only the first comma is changed, and the number must reach the end of the trimmed text: "1,5"
  // gives 1.5, "1,5 mm" fails.
  if (comma != std::string::npos) t[comma] = '.';
  std::size_t pos = 0;
  double v = 0;
  if (t[0] == ' ' || !ReadLeadingNumber(t, &pos, &v) || pos != t.size()) return 0;
  *out = v;
  return 1;
}

int ParseListField(std::string_view text, int index, std::int32_t* out) {
  std::string_view f;
  return Field(text, index, &f) ? ParseLong(f, out) : 0;
}

int ParseListFieldDouble(std::string_view text, int index, double* out) {
  std::string_view f;
  return Field(text, index, &f) ? ParseDouble(f, out) : 0;
}

std::string EscapeC(std::string_view text) {
  static const char kLetters[] = "abtnvfr";  // bytes 7 to 13
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 7 && c <= 13) {
      out += '\\';
      out += kLetters[c - 7];
    } else if (c < 32 || c >= 127) {
      // Three octal digits are written even for small values, so a digit that follows cannot be
      // read as part of the escape: byte 1 before '2' becomes "\0012". Byte 228 becomes "\344".
      char buf[5] = {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                     static_cast<char>('0' + (c & 7)), 0};
      out += buf;
    } else {
      out += ch;
    }
  }
  return out;
}

// The cursor must be before end. It moves by at least one character on each path, which is what
// lets the loop in UnescapeC finish. A backslash as the last character is returned as itself.
char DecodeEscape(const char** cursor, const char* end) {
  const char* p = *cursor;
  if (*p != '\\' || p + 1 >= end) {
    *cursor = p + 1;
    return *p;
  }
  char n = p[1];
  switch (n) {
    case '"':
    case '\'':
    case '?':
    case '\\': *cursor = p + 2; return n;
    case 'a': *cursor = p + 2; return 7;
    case 'b': *cursor = p + 2; return 8;
    case 'f': *cursor = p + 2; return 12;
    case 'n': *cursor = p + 2; return 10;
    case 'r': *cursor = p + 2; return 13;
    case 't': *cursor = p + 2; return 9;
    case 'v': *cursor = p + 2; return 11;
    default: break;
  }
  if (n >= '0' && n <= '7') {
    int v = 0;
    const char* q = p + 1;
    // Takes at most three digits: "\101" is 65. Larger values keep their low byte, so "\777" gives
    // 255.
    for (int i = 0; i < 3 && q < end && *q >= '0' && *q <= '7'; ++i, ++q) v = v * 8 + (*q - '0');
    *cursor = q;
    return static_cast<char>(v & 0xFF);
  }
  if (n == 'x' && p + 2 < end && HexDigit(p[2]) >= 0) {
    int v = HexDigit(p[2]);
    const char* q = p + 3;
    // At most two hex digits are taken, unlike in C, so "\x41B" is 'A' followed by 'B'.
    if (q < end && HexDigit(*q) >= 0) v = v * 16 + HexDigit(*q++);
    *cursor = q;
    return static_cast<char>(v);
  }
  *cursor = p + 1;  // the backslash stays; the next character is read normally
  return '\\';
}

std::string UnescapeC(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) out += DecodeEscape(&p, end);
  return out;
}

std::string FormatV(const char* format, va_list args) {
  if (!format) return std::string();
  char buf[kFormatLimit + 1];
  int n = std::vsnprintf(buf, sizeof buf, format, args);
  if (n < 0) return std::string();
  // vsnprintf returns the full length even when it had to cut the text, so 1500 must be reduced to
  // the 1023 characters the buffer really holds.
  return std::string(buf, std::min<std::size_t>(static_cast<std::size_t>(n), kFormatLimit));
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = FormatV(format, args);
  va_end(args);
  return s;
}

int FormatRes(std::string& out, UINT id, ...) {
  // The output is cleared before formatting, so no argument may point into it.
  out.clear();
  const char* format = LoadResString(id);
  if (!format) return 0;
  va_list args;
  va_start(args, id);
  out = FormatV(format, args);
  va_end(args);
  return 1;
}

std::int32_t RoundToLong(float value) {
  double v = static_cast<double>(value);
  // Halves move away from zero: 2.5 becomes 3.0 and -2.5 becomes -3.0 before the conversion. The
  // sum is made in double, where adding 0.5 to a large float is not rounded away.
  return fconv::TruncToInt32(v < 0 ? v - 0.5 : v + 0.5);
}

std::int32_t TrailingNumber(std::string_view text) {
  std::size_t start = text.size();
  while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') --start;
  // No digit at the end gives -1. A minus sign is not part of the number, so "A-5" gives 5, and
  // "x007" gives 7.
  if (start == text.size()) return -1;
  std::int32_t v = 0;
  ParseLong(text.substr(start), &v);
  return v;
}

// A null pointer gives an empty string. A mode other than kUpper and kCapital means lower case,
// and only ASCII letters change, so the bytes of UTF-8 umlauts stay intact.
CStringX::CStringX(const char* s, CaseMode mode) : std::string(s ? s : "") {
  if (mode == kUpper) {
    for (char& c : *this)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  } else if (mode == kCapital) {
    Capitalize();
  } else {
    for (char& c : *this)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
}

CStringX::CStringX(ResId id) {
  if (const char* t = LoadResString(id.id)) assign(t);
}

CStringX::CStringX(double value) { FormatNumber(value, 4, 3, 1); }

void CStringX::SetDecimal(char ch) {
  // Zero asks for the user's setting, with ',' when it is missing or empty. Text already in the
  // string is not converted.
  if (ch == 0) {
    char buf[8] = {0};
    plat::GetPrivateProfileString("Intl", "sDecimal", ",", buf, sizeof buf, "win.ini");
    ch = buf[0] ? buf[0] : ',';
  }
  decimal_ = ch;
}

CStringX& CStringX::FormatNumber(double value, int width, int decimals, int /*flags*/) {
  assign(toolkit::FormatNumber(value, width, decimals, decimal_));
  return *this;
}

int CStringX::ReplaceChar(char from, char to) {
  // Zero stands for the current decimal separator on either side, so ReplaceChar(0, '.') turns it
  // into a point.
  if (from == 0) from = decimal_;
  if (to == 0) to = decimal_;
  int n = 0;
  for (char& c : *this)
    if (c == from) c = to, ++n;
  return n;
}

int CStringX::FindNoCase(std::string_view text, int start) const {
  if (text.empty() || start < 0) return -1;
  std::string hay = plat::FoldCase(*this);
  // The index found in the folded copy is returned for the original, which relies on folding to
  // keep byte positions. A start behind the end gives -1.
  std::size_t at = hay.find(plat::FoldCase(text), static_cast<std::size_t>(start));
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

// Matches are found in the folded copy but the text between them is taken from the original, so
// its case survives. Inserted text is not searched again: replacing "a" with "aa" in "aba" gives
// "aabaa" and 2. The string changes only at the end, so both arguments may point into it.
int CStringX::ReplaceAll(std::string_view from, std::string_view to, bool ignoreCase) {
  if (empty() || from.empty()) return 0;
  std::string out;
  int n = 0;
  std::string folded = ignoreCase ? plat::FoldCase(*this) : std::string();
  std::string key = ignoreCase ? plat::FoldCase(from) : std::string(from);
  const std::string& hay = ignoreCase ? folded : static_cast<const std::string&>(*this);
  std::size_t pos = 0;
  for (;;) {
    std::size_t at = hay.find(key, pos);
    if (at == std::string::npos) break;
    out.append(*this, pos, at - pos);
    out.append(to);
    pos = at + key.size();
    ++n;
  }
  out.append(*this, pos, std::string::npos);
  assign(out);
  return n;
}

void CStringX::Pad(char fill, int width) {
  // Widening before the sign change keeps the smallest int from overflowing. A negative width
  // fills in front, so "42" with '0' and -5 becomes "00042"; a positive one fills behind.
  std::size_t w = static_cast<std::size_t>(width < 0 ? -static_cast<long long>(width) : width);
  if (size() >= w) return;
  if (width <= 0)
    insert(0, w - size(), fill);
  else
    append(w - size(), fill);
}

void CStringX::AppendFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The new text is complete before it is appended, so arguments may point into this string.
  append(FormatV(format, args));
  va_end(args);
  // The limit covers old and new text together: 1000 characters plus 100 end as 1023.
  if (size() > kFormatLimit) resize(kFormatLimit);
}

void CStringX::AppendFormatRes(UINT id, ...) {
  const char* format = LoadResString(id);
  if (!format) return;
  va_list args;
  va_start(args, id);
  append(FormatV(format, args));
  va_end(args);
  if (size() > kFormatLimit) resize(kFormatLimit);
}

// The sign counts as one of the digits: with 3, 7 gives "007" and -7 gives "-07".
void CStringX::AppendNumber(int value, int digits) { append(Format("%0*d", digits, value)); }

// The trimmed view points into this string, so a copy is made before assigning.
void CStringX::Trim() { assign(std::string(TrimBlanks(*this))); }

void CStringX::Capitalize() {
  for (char& c : *this)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  // The rest is already in lower case by now, so "hELLO" becomes "Hello".
  if (!empty() && front() >= 'a' && front() <= 'z') front() = static_cast<char>(front() - 32);
}

int CStringX::LoadFromFile(const char* path) {
  std::string data;
  // Reading goes to a separate string, so a failed load keeps the old content.
  if (!path || !plat::ReadWholeFile(path, &data, 2147483646u)) return 0;
  assign(data);
  return 1;
}

int CStringX::SaveToFile(const char* path) const { return path && plat::WriteFileAtomic(path, *this, true) ? 1 : 0; }

}  // namespace toolkit
