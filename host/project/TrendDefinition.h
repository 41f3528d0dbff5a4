// The trend definition file (".dat" beside a project): sampling and channel
// settings of the L1READ trend for blocks 1..20, written by engineering
// tools; the simulator only reads it.
//
// Text, read line by line with a buffer of 100 characters (a longer line is
// taken in pieces of 99 characters, each piece a line of its own; a line ends
// before its "\n" or "\r\n"). Each block has one section, ended by a
// separator line; after the 20th separator reading ends. Lines are told
// apart by their first two characters:
//
//   first two   form                                               meaning
//   "de"        def:%d %d ... (up to 20)                           defined flag of blocks 1..20
//   ?l          bl=%d ts=%d ns=%d ak=%d bI=%d t=<title>            ts interval in seconds, ns
//                                                                  samples, bI creation flag;
//                                                                  bl, ak, title kept unused
//   ?S          iScaleLeft=%d iScaleRight=%d bAbsTime=%d           scale selectors and time
//               bChangeTime=%d                                     flags (each 0..65535)
//   "0a" "1a"   0a<k>=<name>  1a<k>=<text>                         analog channel k (from 0)
//   "2a"        2a<k>:bVisible=%d crLine=%ld fScaleMin=%f          its display settings
//               fScaleMax=%f
//   "0d" "1d"   0d<k>=<name>  1d<k>=<text>                         digital channel k
//   "2d"        2d<k>:bVisible=%d crLine=%ld
//   ?-          anything                                           end of the section
//
// Other lines are ignored; so are channel lines with k outside 0..7 (analog)
// or 0..15 (digital). A blank in a form stands for any run of blanks, as in
// scanf; numbers are read in the "C" form whatever the locale. Names (16
// characters) and texts (32) are taken as UTF-8 when the bytes are valid
// UTF-8, else as Latin-1, and stored as Latin-1 with '?' for characters
// beyond it. Colours keep their low 24 bits; a visibility is 1 when nonzero.
//
// Result: 1 when the file was read to its end (or to the 20th separator);
// 0 for an empty path, a file that cannot be opened, or a block, scale or
// channel line that does not match its form: reading stops there and what
// the lines before gave stays. A read changes only what its lines give.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/trend/TrendRecorder.h"

constexpr int TREND_DEFINITION_BLOCKS = 20;
// The L1READ trend's sampling bounds, in 100 ms steps and samples.
constexpr std::int64_t TREND_INTERVAL_MIN = 1, TREND_INTERVAL_MAX = 36000;
constexpr std::int64_t TREND_SAMPLES_MIN = 1, TREND_SAMPLES_MAX = 100000;

struct TrendBlockDefinition {
  std::int32_t defined = 0;
  std::int64_t bl = 0, ts = 0, ns = 0, ak = 0, bI = 0;  // as read; bounds are checked on use
  std::string title;                                    // Latin-1, at most 16 characters
  // Scales, time flags and channels in the recorder's own record; the size
  // word is not used.
  TrendChannelConfig channels{};
};

struct TrendDefinitionFile {
  TrendBlockDefinition blocks[TREND_DEFINITION_BLOCKS];  // blocks[b - 1] is block b
};

int ReadTrendDefinitionFile(const std::string& path, TrendDefinitionFile* definitions);
// The same over the file's bytes (tests, fuzzing).
int ReadTrendDefinitionText(std::string_view text, TrendDefinitionFile* definitions);

// A text from a file as Latin-1 bytes: UTF-8 when valid, else Latin-1;
// characters beyond Latin-1 become '?'; cut to maxChars characters.
std::string TrendTextToLatin1(std::string_view bytes, std::size_t maxChars);
std::string Latin1ToUtf8(std::string_view latin1);
// Appends one Unicode character as UTF-8.
void AppendUtf8(std::string* out, char32_t c);
