// The remote-I/O couplers in the running device: configured at the coupling
// start, exchanged every later cycle, the coupler block running its node
// without a bus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/can/CanManager.h"
#include "runtime/device/DeviceCycle.h"
#include "runtime/engine/BlockContract.h"
#include "interfaces/LeBytes.h"
#include "interfaces/Vl500Protocol.h"
#include "runtime/io/RemoteIoRecords.h"
#include "runtime/io/VlSlotRecord.h"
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

// A rack of three modules: a 4..20 mA input, an output fed by it, a digital
// input with "Inv 1".
TEST(CouplersDevice, EndToEndOverTheRack) {
  DeviceHarness dev;
  FakeHost& host = dev.HostFake();
  ASSERT_TRUE(dev.Boot(EngineeringBuilder()
                           .Blocks("21 C_VL5x g0 k1=32\n"
                                   "100 VL_AI g1 x1=21.1 k2=51 c1=0 c2=0 c3=100\n"
                                   "101 VL_AO g1 p100 x1=21.2 x2=100.1 k2=21\n"
                                   "102 VL_DI g1 p101 x1=21.3 k2=1")
                           .RunStop(2),
                       {.tqx = 4, .canNode = 5})
                  .ok);
  host.rackInputs[{0, 0, 0}] = static_cast<std::int32_t>(VL_VALUE_MARKED | 12000);  // "#12"
  RunToCouplingStart(dev);
  ASSERT_EQ(host.Calls("StartRackSimulators"), 1);
  const VlRackNode& n = host.rackSnapshots.back()[0];
  EXPECT_STREQ(n.title, "VL500 - #32");
  EXPECT_EQ(n.moduleCount, 3);
  EXPECT_EQ(n.moduleCode[0], 4);
  EXPECT_EQ(n.moduleCode[1], 5);
  EXPECT_EQ(n.moduleCode[2], 2);
  EXPECT_EQ(CanNodeTable[32].nodeState, 3u);
  EXPECT_EQ(CanNodeTable[32].nmtState, 3u);
  EXPECT_EQ(CanNodeTable[32].deviceNameIndex, 6);

  int firstValid = -1;
  for (int cycle = 1; cycle < 60 && firstValid < 0; ++cycle) {
    dev.Cycle();
    if (GetDigitalOutput(21, 3)) firstValid = cycle;
  }
  // k = the parameter entries the three modules hand over, one per cycle.
  int k = 0;
  for (int slot = 1; slot <= 3; ++slot) {
    std::int16_t count = 0;
    VlRequestList(le::LoadU32(VlSlotRecordOf(21, slot), VL_SLOT_PARAM_LIST), &count);
    EXPECT_GT(count, 0) << slot;
    k += count;
  }
  EXPECT_EQ(firstValid, 3 + 23 + k);
  dev.Cycles(3);
  for (std::int16_t b : {100, 101, 102}) {
    EXPECT_EQ(GetDigitalOutput(b, 1), 0) << b;  // et-err
    EXPECT_EQ(GetDigitalOutput(b, 2), 0) << b;  // slotid
    EXPECT_EQ(GetDigitalOutput(b, 3), 1) << b;  // valid
  }
  EXPECT_FLOAT_EQ(GetAnalogOutput(100, 1), 50.0f);
  ASSERT_FALSE(host.rackWrites.empty());
  bool wrote12000 = false;
  for (const auto& [c, s, ch, v] : host.rackWrites)
    if (c == 0 && s == 1 && ch == 0) wrote12000 = v == 12000;
  EXPECT_TRUE(wrote12000);
  EXPECT_EQ(GetDigitalOutput(102, 4), 1);  // "di 1": an unchecked channel, inverted
}

// Nine analog input modules: four fill the node's analog objects, the other
// five stay unmapped, and nothing outside the coupler and the modules moves.
TEST(CouplersDevice, NineAnalogInputModulesStayInsideTheirOwnRecords) {
  DeviceHarness dev;
  std::string blocks = "21 C_VL5x g0 k1=32\n300 ABSV g2\n";
  for (int slot = 1; slot <= 9; ++slot)
    blocks += std::to_string(99 + slot) + " VL_AI g1 x1=21." + std::to_string(slot) +
              (slot > 1 ? " p" + std::to_string(98 + slot) : "") + "\n";
  ASSERT_TRUE(dev.Boot(EngineeringBuilder().Blocks(blocks).RunStop(2), {.tqx = 4, .canNode = 5}).ok);
  RunToCouplingStart(dev);
  const unsigned char* absv = InstanceBytes(300);
  const std::vector<unsigned char> before(absv, absv + 2 * le::LoadU16(absv, 2));
  dev.Cycles(120);  // 72 parameter entries to download
  EXPECT_EQ(PrivateWordsOf(21)[0], 7);
  EXPECT_EQ(std::vector<unsigned char>(absv, absv + before.size()), before);
  for (int slot = 1; slot <= 9; ++slot) EXPECT_EQ(VlSlotRecordOf(21, slot)[VL_SLOT_VALID], slot <= 4 ? 1 : 0) << slot;
}

}  // namespace
