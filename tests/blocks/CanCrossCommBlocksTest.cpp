// CSEND and CRCV: the cross-communication blocks.
#include <cstring>

#include "CanBlockFixture.h"
#include "runtime/can/CrossComm.h"

namespace {

constexpr int CRCV = 56, CSEND = 57;

class CrossCommBlocksTest : public CanBlockFixture {
 protected:
  static CanRef Ref(std::int16_t block, std::uint32_t offset) { return le::LoadU32(PrivateWordsOf(block), offset); }
  static float Sent(std::int16_t block, int j) {
    const std::uint32_t bits = CanLoadU32(Ref(block, XCOMM_VALUE_REFS + 4u * (j - 1)));
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  static std::uint16_t Sequence(std::int16_t block) { return CanLoadU16(Ref(block, XCOMM_SEQUENCE_REF)); }
  static void Present(int node, std::uint32_t nmt = 3) {
    CanNodeTable[node].nodeState = 3;
    CanNodeTable[node].nmtState = nmt;
    CanNodeTable[node].deviceNameIndex = 4;
  }
};

TEST_F(CrossCommBlocksTest, CsendSendsAChangeOnceItReachesDelta) {
  Place(CSEND, 21, 0);
  const std::int16_t x = FeedAnalog(21, 1, 1.0f);
  Init(21);
  Calc(21, 2);
  EXPECT_EQ(Sent(21, 1), 1.0f);
  SetAnalogOutput(x, 1, 1.05f);
  Calc(21, 2);
  EXPECT_EQ(Sent(21, 1), 1.0f);
  SetAnalogOutput(x, 1, 1.125f);
  Calc(21, 2);
  EXPECT_EQ(Sent(21, 1), 1.125f);  // the current value, not the sum of the steps
  // Changes are looked at every second calc only.
  SetAnalogOutput(x, 1, 3.0f);
  Calc(21, 1);
  EXPECT_EQ(Sent(21, 1), 1.125f);
  Calc(21, 1);
  EXPECT_EQ(Sent(21, 1), 3.0f);
}

TEST_F(CrossCommBlocksTest, CsendSequenceCounterRisesEveryTwentyCalls) {
  Place(CSEND, 21, 0);
  FeedAnalog(21, 1, 2.0f);
  Init(21);
  Calc(21, 2);
  const std::uint16_t start = Sequence(21);
  Calc(21, 20);
  EXPECT_EQ(Sequence(21), start + 1);
  Calc(21, 40);
  EXPECT_EQ(Sequence(21), start + 3);
}

TEST_F(CrossCommBlocksTest, CsendTakesScratchForObjectsWithoutConnectedInputs) {
  Place(CSEND, 21, 0);
  FeedAnalog(21, 1, 1.0f);
  FeedAnalog(21, 4, 4.0f);
  FeedAnalog(21, 5, 5.0f);
  Init(21);
  // Only objects 0 (X 1) and 2 (X 4, X 5) are registered; 1, 3 and 4 take
  // the scratch object.
  EXPECT_EQ(RegisterCanTxObject(5 + 0x180), 0u);
  EXPECT_EQ(RegisterCanTxObject(5 + 0x3C0), 0u);
  EXPECT_NE(RegisterCanTxObject(5 + 0x2D4), 0u);
  Calc(21, 2);
  EXPECT_EQ(Sent(21, 2), 0.0f);
  EXPECT_EQ(Sent(21, 3), 0.0f);
  EXPECT_EQ(Sent(21, 4), 4.0f);
  EXPECT_EQ(Sent(21, 5), 5.0f);
}

TEST_F(CrossCommBlocksTest, CsendWithoutCanOrObjectsIsOff) {
  Place(CSEND, 21, 0);
  NvImage[NV_BOARD_OPTIONS] = 0;
  Init(21);
  Calc(21, 3);
  EXPECT_EQ(State(21), 3);
  EXPECT_EQ(GetDigitalOutput(21, 1), 0);

  NvImage[NV_BOARD_OPTIONS] = BOARD_CAN;
  ASSERT_NE(RegisterCanTxObject(5 + 0x180), 0u);  // taken by someone else
  Init(21);
  EXPECT_EQ(State(21), 3);
}

TEST_F(CrossCommBlocksTest, CsendValidFollowsTheOwnRow) {
  Place(CSEND, 21, 0);
  Init(21);
  Calc(21, 2);
  EXPECT_EQ(GetDigitalOutput(21, 1), 0);
  Present(5);
  Calc(21);
  EXPECT_EQ(GetDigitalOutput(21, 1), 1);
}

// A refused write-all keeps the value an earlier write staged.
TEST_F(CrossCommBlocksTest, CsendBadWriteAllKeepsTheStagedDelta) {
  Place(CSEND, 21, 0);
  Init(21);
  RunSwitch = SWITCH_RUN;
  EXPECT_EQ(WriteFloat(21, 1000, 0.5f), 0);
  std::uint16_t out = 0;
  EXPECT_EQ(WriteAll(21, 4000, {}, {-1.0f}, &out), 'l');
  EXPECT_EQ(out, 1);
  EXPECT_EQ(GetPendingFloatParam(21, 1), 0.5f);
  EXPECT_EQ(WriteFloat(21, 1000, NAN), 'l');
  EXPECT_EQ(WriteFloat(21, 1001, 1.0f), 'i');
  Calc(21);
  EXPECT_EQ(GetFloatParam(21, 1), 0.5f);
}

TEST_F(CrossCommBlocksTest, CrcvHandShakeAndReception) {
  Place(CRCV, 22, 0);
  ASSERT_EQ(WriteInt(22, 3000, 9), 0);
  Init(22);
  EXPECT_EQ(CanNodeTable[9].claimState, 1u);
  EXPECT_EQ(CanNodeTable[9].claimKind, 4);
  CanStoreU32(Ref(22, XCOMM_VALUE_REFS), 0x40200000);  // 2.5 arrives
  Present(9);
  Calc(22, 3);
  EXPECT_EQ(GetAnalogOutput(22, 1), 0.0f);
  EXPECT_EQ(CanNodeTable[9].claimState, 3u);
  Calc(22);  // the third calc after leaving state 1
  EXPECT_EQ(GetAnalogOutput(22, 1), 2.5f);
  EXPECT_EQ(GetDigitalOutput(22, 1), 0);

  // valid for 21 calcs after a change.
  int valid = 0;
  for (int i = 0; i < 40; ++i) {
    Calc(22);
    valid += GetDigitalOutput(22, 2);
  }
  EXPECT_EQ(valid, 20);  // plus the calc of the change above
  // The partner leaves: handshake from the start, values kept.
  CanNodeTable[9].nmtState = 0;
  Calc(22);
  EXPECT_EQ(State(22), 1);
  EXPECT_EQ(GetAnalogOutput(22, 1), 2.5f);
}

TEST_F(CrossCommBlocksTest, CrcvWithoutPartnerReportsFromThe22ndCalc) {
  Place(CRCV, 22, 0);
  WriteInt(22, 3000, 9);
  Init(22);
  Calc(22, 21);
  EXPECT_EQ(GetDigitalOutput(22, 1), 0);
  Calc(22);
  EXPECT_EQ(GetDigitalOutput(22, 1), 1);
}

TEST_F(CrossCommBlocksTest, CrcvNodeIdActsAfterTheNextStart) {
  Place(CRCV, 22, 0);
  WriteInt(22, 3000, 9);
  Init(22);
  EXPECT_EQ(WriteInt(22, 3000, 7), 0);
  EXPECT_EQ(GetIntConfig(22, 1), 9);
  EXPECT_EQ(WriteInt(22, 3000, 25), 'l');
  Init(22);
  EXPECT_EQ(GetIntConfig(22, 1), 7);
}

// The own node, or a stored NodeId outside 1..24, is no partner: the block
// is off, reports id-err and touches no row.
TEST_F(CrossCommBlocksTest, CrcvWithoutAPossiblePartnerIsOff) {
  for (std::int16_t node : {5, 0, 25, -3, 200}) {
    SCOPED_TRACE(node);
    ResetDevice();
    ClearEngineering();
    NvImage[NV_BOARD_OPTIONS] = BOARD_CAN;
    NvImage[NV_CAN_NODE] = 5;
    Place(CRCV, 22, 0);
    SetNewIntConfig(22, 1, node);
    Init(22);
    Calc(22, 3);
    EXPECT_EQ(State(22), 3);
    EXPECT_EQ(GetDigitalOutput(22, 1), 1);
    CollectCrcvBlocks();
    ReceiveCrossComm();
    for (int n = 0; n < CAN_NODE_ROWS; ++n) EXPECT_EQ(CanNodeTable[n].claimState, 0u) << n;
    for (int n = 0; n < CAN_NODE_ROWS; ++n) {
      if (n == kOwnNode) continue;  // the own row is the manager's
      EXPECT_EQ(CanNodeTable[n].nodeState, 0u) << n;
    }
  }
}

}  // namespace
