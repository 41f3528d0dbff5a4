// The CANopen manager over a scripted stack and over the stubs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "interfaces/LeBytes.h"
#include "runtime/can/CanManager.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/engine/NvImage.h"
#include "runtime/device/DeviceRunStates.h"
#include "support/DeviceHarness.h"
#include "support/ScriptedCanStack.h"

namespace {

class CanManagerTest : public ::testing::Test {
 protected:
  // Node and setting are put into the image ahead of CanManagerInit, because their effects are
  // expected from that call: record 0 goes to node 5, and setting 4 gives the bit rate in the
  // start message.
  void SetUp() override {
    ResetDevice();
    NvImage[NV_CAN_NODE] = 5;
    NvImage[NV_CAN_SETTING] = 4;
    CanManagerInit();
  }
  void TearDown() override { ResetDevice(); }
  ScriptedCanStack& Stack() { return scripted_.stack; }

  // A request record of the test's own in the CAN area's last manager record.
  CanRef Record(int node, std::uint16_t index = 0x1000) {
    // Every call hands out the same record 42 and wipes it first, so a test can hold just one
    // request of its own at a time. The requests for records 1 to 10 below do not collide with it.
    const CanRef ref = CanManagerRecord(42);
    unsigned char* r = CanRefBytes(ref, SDO_RECORD_BYTES);
    std::memset(r, 0, SDO_RECORD_BYTES);
    r[SDO_NODE] = static_cast<std::uint8_t>(node);
    le::StoreU16(r, SDO_INDEX, index);
    le::StoreU16(r, SDO_SIZE, 2);
    return ref;
  }

  // As a member, the scripted stack is in place before SetUp runs and stays until after TearDown,
  // so it records what CanManagerInit sends and still stands during the last ResetDevice.
  ScopedCanStack scripted_;
};

TEST_F(CanManagerTest, InitStartsTheStackWithTheBitRateAndRecordZero) {
  ASSERT_EQ(Stack().Sent(1).size(), 1u);
  const CanMessage m = Stack().Sent(1)[0];
  // Bytes 6 to 9 hold the rate twice, low byte first: 0x7D, 0 is 125, the kbit/s figure that the
  // stub test below reads for the same setting 4.
  EXPECT_EQ(std::vector<int>(m.begin() + 6, m.begin() + 11), (std::vector<int>{0x7D, 0, 0x7D, 0, 1}));
  ASSERT_EQ(Stack().transfers.size(), 1u);
  EXPECT_EQ(Stack().transfers[0].node, 5);
  EXPECT_EQ(Stack().transfers[0].index, 0x1F80);
  EXPECT_EQ(Stack().transfers[0].data, (std::vector<unsigned char>{1, 0, 0, 0}));
  EXPECT_EQ(CanNodeTable[5].nodeState, 3u);
  EXPECT_EQ(CanNodeTable[5].deviceNameIndex, 4);
  EXPECT_EQ(CanIsNmtMaster, 0);
}

TEST_F(CanManagerTest, ObjectRegistration) {
  const CanRef rx = RegisterCanRxObject(0x185);
  EXPECT_NE(rx, 0u);
  EXPECT_EQ(RegisterCanRxObject(0x185), rx);  // receivers share a buffer
  const CanRef tx = RegisterCanTxObject(0x185);
  EXPECT_NE(tx, 0u);
  EXPECT_EQ(RegisterCanTxObject(0x185), 0u);  // one sender per identifier
  // Identifier 0x185 already holds one buffer in each direction, so these 38 bring both tables to
  // 39 entries. The next new identifier, 0x300, then finds no room, whereas a receiver that is
  // already known is still found.
  for (std::uint32_t id = 0x200; id < 0x200 + 38; ++id) {
    EXPECT_NE(RegisterCanRxObject(id), 0u);
    EXPECT_NE(RegisterCanTxObject(id), 0u);
  }
  EXPECT_EQ(RegisterCanRxObject(0x300), 0u);  // the 40th
  EXPECT_EQ(RegisterCanTxObject(0x300), 0u);
  EXPECT_EQ(RegisterCanRxObject(0x185), rx);
  // Buffers are 8 bytes apart inside the CAN area.
  EXPECT_EQ(RegisterCanRxObject(0x200), rx + 8);
}

TEST_F(CanManagerTest, TheTwelfthRequestIsRefused) {
  EXPECT_EQ(CanPendingRequests, 1);  // record 0
  // Record 0 from the start is still unanswered and counts as the first request. Ten more make 11,
  // after which both ways of starting a request must refuse and leave the caller's record idle.
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(StartSdoRequest(CanManagerRecord(n)), 1) << n;
  EXPECT_EQ(CanPendingRequests, 11);
  EXPECT_EQ(StartSdoRequest(Record(12)), 0);
  EXPECT_EQ(QueueCanMessage(Record(12)), 0);
  EXPECT_EQ(CanLoadU32(CanManagerRecord(42)), SDO_IDLE);
}

TEST_F(CanManagerTest, ARefusedTransferLeavesTheRecordIdle) {
  // Two refusals are covered: the stack rejecting the transfer itself, and a busy stack. In both
  // the count must stay at 1, since a slot kept for a failed request would be lost to later ones.
  Stack().refuseTransfers = true;
  EXPECT_EQ(StartSdoRequest(Record(3)), 0);
  EXPECT_EQ(CanLoadU32(CanManagerRecord(42)), SDO_IDLE);
  Stack().busy = true;
  EXPECT_EQ(QueueCanMessage(Record(3)), 0);
  EXPECT_EQ(CanPendingRequests, 1);
}

// A node outside 0..42 (an image value, a record byte) has no row and no
// request slot.
TEST_F(CanManagerTest, NodesWithoutRowAreRefused) {
  EXPECT_EQ(CanRow(43), nullptr);
  EXPECT_EQ(StartSdoRequest(Record(43)), 0);
  EXPECT_EQ(QueueCanMessage(Record(200)), 0);
  EXPECT_EQ(StartSdoRequest(12345), 0);  // not a reference
  EXPECT_EQ(CanPendingRequests, 1);

  ResetDevice();
  NvImage[NV_CAN_NODE] = 200;
  NvImage[NV_CAN_SETTING] = 12;
  // Without this the start message sent in SetUp would still be listed, and the size of 1 expected
  // below would not stand for the second start alone.
  Stack().sent.clear();
  CanManagerInit();
  ASSERT_EQ(Stack().Sent(1).size(), 1u);
  EXPECT_EQ(Stack().Sent(1)[0][6], 0);  // rate index outside 0..8 sends 0
  EXPECT_EQ(Stack().Sent(1)[0][8], 0);
  EXPECT_EQ(CanPendingRequests, 0);  // record 0 for node 200 refused
  for (const CanNodeRow& row : CanNodeTable) EXPECT_EQ(row.nodeState, 0u);
}

// One outcome of a name request. The name, state and abort code are written into the record as if
// the transfer had just ended; index and shown are what the node's row must hold afterwards.
struct NameCase {
  std::string name;     // answered name; empty with abort
  std::uint32_t state;  // record state after the transfer
  std::uint32_t abort;
  int index;  // deviceNameIndex, -1: row reset
  std::string shown;
};

TEST_F(CanManagerTest, DeviceNames) {
  // A known name may be shown as another text (QL7304 becomes BOX I/O). An unknown one gets index
  // 9 and is cut to 8 characters, so the 13 of ABCDEFGHIJKLM become ABCDEFGH. Abort 0x206 still
  // yields a usable row with an empty name, while abort 0x503 and an empty answer reset the row.
  const NameCase cases[] = {
      {"TQ400__", SDO_DONE, 0, 1, "TQ400__"},
      {"QL7304", SDO_DONE, 0, 6, "BOX I/O"},
      {"XYZ", SDO_DONE, 0, 9, "XYZ"},
      {"ABCDEFGHIJKLM", SDO_DONE, 0, 9, "ABCDEFGH"},
      {"", SDO_FAILED, 0x206, 8, ""},
      {"", SDO_FAILED, 0x503, -1, ""},
      {"", SDO_DONE, 0, -1, ""},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name + " " + std::to_string(c.abort));
    CanNodeTable[3] = CanNodeRow{};
    CanNodeTable[3].nodeState = 1;
    CanNodeTable[3].claimState = 1;
    CanNodeTable[3].emergencyCount = 2;
    // The check for node 3 takes its answer from manager record 3, so the answer must be laid down
    // there and not in the test's record 42.
    unsigned char* r = CanRefBytes(CanManagerRecord(3), SDO_RECORD_BYTES);
    std::memset(r, 0, SDO_RECORD_BYTES);
    le::StoreU32(r, SDO_STATE, c.state);
    le::StoreU16(r, SDO_SIZE, static_cast<std::uint16_t>(c.name.size()));
    std::memcpy(r + SDO_DATA, c.name.data(), c.name.size());
    le::StoreU32(r, SDO_ABORT, c.abort);
    canman::CheckNodeDeviceName(3);
    const CanNodeRow& row = CanNodeTable[3];
    EXPECT_EQ(le::LoadU32(r, SDO_STATE), SDO_IDLE);
    if (c.index < 0) {
      EXPECT_EQ(row.nodeState, 0u);
      EXPECT_EQ(row.claimState, 1u);  // still wanted
      EXPECT_EQ(row.deviceNameIndex, 0);
      EXPECT_EQ(row.emergencyCount, 2 * 0);
      continue;
    }
    EXPECT_EQ(row.deviceNameIndex, c.index);
    // The length is bounded by 10, so the comparison does not rely on a terminator inside the name
    // field.
    EXPECT_EQ(std::string(row.deviceName, strnlen(row.deviceName, 10)), c.shown);
    EXPECT_EQ(row.guardCounter, 20);
    EXPECT_EQ(row.emergencyCount, 0);
    EXPECT_EQ(row.nodeState, 3u);
    EXPECT_EQ(row.nmtState, 1u);  // assigned: claimed by a block
  }
}

TEST_F(CanManagerTest, BootUpOfAUnitOfTheOwnFamily) {
  // The claim is what makes the manager look after node 9. Node 10 sends the very same boot-up
  // without a claim, and its row stays at state 0.
  CanNodeTable[9].claimState = 1;
  Stack().Queue(16, {9, 0, 0, 0, 'T', 'Q', '6', '3', '+'});
  Stack().Queue(16, {10, 0, 0, 0, 'T', 'Q', '6', '3', '+'});  // not looked after
  Stack().Queue(16, {9, 0x81, 0x10, 1, 2, 3, 4, 5, 6});       // emergency
  canman::CanEventLoop();
  EXPECT_EQ(CanNodeTable[9].deviceNameIndex, 4);
  // The status list names it as a name request would have.
  EXPECT_EQ(std::string(CanNodeTable[9].deviceName, strnlen(CanNodeTable[9].deviceName, 10)), "TQ63plus");
  EXPECT_EQ(CanNodeTable[9].guardCounter, 20);
  EXPECT_EQ(CanNodeTable[9].nodeState, 3u);
  EXPECT_EQ(CanNodeTable[9].emergencyCount, 1);
  // The first four emergency bytes 0x81, 0x10, 1, 2 are packed low byte first, which gives
  // 0x02011081.
  EXPECT_EQ(CanNodeTable[9].emergencyData[0], 0x02011081u);
  EXPECT_EQ(CanNodeTable[10].nodeState, 0u);

  // State 0 lets the next boot-up be judged afresh. Its text TQ400 is not the TQ63+ accepted
  // above, so the node goes to state 4 instead of 3.
  CanNodeTable[9].nodeState = 0;
  Stack().Queue(16, {9, 0, 0, 0, 'T', 'Q', '4', '0', '0'});
  canman::CanEventLoop();
  EXPECT_EQ(CanNodeTable[9].nodeState, 4u);
}

// Events name nodes and sizes from outside: a node without row, an event for
// a request that does not exist and an oversized upload change nothing
// beyond the record.
TEST_F(CanManagerTest, EventsAreCheckedWhereTheyEnter) {
  CanIsNmtMaster = 1;
  Stack().Queue(16, {60, 0, 0, 0, 'T', 'Q', '6', '3', '+'});
  Stack().Queue(18, {4, 99, 3});
  Stack().Queue(41, {250});
  Stack().Queue(6, {7, 0, 0x08, 0x10});  // no request for node 7
  Stack().Queue(9, {8, 0, 0x08, 0x10, 0, 0, 0, 0, 0xFF, 0xFF});
  Stack().Queue(18, {3, 8, 1, 2, 3, 4, 5, 6, 7, 8});
  canman::CanEventLoop();
  // None of the six events may release a slot: the one request still counted is record 0 from the
  // start.
  EXPECT_EQ(CanPendingRequests, 1);

  ASSERT_EQ(QueueCanMessage(Record(8, 0x1008)), 1);
  // The message is filled in by hand because the data runs up to byte 65. Node and index must
  // equal those of the queued request, or the answer would not be matched to it.
  CanMessage upload{};
  upload[0] = 9;
  upload[2] = 8;
  upload[4] = 0x08;
  upload[5] = 0x10;
  upload[10] = 0xF4;  // 500 bytes
  upload[11] = 0x01;
  // Each data byte holds its own position in the message, and data starts at byte 12. Of the 500
  // announced bytes 13 are kept, so the last one, SDO_DATA + 12, comes from byte 24 and must read
  // 24.
  for (int i = 12; i < 66; ++i) upload[i] = static_cast<unsigned char>(i);
  Stack().events.push_back(upload);
  canman::CanEventLoop();
  const unsigned char* r = CanRefBytes(CanManagerRecord(42), SDO_RECORD_BYTES);
  EXPECT_EQ(le::LoadU32(r, SDO_STATE), SDO_DONE);
  EXPECT_EQ(le::LoadU16(r, SDO_SIZE), 13);
  EXPECT_EQ(r[SDO_DATA + 12], 24);
  EXPECT_EQ(r[SDO_ABORT], 0);  // nothing past the data
  // The finished upload gave its slot back: the count rose to 2 with the request and is now down
  // to record 0 again.
  EXPECT_EQ(CanPendingRequests, 1);
}

TEST_F(CanManagerTest, AbortOfAPendingRequest) {
  ASSERT_EQ(QueueCanMessage(Record(8, 0x1008)), 1);
  // The payload carries node 8, the code 0x606 low byte first and, at its end, index 0x1008, the
  // same as in the request it aborts.
  Stack().Queue(18, {3, 8, 0x06, 0x06, 0, 0, 1, 0, 0x08, 0x10});
  Stack().Queue(16, {8, 1, 0, 0, 0, 0, 0, 0, 0});  // not reached: the loop ends
  // With the row claimed, the queued emergency would be counted if the loop read on. A count of 0
  // together with one event left over therefore shows that the loop stopped at the abort.
  CanNodeTable[8].claimState = 1;
  canman::CanEventLoop();
  const unsigned char* r = CanRefBytes(CanManagerRecord(42), SDO_RECORD_BYTES);
  EXPECT_EQ(le::LoadU32(r, SDO_STATE), SDO_FAILED);
  EXPECT_EQ(le::LoadU32(r, SDO_ABORT), 0x606u);
  EXPECT_EQ(Stack().Sent(24).size(), 1u);
  EXPECT_EQ(CanNodeTable[8].emergencyCount, 0);
  EXPECT_EQ(Stack().events.size(), 1u);
}

TEST(CanManagerStubs, RunStartsTheManagerThatWaitsForRecordZero) {
  DeviceHarness dev;
  dev.Boot(EngineeringBuilder().Blocks("100 ABSV g1"), {.tqx = 4, .canNode = 5, .canRate = 4});
  ASSERT_TRUE(dev.RunUntilRunning());
  EXPECT_EQ(NvImage[NV_BOARD_OPTIONS] & BOARD_CAN, BOARD_CAN);
  EXPECT_EQ(OwnCanNode(), 5);
  // No scripted stack is installed here, so nothing completes record 0. The manager must still be
  // in state 1 after 30 further cycles, although its own row is already set up.
  dev.Cycles(30);
  EXPECT_EQ(CanMasterState, 1u);
  EXPECT_EQ(CanNodeTable[5].nodeState, 3u);
  EXPECT_EQ(CanBitRateKbit(CanBitRateIndex()), 125);
}

TEST(CanManagerStubs, ScriptedStartSendsStartAndOwnName) {
  for (int node : {1, 5}) {
    SCOPED_TRACE(node);
    ScopedCanStack scripted;
    DeviceHarness dev;
    dev.Boot(EngineeringBuilder().Blocks("100 ABSV g1"), {.tqx = 4, .canNode = node, .canRate = 4});
    ASSERT_TRUE(dev.RunUntilRunning());
    scripted.stack.sent.clear();
    // State 0 makes the next cycle start the manager anew. The list was emptied just before, so
    // the messages counted below belong to this one start.
    CanMasterState = 0;
    dev.Cycle();
    ASSERT_EQ(scripted.stack.Sent(1).size(), 1u);
    const CanMessage m = scripted.stack.Sent(1)[0];
    EXPECT_EQ(std::vector<int>(m.begin() + 6, m.begin() + 11), (std::vector<int>{0x7D, 0, 0x7D, 0, 1}));
    const auto names = scripted.stack.Sent(15);
    // Node 1 sends no name message, whereas node 5 sends one, whose text from byte 5 on is the
    // TQ63+ that a manager expects in a boot-up event.
    EXPECT_EQ(names.size(), node == 1 ? 0u : 1u);
    if (!names.empty()) {
      EXPECT_EQ(std::string(names[0].begin() + 5, names[0].begin() + 10), "TQ63+");
    }
    EXPECT_EQ(CanMasterState, 1u);
  }
}

}  // namespace
