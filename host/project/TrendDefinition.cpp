/*
 * Parses trend definition text into block records and converts between UTF-8 and Latin-1.
 * ReadTrendDefinitionFile loads the whole file and passes it to ReadTrendDefinitionText, which
 * cuts it into lines, tracks the current section and picks a reader by the first two characters.
 * The block, scale and channel readers match the line with a Scanner into locals and store only
 * after the whole form has matched, so a malformed line changes nothing. ReadDefinedFlags differs:
 * it stores flag by flag and cannot stop the reading.
 */
#include "host/project/TrendDefinition.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

namespace {

constexpr std::size_t kLineBuffer = 100;  // a line is read in pieces of 99 characters
constexpr std::size_t kNameChars = 16, kTextChars = 32;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The scanf forms of the file, matched over one line.
class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}

  // A blank in the form matches any run of blanks (none too).
  bool Lit(std::string_view form) {
    // A failed match leaves the position where it stopped. The callers drop the line at the first
    // failure, so nothing has to be rewound.
    for (char f : form) {
      if (IsBlank(f)) {
        SkipBlanks();
      } else {
        if (pos_ >= s_.size() || s_[pos_] != f) return false;
        ++pos_;
      }
    }
    return true;
  }
  // %d and %ld: blanks, a sign, at least one digit; a value beyond 64 bits
  // saturates.
  bool Int(std::int64_t* out) {
    SkipBlanks();
    bool negative = false;
    // Either sign is consumed here, but only '-' sets the flag.
    if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) negative = s_[pos_++] == '-';
    const std::size_t start = pos_;
    std::int64_t v = 0;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') {
      const int d = s_[pos_++] - '0';
      // The limit is tested before multiplying, so v never overflows. At v = 922337203685477580 a
      // digit 7 still fits and gives exactly kMax, while an 8 saturates; further digits then leave
      // kMax in place. Negating kMax is also in range.
      v = v > (kMax - d) / 10 ? kMax : v * 10 + d;
    }
    // No digit was read, so an empty field or a lone sign fails.
    if (pos_ == start) return false;
    *out = negative ? -v : v;
    return true;
  }
  // %f in the "C" form; "nan" and "inf" are numbers too.
  bool Float(float* out) {
    SkipBlanks();
    // from_chars does not accept a leading '+', which scanf does, so it is skipped first.
    if (pos_ < s_.size() && s_[pos_] == '+') ++pos_;
    const char* first = s_.data() + pos_;
    const auto [end, ec] = std::from_chars(first, s_.data() + s_.size(), *out);
    if (ec == std::errc::invalid_argument) return false;
    if (ec == std::errc::result_out_of_range)
      *out = (*first == '-') ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    pos_ += static_cast<std::size_t>(end - first);
    return true;
  }
  std::string_view Rest() const { return s_.substr(pos_); }

 private:
  void SkipBlanks() {
    while (pos_ < s_.size() && IsBlank(s_[pos_])) ++pos_;
  }
  std::string_view s_;
  std::size_t pos_ = 0;
};

// Negative numbers wrap before the mask: -1 becomes 0xFFFFFF.
std::uint32_t Colour(std::int64_t v) { return static_cast<std::uint32_t>(v) & 0xFFFFFFu; }
std::uint16_t Flag(std::int64_t v) { return v != 0 ? 1 : 0; }
// Checked before the casts to 16 bits, where 65536 would otherwise turn into 0.
bool FitsU16(std::int64_t v) { return v >= 0 && v <= 0xFFFF; }

// Taken also covers lines that are skipped without effect; Malformed ends the whole reading with
// 0.
enum class Line { Taken, Malformed };

// "0a<k>=" and the like: the channel number and the text behind '='; false
// when the form does not match. k is checked by the caller.
bool ChannelText(std::string_view line, std::int64_t* k, std::string_view* text) {
  // The line must hold at least two characters, which ReadTrendDefinitionText ensures before it
  // calls a reader.
  Scanner s(line.substr(2));
  if (!s.Int(k) || !s.Lit("=")) return false;
  *text = s.Rest();
  return true;
}

Line ReadBlockLine(std::string_view line, TrendBlockDefinition* d) {
  Scanner s(line);
  std::int64_t bl, ts, ns, ak, bI;
  if (!s.Lit("bl=") || !s.Int(&bl) || !s.Lit(" ts=") || !s.Int(&ts) || !s.Lit(" ns=") || !s.Int(&ns) ||
      !s.Lit(" ak=") || !s.Int(&ak) || !s.Lit(" bI=") || !s.Int(&bI) || !s.Lit(" t=")) {
    return Line::Malformed;
  }
  d->bl = bl;
  d->ts = ts;
  d->ns = ns;
  d->ak = ak;
  d->bI = bI;
  // The title is all that follows "t=", blanks included, cut to 16 characters.
  d->title = TrendTextToLatin1(s.Rest(), kNameChars);
  return Line::Taken;
}

Line ReadScaleLine(std::string_view line, TrendBlockDefinition* d) {
  Scanner s(line);
  std::int64_t left, right, absTime, changeTime;
  if (!s.Lit("iScaleLeft=") || !s.Int(&left) || !s.Lit(" iScaleRight=") || !s.Int(&right) || !s.Lit(" bAbsTime=") ||
      !s.Int(&absTime) || !s.Lit(" bChangeTime=") || !s.Int(&changeTime) || !FitsU16(left) || !FitsU16(right) ||
      !FitsU16(absTime) || !FitsU16(changeTime)) {
    return Line::Malformed;
  }
  TrendChannelConfig& c = d->channels;
  c.SetLeftScale(static_cast<std::uint16_t>(left));
  c.SetRightScale(static_cast<std::uint16_t>(right));
  c.SetAbsoluteTime(static_cast<std::uint16_t>(absTime));
  c.SetChangeTime(static_cast<std::uint16_t>(changeTime));
  return Line::Taken;
}

Line ReadChannelLine(std::string_view line, TrendBlockDefinition* d) {
  const bool analog = line[1] == 'a';
  const std::int64_t channels = analog ? TrendChannelConfig::kAnalogChannels : TrendChannelConfig::kDigitalChannels;
  std::int64_t k = 0;
  if (line[0] != '2') {
    std::string_view text;
    if (!ChannelText(line, &k, &text)) return Line::Malformed;
    // The range is tested after the form, so a line with a bad form stops the reading even when
    // its channel number is out of range. k must be checked before it indexes the arrays below.
    if (k < 0 || k >= channels) return Line::Taken;  // beyond the record: ignored
    const std::size_t max = line[0] == '0' ? kNameChars : kTextChars;
    const std::string latin1 = TrendTextToLatin1(text, max);
    // The lambda is generic because analog and digital channels are different types with the same
    // setters.
    auto set = [&](auto& ch) { line[0] == '0' ? ch.SetName(latin1) : ch.SetText(latin1); };
    analog ? set(d->channels.analog[k]) : set(d->channels.digital[k]);
    return Line::Taken;
  }
  Scanner s(line.substr(2));
  std::int64_t visible, colour;
  if (!s.Int(&k) || !s.Lit(":bVisible=") || !s.Int(&visible) || !s.Lit(" crLine=") || !s.Int(&colour))
    return Line::Malformed;
  float min = 0, max = 0;
  // Digital lines carry no scale, so the test ends at "analog" and the rest of the line is not
  // looked at.
  if (analog && (!s.Lit(" fScaleMin=") || !s.Float(&min) || !s.Lit(" fScaleMax=") || !s.Float(&max)))
    return Line::Malformed;
  if (k < 0 || k >= channels) return Line::Taken;
  if (analog) {
    TrendAnalogChannel& ch = d->channels.analog[k];
    ch.SetVisible(Flag(visible));
    ch.SetColour(Colour(colour));
    ch.SetScaleMin(min);
    ch.SetScaleMax(max);
  } else {
    TrendDigitalChannel& ch = d->channels.digital[k];
    ch.SetVisible(Flag(visible));
    ch.SetColour(Colour(colour));
  }
  return Line::Taken;
}

void ReadDefinedFlags(std::string_view line, TrendDefinitionFile* f) {
  Scanner s(line);
  if (!s.Lit("def:")) return;
  std::int64_t v = 0;
  // The flags go to the blocks from the first on, whatever section the line stands in. "def:1 0 1"
  // sets blocks 1 to 3 and leaves the other 17 as they were.
  for (auto& block : f->blocks) {
    if (!s.Int(&v)) return;
    block.defined = v != 0 ? 1 : 0;
  }
}

// Decodes valid UTF-8 into code points; false for any invalid sequence.
bool DecodeUtf8(std::string_view s, std::u32string* out) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t c = 0;
    if (b < 0x80) {
      c = b;
    } else if (b >= 0xC2 && b <= 0xDF) {
      // Lead bytes 0xC0 and 0xC1 are left out because they could only start overlong forms.
      extra = 1, c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2, c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3, c = b & 0x07;
    } else {
      return false;
    }
    for (int k = 1; k <= extra; ++k) {
      // A sequence cut off by the end of the text makes all of it invalid, and the caller then
      // takes every byte as Latin-1.
      if (i + k >= s.size()) return false;
      const auto n = static_cast<unsigned char>(s[i + k]);
      if ((n & 0xC0) != 0x80) return false;
      // Each following byte adds six bits: C3 B6 starts with c = 3 and gives 3 * 64 + 0x36 = 0xF6,
      // "ö".
      c = (c << 6) | (n & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
    if ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
      return false;
    out->push_back(c);
    i += 1 + static_cast<std::size_t>(extra);
  }
  return true;
}

}  // namespace

std::string TrendTextToLatin1(std::string_view bytes, std::size_t maxChars) {
  std::string out;
  std::u32string chars;
  if (DecodeUtf8(bytes, &chars)) {
    for (char32_t c : chars) {
      // The limit counts characters after decoding, so a two-byte "ö" uses one place and is never
      // split.
      if (out.size() == maxChars) break;
      out.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
    }
  } else {
    out.assign(bytes.substr(0, maxChars));
  }
  return out;
}

void AppendUtf8(std::string* out, char32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
    return;
  }
  if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
  } else {
    // The longer forms put out their leading bytes here and share the last byte below: U+20AC
    // gives E2, 82 and then AC.
    if (c < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (c >> 18)));
      out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    }
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
  }
  out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
}

std::string Latin1ToUtf8(std::string_view latin1) {
  std::string out;
  // Latin-1 codes equal the first 256 Unicode values. The cast keeps bytes from 0x80 up from
  // turning negative where char is signed.
  for (char c : latin1) AppendUtf8(&out, static_cast<unsigned char>(c));
  return out;
}

int ReadTrendDefinitionText(std::string_view text, TrendDefinitionFile* definitions) {
  int block = 0;  // index of the section being read
  std::size_t pos = 0;
  while (pos < text.size()) {
    // One piece as a line buffer of 100 characters takes it.
    std::size_t end = pos;
    while (end < text.size() && end - pos < kLineBuffer - 1 && text[end] != '\n') ++end;
    // With 99 characters before the '\n', the piece is full and its newline is still consumed with
    // it, so no empty piece follows. A line of 150 characters gives pieces of 99 and 51.
    const bool newline = end < text.size() && text[end] == '\n';
    std::string_view line = text.substr(pos, end - pos);
    pos = newline ? end + 1 : end;
    if (newline && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Shorter lines have no two characters to tell them apart by, and the accesses below rely on
    // both.
    if (line.size() < 2) continue;

    TrendBlockDefinition* d = &definitions->blocks[block];
    const char a = line[0], b = line[1];
    Line result = Line::Taken;
    if (a == 'd' && b == 'e') {
      ReadDefinedFlags(line, definitions);
    } else if (b == 'l') {
      result = ReadBlockLine(line, d);
    } else if (b == 'S') {
      result = ReadScaleLine(line, d);
    } else if ((a == '0' || a == '1' || a == '2') && (b == 'a' || b == 'd')) {
      result = ReadChannelLine(line, d);
    } else if (b == '-') {
      // The count is tested as soon as it rises, so block never indexes past the last record.
      if (++block == TREND_DEFINITION_BLOCKS) return 1;
    }
    if (result == Line::Malformed) return 0;
  }
  return 1;
}

int ReadTrendDefinitionFile(const std::string& path, TrendDefinitionFile* definitions) {
  if (path.empty()) return 0;
  // Binary mode passes the bytes on unchanged; the parser handles "\r\n" itself.
  std::ifstream in(path, std::ios::binary);
  if (!in) return 0;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ReadTrendDefinitionText(text, definitions);
}
