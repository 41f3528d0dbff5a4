// The remote-I/O couplers in the running device: configured at the coupling
// start, exchanged every later cycle, the coupler block running its node
// without a bus.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/can/CanManager.h"
#include "runtime/device/DeviceCycle.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/io/RemoteIoRecords.h"
#include "support/DeviceHarness.h"

namespace {

std::uint8_t CouplerState(std::int16_t block) { return PrivateWordsOf(block)[0]; }

// Cycles until the coupling start has configured the couplers.
void RunToCouplingStart(DeviceHarness& dev) {
  for (int i = 0; i < 300 && CouplingStartCounter < COUPLING_START_DELAY; ++i) dev.Cycle();
  ASSERT_EQ(CouplingStartCounter, COUPLING_START_DELAY);
}

TEST(CouplersDevice, TheCouplerRunsFromTheCouplingStart) {
  DeviceHarness dev;
  ASSERT_TRUE(dev.Boot(EngineeringBuilder().Blocks("21 C_VL5x g0 k1=32").RunStop(2), {.tqx = 4, .canNode = 5}).ok);
  RunToCouplingStart(dev);
  EXPECT_EQ(dev.HostFake().Calls("StartRackSimulators"), 1);
  EXPECT_EQ(dev.HostFake().rackSnapshots.back()[0].moduleCount, 0);
  std::vector<int> states{CouplerState(21)};
  int firstValid = -1;
  for (int cycle = 1; cycle < 30; ++cycle) {
    dev.Cycle();
    states.push_back(CouplerState(21));
    if (firstValid < 0 && GetDigitalOutput(21, 3)) firstValid = cycle;
  }
  // The blocks first run three cycles after the coupling start (the first
  // measurement at counter 50, then the warm-up); from that calc on, one
  // request per cycle: ten reads, eight supervision writes.
  constexpr int first = 3;
  std::vector<int> expected(30, 7);
  for (int i = 0; i < first; ++i) expected[i] = 1;
  for (int i = first; i < first + 11; ++i) expected[i] = 2;
  for (int i = first + 11; i < first + 21; ++i) expected[i] = 4;
  expected[first + 21] = 6;
  EXPECT_EQ(states, expected);
  EXPECT_EQ(firstValid, first + 23);
  EXPECT_EQ(CanNodeTable[32].claimState, 3u);
  EXPECT_EQ(GetDigitalOutput(21, 2), 0);
}

TEST(CouplersDevice, WithoutTheCanInterfaceTheLauncherGetsFreeRecords) {
  DeviceHarness dev;
  ASSERT_TRUE(dev.Boot(EngineeringBuilder().Blocks("21 C_VL5x g0 k1=32").RunStop(2), {.canNode = 5}).ok);
  RunToCouplingStart(dev);
  ASSERT_EQ(dev.HostFake().Calls("StartRackSimulators"), 1);
  for (const VlRackNode& n : dev.HostFake().rackSnapshots.back()) EXPECT_EQ(n.moduleCount, -1);
  dev.Cycles(30);
  EXPECT_EQ(CouplerState(21), 3);
  EXPECT_EQ(GetDigitalOutput(21, 1), 1);
  EXPECT_EQ(dev.HostFake().Calls("ReadRackChannel"), 0);
}

}  // namespace
