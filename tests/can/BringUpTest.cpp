// A C_TQ4x brings its node up through the manager over a stack that answers
// every transfer.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "interfaces/LeBytes.h"
#include "runtime/can/CanManager.h"
#include "runtime/engine/BlockContract.h"
#include "support/DeviceHarness.h"
#include "support/ScriptedCanStack.h"

namespace {

TEST(CanBringUp, ACouplerConfiguresItsNamedNodeAndBecomesValid) {
  ScopedCanStack scripted;
  ScriptedCanStack& s = scripted.stack;
  s.answerTransfers = true;
  s.names[3] = "TQ400__";
  DeviceHarness dev;
  // Block 21 is given k1=3, so the node it brings up is 3, while 5 is the unit's own node. The
  // name scripted for node 3 has to match for the block to become valid.
  ASSERT_TRUE(dev.Boot(EngineeringBuilder().Blocks("21 C_TQ4x g0 k1=3").RunStop(2), {.tqx = 4, .canNode = 5}).ok);
  int cycles = 0;
  // The bound of 400 cycles turns a stalled bring-up into a failed assertion that prints the
  // block's state byte, not an endless loop.
  while (GetDigitalOutput(21, 3) == 0 && cycles < 400) {
    dev.Cycle();
    ++cycles;
  }
  ASSERT_EQ(GetDigitalOutput(21, 3), 1) << "state " << int(PrivateWordsOf(21)[0]);
  EXPECT_EQ(CanNodeTable[3].deviceNameIndex, 1);
  EXPECT_EQ(CanNodeTable[3].claimState, 3u);
  EXPECT_EQ(CanNodeTable[3].nmtState, 3u);
  EXPECT_EQ(CanMasterState, 7u);

  using Write = std::tuple<int, int, int>;  // index, sub-index, value
  std::vector<Write> writes;
  // The unit's other transfers, such as those to its own node, share this list and are left out.
  // Two data bytes are joined low byte first, so 0x03, 0x07 gives 0x703; a single byte is taken as
  // it is, and bytes after the second are not compared.
  for (const ScriptedSdo& t : s.transfers)
    if (t.node == 3)
      writes.emplace_back(t.index, t.subIndex, t.data.size() >= 2 ? t.data[0] | t.data[1] << 8 : t.data[0]);
  // Comparing whole vectors makes the order of the writes part of the test. The identifiers
  // contain the node: 0x183 is 0x180 + 3.
  const std::vector<Write> expected = {
      {0x100E, 0, 0x703}, {0x100C, 0, 1000},  {0x100D, 0, 3},    {0x1400, 1, 0x203},
      {0x1400, 2, 255},   {0x1401, 1, 0x303}, {0x1401, 2, 255},  {0x1800, 2, 1},
      {0x1800, 1, 0x183}, {0x1801, 2, 255},   {0x1801, 3, 1000}, {0x1801, 1, 0x283},
  };
  EXPECT_EQ(writes, expected);
  // Guarding started the node once it stayed pre-operational.
  EXPECT_NE(std::find(s.calls.begin(), s.calls.end(), "state 3 5"), s.calls.end());
  // The 1000 and 3 here repeat the values written to 0x100C and 0x100D above.
  EXPECT_NE(std::find(s.calls.begin(), s.calls.end(), "add 3 1000 3"), s.calls.end());
}

}  // namespace
