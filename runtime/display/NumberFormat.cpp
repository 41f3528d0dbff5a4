/*
 * Turns floats into the fixed-width text that lines and pages show: plain numbers, times and
 * recipe record names. Each formatter builds its result in a local buffer, caps values that would
 * overrun it, fits the text to the field and only then copies it out. A null output pointer is
 * ignored, and NO_VALUE gives dashes in the number and time formatters. Record names are looked up
 * through the function pointers in RecordNames, which may be empty, so each one is tested before
 * its call.
 */
#include "runtime/display/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "interfaces/FloatToInt.h"
#include "runtime/display/DisplayTypes.h"

// Starts with empty entries; until they are filled in, FormatRecordName can only give its fallback
// text.
RecordNameServices RecordNames{};

namespace {

constexpr int kMaxWidth = DISPLAY_LINE_CHARS - 1;

// Right-aligns text in exactly w characters: leading spaces when shorter,
// the last w characters when longer.
void FitRight(char* text, int w) {
  const int len = static_cast<int>(std::strlen(text));
  if (len < w) {
    // The ranges overlap, so memmove is needed; the extra byte carries the terminating NUL along.
    std::memmove(text + (w - len), text, static_cast<std::size_t>(len) + 1);
    std::memset(text, ' ', static_cast<std::size_t>(w - len));
  } else if (len > w) {
    std::memmove(text, text + (len - w), static_cast<std::size_t>(w) + 1);
  }
}

// Left-aligns text in exactly w characters.
void FitLeft(char* text, int w) {
  const int len = static_cast<int>(std::strlen(text));
  if (len < w) std::memset(text + len, ' ', static_cast<std::size_t>(w - len));
  text[w] = 0;
}

void CopyOut(unsigned char* out, const char* text) { std::memcpy(out, text, std::strlen(text) + 1); }

}  // namespace

// A float times 10^3 needs at most 34 significant bits, so the scaled value
// is exact in a double, and rounding it to the nearest integer, ties to even,
// is the rounding printf makes of the exact decimal value.
void FixedText(char* text, float value, int decimals, int align) {
  static constexpr double kScale[4] = {1.0, 10.0, 100.0, 1000.0};
  const double scaled = std::nearbyint(std::fabs(static_cast<double>(value) * kScale[decimals]));
  const auto n = static_cast<std::int64_t>(scaled);
  char digits[24];
  int len = 0;
  // Digits from the last: the decimals, the point, then the integer part.
  std::int64_t rest = n;
  for (int k = 0; k < decimals; ++k, rest /= 10) digits[len++] = static_cast<char>('0' + rest % 10);
  if (decimals > 0) digits[len++] = '.';
  // Runs at least once, so a value below 1 still gets a digit before the point: 0.5 with one
  // decimal gives "0.5".
  do {
    digits[len++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  // The sign comes from the float, not from the rounded integer, so -0.04 with one decimal gives
  // "-0.0". Padding counts the sign too: 12.34 with one decimal, right-aligned, has four
  // characters and gets two leading spaces.
  if (std::signbit(value)) digits[len++] = '-';
  const int pad = align != 0 && len < 6 ? 6 - len : 0;
  char* p = text;
  if (align > 0)
    for (int k = 0; k < pad; ++k) *p++ = ' ';
  while (len > 0) *p++ = digits[--len];
  if (align < 0)
    for (int k = 0; k < pad; ++k) *p++ = ' ';
  *p = 0;
}

void FormatDeviceNumber(unsigned char* out, float value, std::int16_t decimals, std::int16_t align,
                        std::int16_t width) {
  if (out == nullptr) return;
  const int w = std::clamp<int>(width, 0, kMaxWidth);
  // CopyOut ends the text with a NUL, which lands on out[w], the first character after the field.
  // It is saved here and put back at the end, so the rest of the line survives.
  const unsigned char after = w != 0 ? out[w] : 0;
  char text[64] = {};
  if (value == static_cast<float>(NO_VALUE)) {
    if (align < 0)
      std::strcpy(text, "----  ");
    else if (align > 0)
      std::snprintf(text, sizeof text, "%*s", std::max(w, 6), "  ----");
    else
      std::strcpy(text, "----");
  } else {
    const int d = std::clamp<int>(decimals, 0, 3);
    if (value < -99999.0f) {
      std::strcpy(text, "-99999");
    } else if (value > 999999.0f) {
      std::strcpy(text, "999999");
    } else {
      // NaN passes both range comparisons above and has no integer form for FixedText, so printf
      // writes it.
      if (!std::isnan(value)) {
        FixedText(text, value, d, align);
      } else {
        static const char* const kLeft[4] = {"%-6.0f", "%-6.1f", "%-6.2f", "%-6.3f"};
        static const char* const kRight[4] = {"%6.0f", "%6.1f", "%6.2f", "%6.3f"};
        static const char* const kFree[4] = {"%.0f", "%.1f", "%.2f", "%.3f"};
        const char* format = align < 0 ? kLeft[d] : align > 0 ? kRight[d] : kFree[d];
        std::snprintf(text, sizeof text, format, static_cast<double>(value));
      }
      // The cut at six characters drops digits without rounding again: 1234.567 with two decimals
      // becomes "1234.57", then "1234.5". If the cut leaves the point last, as in "12345.", the
      // point goes and the alignment decides where the blank stands.
      text[6] = 0;
      if (text[5] == '.') {
        if (align < 0) {
          text[5] = ' ';
        } else if (align > 0) {
          std::memmove(text + 1, text, 5);
          text[0] = ' ';
        } else {
          // A trailing point is dropped (the field width plays no part: with
          // no field it would cut before the text).
          text[5] = 0;
        }
      }
    }
  }
  if (w != 0) {
    if (align < 0)
      FitLeft(text, w);
    else
      FitRight(text, w);
  }
  CopyOut(out, text);
  if (w != 0) out[w] = after;
}

void FormatMinSec(unsigned char* out, float seconds, std::int16_t width) {
  if (out == nullptr) return;
  const int w = std::clamp<int>(width, 0, kMaxWidth);
  char text[64] = {};
  if (seconds == static_cast<float>(NO_VALUE)) {
    std::strcpy(text, " --:--");
  } else {
    // Half a second is added so that the truncation below rounds to the nearest second. The cap
    // keeps the text at eight characters: 959999 s gives "15999:59", and 90 s gives "    1:30".
    float s = seconds + 0.5f;
    if (!(s >= 0.0f)) s = 0.0f;  // also NaN
    if (s > 959999.0f) s = 959999.0f;
    const unsigned long n = static_cast<unsigned long>(fconv::TruncToInt32(s));
    std::snprintf(text, sizeof text, "%5lu:%02lu", n / 60, n % 60);
  }
  if (static_cast<int>(std::strlen(text)) < w) FitRight(text, w);
  CopyOut(out, text);
}

void FormatHourMinSec(unsigned char* out, float minutes, std::int16_t width) {
  if (out == nullptr) return;
  const int w = std::clamp<int>(width, 0, kMaxWidth);
  char text[64] = {};
  if (minutes == static_cast<float>(NO_VALUE)) {
    std::strcpy(text, " --:--:--");
  } else {
    float m = minutes;
    if (!(m >= 0.0f)) m = 0.0f;
    if (m > 959999.0f) m = 959999.0f;
    unsigned long n = static_cast<unsigned long>(fconv::TruncToInt32(m));
    // The fraction of the minute becomes rounded seconds. 1.5 minutes gives "00:01:30"; 59.995
    // minutes gives 60 seconds, which the carry below turns into "01:00:00".
    unsigned long sec = static_cast<unsigned long>(fconv::TruncToInt32((m - static_cast<float>(n)) * 60.0f + 0.5f));
    if (sec >= 60) {  // a fraction just below a minute rounds up into it
      sec -= 60;
      ++n;
    }
    const unsigned long h = n / 60;
    if (h < 100)
      std::snprintf(text, sizeof text, "%02lu:%02lu:%02lu", h, n % 60, sec);
    else if (h < 100000)
      std::snprintf(text, sizeof text, "%5lu:%02lu", h, n % 60);
    else
      std::snprintf(text, sizeof text, "%lu", h);
  }
  if (static_cast<int>(std::strlen(text)) < w) FitRight(text, w);
  CopyOut(out, text);
}

void FormatRecordName(unsigned char* out, float record, const std::uint16_t* textBlocks, std::int8_t maxBlocks) {
  if (out == nullptr) return;
  const std::int32_t n = fconv::TruncToInt32(record);
  const RecordNameServices& rn = RecordNames;
  auto typeOf = [&](int block) { return rn.blockType != nullptr ? rn.blockType(block) : -1; };
  if (textBlocks != nullptr && maxBlocks > 0 && n >= 1 && n <= 4 * maxBlocks) {
    // Four names per block, starting at its text 2: record 6 uses textBlocks[1] and text 3.
    int block = textBlocks[(n - 1) / 4];
    if (typeOf(block) == TEXT_BLOCK_TYPE) {
      const int selector = rn.textSetSelector != nullptr ? rn.textSetSelector() : 0;
      const int follow = selector <= 0 ? 0 : selector == 1 ? 1 : 2;
      bool valid = true;
      for (int k = 0; k < follow; ++k) {
        const int next = rn.languageLink != nullptr ? rn.languageLink(block) : 0;
        if (next == 0) break;  // no further language: the block reached is used
        // A link to a block of another type gives up the lookup altogether; the name in the first
        // language is not used instead.
        if (typeOf(next) != TEXT_BLOCK_TYPE) {
          valid = false;
          break;
        }
        block = next;
      }
      const unsigned char* text = valid && rn.blockText != nullptr ? rn.blockText(block, (n - 1) % 4 + 2) : nullptr;
      if (text != nullptr) {
        std::memcpy(out, text, RECORD_NAME_CHARS);
        out[RECORD_NAME_CHARS] = 0;
        return;
      }
    }
  }
  char text[64] = {};
  const int layout = rn.pageLayoutNumber != nullptr ? rn.pageLayoutNumber() : 0;
  if (layout == 2) std::snprintf(text, sizeof text, "Rec %2d", static_cast<int>(n));
  // Padding comes before the dashes because it also sets the NUL at position 16; the memset then
  // overwrites the 16 blanks.
  FitLeft(text, RECORD_NAME_CHARS);
  if (layout != 2) std::memset(text, '-', RECORD_NAME_CHARS);
  CopyOut(out, text);
}
