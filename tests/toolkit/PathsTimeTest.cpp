/*
 * Tests path macros, directory helpers, date texts, a checksum and waiting for threads. The path
 * tests run on a fixture that supplies the root and configuration directories they compare with,
 * while the others need no files. Functions with an output argument are checked for both the
 * return value and what failure leaves in that argument.
 */
#include "toolkit/PathsTime.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QThread>
#include <atomic>

#include "LinkTestSupport.h"

using namespace toolkit;

namespace {
class PathsTest : public plattest::PlatformTest {};
}  // namespace

TEST_F(PathsTest, ModuleDirectoryAndMacros) {
  std::string dir;
  ASSERT_EQ(GetModuleDir(nullptr, dir), 1);
  EXPECT_EQ(dir.back(), '/');
  std::string path = "/data/in/file.txt";
  // Macro names match in any case. The given path supplies "file" and ".txt", and although dir
  // ends in a slash and the template adds one, the result has a single slash there.
  ExpandPathMacros(path, "<execpath>/<GIVENNAME>.bak<GivenExt>", nullptr);
  EXPECT_EQ(path, dir + "file.bak.txt");
  path = "/data/in/file.txt";
  // The two drive macros expand to nothing, so the text ends at x.
  ExpandPathMacros(path, "<WINDOWPATH><SYSTEMPATH>x<EXECDRIVE><GIVENDRIVE>", nullptr);
  EXPECT_EQ(path, configDir_ + "/usr/lib/x");
  path = "kept";
  ExpandPathMacros(path, "", nullptr);
  EXPECT_EQ(path, "kept");
}

TEST_F(PathsTest, DirectoriesAndLongPaths) {
  const std::string deep = root_ + "/a/b//c";
  EXPECT_EQ(CreateDirectories(deep), 1);
  EXPECT_EQ(CreateDirectories(deep), 1);  // all exist afterwards: 1 again
  EXPECT_EQ(CreateDirectories("/proc/no/such"), 0);
  std::string out = "unchanged";
  EXPECT_EQ(GetLongPath(root_ + "/a/b", &out), 1);
  EXPECT_EQ(out, root_ + "/a/b");
  // A doubled slash, a missing name and a relative path are each refused, and out keeps the
  // earlier result.
  EXPECT_EQ(GetLongPath(root_ + "/a//b", &out), 0);
  EXPECT_EQ(GetLongPath(root_ + "/a/x", &out), 0);
  EXPECT_EQ(GetLongPath("relative", &out), 0);
  EXPECT_EQ(out, root_ + "/a/b");
  EXPECT_EQ(IsNtfs(root_.c_str()), 0);
  EXPECT_GT(GetFileModifiedTime(root_.c_str()), 0);
  EXPECT_EQ(GetFileModifiedTime((root_ + "/none").c_str()), 0);
  EXPECT_EQ(GetFileCreatedTime((root_ + "/none").c_str()), 0);
}

TEST(DateTime, ParsesTheStoreForm) {
  // Day, month and hour are checked against the calendar: 31 April fails while 29 February 2004, a
  // leap year, passes. The two-digit year 99 means 1999, whereas 38 and 1969 are out of range.
  const struct {
    const char* text;
    bool ok;
  } cases[] = {{"31.4.2005 12:00:00", false}, {"29.2.2004 12:00:00", true},        {"1.1.38 00:00:00", false},
               {"1.1.99 00:00:00", true},     {"0.1.2000 0:0:0", false},           {"1.13.2000 0:0:0", false},
               {"1.1.2000 24:0:0", false},    {"99999999999.1.2000 0:0:0", false}, {"1.1.2000", false},
               {"1.1.1969 0:0:0", false}};
  for (const auto& c : cases) EXPECT_EQ(ParseDateTime(c.text) != 0, c.ok) << c.text;
  std::time_t t = ParseDateTime("1.1.99 00:00:00");
  std::tm tm{};
  localtime_r(&t, &tm);
  EXPECT_EQ(tm.tm_year + 1900, 1999);
  EXPECT_EQ(FormatStoreTime(t), "01.01.1999 00:00:00");
  std::string s;
  FormatDateTime(s, t);
  EXPECT_EQ(s, "1-JAN-1999 00:00:00");
  FormatDateTime(s, -1);
  EXPECT_EQ(s, "1-JAN-1970 00:00:00");
  FormatDateLong(s, t);
  EXPECT_EQ(s, " 1-JAN-1999 00:00:00");
  std::time_t now = 0;
  // A zero time is replaced through the reference, so now holds a nonzero time afterwards.
  FormatDateLong(s, now);
  EXPECT_NE(now, 0);
  EXPECT_EQ(DaysInMonth(2, 99), 28);
  EXPECT_EQ(DaysInMonth(2, 2000), 29);
  // A month outside the calendar yields 30, while a year outside the range yields 0.
  EXPECT_EQ(DaysInMonth(13, 2000), 30);
  EXPECT_EQ(DaysInMonth(1, 2038), 0);
  // The third argument is the unit in milliseconds and the fourth the decimals: 3723500 ms is 1 h
  // 2 min 3.5 s, and 100 units of 1000 ms are 1 min 40 s.
  FormatDuration(s, 3723500, 1, 1);
  EXPECT_EQ(s, "01:02:03.5");
  FormatDuration(s, 100, 1000, 0);
  EXPECT_EQ(s, "00:01:40");
}

TEST(NibbleChecksum, IsTheRemainderOfTheCcittPolynomial) {
  // The two zero bytes make room for the 16-bit remainder. The known check value for these nine
  // digits is 0x31C3, and the function returns it with its bytes swapped.
  const std::uint8_t data[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', 0, 0};
  EXPECT_EQ(NibbleChecksum(data, sizeof data), 0xC331);
  // Two bytes are just 16 bits, so the division changes nothing and only the byte swap shows.
  const std::uint8_t two[] = {0x12, 0x34};
  EXPECT_EQ(NibbleChecksum(two, 2), 0x3412);
}

TEST(WaitThread, AsksARunawayThreadToStopInsteadOfKillingIt) {
  QThread* quick = QThread::create([] {});
  quick->start();
  EXPECT_EQ(WaitThread(quick, 5000), 1);
  delete quick;

  std::atomic<bool> asked{false};
  // This thread ends only when interruption is requested, so asked becomes true only if the
  // timed-out WaitThread made that request.
  QThread* slow = QThread::create([&asked] {
    while (!QThread::currentThread()->isInterruptionRequested()) QThread::msleep(1);
    asked = true;
  });
  slow->start();
  EXPECT_EQ(WaitThread(slow, 20), 0);
  // The thread must have finished before the delete, because destroying a running QThread aborts
  // the program.
  slow->wait();
  EXPECT_TRUE(asked);
  delete slow;
  EXPECT_EQ(WaitWinThread(nullptr, 10), 0);
}
