/*
 * Tests whether a rectangle could lie on a screen, and converts a window placement to and from ten
 * separated numbers. ParsePlacementText gathers and checks all fields before it writes the
 * caller's record, so refused text leaves that record unchanged. It does not apply
 * ScreenCouldHold; that test is left to the caller.
 */
#include "platform/Placement.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace plat {

bool ScreenCouldHold(const RECT& r) {
  const auto within = [](LONG v) { return v >= -kScreenLimit && v <= kScreenLimit; };
  if (!within(r.left) || !within(r.top) || !within(r.right) || !within(r.bottom)) return false;
  // The edges are within the limit, so their differences fit an int.
  const LONG width = r.right - r.left, height = r.bottom - r.top;
  // Edges of -20000 and 20000 each pass above, yet their width of 40000 is refused here.
  return width >= 1 && width <= kScreenLimit && height >= 1 && height <= kScreenLimit;
}

std::string FormatPlacementText(const WINDOWPLACEMENT& wp, char separator) {
  char buf[160];
  const char s = separator;
  std::snprintf(buf, sizeof buf, "%u%c%u%c%d%c%d%c%d%c%d%c%d%c%d%c%d%c%d", wp.flags, s, wp.showCmd, s,
                wp.ptMinPosition.x, s, wp.ptMinPosition.y, s, wp.ptMaxPosition.x, s, wp.ptMaxPosition.y, s,
                wp.rcNormalPosition.left, s, wp.rcNormalPosition.top, s, wp.rcNormalPosition.right, s,
                wp.rcNormalPosition.bottom);
  return buf;
}

bool ParsePlacementText(const std::string& text, WINDOWPLACEMENT* wp, char separator) {
  std::vector<long long> v;
  std::size_t pos = 0;
  for (;;) {
    std::size_t end = text.find(separator, pos);
    std::string field = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    std::size_t a = field.find_first_not_of(' ');
    std::size_t b = field.find_last_not_of(' ');
    // An empty or blank field ends the parse, so a doubled or trailing separator is refused.
    if (a == std::string::npos) return false;
    field = field.substr(a, b - a + 1);
    char* stop = nullptr;
    long long n = std::strtoll(field.c_str(), &stop, 10);
    // One range covers signed and unsigned 32-bit fields alike. strtoll clamps longer numbers to
    // its own limits, which fall outside it.
    if (*stop != '\0' || n < -2147483648LL || n > 4294967295LL) return false;
    v.push_back(n);
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  if (v.size() != 10) return false;
  WINDOWPLACEMENT p;
  p.flags = static_cast<UINT>(v[0]);
  p.showCmd = static_cast<UINT>(v[1]);
  p.ptMinPosition = {static_cast<LONG>(v[2]), static_cast<LONG>(v[3])};
  p.ptMaxPosition = {static_cast<LONG>(v[4]), static_cast<LONG>(v[5])};
  p.rcNormalPosition = {static_cast<LONG>(v[6]), static_cast<LONG>(v[7]), static_cast<LONG>(v[8]),
                        static_cast<LONG>(v[9])};
  *wp = p;
  return true;
}

}  // namespace plat
