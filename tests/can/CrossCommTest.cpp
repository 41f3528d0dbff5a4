// Cross-communication between instances: the peer record, loopback through
// the host fake, a record delivered during the send, and two units in one
// process.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "interfaces/LeBytes.h"
#include "runtime/can/CrossComm.h"
#include "runtime/device/DeviceCycle.h"
#include "runtime/engine/DeviceStatus.h"
#include "runtime/engine/NvImage.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/device/DeviceRunStates.h"
#include "support/DeviceHarness.h"
#include "support/UnitPair.h"

namespace {

// Copies the bit pattern without converting, so that NaNs, which compare unequal as floats, and
// -0.0, which equals 0.0, can be told apart.
std::uint32_t Bits(float f) {
  std::uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}
// A missing output gives 0xDEADBEEF instead of 0, so it cannot pass for an output that holds zero.
std::uint32_t OutputBits(std::int16_t block, std::uint8_t n) {
  unsigned char* p = nullptr;
  return GetAnalogOutputPtr(block, n, &p) ? le::LoadU32(p, 0) : 0xDEADBEEF;
}

// Boots one unit and runs it to the coupling start.
void BootToCoupling(DeviceHarness& dev, const char* blocks, int node = 5) {
  EngineeringBuilder b;
  b.Blocks(blocks).RunStop(2);
  ASSERT_TRUE(dev.Boot(b, {.tqx = 4, .canNode = node}).ok);
  ASSERT_EQ(NvImage[NV_CAN_NODE], node);
  // Coupling begins some cycles after the boot, counted by CouplingStartCounter; 200 is just a
  // bound for a unit that does not get there.
  for (int i = 0; i < 200 && !CouplersActive; ++i) dev.Cycle();
  ASSERT_TRUE(CouplersActive);
  ASSERT_TRUE(dev.RunUntilRunning());
  dev.Cycles(6);  // the CRCV hand-shake
}

TEST(CrossComm, TheRecordCarriesEachCsendInItsEntry) {
  DeviceHarness dev;
  BootToCoupling(dev,
                 "100 ADSU g1 f5=1.5; 101 ADSU g1 p100 f5=-2; 102 NOT g1 p101; 21 CSEND g0 x1=100.1 x9=101.1 d1=102.1 "
                 "d9=102.1; 25 CSEND g0 x2=101.1");
  dev.Cycles(4);
  const std::vector<std::uint8_t> r = dev.HostFake().sentToPeers.back();
  ASSERT_EQ(r.size(), PEER_RECORD_BYTES);
  EXPECT_EQ(le::LoadU16(r.data(), 0), 5);
  // An entry takes 40 bytes from offset 2: the block number, nine floats and a status word. CSEND
  // 25 lands at 82 and not at 42, so its place follows from its block number and not from how many
  // CSENDs exist; the unused entry between stays zero.
  EXPECT_EQ(le::LoadI16(r.data(), 2), 21);
  EXPECT_EQ(le::LoadF32(r.data(), 4), 1.5f);    // value 1
  EXPECT_EQ(le::LoadF32(r.data(), 36), -2.0f);  // value 9
  // The high byte of the status carries digital values 1 to 8 and the low byte carries value 9.
  // Here d1 sets bit 8 and d9 sets bit 0, which makes 0x0101.
  EXPECT_EQ(le::LoadU16(r.data(), 40), 0x0101);
  EXPECT_EQ(le::LoadI16(r.data(), 82), 25);
  EXPECT_EQ(le::LoadF32(r.data(), 82 + 2 + 4), -2.0f);  // value 2 of CSEND 25
  for (std::uint32_t i = 42; i < 82; ++i) EXPECT_EQ(r[i], 0) << i;
  for (std::uint32_t i = 122; i < PEER_RECORD_BYTES; ++i) EXPECT_EQ(r[i], 0) << i;
  // The own row is marked present.
  EXPECT_EQ(CanNodeTable[5].nmtState, 3u);
}

TEST(CrossComm, WithoutCsendTheRecordIsSentFromThe49thCycle) {
  DeviceHarness dev;
  dev.Boot(EngineeringBuilder().Blocks("100 ABSV g1").RunStop(2), {.tqx = 4, .canNode = 9});
  int cycles = 0;
  while (dev.HostFake().Calls("SendToPeers") == 0 && cycles < 200) {
    dev.Cycle();
    ++cycles;
  }
  EXPECT_EQ(CouplingStartCounter, COUPLING_START_DELAY);
  dev.Cycles(3);
  // One send ended the loop and three cycles followed, so 4 calls mean one record per cycle. With
  // no CSEND in the unit it holds nothing but the node number.
  EXPECT_EQ(dev.HostFake().Calls("SendToPeers"), 4);
  std::vector<std::uint8_t> expected(PEER_RECORD_BYTES, 0);
  expected[0] = 9;
  EXPECT_EQ(dev.HostFake().sentToPeers.back(), expected);
}

// In a booted unit the CAN manager runs before the blocks and cross-
// communication after them: CSEND's valid must still say that its unit is on
// the bus in every cycle while cross-communication runs, and the row must
// follow the stack again once the engineering stops.
TEST(CrossComm, CsendIsValidInEveryCycleWhileCrossCommunicationRuns) {
  DeviceHarness dev;
  BootToCoupling(dev, "100 ABSV g1; 21 CSEND g0 x1=100.1");
  ASSERT_NE(CanMasterState, 0u);  // the manager runs
  for (int i = 0; i < 45; ++i) {
    dev.Cycle();
    ASSERT_EQ(GetDigitalOutput(21, 1), 1) << "cycle " << i;
    ASSERT_EQ(CanNodeTable[5].nmtState, 3u) << "cycle " << i;
  }
  // Stopping ends cross-communication, which was what kept the own row at 3. Two cycles later the
  // row must show the stack's view again.
  RunSwitch = SWITCH_STOP;
  dev.Cycles(2);
  EXPECT_EQ(CanNodeTable[5].nmtState, 0u);  // the stack without a bus reports nothing
}

// Loopback: the unit's own record, given another sender, comes back in.
class Loopback : public ::testing::Test {
 protected:
  // The CRCV listens to node 9 while the unit itself is node 5, so a record has to name 9 as its
  // sender to be taken. Block 22 reads the entry of CSEND 21.
  void SetUp() override { BootToCoupling(dev_, "102 NOT g1; 21 CSEND g0 d1=102.1; 22 CRCV g0 k1=9"); }
  // Fills the first entry, that of CSEND 21, for sender 9. Values left out stay 0. At most nine
  // fit, since 4 + 9 * 4 = 40 is where the status word begins.
  std::vector<std::uint8_t> Record(std::initializer_list<std::uint32_t> values, std::uint16_t status) {
    std::vector<std::uint8_t> r(PEER_RECORD_BYTES, 0);
    le::StoreU16(r.data(), 0, 9);
    le::StoreI16(r.data(), 2, 21);
    std::uint32_t off = 4;
    for (std::uint32_t v : values) le::StoreU32(r.data(), off, v), off += 4;
    le::StoreU16(r.data(), 40, status);
    return r;
  }
  DeviceHarness dev_;
};

TEST_F(Loopback, ValuesArriveBitForBit) {
  std::vector<std::uint8_t> r = dev_.HostFake().sentToPeers.back();
  le::StoreU16(r.data(), 0, 9);
  StorePeerRecord(r.data(), r.size());
  dev_.Cycles(3);
  EXPECT_EQ(GetDigitalOutput(22, 3), 1);  // di 1 of the own CSEND

  // These patterns would not all survive float arithmetic: a NaN can lose its payload and 1e-40
  // may be flushed to zero. Comparing bits shows that values are copied on the whole way to the
  // outputs.
  const std::uint32_t patterns[] = {Bits(NO_VALUE_F), Bits(OverflowValue), Bits(-OverflowValue), Bits(-0.0f),
                                    0x7FC00001u,      Bits(1e-40f),        0xFFFFFFFFu,          0,
                                    Bits(3.25f)};
  const auto rec = Record({patterns[0], patterns[1], patterns[2], patterns[3], patterns[4], patterns[5], patterns[6],
                           patterns[7], patterns[8]},
                          0x0101);
  StorePeerRecord(rec.data(), rec.size());
  dev_.Cycles(2);
  for (std::uint8_t j = 1; j <= 9; ++j) EXPECT_EQ(OutputBits(22, j), patterns[j - 1]) << int(j);
  EXPECT_EQ(GetDigitalOutput(22, 3), 1);   // do 1
  EXPECT_EQ(GetDigitalOutput(22, 11), 1);  // do 9
  EXPECT_EQ(GetDigitalOutput(22, 4), 0);
  EXPECT_EQ(GetDigitalOutput(22, 2), 1);  // valid

  // 0x0500 sets bits 8 and 10, which are digital values 1 and 3, so outputs 3 and 5 go high.
  // Output 11, fed from bit 0, must drop from the 1 it had before.
  const auto a5 = Record({}, 0x0500);
  StorePeerRecord(a5.data(), a5.size());
  dev_.Cycles(2);
  const int expected[8] = {1, 0, 1, 0, 0, 0, 0, 0};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(GetDigitalOutput(22, static_cast<std::uint8_t>(3 + k)), expected[k]) << k;
  EXPECT_EQ(GetDigitalOutput(22, 11), 0);
}

TEST_F(Loopback, ARecordOfAnotherSizeClearsTheReceivedRecordAndTheCrcvKeepsItsValues) {
  const auto rec = Record({Bits(2.5f)}, 0);
  StorePeerRecord(rec.data(), rec.size());
  dev_.Cycles(2);
  EXPECT_EQ(GetAnalogOutput(22, 1), 2.5f);
  std::vector<std::uint8_t> longer(rec);
  longer.push_back(0);
  StorePeerRecord(longer.data(), 201);
  for (std::uint8_t byte : ReceivedPeerRecord) ASSERT_EQ(byte, 0);
  // A good record goes in again first, so that the second wrong size also has something to clear
  // and the zeros are not left over from the first.
  StorePeerRecord(rec.data(), rec.size());
  StorePeerRecord(longer.data(), longer.size());
  for (std::uint8_t byte : ReceivedPeerRecord) ASSERT_EQ(byte, 0);
  dev_.Cycles(3);
  EXPECT_EQ(GetAnalogOutput(22, 1), 2.5f);
}

TEST_F(Loopback, ARecordDeliveredDuringTheSendIsAppliedInTheSameCycle) {
  const auto rec = Record({Bits(7.0f)}, 0);
  // The callback stores the record while the unit is inside its own send. It holds rec by
  // reference, so it is taken out again before the test function ends.
  dev_.HostFake().onSendToPeers = [&rec](const void*, std::size_t) { StorePeerRecord(rec.data(), rec.size()); };
  dev_.Cycle();
  dev_.HostFake().onSendToPeers = nullptr;
  const unsigned char* w = PrivateWordsOf(22);
  ASSERT_NE(w, nullptr);
  // The value is read through the block's private references because cross-communication runs
  // after the blocks: the output itself would show it one calculation later.
  EXPECT_EQ(CanLoadU32(le::LoadU32(w, XCOMM_VALUE_REFS)), Bits(7.0f));
}

TEST(CrossComm, TwoUnitsInOneProcess) {
  UnitPair pair;
  ASSERT_TRUE(pair.Boot(0, CrossCommFixtureA(), CrossCommOptionsA()).ok);
  ASSERT_TRUE(pair.Boot(1, CrossCommFixtureB(), CrossCommOptionsB()).ok);
  pair.Cycles(80);

  // The block and node accessors work on the state of the active unit, so Activate has to come
  // before each group of checks.
  pair.Activate(1);
  EXPECT_EQ(GetAnalogOutput(22, 1), 12.5f);
  EXPECT_EQ(GetAnalogOutput(24, 1), 0.0f);  // A has no CSEND 23
  EXPECT_EQ(GetAnalogOutput(26, 1), 0.0f);  // node 6 sends nothing
  for (int node : {5, 6}) {
    EXPECT_EQ(CanNodeTable[node].nodeState, 3u) << node;
    EXPECT_EQ(CanNodeTable[node].nmtState, 3u) << node;
    EXPECT_EQ(CanNodeTable[node].deviceNameIndex, 4) << node;
    EXPECT_EQ(std::string(CanNodeTable[node].deviceName, strnlen(CanNodeTable[node].deviceName, 10)), "TQ63plus")
        << node;
  }
  pair.Activate(0);
  EXPECT_EQ(GetAnalogOutput(24, 1), -4.5f);

  // The snapshot brings a unit back exactly.
  pair.Activate(1);
  // Ten cycles move the unit on between saving and restoring. The second snapshot can equal the
  // first byte for byte only if restoring brings back all that a snapshot contains.
  std::vector<unsigned char> before(DeviceStateSize()), after(DeviceStateSize());
  SaveDeviceState(before.data(), before.size());
  pair.Unit(1).Cycles(10);
  RestoreDeviceState(before.data(), before.size());
  SaveDeviceState(after.data(), after.size());
  EXPECT_EQ(after, before);
}

}  // namespace
