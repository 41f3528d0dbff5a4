// Number texts, options and the recent-file list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "ShellFixture.h"
#include "host/project/ShellHelpers.h"
#include "host/project/ShellState.h"

namespace {

TEST(FormatFloat, SignificantPlacesAndBoundedForEveryValue) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{12.3456, "12.35"},
               {-1.5, "-1.50"},
               {0.5, "0.500"},
               {12345.6, "12346."},
               {0.0, "0.000"},
               {99999.9, "100000."},
               {std::numeric_limits<double>::infinity(), "inf"},
               {-std::numeric_limits<double>::infinity(), "-inf"},
               {std::nan(""), "nan"}};
  for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.value, 4), c.text) << c.value;
  const std::string huge = FormatFloat(1e300, 4);
  EXPECT_EQ(huge.size(), 302u);
  EXPECT_EQ(huge.back(), '.');
  EXPECT_EQ(FormatFloat(-1.7976931348623157e308, 4).size(), 311u);
}

// The text as printf makes it: the places %.20f prints before the point
// decide the decimals of "%.*f".
std::string PrintfFloat(double value, int digits) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.20f", value);
  const char* point = std::strchr(buf, '.');
  const int decimals = std::clamp(digits - static_cast<int>(point - buf), 0, 20);
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  std::string text = buf;
  if (text.find('.') == std::string::npos) text += '.';
  return text;
}

// Floats of every size a step formats, and the edges of each width: the
// text is printf's to the last digit, sign and rounding of ties included.
TEST(FormatFloat, EveryFloatAsPrintfPrintsIt) {
  std::vector<float> values = {0.0f,     -0.0f,     0.0005f,   -0.0005f,  0.0015f,   0.0025f,  9.9995f,
                               -9.9995f, 99.995f,   999.95f,   9999.5f,   10000.5f,  1e7f,     -1e7f,
                               9999999.f, 0.00049f, -0.00049f, 1.0f,      -1.0f,     123.456f, 1e-30f};
  for (float power = 1e-3f; power < 1e8f; power *= 10.0f)
    for (float f : {power, std::nextafter(power, 0.0f), std::nextafter(power, 1e9f)}) {
      values.push_back(f);
      values.push_back(-f);
    }
  std::uint32_t bits = 12345;
  for (int i = 0; i < 20000; ++i) {
    bits = bits * 1664525u + 1013904223u;
    // Exponents from 2^-20 to 2^26, both signs, every mantissa.
    const std::uint32_t pattern = (bits & 0x807FFFFFu) | ((107u + (bits >> 23 & 0x3Fu) % 47u) << 23);
    float f;
    std::memcpy(&f, &pattern, sizeof f);
    values.push_back(f);
  }
  for (float f : values)
    for (int digits : {1, 4, 6})
      ASSERT_EQ(FormatFloat(f, digits), PrintfFloat(f, digits)) << f << " digits " << digits;
  EXPECT_EQ(FormatFloat(0.1, 4), PrintfFloat(0.1, 4)) << "a double that is no float";
}

TEST(FormatDateTime, ADurationFromZero) {
  EXPECT_EQ(FormatDateTime(3725, 0, 1), "01:02:05");
  EXPECT_EQ(FormatDateTime(86400, 1, 1), "02.01.1970 00:00:00");
}

TEST(TakeOption, SwitchesValuesAndNumbers) {
  char line[] = " c:/plant.sdg /scale=150 /german ";
  EXPECT_EQ(TakeOption(line, " /scale=", nullptr), 150);
  EXPECT_STREQ(line, " c:/plant.sdg            /german ");
  EXPECT_EQ(TakeOption(line, " /german ", nullptr), 1);
  EXPECT_STREQ(line, " c:/plant.sdg                    ");
  std::string value = "x";
  EXPECT_EQ(TakeOption(line, " /inpfile=", &value), 0);
  EXPECT_EQ(value, "");
}

class RecentList : public ShellTest {};

TEST_F(RecentList, SecondToTopFullDropsLastEmptyIsAPlaceholder) {
  WriteIni("Recent File List", "File1", "/p/a.sdg");
  WriteIni("Recent File List", "File2", "/p/b.sdg");
  WriteIni("Recent File List", "File3", "/p/c.sdg");
  WriteIni("Recent File List", "File4", "/p/d.sdg");
  LoadRecentFiles("emu63.INI");
  const std::string b = "/p/b.sdg";
  UpdateRecentFiles(&b);
  EXPECT_EQ(RecentFiles(), (std::vector<std::string>{"/p/b.sdg", "/p/a.sdg", "/p/c.sdg", "/p/d.sdg"}));
  const std::string e = "/p/e&f.sdg";
  UpdateRecentFiles(&e);
  EXPECT_EQ(RecentFiles(), (std::vector<std::string>{"/p/e&f.sdg", "/p/b.sdg", "/p/a.sdg", "/p/c.sdg"}));
  EXPECT_EQ(ReadIni("Recent File List", "File4"), "/p/c.sdg");
  EXPECT_EQ(RecentMenuText(1), "&1 /P/E&&F.SDG");
  RemoveRecentFile(30013);
  EXPECT_EQ(RecentFiles()[3], "");
  for (int i = 0; i < 4; ++i) RemoveRecentFile(30013);
  UpdateRecentFiles(nullptr);
  EXPECT_EQ(ReadIni("Recent File List", "File1"), "<none>");
  EXPECT_EQ(RecentMenuText(1), "");
}

// What the list holds reads back the same after it is written: an entry of
// the file that would change (a hand-edited file) is none, and a path the
// file cannot keep as it is does not enter the list.
TEST_F(RecentList, EntriesReadBackTheSameOrAreNone) {
  const struct {
    const char* what;
    std::string line;
    const char* entry;
  } cases[] = {
      {"a zero byte ends the value before its blanks go", std::string("File1=/\t\0x", 10), "/"},
      {"blanks around the value are none of it", "File1=  /p/a.sdg \t", "/p/a.sdg"},
      {"a tab inside", "File1=/p/a\tb.sdg", ""},
      {"a control byte", "File1=/p/\x01.sdg", ""},
      {"a carriage return inside", "File1=/p/a\rb.sdg", ""},
      {"a key twice, the first refused", "File1=/p/\x01.sdg\nFile1=/p/b.sdg", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(configDir_ + "/emu63.INI", std::ios::binary | std::ios::trunc)
        << "[Recent File List]\n[Recent File List]\n" << c.line << "\n";
    // The start's check drops the first of the two sections.
    WriteIni("Recent File List", nullptr, nullptr);
    LoadRecentFiles("emu63.INI");
    EXPECT_EQ(RecentFiles()[0], c.entry);
    UpdateRecentFiles(nullptr);
    LoadRecentFiles("emu63.INI");
    EXPECT_EQ(RecentFiles()[0], c.entry);
  }
  for (const std::string path : {"/p/a.sdg ", " /p/a.sdg", "/p/a\tb.sdg"}) {
    UpdateRecentFiles(&path);
    EXPECT_NE(RecentFiles()[0], path);
  }
}

// Settings written as the main window goes that cannot be written (here the
// file is past the reader's 16 MiB and is never replaced) are named on
// stderr; the file stays as it was.
class SettingsAtTheEnd : public ShellTest {};

TEST_F(SettingsAtTheEnd, ThatCannotBeWrittenAreNamed) {
  WriteIni("Settings", "Valid", "1");
  ASSERT_TRUE(Start());
  const std::string file = configDir_ + "/emu63.INI";
  const std::string large = "[Settings]\r\nValid=1\r\n;" + std::string(16u << 20, 'x') + "\r\n";
  std::ofstream(file, std::ios::binary | std::ios::trunc) << large;
  testing::internal::CaptureStderr();
  Stop();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("emu63: the settings could not be saved: "), std::string::npos) << said;
  std::ifstream in(file, std::ios::binary);
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == large);
}

class WindowPlacement : public ShellTest {};

TEST_F(WindowPlacement, TenNumbersAndARectangleOrTheWindowStays) {
  const QRect before(5, 6, 300, 200);
  const struct {
    const char* text;
    bool taken;
  } cases[] = {{"0,1,-1,-1,-1,-1,10,20,410,320", true},   {"0, 1, -1, -1, -1, -1, 10, 20, 410, 320", true},
               {"0,1,-1,-1,-1,-1,10,20,410", false},      {"0,1,-1,-1,-1,-1,10,20,410,320,5", false},
               {"0,1,-1,-1,-1,-1,10,20,10,320", false},   {"0,1,-1,-1,-1,-1,10,320,410,20", false},
               {"0,1,-1,-1,-1,-1,10,20,410,320x", false}, {"", false}};
  for (const auto& c : cases) {
    QWidget window;
    window.setGeometry(before);
    WriteIni("Settings", "WindowPos", c.text);
    RestoreWindowPlacement(&window, 0, "Settings", "WindowPos", "emu63.INI");
    EXPECT_EQ(window.geometry(), c.taken ? QRect(10, 20, 400, 300) : before) << c.text;
    EXPECT_FALSE(window.isVisible()) << "show command 0 leaves the window hidden";
    SaveWindowPlacement(&window, "Settings", "WindowPos", "emu63.INI");
    EXPECT_EQ(ReadIni("Settings", "WindowPos"),
              c.taken ? "0,1,-1,-1,-1,-1,10,20,410,320" : "0,1,-1,-1,-1,-1,5,6,305,206")
        << c.text;
  }
}

// A normal rectangle that no screen could hold counts as none: the window
// stays where it was. One inside the screen limits, however far out, is
// taken exactly as stored and saved again as the same text.
TEST_F(WindowPlacement, ARectangleNoScreenCouldHoldIsNone) {
  const QRect before(5, 6, 300, 200);
  const struct {
    const char* text;
    QRect taken;  // null: the window stays
  } cases[] = {
      {"0,1,-1,-1,-1,-1,-2147483648,0,2147483647,10", {}},  // a width beyond an int
      {"0,1,-1,-1,-1,-1,0,-2147483648,10,2147483647", {}},  // a height beyond an int
      {"0,1,-1,-1,-1,-1,10,20,10,20", {}},                  // empty
      {"0,1,-1,-1,-1,-1,410,20,10,320", {}},                // right of its right edge
      {"0,1,-1,-1,-1,-1,-500,-500,100000,100000", {}},      // larger than a screen
      {"0,1,-1,-1,-1,-1,0,0,32768,100", {}},                // one pixel too wide
      {"0,1,-1,-1,-1,-1,-40000,0,-39600,300", {}},          // left of every screen
      {"0,1,-1,-1,-1,-1,-32767,-300,0,32467", QRect(-32767, -300, 32767, 32767)},
      {"0,1,-1,-1,-1,-1,32367,32467,32767,32767", QRect(32367, 32467, 400, 300)},
      {"0,1,-1,-1,-1,-1,10,20,410,320", QRect(10, 20, 400, 300)},
  };
  for (const auto& c : cases) {
    QWidget window;
    window.setGeometry(before);
    WriteIni("Settings", "WindowPos", c.text);
    RestoreWindowPlacement(&window, 0, "Settings", "WindowPos", "emu63.INI");
    EXPECT_EQ(window.geometry(), c.taken.isNull() ? before : c.taken) << c.text;
    SaveWindowPlacement(&window, "Settings", "WindowPos", "emu63.INI");
    EXPECT_EQ(ReadIni("Settings", "WindowPos"), c.taken.isNull() ? "0,1,-1,-1,-1,-1,5,6,305,206" : c.text) << c.text;
  }
}

}  // namespace
