/*
 * Checks the clock arithmetic, the checksum, the password digest and the access table against
 * known results. No test sets up a device: inputs are passed as arguments, so the tests share no
 * state and can run in any order. The clock and access tests walk a table of cases and print the
 * failing one, while the digest test also compares results with one another.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "interfaces/Crc32.h"
#include "runtime/system/DeviceClock.h"
#include "runtime/system/PasswordDigest.h"

namespace {

TEST(DeviceClock, SecondsSince1970) {
  struct Case {
    std::uint16_t y, mo, d, h, mi, s;
    // 1972-03-01 is 730 + 31 + 29 = 790 days, and 790 * 86400 = 68256000. The last case lies above
    // 2147483647, so the seconds need an unsigned 32-bit type.
    std::uint32_t expect;
  } cases[] = {
      {1970, 1, 1, 0, 0, 0, 0},
      {1972, 3, 1, 0, 0, 0, 68256000u},
      {2038, 1, 19, 0, 0, 0, 2147472000u},
      {2000, 3, 1, 12, 30, 15, 951913815u},
      {2069, 12, 31, 23, 59, 59, 3155759999u},
  };
  for (const Case& c : cases) EXPECT_EQ(ClockSecondsOf(c.y, c.mo, c.d, c.h, c.mi, c.s), c.expect) << c.y;
}

TEST(DeviceClock, WeekdayAndMonths) {
  // Weekdays count from Monday = 1: 2000-01-01 was a Saturday, hence 6.
  EXPECT_EQ(WeekdayOf(2000, 1, 1), 6);
  EXPECT_EQ(WeekdayOf(1970, 1, 1), 4);
  EXPECT_EQ(WeekdayOf(2026, 12, 17), 4);
  EXPECT_EQ(WeekdayOf(2024, 2, 29), 4);
  EXPECT_EQ(DaysOfMonth(2, 2024), 29);
  EXPECT_EQ(DaysOfMonth(2, 2025), 28);
  EXPECT_EQ(DaysOfMonth(4, 2025), 30);
  // Month 13 answers 1 rather than 0 or an error value.
  EXPECT_EQ(DaysOfMonth(13, 2025), 1);
  // A year may be given in short form: 5 is accepted, while 100 is neither a short nor a full
  // year.
  EXPECT_EQ(IsValidClockYear(5), 1);
  EXPECT_EQ(IsValidClockYear(1969), 0);
  EXPECT_EQ(IsValidClockYear(2069), 1);
  EXPECT_EQ(IsValidClockYear(100), 0);
  EXPECT_EQ(IsValidClockYear(-1), 0);
}

TEST(Crc32, KnownValues) {
  const unsigned char abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(Crc32(abc, 3), 0xA6FFBCB0u);
  // Without bytes the result is all ones, whereas the common CRC-32 inverts at the end and gives
  // 0.
  EXPECT_EQ(Crc32(abc, 0), 0xFFFFFFFFu);
}

TEST(PasswordDigest, GoldenCaseFoldAndLength) {
  unsigned char a[16], b[16], c[16];
  PasswordDigest(reinterpret_cast<const unsigned char*>("Secret"), a);
  PasswordDigest(reinterpret_cast<const unsigned char*>("sECRET"), b);
  EXPECT_EQ(std::memcmp(a, b, 16), 0);
  // Pinned: images stored with this digest must keep unlocking.
  const unsigned char golden[16] = {0xCB, 0x4D, 0x26, 0xB9, 0x75, 0x2C, 0x5D, 0x68,
                                    0xDB, 0xF8, 0xD7, 0xBA, 0xCA, 0x8A, 0xA5, 0x06};
  EXPECT_EQ(std::memcmp(a, golden, 16), 0);
  PasswordDigest(reinterpret_cast<const unsigned char*>("Secret1"), c);
  EXPECT_NE(std::memcmp(a, c, 16), 0);
  // Only the first 16 characters count.
  PasswordDigest(reinterpret_cast<const unsigned char*>("ABCDEFGHIJKLMNOPQ"), a);
  PasswordDigest(reinterpret_cast<const unsigned char*>("abcdefghijklmnopZZZ"), b);
  EXPECT_EQ(std::memcmp(a, b, 16), 0);
}

TEST(AccessAllowed, TableByLevelAndLock) {
  struct Case {
    std::uint16_t code, block;
    bool write;
    bool allowed[4];  // locked, level 0..3
  } cases[] = {
      {180, 5, false, {false, false, false, false}}, {113, 5, false, {true, false, false, false}},
      {149, 5, true, {true, false, false, false}},   {179, 0, false, {true, false, false, false}},
      {178, 0, false, {true, true, true, true}},     {178, 5, false, {true, true, false, false}},
      {65, 5, true, {true, true, false, false}},     {101, 0, false, {true, true, false, false}},
      {102, 5, true, {true, true, true, true}},      {177, 5, false, {true, true, true, false}},
      {57, 0, false, {true, true, true, true}},      {57, 0, true, {true, true, true, false}},
      {10, 5, false, {true, true, true, false}},     {58, 5, true, {true, true, true, true}},
  };
  for (const Case& c : cases) {
    // Level 0 has the widest rights and a higher level never adds one: code 57 on block 0 is
    // readable at level 3 but writable only up to level 2.
    for (std::uint8_t level = 0; level < 4; ++level) {
      EXPECT_EQ(AccessAllowedFor(c.code, c.block, c.write, level, true), c.allowed[level])
          << "code " << c.code << " block " << c.block << " level " << int(level);
      // Without the lock each case passes, even code 180, which the lock refuses at all four
      // levels.
      EXPECT_TRUE(AccessAllowedFor(c.code, c.block, c.write, level, false)) << c.code;
    }
  }
}

}  // namespace
