// C_TQ4x and TQ4x: the coupler of a TQ400/TQ416 unit and its channels.
#include <cstring>

#include "CanBlockFixture.h"
#include "runtime/can/CouplerChannel.h"

namespace {

constexpr int C_TQ4X = 58, TQ4X = 59;
constexpr std::uint32_t SDO_STATE_BYTE = 290;  // the coupler's request record in its private words

class CouplingBlocksTest : public CanBlockFixture {
 protected:
  // The coupler is placed and given NodeId 3, which differs from the own node 5, but is not
  // initialised. Each test calls Init itself, after any preparation it needs.
  void SetUp() override {
    CanBlockFixture::SetUp();
    Place(C_TQ4X, 21, 0);
    WriteInt(21, 3000, 3);
  }
  static std::uint8_t State() { return CanBlockFixture::State(21); }
  static unsigned char* Channel(int k) { return CouplerChannelRecord(21, static_cast<std::int32_t>(ChannelWord(k))); }
  // Shows node 3 as a TQ400 and answers every configuration write.
  void BringToRunning() {
    CanNodeRow& row = CanNodeTable[3];
    row.nodeState = 3;
    row.deviceNameIndex = 1;
    row.nmtState = 3;
    // Each pass completes an outstanding write before the next calc, so the coupler never waits
    // long enough to time out. The limit of 200 passes ends the loop if state 7 is never reached,
    // and the assertion then reports it.
    for (int i = 0; i < 200 && State() != 7; ++i) {
      unsigned char* w = PrivateWordsOf(21);
      if (le::LoadU32(w, SDO_STATE_BYTE) == SDO_BUSY) {
        le::StoreU32(w, SDO_STATE_BYTE, SDO_DONE);
        CanPendingRequests = 0;
      }
      Calc(21);
    }
    ASSERT_EQ(State(), 7);
  }
  // Registering an identifier the coupler already receives returns the same object, so bytes
  // written here are what its next calc reads. For node 3 the identifiers are 0x183 and 0x283.
  static unsigned char* Rx(int object) {
    return CanRefBytes(RegisterCanRxObject(3 + (object == 0 ? 0x180 : 0x280)), 8);
  }
  // Analog output 1 of the coupler carries the reference to channel 1, so wiring it to input 1
  // assigns that channel.
  std::int16_t Channel1Block(std::int16_t block) {
    Place(TQ4X, block);
    WireAnalog(block, 1, 21, 1);
    return block;
  }
};

TEST_F(CouplingBlocksTest, OutputsCarryTheChannelReferences) {
  Init(21);
  // A reference is block number * 1000 plus the word index of the channel record. Records are 9
  // words apart from word 69, so channel 16 is at 69 + 135 = 204 and gives 21204.
  EXPECT_EQ(GetAnalogOutput(21, 1), 21069.0f);
  EXPECT_EQ(GetAnalogOutput(21, 16), 21069.0f + 9 * 15);
  EXPECT_EQ(CanNodeTable[3].claimState, 1u);
  EXPECT_EQ(State(), 1);
  // The record indexes lie where the references say.
  EXPECT_EQ(Channel(1), InstanceBytes(21) + 2 * 69);
  // Word 70 lies inside the first record, not at its start, and channel 17 would lie past the last
  // record; both give null.
  EXPECT_EQ(CouplerChannelRecord(21, 70), nullptr);
  EXPECT_EQ(CouplerChannelRecord(21, ChannelWord(17)), nullptr);
}

TEST_F(CouplingBlocksTest, WithoutTheNodeIdErrFromThe12thCalc) {
  Init(21);
  Calc(21, 11);
  EXPECT_EQ(GetDigitalOutput(21, 2), 0);
  Calc(21);
  EXPECT_EQ(GetDigitalOutput(21, 2), 1);
}

TEST_F(CouplingBlocksTest, ConfigurationAndExchange) {
  Init(21);
  const std::int16_t t = Channel1Block(100);
  Init(t);
  BringToRunning();
  EXPECT_EQ(CanNodeTable[3].claimState, 3u);
  // Byte 0 is the channel number. Two-byte values arrive high byte first in tenths: FF 38 is -200
  // and gives -20.0, 00 64 is 100 and gives 10.0.
  const unsigned char m[8] = {1, 0xFF, 0x38, 0x11, 7, 0x10, 0x00, 0x64};
  std::memcpy(Rx(0), m, 8);
  Calc(21);
  EXPECT_EQ(GetDigitalOutput(21, 3), 1);
  Calc(t, 2);
  EXPECT_EQ(GetAnalogOutput(t, 1), -20.0f);
  EXPECT_EQ(GetAnalogOutput(t, 2), 10.0f);
  EXPECT_EQ(GetAnalogOutput(t, 3), 16.0f);
  EXPECT_EQ(GetAnalogOutput(t, 4), 7.0f);
  EXPECT_EQ(GetDigitalOutput(t, 2), 1);
  EXPECT_EQ(GetDigitalOutput(t, 3), 16);
  EXPECT_EQ(GetDigitalOutput(21, 4), 1);  // online
  EXPECT_EQ(GetDigitalOutput(21, 8), 1);  // di1
}

TEST_F(CouplingBlocksTest, AChannelBeyondTheCountClearsValidAndChangesNoRecord) {
  Init(21);
  BringToRunning();
  Calc(21);
  unsigned char before[COUPLER_CHANNELS][CHANNEL_RECORD_BYTES];
  for (int k = 1; k <= COUPLER_CHANNELS; ++k) std::memcpy(before[k - 1], Channel(k), CHANNEL_RECORD_BYTES);
  // Channel 9 is one more than the unit shown by BringToRunning has, so the message must be
  // dropped as a whole.
  const unsigned char m[8] = {9, 0x01, 0x00, 0xFF, 1, 1, 0x01, 0x00};
  std::memcpy(Rx(1), m, 8);
  Calc(21);
  EXPECT_EQ(GetDigitalOutput(21, 3), 0);
  for (int k = 1; k <= COUPLER_CHANNELS; ++k) {
    // The age may move with each calc without a message, so it is copied over and left out of the
    // comparison.
    Channel(k)[CH_AGE] = before[k - 1][CH_AGE];
    EXPECT_EQ(std::memcmp(before[k - 1], Channel(k), CHANNEL_RECORD_BYTES), 0) << k;
  }
}

TEST_F(CouplingBlocksTest, AnUnfinishedWriteResetsInTheTenthCycle) {
  Init(21);
  CanNodeTable[3].nodeState = 3;
  CanNodeTable[3].deviceNameIndex = 2;
  Calc(21, 3);  // 1 -> 2 -> 4, first write started
  ASSERT_EQ(State(), 4);
  ASSERT_EQ(le::LoadU32(PrivateWordsOf(21), SDO_STATE_BYTE), SDO_BUSY);
  // The calc that started the write does not count: nine more leave it waiting, and the tenth
  // gives up, returns to state 1 and sets the error output.
  Calc(21, 9);
  EXPECT_EQ(State(), 4);
  Calc(21);
  EXPECT_EQ(State(), 1);
  EXPECT_EQ(GetDigitalOutput(21, 2), 1);
}

TEST_F(CouplingBlocksTest, Tq4xSendsItsConnectedMaskBeforeRunning) {
  Init(21);
  const std::int16_t t = Channel1Block(100);
  FeedAnalog(t, 2, 12.5f);  // W
  FeedDigital(t, 1, 1);     // a/m
  Init(t);
  CanNodeTable[3].nodeState = 3;
  CanNodeTable[3].deviceNameIndex = 1;
  Calc(21, 3);  // configuring: state 4
  Calc(t, 2);
  // The two connected inputs appear as two bits of the mask. The values wait in the record with
  // the pending flag set while the coupler is still configuring; W is stored in tenths, so 12.5
  // becomes 125.
  EXPECT_EQ(Channel(1)[CH_CHANGES], 0x81);
  EXPECT_EQ(Channel(1)[CH_SEND_PENDING], 1);
  EXPECT_EQ(le::LoadU16(Channel(1), CH_W), 125);
  EXPECT_EQ(Channel(1)[CH_COMMANDS], 1);
}

TEST_F(CouplingBlocksTest, Tq4xNeedsAFreeRecordOfALiveCoupler) {
  Init(21);
  // It makes reference 23069 point at a block that exists, so that case fails because of the type
  // and not because the block is absent.
  Place(57, 23, 0);  // a block of another type among the coupler numbers
  struct Case {
    std::int16_t block;
    float reference;
    int etErr;
  } cases[] = {
      {100, 21069.0f, 0},          {101, 21069.0f, 1},  // the second on one output
      {102, 21070.0f, 1},                               // off the records
      {103, 21069.0f + 9 * 16, 1},                      // beyond channel 16
      {104, 22069.0f, 1},                               // no block
      {105, 23069.0f, 1},                               // not a coupler
      {106, 26069.0f, 1},          {107, NAN, 1},
  };
  // The order matters: block 100 takes the record of channel 1 first, which is why block 101 with
  // the same reference is refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    Place(TQ4X, c.block);
    FeedAnalog(c.block, 1, c.reference);
    FeedAnalog(c.block, 2, 50.0f);
    Init(c.block);
    EXPECT_EQ(GetDigitalOutput(c.block, 1), c.etErr);
  }
  // An et-err block writes nothing, whatever the coupler does.
  unsigned char before[2 * 176];
  std::memcpy(before, PrivateWordsOf(23), sizeof before);
  for (const Case& c : cases) Calc(c.block, 3);
  EXPECT_EQ(std::memcmp(before, PrivateWordsOf(23), sizeof before), 0);
}

TEST_F(CouplingBlocksTest, CouplerRefusals) {
  // A node claimed already.
  Init(21);
  Place(C_TQ4X, 22, 0);
  WriteInt(22, 3000, 3);
  Init(22);
  EXPECT_EQ(GetDigitalOutput(22, 1), 1);
  EXPECT_EQ(PrivateWordsOf(22)[0], 3);
  // The own node, and a stored NodeId outside 2..42: id-err, no row touched.
  for (std::int16_t node : {5, 1, 43, -7}) {
    SCOPED_TRACE(node);
    // Clears the claim block 21 holds on node 3, and those of earlier rounds, so that a claim
    // found below could only come from this Init.
    CanManagerInit();
    // Stores the number directly, because a normal parameter write would meet the limit check.
    SetNewIntConfig(22, 1, node);
    Init(22);
    EXPECT_EQ(GetDigitalOutput(22, 2), 1);
    EXPECT_EQ(PrivateWordsOf(22)[0], 3);
    Calc(22, 3);
    for (int n = 0; n < CAN_NODE_ROWS; ++n) EXPECT_EQ(CanNodeTable[n].claimState, 0u) << n;
  }
  NvImage[NV_BOARD_OPTIONS] = 0;
  // Node 4 is valid and unclaimed, so the absent CAN interface is the only reason left for the
  // refusal.
  WriteInt(22, 3000, 4);
  Init(22);
  EXPECT_EQ(GetDigitalOutput(22, 1), 1);
  EXPECT_EQ(PrivateWordsOf(22)[0], 3);
}

}  // namespace
