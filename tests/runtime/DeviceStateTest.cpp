// The whole-device snapshot: saved into a caller's buffer, brought back whole.
#include <gtest/gtest.h>

#include <vector>

#include "support/DeviceHarness.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/device/DeviceRunStates.h"

namespace {

// The buffer takes its length from DeviceStateSize, so comparing two snapshots compares the whole
// saved state byte by byte.
std::vector<unsigned char> Snapshot() {
  std::vector<unsigned char> bytes(DeviceStateSize());
  EXPECT_TRUE(SaveDeviceState(bytes.data(), bytes.size()));
  return bytes;
}

TEST(DeviceState, RestoreBringsBackARunningDeviceExactly) {
  DeviceHarness dev;
  dev.Boot(EngineeringBuilder().Blocks("100 ABSV g1 f1=2; 101 ADSU g1 p100 x1=100.1"));
  ASSERT_TRUE(dev.RunUntilRunning());
  dev.Cycles(5);
  const std::vector<unsigned char> before = Snapshot();
  // Kept apart from the bytes, so that the restore is also checked on a live variable and not only
  // by saving again.
  const std::uint16_t fill = BlockDataFill;

  dev.Cycles(30);
  EXPECT_NE(Snapshot(), before);  // the device moved on (counters, clock)

  ASSERT_TRUE(RestoreDeviceState(before.data(), before.size()));
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(BlockDataFill, fill);
  EXPECT_EQ(RunState, RUN_RUNNING);

  // And the restored device runs on as the original did.
  dev.Cycles(30);
  // Both runs of 30 cycles start from the same bytes. Equal results show that the snapshot holds
  // what these cycles depend on.
  const std::vector<unsigned char> again = Snapshot();
  ASSERT_TRUE(RestoreDeviceState(before.data(), before.size()));
  dev.Cycles(30);
  EXPECT_EQ(Snapshot(), again);
}

TEST(DeviceState, WrongSizesAreRefusedAndChangeNothing) {
  DeviceHarness dev;
  dev.Boot(EngineeringBuilder().Blocks("100 ABSV g1"));
  const std::vector<unsigned char> now = Snapshot();
  // One byte short and filled with 0xAA, so that even a partial write by the refused save would
  // show.
  std::vector<unsigned char> small(now.size() - 1, 0xAA);
  EXPECT_FALSE(SaveDeviceState(small.data(), small.size()));
  EXPECT_EQ(small, std::vector<unsigned char>(now.size() - 1, 0xAA));
  EXPECT_FALSE(SaveDeviceState(nullptr, now.size()));

  std::vector<unsigned char> zeros(now.size() + 1, 0);
  EXPECT_FALSE(RestoreDeviceState(zeros.data(), zeros.size()));
  // The buffer is one byte longer than the state, so minus 2 offers a size one byte too short.
  EXPECT_FALSE(RestoreDeviceState(zeros.data(), zeros.size() - 2));
  EXPECT_EQ(Snapshot(), now);
}

}  // namespace
