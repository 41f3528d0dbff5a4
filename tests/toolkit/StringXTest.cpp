/*
 * Tests the text helpers: number formatting and parsing, escapes, CStringX editing, and strings
 * looked up by language. Number texts must not depend on the C locale, since stored settings are
 * read back on systems with other locales; the last test proves this under a comma locale. Parsers
 * are given a preset value, which must survive a refused text. Resource language and string tables
 * are process-wide, so the test that changes them sets German again and clears the tables.
 */
#include "toolkit/StringX.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "CommaLocale.h"
#include "LinkTestSupport.h"
#include "platform/Profile.h"
#include "toolkit/ArcStore.h"

using namespace toolkit;

TEST(FormatNumber, FitsTheWidthWithTheMostDecimals) {
  // Width counts digits, not the sign or the dot: 123.456 at width 4 has three digits before the
  // dot and room for one after it, giving 123.5. A negative width fills up with zeros after
  // rounding, so 1234.4 with no decimals becomes 1234 and then 1234.00.
  const struct {
    double value;
    int width, decimals;
    const char* text;
  } cases[] = {
      {12.0, 4, 3, "12.00"},
      {600.0, 4, 3, "600.0"},
      {8130.0, 4, 3, "8130"},
      {0.001, 4, 3, "0.001"},
      {-0.5, 4, 3, "-0.500"},
      {12.0, 6, 5, "12.0000"},
      {1234.4, 4, 3, "1234"},
      {1234.4, -6, 0, "1234.00"},
      {123.456, 4, 2, "123.5"},
      // Without a '.' no zeros are added: they would multiply the number.
      {12345, -6, 0, "12345"},
      {1.5, -1, 0, "2."},
      {2.5, 4, -1, "2.5"},
      {3, 4, -1, "3.0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatNumber(c.value, c.width, c.decimals), c.text) << c.value << " " << c.width << " " << c.decimals;
  }
  // 1e308 is a 1 with 308 places behind it, hence 309 characters. Only the first 17 are compared,
  // because the nearest double is not exactly a power of ten and later digits are not all zero.
  const std::string huge = FormatNumber(1e308, 4, 3);  // every digit, no fixed buffer
  EXPECT_EQ(huge.size(), 309u);
  EXPECT_EQ(huge.substr(0, 17), "10000000000000000");
  EXPECT_EQ(FormatNumber(std::numeric_limits<double>::infinity(), 4, 3), "inf");
  EXPECT_EQ(FormatNumber(-std::numeric_limits<double>::infinity(), 4, 3), "-inf");
  EXPECT_EQ(FormatNumber(std::nan(""), 4, 3), "nan");
  EXPECT_EQ(FormatNumber(12.0, 4, 3, ','), "12,00");
  CStringX s;
  s.SetDecimal(',');
  EXPECT_EQ(s.FormatNumber(0.5, 4, 3), "0,500");
}

TEST(ParseLong, TakesTheWholeTextOrNothing) {
  // Blanks around the number are allowed, other trailing text is not. Values beyond 32 bits still
  // succeed but stop at the nearest limit, so 99999999999 gives 2147483647.
  const struct {
    const char* text;
    int ok;
    std::int32_t value;
  } cases[] = {{" 0x1F ", 1, 31},
               {"12", 1, 12},
               {"-12", 1, -12},
               {"99999999999", 1, 2147483647},
               {"-99999999999", 1, -2147483647 - 1},
               {"0xFFFFFFFFFF", 1, 2147483647},
               {"12a", 0, 0},
               {"", 0, 0},
               {"  ", 0, 0},
               {"0x", 0, 0},
               {"1 2", 0, 0},
               {"+7", 1, 7}};
  for (const auto& c : cases) {
    // 777 is a marker: if it is still there after a refusal, the output was not touched.
    std::int32_t v = 777;
    EXPECT_EQ(ParseLong(c.text, &v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : 777) << c.text;
  }
}

TEST(ParseDouble, TakesAFiniteDecimalNumber) {
  // Dot and comma both serve as the decimal sign, but only once, so 1,5,5 is refused. Overflow is
  // refused here, unlike in ParseLong, where it stops at the limit.
  const struct {
    const char* text;
    int ok;
    double value;
  } cases[] = {{"1,5", 1, 1.5}, {" 1.5e3 ", 1, 1500}, {"-.5", 1, -0.5}, {"1.5 x", 0, 0}, {"", 0, 0},
               {"inf", 0, 0},   {"nan", 0, 0},        {"0x10", 0, 0},   {"1e999", 0, 0}, {"1e300", 1, 1e300},
               {"1,5,5", 0, 0}, {"1e", 0, 0},         {"5.", 1, 5}};
  for (const auto& c : cases) {
    double v = 7.25;
    EXPECT_EQ(ParseDouble(c.text, &v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : 7.25) << c.text;
  }
  double v = 0;
  // Eighty ones would fit a double, so it is the length of the text that is refused.
  EXPECT_EQ(ParseDouble(std::string(80, '1'), &v), 0);
  std::int32_t n = 0;
  // Fields are counted from 0, so field 1 of "1;22;x" is 22. Field 2 is no number and field 3 does
  // not exist, and both return 0.
  EXPECT_EQ(ParseListField("1;22;x", 1, &n), 1);
  EXPECT_EQ(n, 22);
  EXPECT_EQ(ParseListField("1;22;x", 2, &n), 0);
  EXPECT_EQ(ParseListField("1;22", 3, &n), 0);
  // The semicolon alone separates fields, which leaves the comma free as a decimal sign.
  EXPECT_EQ(ParseListFieldDouble("1;2,5", 1, &v), 1);
  EXPECT_EQ(v, 2.5);
}

TEST(LeadingNumber, ReadsTheStartAndRefusesHexAndOverflow) {
  // Text after the number is allowed here, so 12abc gives 12, where ParseDouble would refuse it.
  // Hex is refused outright and not read as a leading 0.
  const struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {{"12abc", true, 12}, {"abc", false, 0},   {"inf", false, 0},      {"nan", false, 0},
               {"0x10", false, 0},  {"1e999", false, 0}, {" -3.5 V", true, -3.5}};
  for (const auto& c : cases) {
    double v = 9;
    std::size_t pos = 0;
    EXPECT_EQ(ReadLeadingNumber(c.text, &pos, &v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : 9) << c.text;
  }
}

TEST(Escapes, RoundTripEveryByte) {
  std::string all;
  // Starts at 1, leaving out the zero byte.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  std::string e = EscapeC(all);
  for (unsigned char c : e) EXPECT_TRUE(c >= 32 && c < 127);
  // The backslash is not escaped, yet it survives here because "]" follows it and an unknown
  // escape stays as it is, like \q below.
  EXPECT_EQ(UnescapeC(e), all);
  EXPECT_EQ(EscapeC("a\tb\x01"), "a\\tb\\001");
  EXPECT_EQ(EscapeC("a\\b"), "a\\b");  // '\' itself stays
  // An octal escape takes at most three digits: \1012 is octal 101, the letter A, followed by a
  // plain 2. An escape without usable digits, such as \x alone, is kept as text.
  const struct {
    std::string in, out;
  } cases[] = {{"\\x41", "A"},
               {"\\x", "\\x"},
               {"\\101", "A"},
               {"\\q", "\\q"},
               {"\\\\", "\\"},
               {"\\", "\\"},
               {"\\0", std::string(1, '\0')},
               {"\\1012", "A2"}};
  for (const auto& c : cases) EXPECT_EQ(UnescapeC(c.in), c.out) << c.in;
}

TEST(CStringX, TextHelpers) {
  CStringX s("hELLO", CStringX::kCapital);
  EXPECT_EQ(s, "Hello");
  CStringX d("9LIVES");
  // The first character is a digit and has no upper case; the rest is still lowered.
  d.Capitalize();
  EXPECT_EQ(d, "9lives");
  EXPECT_EQ(TrailingNumber("Channel12"), 12);
  EXPECT_EQ(TrailingNumber("Channel"), -1);
  CStringX r("aXbxc");
  EXPECT_EQ(r.ReplaceAll("x", "--", true), 2);
  EXPECT_EQ(r, "a--b--c");
  // The search starts at index 1, past the match at 0, and returns the position in the whole text,
  // which is 3.
  EXPECT_EQ(CStringX("abcABC").FindNoCase("Ab", 1), 3);
  EXPECT_EQ(CStringX("abc").FindNoCase("", 0), -1);
  CStringX p("7");
  // A negative width pads on the left and a positive one on the right, up to 3 and 5 characters.
  p.Pad('0', -3);
  EXPECT_EQ(p, "007");
  p.Pad(' ', 5);
  EXPECT_EQ(p, "007  ");
  CStringX t("  x y  ");
  t.Trim();
  EXPECT_EQ(t, "x y");
  CStringX f;
  // One AppendFormat call adds at most 1023 characters and drops the rest.
  f.AppendFormat("%s", std::string(2000, 'a').c_str());
  EXPECT_EQ(f.size(), 1023u);
  CStringX n("N");
  n.AppendNumber(7, 3);
  EXPECT_EQ(n, "N007");
  CStringX dec("1.5");
  dec.SetDecimal(',');
  // A replacement of 0 stands for the object's own decimal sign, set to a comma just above.
  EXPECT_EQ(dec.ReplaceChar('.', 0), 1);
  EXPECT_EQ(dec, "1,5");
  // Halves are rounded away from zero, and NaN gives the smallest 32-bit value.
  EXPECT_EQ(RoundToLong(2.5f), 3);
  EXPECT_EQ(RoundToLong(-2.5f), -3);
  EXPECT_EQ(RoundToLong(std::nanf("")), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(Clamp(5, 0, 3), 3);
  EXPECT_EQ(Clamp(-1.5, 0.0, 3.0), 0.0);
}

// SetDecimal(0) reads win.ini, so this test needs the platform fixture's own store directories.
class WinIniTest : public plattest::PlatformTest {};

TEST_F(WinIniTest, SetDecimalZeroReadsTheSystemProfile) {
  CStringX s;
  // No sDecimal entry has been written yet, so the comma is the default.
  s.SetDecimal(0);
  EXPECT_EQ(s.Decimal(), ',');
  ASSERT_TRUE(plat::WritePrivateProfileString("Intl", "sDecimal", ".", "win.ini"));
  s.SetDecimal(0);
  EXPECT_EQ(s.Decimal(), '.');
}

TEST(FormatRes, FormatsOnlyCompiledInStrings) {
  std::string out = "x";
  SetResourceLanguage(RES_ENGLISH);
  EXPECT_EQ(FormatRes(out, IDS_RANGE_ERROR, "1", "2"), 1);
  EXPECT_EQ(out, "Please enter a number between 1 and 2.");
  SetResourceLanguage(RES_GERMAN);
  EXPECT_EQ(FormatRes(out, IDS_RANGE_ERROR, "1", "2"), 1);
  EXPECT_EQ(out, "Bitte eine Zahl zwischen 1 und 2 eingeben.");
  // An unknown id returns 0 and clears the text left from the call before.
  EXPECT_EQ(FormatRes(out, 4711), 0);
  EXPECT_EQ(out, "");
  // The texts stand in the order German, English, French, so RES_FRENCH picks the third.
  static const ResString table[] = {{4711, {"Kanal %d", "Channel %d", "Voie %d"}}};
  RegisterStringTable(table, 1);
  SetResourceLanguage(RES_FRENCH);
  EXPECT_EQ(FormatRes(out, 4711, 3), 1);
  EXPECT_EQ(out, "Voie 3");
  // Makes id 4711 unknown again for whatever runs next in this process.
  ClearStringTables();
  SetResourceLanguage(RES_GERMAN);
}

// Number texts are the same whatever the user's locale says.
TEST(CommaLocale, NumberTextsIgnoreTheLocale) {
  plattest::CommaLocale locale;
  ASSERT_TRUE(locale.Active()) << "de_DE.UTF-8 could not be built (is the locales package installed?)";
  // Shows that the locale really is in force; otherwise the checks below would pass without
  // proving anything.
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  ASSERT_STREQ(probe, "1,5");  // the C library does follow the locale
  EXPECT_EQ(FormatNumber(12.0, 4, 3), "12.00");
  EXPECT_EQ(FormatNumber(-0.5, 4, 3), "-0.500");
  double v = 0;
  EXPECT_EQ(ParseDouble("1.5", &v), 1);
  EXPECT_EQ(v, 1.5);
  EXPECT_EQ(ParseDouble("2,5", &v), 1);
  EXPECT_EQ(v, 2.5);
  CArcStore store;
  store.OpenSection("S");
  // 0.1 has no exact binary form. It must be stored as the short text 0.1 and still read back as
  // the very same double.
  store.WriteDouble("d", 0.1);
  store.WriteFloat("f", 1.25f);
  std::string text;
  store.ReadString("d", &text);
  EXPECT_EQ(text, "0.1");
  store.ReadString("f", &text);
  EXPECT_EQ(text, "1.25");
  EXPECT_EQ(store.ReadDouble("d", &v), 1);
  EXPECT_EQ(v, 0.1);
}
