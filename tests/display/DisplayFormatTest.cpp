/*
 * Checks how numbers, times and record names become fixed-width display text, and the arithmetic
 * beneath the value editor. The formatters write into a caller's buffer and are compared with
 * literal tables or, for rounding, with printf. Record names are resolved through replaceable
 * services that the fixture fills with small maps. The last tests work on the editor state in
 * Display.editor, where a number is an integer together with its count of decimals, and stepping,
 * shifting and limiting must keep the two in agreement.
 */
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "DisplayFixture.h"
#include "runtime/display/NumberFormat.h"
#include "runtime/display/ValueEditor.h"

namespace {

// Reads up to the terminating zero, which is why the tests clear their buffers before formatting
// into them.
std::string S(const unsigned char* p) { return reinterpret_cast<const char*>(p); }

// A negative align puts the text at the left, a positive one at the right. Width 0 means six
// characters for an aligned number and no padding for align 0.
struct NumberCase {
  float value;
  int decimals, align, width;
  const char* text;
};

TEST(FormatDeviceNumberTest, Table) {
  // Long texts are cut, not rounded again: 12345.6 gives 12345. A narrow field then keeps the end:
  // 123.4567 with three decimals is 123.457, cut to 123.45, and four columns leave 3.45. Values
  // beyond the range show as 999999 or -99999, and -32000 shows as dashes.
  const NumberCase cases[] = {
      {-32000.0f, 1, 1, 8, "    ----"}, {-32000.0f, 1, -1, 0, "----  "},     {-32000.0f, 1, 0, 0, "----"},
      {-32000.0f, 1, 1, 0, "  ----"},   {-32000.0f, 1, 1, 6, "  ----"},      {1234.5f, 2, 1, 6, "1234.5"},
      {12345.6f, 1, 1, 6, " 12345"},    {12345.6f, 1, -1, 0, "12345 "},      {12345.6f, 1, 0, 0, "12345"},
      {1e7f, 0, 1, 6, "999999"},        {-1e6f, 0, 1, 6, "-99999"},          {999999.0f, 0, 0, 0, "999999"},
      {12.5f, 1, 1, 0, "  12.5"},       {12.5f, 3, 1, 14, "        12.500"}, {12.5f, 1, 0, 8, "    12.5"},
      {12.5f, 1, -1, 8, "12.5    "},    {3.14159f, 2, -1, 0, "3.14  "},      {7.0f, 0, 0, 0, "7"},
      {-0.25f, 9, 0, 0, "-0.250"},   // decimals above 3 are 3
      {123.4567f, 3, 1, 4, "3.45"},  // longer than the field: the last characters stay
  };
  for (const NumberCase& c : cases) {
    unsigned char out[32];
    std::memset(out, 0, sizeof out);
    FormatDeviceNumber(out, c.value, static_cast<std::int16_t>(c.decimals), static_cast<std::int16_t>(c.align),
                       static_cast<std::int16_t>(c.width));
    EXPECT_EQ(S(out), c.text) << c.value << " d" << c.decimals << " a" << c.align << " w" << c.width;
  }
}

// The text printf writes for a number with the device's formats.
std::string PrintfNumber(float value, int decimals, int align) {
  char text[64];
  std::snprintf(text, sizeof text,
                align < 0   ? "%-6.*f"
                : align > 0 ? "%6.*f"
                            : "%.*f",
                decimals, static_cast<double>(value));
  return text;
}

TEST(FormatDeviceNumberTest, RoundsAndSignsAsPrintf) {
  // Some of these are exact ties in binary, such as 0.5, 2.5 and 0.125. Others only look like
  // ties: 2.675f is stored slightly below 2.675 and has to round down at two decimals.
  std::vector<float> values = {
      0.5f,     1.5f,   2.5f,   -0.5f,   -2.5f,     0.25f,  0.125f,    0.0625f,    0.375f,    -0.0625f,  0.0005f,
      -0.0004f, -0.0f,  0.0f,   1.005f,  2.675f,    0.045f, 999998.5f, 999999.4f,  99999.95f, -99999.0f, -9999.95f,
      9.9995f,  -0.05f, 1e-30f, -1e-30f, 123456.7f, 0.1f,   0.7f,      4095.9375f, 9.99951f,  99.96f,    -9.99951f};
  // Floats spread over every exponent of the shown range.
  for (std::uint32_t bits = 0; bits < 0x49800000u; bits += 0x9E37u) {
    // The counter is used as the bit pattern of a float. For positive floats a larger pattern is a
    // larger value, so the loop climbs from 0 to just under 1048576 and touches small and large
    // exponents alike.
    float v = 0;
    std::memcpy(&v, &bits, sizeof v);
    values.push_back(v);
    // Negative numbers end at -99999, because the sign takes one of the six places.
    if (v <= 99999.0f) values.push_back(-v);
  }
  for (const float v : values) {
    if (v < -99999.0f || v > 999999.0f) continue;  // shown as the limits, see the table
    for (int decimals = 0; decimals <= 3; ++decimals)
      for (int align = -1; align <= 1; ++align) {
        // Texts longer than six characters are cut (see the table).
        const std::string printed = PrintfNumber(v, decimals, align);
        if (printed.size() > 6) continue;
        unsigned char out[32] = {};
        FormatDeviceNumber(out, v, static_cast<std::int16_t>(decimals), static_cast<std::int16_t>(align), 0);
        ASSERT_EQ(S(out), printed) << v << " d" << decimals << " a" << align;
      }
  }
}

TEST(FormatDeviceNumberTest, KeepsTheCharacterAfterTheField) {
  // The field covers bytes 8..17, so the bar at 18 shows whether the formatter writes a terminator
  // or padding past its width. Fields sit in the middle of a display line, where a stray zero
  // would cut off the rest.
  unsigned char line[27] = "Xmax  = ..........|rest";
  FormatDeviceNumber(line + 8, 42.0f, 1, 1, 10);
  EXPECT_STREQ(reinterpret_cast<const char*>(line), "Xmax  =       42.0|rest");
  FormatDeviceNumber(line + 8, 42.0f, 1, -1, 10);
  EXPECT_STREQ(reinterpret_cast<const char*>(line), "Xmax  = 42.0      |rest");
}

TEST(FormatTimeTest, MinutesAndSeconds) {
  // Seconds are rounded before they are split: 59.6 becomes 60 and shows as 1:00. Negative times
  // show as zero, and large ones stop at 15999:59.
  const std::pair<float, const char*> cases[] = {
      {75.0f, "    1:15"}, {59.6f, "    1:00"}, {-5.0f, "    0:00"}, {1e9f, "15999:59"}, {-32000.0f, " --:--"}};
  for (const auto& [value, text] : cases) {
    unsigned char out[16] = {};
    FormatMinSec(out, value, 0);
    EXPECT_EQ(S(out), text) << value;
  }
  unsigned char out[16] = {};
  FormatMinSec(out, 75.0f, 10);
  EXPECT_EQ(S(out), "      1:15");
}

TEST(FormatTimeTest, HoursMinutesAndSeconds) {
  // The value is in minutes here, while FormatMinSec takes seconds: 90.5 is 1 h 30 min 30 s. From
  // 100 hours the seconds are dropped, so 6000 minutes show as 100:00. For 59.9999 the fraction is
  // 59.994 s, which rounds to 60 and carries through to a full hour.
  const std::pair<float, const char*> cases[] = {
      {90.5f, "01:30:30"},     {0.0f, "00:00:00"},     {6000.0f, "  100:00"},
      {959999.0f, "15999:59"}, {59.9999f, "01:00:00"},  // the seconds round up into the next minute
      {-32000.0f, " --:--:--"}};
  for (const auto& [value, text] : cases) {
    unsigned char out[16] = {};
    FormatHourMinSec(out, value, 0);
    EXPECT_EQ(S(out), text) << value;
  }
}

// Record names come from TEXT blocks through the block engine's services.
class RecordNameTest : public ::testing::Test {
 protected:
  // Block number to block type, where 79 is a TEXT block. The members are static because the
  // service lambdas capture nothing and could not reach a fixture object.
  static inline std::map<int, int> types;
  static inline std::map<int, int> links;
  static inline int selector = 0;
  static inline int layout = 0;
  static const unsigned char* Text(int block, int text) {
    // Sixteen characters and the terminator; snprintf cuts a longer text. The buffer is shared, so
    // each call overwrites the text returned before.
    static unsigned char buffer[17];
    std::snprintf(reinterpret_cast<char*>(buffer), sizeof buffer, "B%03d text %d     ", block, text);
    return buffer;
  }
  void SetUp() override {
    types = {{5, 79}, {6, 79}, {7, 12}};
    links = {};
    selector = 0;
    layout = 0;
    RecordNames = RecordNameServices{[](int b) { return types.count(b) ? types[b] : -1; },
                                     [](int b) { return links.count(b) ? links[b] : 0; }, &Text,
                                     [] { return selector; }, [] { return layout; }};
  }
  // Takes the services out again, so that later tests do not read this fixture's maps.
  void TearDown() override { RecordNames = RecordNameServices{}; }
  std::string Name(float record, std::int8_t maxBlocks = 2) {
    const std::uint16_t blocks[2] = {5, 7};
    unsigned char out[17];
    // Filled with x so that any column the formatter leaves unwritten shows up in the comparison.
    std::memset(out, 'x', sizeof out);
    FormatRecordName(out, record, blocks, maxBlocks);
    return S(out);
  }
};

TEST_F(RecordNameTest, NamesComeFromTheTextBlockOfTheRecord) {
  // Four records share a block, in texts 2 to 5: record 1 is text 2 of block 5, and record 4 is
  // text 5. 4.9 counts as record 4, record 5 moves on to the second block, and record 9 lies
  // beyond both.
  EXPECT_EQ(Name(1.0f), "B005 text 2     ");
  EXPECT_EQ(Name(4.9f), "B005 text 5     ");
  EXPECT_EQ(Name(5.0f), std::string(16, '-'));  // block 7 is no TEXT block
  EXPECT_EQ(Name(0.0f), std::string(16, '-'));
  EXPECT_EQ(Name(9.0f), std::string(16, '-'));
  EXPECT_EQ(Name(1.0f, 0), std::string(16, '-'));
  layout = 2;
  EXPECT_EQ(Name(9.0f), "Rec  9          ");
  // A number too large for 32 bits stops at the smallest integer instead of wrapping.
  EXPECT_EQ(Name(-1e10f), "Rec -2147483648 ");
}

TEST_F(RecordNameTest, TheTextSetSelectorFollowsLanguageLinks) {
  links = {{5, 6}};
  // The selector counts the links to follow from the record's own block; 0 stays on block 5 even
  // when it has a link.
  selector = 1;
  EXPECT_EQ(Name(2.0f), "B006 text 3     ");
  selector = 2;  // block 6 has no further link: it is used
  EXPECT_EQ(Name(2.0f), "B006 text 3     ");
  links = {{5, 7}};  // a link to another type gives the fallback
  EXPECT_EQ(Name(2.0f), std::string(16, '-'));
  selector = 0;
  EXPECT_EQ(Name(2.0f), "B005 text 3     ");
}

// The hold count is passed by reference and may come back smaller, which slows the repeat of a
// held key.
struct StepCase {
  std::int32_t value, delta;
  std::uint8_t hold;
  std::int32_t result;
  std::uint8_t holdAfter;
};

TEST(StepEditValueTest, Table) {
  // A step that changes the number of digits stops at the boundary: 1000 - 500 gives 999, not 500.
  // Slowing takes 32 off the hold but not below 32, so 70 becomes 38 and 40 becomes 32, while 20
  // stays as it is.
  const StepCase cases[] = {
      {1000, -500, 100, 999, 36},  // a digit lost: 99..9, slowed twice
      {1000, -500, 40, 999, 32},
      {5, -10, 100, -1, 32},  // crossing zero stops at -1
      {-3, 5, 100, 0, 32},    // and at 0 from below
      {0, 1, 8, 1, 8},
      {99, 1, 70, 100, 38},  // a digit gained: slowed once
      {99, 1, 20, 100, 20},
      {-1000, 500, 10, -999, 10},
      {99999, 1, 0, 100000, 0},
  };
  for (const StepCase& c : cases) {
    std::uint8_t hold = c.hold;
    EXPECT_EQ(StepEditValue(c.value, c.delta, hold), c.result) << c.value << " + " << c.delta;
    EXPECT_EQ(hold, c.holdAfter) << c.value << " + " << c.delta;
  }
}

TEST(EditTablesTest, StepAndScaleTables) {
  EXPECT_EQ(EditStepTable[0], 1);
  EXPECT_EQ(EditStepTable[7], 2);
  EXPECT_EQ(EditStepTable[19], 1000);
  EXPECT_EQ(EditStepTable[25], 40000);
  for (int i = 26; i < 32; ++i) EXPECT_EQ(EditStepTable[i], 50000);
  EXPECT_FLOAT_EQ(EditScaleTable[3], 0.001f);
}

using EditTest = DisplayTest;

TEST_F(EditTest, ScaleEditValueKeepsFiveDigitsWithinTheDisplayDecimals) {
  Display.editor.displayDecimals = 3;
  Display.editor.minDecimals = 1;
  std::uint8_t d = 9;
  EXPECT_EQ(ScaleEditValue(12.345f, d), 12345);
  EXPECT_EQ(d, 3);
  // Five digits are kept, so 123.456 loses its third decimal and becomes 12346 with two. The minus
  // sign costs a place as well, which leaves -12.345 with two decimals.
  EXPECT_EQ(ScaleEditValue(123.456f, d), 12346);
  EXPECT_EQ(d, 2);
  EXPECT_EQ(ScaleEditValue(-12.345f, d), -1235);
  EXPECT_EQ(d, 2);
  EXPECT_EQ(ScaleEditValue(1e7f, d), 10000000);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(ScaleEditValue(-32000.0f, d), NO_VALUE);
  EXPECT_EQ(d, 1);
  Display.editor.displayDecimals = 0;
  // With no decimals to show, 12.5 becomes 13.
  EXPECT_EQ(ScaleEditValue(12.5f, d), 13);
  EXPECT_EQ(d, 0);
}

TEST_F(EditTest, SteppingPastTheMaximumsDecimalsMovesThePoint) {
  // 99.999 with three display decimals, maximum 1000.0 (one decimal).
  ValueEditorState& e = Display.editor;
  e.displayDecimals = 3;
  // The maximum carries its own decimals: 10000 with one decimal is 1000.0, while an edit value of
  // 10000 with two is 100.00. Comparing the bare integers would mix up the scales.
  e.maxDecimals = 1;
  e.minDecimals = 1;
  e.minimum = 0;
  e.maximum = 10000;
  e.currentDecimals = 3;
  e.editValue = 99999;
  std::uint8_t hold = 0;
  // The step gives 100000, one digit too many at three decimals. The shift turns it into 10000
  // with two, still 100.00, and the limit leaves it alone. Shifting has to come before limiting,
  // so that the value is judged on its final scale.
  e.editValue = StepEditValue(e.editValue, 1, hold);
  ShiftEditDecimals();
  LimitEditValue();
  EXPECT_EQ(e.editValue, 10000);
  EXPECT_EQ(e.currentDecimals, 2);
  unsigned char field[10] = {};
  FormatDeviceNumber(field, static_cast<float>(e.editValue) * EditScaleTable[e.currentDecimals], e.displayDecimals, 1,
                     6);
  EXPECT_EQ(S(field), "100.00");
  // The next cycle drops another decimal; the maximum then holds the value.
  e.editValue = 100000;
  ShiftEditDecimals();
  EXPECT_EQ(e.currentDecimals, 1);
  // At one decimal this is 1234.5, above the maximum of 1000.0, so it is pulled back to 10000.
  e.editValue = 12345;
  LimitEditValue();
  EXPECT_EQ(e.editValue, 10000);
}

TEST_F(EditTest, ShortValuesGainDecimalsAndTheMinimumMayMeanNoValue) {
  ValueEditorState& e = Display.editor;
  e.displayDecimals = 2;
  e.currentDecimals = 0;
  e.editValue = 5;
  ShiftEditDecimals();
  // The decimal gained is filled with a 9, not a 0: 5 becomes 5.9.
  EXPECT_EQ(e.editValue, 59);
  EXPECT_EQ(e.currentDecimals, 1);
  e.minimum = 0;
  e.minDecimals = 1;
  // Stepping below the minimum selects "no value" where that is allowed; otherwise the same -1 is
  // held at the minimum of 0.
  e.noValueAllowed = 1;
  e.editValue = -1;
  LimitEditValue();
  EXPECT_EQ(e.editValue, NO_VALUE);
  e.noValueAllowed = 0;
  e.editValue = -1;
  LimitEditValue();
  EXPECT_EQ(e.editValue, 0);
  ResetEditPacing();
  EXPECT_EQ(e.stepPacing, 0);
}

}  // namespace
