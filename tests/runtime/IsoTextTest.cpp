/*
 * Checks the readers that turn protocol text into numbers and the formatter that goes the other
 * way. A reader gets the bytes, an end bound, a cursor and a place for the value; when it accepts,
 * the cursor has moved behind the characters it used, so that a caller can look at the separator
 * there. The formatter writes a float as short text into the caller's buffer and returns the
 * text's length.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "runtime/protocols/IsoText.h"

namespace {

const unsigned char* U(const char* s) { return reinterpret_cast<const unsigned char*>(s); }

TEST(ReadIsoNumber, ReadsPlainDecimalSpellings) {
  struct Case {
    const char* text;
    double value;
    std::uint32_t used;
  };
  // The third column counts the bytes used, leading blanks included. An exponent without digits
  // stays unread, so "1e+" gives 1.0 and uses 1 byte. Values beyond a double's range come back as
  // plus or minus 1e300, not as infinity.
  const Case cases[] = {{"12.5", 12.5, 4},    {"  -3", -3.0, 4},       {"+7,", 7.0, 2},     {"1e3", 1000.0, 3},
                        {"2.5E-1x", 0.25, 6}, {".5", 0.5, 2},          {"5.", 5.0, 2},      {"1e", 1.0, 1},
                        {"1e+", 1.0, 1},      {"-32000", -32000.0, 6}, {"1e400", 1e300, 5}, {"-1e400", -1e300, 6},
                        {"1e-400", 0.0, 6}};
  for (const Case& c : cases) {
    std::uint32_t pos = 0;
    double v = -99;
    ASSERT_TRUE(ReadIsoNumber(U(c.text), std::strlen(c.text), &pos, &v)) << c.text;
    EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    EXPECT_EQ(pos, c.used) << c.text;
  }
}

TEST(ReadIsoNumber, RefusesWhatIsNoPlainNumber) {
  for (const char* text : {"", " ", "-", ".", "+.e5", "inf", "nan", "0x10", "e5", "=1"}) {
    std::uint32_t pos = 0;
    double v = 0;
    const bool ok = ReadIsoNumber(U(text), std::strlen(text), &pos, &v);
    // "0x10" reads the 0 and stops at 'x': the caller then finds the wrong
    // separator; nothing else is a number.
    if (std::string(text) == "0x10") {
      EXPECT_TRUE(ok);
      EXPECT_EQ(pos, 1u);
    } else {
      EXPECT_FALSE(ok) << text;
      EXPECT_EQ(pos, 0u) << text;
    }
  }
}

TEST(ReadIsoNumber, NeverReadsPastTheEnd) {
  // "12" followed by digits beyond the end bound.
  std::uint32_t pos = 0;
  double v = 0;
  ASSERT_TRUE(ReadIsoNumber(U("12345"), 2, &pos, &v));
  EXPECT_EQ(v, 12.0);
  EXPECT_EQ(pos, 2u);
}

TEST(ReadIsoInteger, ReadsDigitsAndSaturates) {
  std::uint32_t pos = 0;
  std::int32_t v = 0;
  ASSERT_TRUE(ReadIsoInteger(U(" -451,"), 6, &pos, &v));
  EXPECT_EQ(v, -451);
  EXPECT_EQ(pos, 5u);
  pos = 0;
  // Fourteen nines would overflow an int32, so the value stops at nine nines, which still fits.
  ASSERT_TRUE(ReadIsoInteger(U("99999999999999"), 14, &pos, &v));
  EXPECT_EQ(v, 999999999);
  pos = 0;
  EXPECT_FALSE(ReadIsoInteger(U("1.5"), 0, &pos, &v));
  EXPECT_FALSE(ReadIsoInteger(U(",5"), 2, &pos, &v));
  pos = 0;
  ASSERT_TRUE(ReadIsoInteger(U("1.5"), 3, &pos, &v));
  EXPECT_EQ(pos, 1u);
}

TEST(ReadIsoHex, ReadsFunctionsAndCodes) {
  std::uint32_t pos = 0;
  std::uint32_t v = 0;
  ASSERT_TRUE(ReadIsoHex(U("8a="), 3, &pos, &v));
  EXPECT_EQ(v, 0x8Au);
  pos = 0;
  ASSERT_TRUE(ReadIsoHex(U("FFFFFFFFFFFF"), 12, &pos, &v));
  EXPECT_EQ(v, 0xFFFFFFFu);
  pos = 0;
  ASSERT_TRUE(ReadHexCode(U("b4,"), 3, &pos, &v));
  EXPECT_EQ(v, 0xB4u);
  EXPECT_EQ(pos, 2u);
  pos = 0;
  // Two hex digits must stand right at the cursor: a lone digit, a second character that is not
  // hex and a leading blank are refused.
  EXPECT_FALSE(ReadHexCode(U("4"), 1, &pos, &v));
  EXPECT_FALSE(ReadHexCode(U("4g"), 2, &pos, &v));
  EXPECT_FALSE(ReadHexCode(U(" 41"), 3, &pos, &v));
}

TEST(FormatFloatField, PrintsTheUnitsValueText) {
  struct Case {
    float value;
    const char* text;
  };
  // The texts fit rounding to three decimals, cutting to seven characters after the sign and
  // dropping trailing zeros while the point stays: 1234.5678 becomes 1234.568, then "1234.56".
  // Magnitudes above 999999 are held there.
  const Case cases[] = {{12.5f, "12.5"},         {100.0f, "100."},       {0.0f, "0."},        {1234.5678f, "1234.56"},
                        {-32000.0f, "-32000."},  {1e6f, "999999."},      {-2e9f, "-999999."}, {999999.4f, "999999."},
                        {-0.25f, "-0.25"},       {123456.7f, "123456."}, {0.0005f, "0.001"},  {1.5e37f, "999999."},
                        {-12345.67f, "-12345.6"}};
  for (const Case& c : cases) {
    char buf[FLOAT_FIELD_CAPACITY];
    const std::size_t n = FormatFloatField(buf, sizeof buf, c.value);
    EXPECT_STREQ(buf, c.text) << c.value;
    EXPECT_EQ(n, std::strlen(c.text));
  }
}

TEST(FormatFloatField, StaysInsideTheBufferForNan) {
  char buf[FLOAT_FIELD_CAPACITY];
  // The text for NaN is left open; what counts is that it ends with its terminator inside the
  // buffer.
  FormatFloatField(buf, sizeof buf, std::numeric_limits<float>::quiet_NaN());
  EXPECT_LT(std::strlen(buf), sizeof buf);
}

}  // namespace
