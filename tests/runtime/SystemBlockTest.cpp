/*
 * Tests the parameters of block 0 by calling SystemParaFn directly, with positive codes to write
 * and negative codes to read. A result of 0 means accepted; a letter gives the reason for a
 * refusal. An accepted write first changes the system record and the change mask, and the next
 * SystemBlockCalc carries it to the clock or to NvImage. Tests therefore write, run Calc and then
 * look at the image; checks placed before Calc see the pending values.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "interfaces/LeBytes.h"
#include "runtime/system/AccessLevels.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/device/DeviceCycle.h"
#include "runtime/engine/EngineeringStore.h"
#include "runtime/engine/NvImage.h"
#include "runtime/device/DeviceRunStates.h"
#include "runtime/device/SystemBlock.h"
#include "support/DeviceHarness.h"

namespace {

std::uint8_t Write(std::int16_t code, std::int16_t value, std::uint16_t* out = nullptr) {
  ParamRequest r{};
  r.block = 0;
  r.code = code;
  le::StoreI16(r.data, 0, value);
  std::uint16_t o = 0;
  const std::uint8_t result = SystemParaFn(&r, &o);
  if (out) *out = o;
  return result;
}

// A length of 1 means a single unsigned byte, otherwise the value is a 16-bit little-endian word.
// After a refusal the returned number has no meaning, so callers then look at the result code.
std::int16_t Read(std::int16_t code, std::uint8_t* result = nullptr) {
  ParamRequest r{};
  r.block = 0;
  r.code = code;
  std::uint16_t o = 0;
  const std::uint8_t res = SystemParaFn(&r, &o);
  if (result) *result = res;
  return o == 1 ? r.data[0] : le::LoadI16(r.data, 0);
}

// A multi-value request: W - 1 words after the type word.
ParamRequest Multi(std::int16_t code, std::initializer_list<std::int16_t> words, std::int16_t typeWord = 0) {
  ParamRequest r{};
  r.block = 0;
  r.code = code;
  // The count includes the type word: nine values give 10.
  r.data[0] = static_cast<unsigned char>(words.size() + 1);
  r.data[1] = 0;
  le::StoreI16(r.data, MultiWordOffset(0), typeWord);
  int i = 1;
  for (std::int16_t w : words) le::StoreI16(r.data, MultiWordOffset(i++), w);
  return r;
}

class SystemBlock : public ::testing::Test {
 protected:
  void SetUp() override {
    dev_.Start();
    dev_.SkipStartCycles();
  }
  // Empties the write queue first so that every store finds room. Tests that need a full queue
  // call SystemBlockCalc themselves.
  void Calc() {
    ClearNvWriteQueue();
    SystemBlockCalc();
  }
  DeviceHarness dev_;
};

TEST_F(SystemBlock, ClockStandsAt1970WithoutTheClockOption) {
  EXPECT_EQ(Read(-1250), 70);
  EXPECT_EQ(SystemRecord[SR_YEAR], 1970);
  EXPECT_EQ(GetClockSeconds(), 0u);
  // The write is accepted, yet the calc leaves the year at 1970 because the clock option is
  // missing.
  ASSERT_EQ(Write(1250, 5), 0);
  Calc();
  EXPECT_EQ(SystemRecord[SR_YEAR], 1970);
}

TEST_F(SystemBlock, ClockFollowsThePcAndTakesASetYear) {
  NvImage[NV_OPTION_BITS] |= OPTION_RTC;
  dev_.PinClock(2026, 12, 17, 10, 30, 15);
  SystemBlockInit();
  EXPECT_EQ(SystemRecord[SR_YEAR], 2026);
  EXPECT_EQ(SystemRecord[SR_WEEKDAY], 4);
  // 17 December 2026 is day 20804 after 1 January 1970: 20804 * 86400 + 37815 seconds for 10:30:15
  // = 1797503415. The pinned local time is counted without a zone shift.
  EXPECT_EQ(GetClockSeconds(), 1797503415u);

  EXPECT_EQ(Write(1250, 1969), 'l');
  EXPECT_EQ(Write(1250, 100), 'l');
  ASSERT_EQ(Write(1250, 5), 0);
  Calc();
  EXPECT_EQ(SystemRecord[SR_YEAR], 2005);
  EXPECT_EQ(Read(-1250), 5);
  // The next reading of the PC replaces it after ten calcs.
  for (int i = 0; i < 10; ++i) Calc();
  EXPECT_EQ(SystemRecord[SR_YEAR], 2026);

  EXPECT_EQ(Write(1252, 31), 0) << "December has 31 days";
  // No Calc runs between these writes, so the day must be checked against the pending month and
  // not against the month of the running clock.
  EXPECT_EQ(Write(1251, 2), 0);
  EXPECT_EQ(Write(1252, 30), 'l') << "the set month is February";
}

// Two writes before the clock takes them: the last one counts, also when it
// names the value the clock already has.
TEST_F(SystemBlock, TheLastClockWriteWinsAlsoWhenItEqualsTheClock) {
  NvImage[NV_OPTION_BITS] |= OPTION_RTC;
  dev_.PinClock(2026, 1, 17, 10, 30, 15);
  SystemBlockInit();
  struct Case {
    std::int16_t code, other, clock;
    int field;
  };
  // For the month, 12 is written and then 1, which the clock already shows. If the second write
  // were dropped as no change, 12 would take effect. The year is written as 26 but recorded as
  // 2026, hence the special case for field 0.
  for (const Case c : {Case{1250, 30, 26, 0}, Case{1251, 12, 1, 1}, Case{1254, 45, 30, 4}}) {
    SCOPED_TRACE(c.code);
    ASSERT_EQ(Write(c.code, c.other), 0);
    ASSERT_EQ(Write(c.code, c.clock), 0);
    Calc();
    EXPECT_EQ(SystemRecord[SR_SET + c.field], c.field == 0 ? 2026 : c.clock);
    EXPECT_EQ(SystemRecord[SR_YEAR + c.field], c.field == 0 ? 2026 : c.clock);
  }
}

TEST_F(SystemBlock, WeekdayOfTheRecord) {
  SystemRecord[SR_YEAR] = 2000;
  SystemRecord[SR_MONTH] = 1;
  SystemRecord[SR_DAY] = 1;
  ComputeWeekday();
  // 1 January 2000 was a Saturday, so the count starts with Sunday as 0.
  EXPECT_EQ(SystemRecord[SR_WEEKDAY], 6);
}

TEST_F(SystemBlock, AddressLimitsFollowTheProtocol) {
  ASSERT_EQ(Write(3000, 3), 0);
  // The address limits depend on the protocol in NvImage, so the new protocol must be stored
  // before the address writes are tried.
  Calc();
  ASSERT_EQ(NvImage[NV_PROTOCOL], 3);
  EXPECT_EQ(Write(3002, 0), 'l');
  EXPECT_EQ(Write(3002, 248), 'l');
  EXPECT_EQ(Write(3002, 1), 0);
  EXPECT_EQ(Write(3002, 200), 0);
  Calc();
  EXPECT_EQ(NvImage[NV_BUS_ADDRESS], 200);
  // Back to ISO 1745: the address falls out of 0..99 and becomes 0.
  ASSERT_EQ(Write(3000, 0), 0);
  Calc();
  EXPECT_EQ(NvImage[NV_PROTOCOL], 0);
  EXPECT_EQ(NvImage[NV_BUS_ADDRESS], 0);
  EXPECT_EQ(Write(3002, 99), 0);
  EXPECT_EQ(Write(3002, 100), 'l');
}

TEST_F(SystemBlock, ProtocolsByInterfaceOption) {
  // The index into allowed is the protocol number. Without an interface option 0 and 3 are open;
  // each option leaves exactly one protocol.
  struct Case {
    std::uint8_t bits;
    bool allowed[4];
  } cases[] = {{0, {true, false, false, true}},
               {OPTION_PROFIBUS, {false, true, false, false}},
               {OPTION_INTERBUS, {false, false, true, false}}};
  for (const Case& c : cases) {
    NvImage[NV_OPTION_BITS] = c.bits;
    for (std::int16_t p = 0; p < 4; ++p)
      EXPECT_EQ(Write(3000, p) == 0, c.allowed[p]) << "bits " << int(c.bits) << " protocol " << p;
    EXPECT_EQ(Write(3000, 4), 'l');
  }
}

TEST_F(SystemBlock, CanSettingsChangeOnlyWhileStopped) {
  RunSwitch = SWITCH_STOP;
  ASSERT_EQ(Write(3005, 7), 0);
  ASSERT_EQ(Write(3006, 3), 0);
  RunSwitch = SWITCH_RUN;
  EXPECT_EQ(Write(3005, 8), 'l');
  // While running, a write that repeats the stored value is still accepted; only a change is
  // refused.
  EXPECT_EQ(Write(3005, 7), 0);
  EXPECT_EQ(Write(3006, 4), 'l');
  EXPECT_EQ(Write(3006, 3), 0);
  Calc();
  EXPECT_EQ(NvImage[NV_CAN_NODE], 7);
  EXPECT_EQ(NvImage[NV_CAN_SETTING], 3);
}

TEST_F(SystemBlock, FullWriteQueueKeepsTheStoreBit) {
  ASSERT_EQ(Write(505, 5), 0);
  ASSERT_EQ(Write(500, 1), 0);  // stop, although stopped already: nothing requested
  EXPECT_EQ(Write(505, 128), 'l');
  ClearNvWriteQueue();
  // Adds dummy entries until the queue refuses one, so that the calc below finds no room.
  while (QueueNvWrite(0, 0, 1) == 0) {
  }
  // The request is set by hand because the stop command above asked for nothing on a stopped
  // device.
  SystemChangeMask |= SYSTEM_STOP_REQUEST;
  SystemBlockCalc();  // returns: the image holds the values, the queue is full
  EXPECT_EQ(RunSwitch, SWITCH_STOP);
  // The store bits stay set until their write has been queued, which makes the next calc try
  // again. The stop request itself is done and must not repeat.
  EXPECT_TRUE(SystemChangeMask & SYSTEM_STORE_SIMULATION);
  EXPECT_TRUE(SystemChangeMask & SYSTEM_STORE_RUN_STOP);
  EXPECT_FALSE(SystemChangeMask & SYSTEM_STOP_REQUEST);
  Calc();
  EXPECT_FALSE(SystemChangeMask & SYSTEM_STORE_SIMULATION);
  EXPECT_FALSE(SystemChangeMask & SYSTEM_STORE_RUN_STOP);
  EXPECT_EQ(NvImage[NV_INPUT_SIMULATION], 5);
}

TEST_F(SystemBlock, WriteAllSettingsAndReadThemBack) {
  // Value n of the list belongs to setting n, counted from 1. Here 3, 5, 6 and 9 get non-zero
  // values, and those are the store bits expected below.
  ParamRequest r = Multi(4010, {0, 0, 5, 0, 1, 1, 0, 0, 30});
  std::uint16_t out = 0;
  ASSERT_EQ(SystemParaFn(&r, &out), 0);
  // The address lock bit is masked out, so the comparison covers the other bits only.
  SystemChangeMask &= ~SYSTEM_STORE_ADDRESS_LOCK;
  EXPECT_EQ(SystemChangeMask,
            SYSTEM_STORE_SETTING3 | SYSTEM_STORE_SETTING5 | SYSTEM_STORE_SETTINGS67 | SYSTEM_STORE_SETTING9);
  Calc();
  EXPECT_EQ(NvImage[NV_START_DELAY], 30);
  EXPECT_EQ(NvImage[NV_LANGUAGE], 1);

  // Only the start delay changes: only its bit is set.
  r = Multi(4010, {0, 0, 5, 0, 1, 1, 0, 0, 45});
  ASSERT_EQ(SystemParaFn(&r, &out), 0);
  EXPECT_EQ(SystemChangeMask & ~SYSTEM_STORE_ADDRESS_LOCK, SYSTEM_STORE_SETTING9);
  Calc();
  EXPECT_EQ(NvImage[NV_START_DELAY], 45);

  // A bad value refuses the whole request and names its index.
  r = Multi(4010, {0, 0, 5, 0, 7, 1, 0, 0, 10});
  EXPECT_EQ(SystemParaFn(&r, &out), 'l');
  EXPECT_EQ(out, 5);
  // The 10 for setting 9 was valid but came with a bad value, so the old 45 must remain: nothing
  // is stored in part.
  EXPECT_EQ(SystemRecord[SR_SETTING + 9], 45);
  // Three values instead of nine are refused for their count, with a letter of their own.
  r = Multi(4010, {0, 0, 5});
  EXPECT_EQ(SystemParaFn(&r, &out), 'y');

  ParamRequest read{};
  read.code = -4010;
  ASSERT_EQ(SystemParaFn(&read, &out), 0);
  // Two leading bytes and ten words of two bytes make 22.
  EXPECT_EQ(out, 22);
  EXPECT_EQ(read.data[0], 10);
  EXPECT_EQ(read.data[1], 0);
  const std::int16_t expect[10] = {0, 0, 0, 5, 0, 1, 1, 0, 0, 45};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(le::LoadI16(read.data, MultiWordOffset(i)), expect[i]) << i;
}

TEST_F(SystemBlock, WriteAllParametersChecksClockAndLocks) {
  NvImage[NV_OPTION_BITS] |= OPTION_RTC;
  dev_.PinClock(2026, 12, 17, 10, 30);
  SystemBlockInit();
  struct Case {
    std::initializer_list<std::int16_t> values;
    std::uint8_t result;
    std::uint16_t index;
  } cases[] = {
      {{1969, 1, 1, 0, 0, 0, 0, 0}, 'l', 1}, {{26, 13, 1, 0, 0, 0, 0, 0}, 'l', 2},
      {{26, 2, 30, 0, 0, 0, 0, 0}, 'l', 3},  {{26, 2, 28, 24, 0, 0, 0, 0}, 'l', 4},
      {{26, 2, 28, 0, 60, 0, 0, 0}, 'l', 5}, {{26, 2, 28, 0, 0, 0, 2, 0}, 'l', 7},
  };
  for (const Case& c : cases) {
    ParamRequest r = Multi(4000, c.values);
    std::uint16_t out = 0;
    EXPECT_EQ(SystemParaFn(&r, &out), c.result);
    EXPECT_EQ(out, c.index);
    EXPECT_EQ(ClockSetFlag, 0);
    // A refused request must not leave half a date behind, or a later single write would be
    // checked against it.
    EXPECT_EQ(SystemRecord[SR_SET + 1], 12) << "the set values return to the clock";
  }
  ParamRequest r = Multi(4000, {5, 3, 1, 12, 0, 1, 0, 1});
  std::uint16_t out = 0;
  ASSERT_EQ(SystemParaFn(&r, &out), 0);
  EXPECT_EQ(ClockSetFlag, 1);
  Calc();
  EXPECT_EQ(SystemRecord[SR_YEAR], 2005);
  EXPECT_EQ(SystemRecord[SR_MONTH], 3);
  // The last three values 1, 0, 1 become lock bits 0 and 2, which gives 0x05.
  EXPECT_EQ(NvImage[NV_LOCKS] & 0x07, 0x05);
  ParamRequest read{};
  read.code = -4000;
  ASSERT_EQ(SystemParaFn(&read, &out), 0);
  EXPECT_EQ(out, 20);
  const std::int16_t expect[9] = {0, 5, 3, 1, 12, 0, 1, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(le::LoadI16(read.data, MultiWordOffset(i)), expect[i]) << i;
}

TEST_F(SystemBlock, IdentificationReads) {
  EXPECT_EQ(Read(-514), 2);
  EXPECT_EQ(Read(-509), 2321);  // byte 5 "4": the relay variant
  EXPECT_EQ(Read(-510), 0);
  std::uint8_t result = 0;
  Read(-527, &result);
  EXPECT_EQ(result, 'f');
  Read(-999, &result);
  EXPECT_EQ(result, 'i');
  EXPECT_EQ(Write(999, 1), 'i');
}

TEST_F(SystemBlock, RunCommandsNeedALinkedEngineering) {
  EXPECT_EQ(Write(500, 0), 'g');
  // The range is checked before the engineering: 3 is refused as out of limits although none is
  // linked, while the valid 0 gets 'g'.
  EXPECT_EQ(Write(500, 3), 'l');
  // The switch is set directly, since without an engineering no command could bring the device to
  // run.
  RunSwitch = SWITCH_RUN;
  EXPECT_EQ(Write(500, 2), 'g');
  EXPECT_EQ(Write(503, 1), 'g');
}

}  // namespace
