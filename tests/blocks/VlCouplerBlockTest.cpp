// C_VL5x: the remote-I/O coupler block, run against the rack exchange that
// completes its requests as the simulation does.
#include <cstring>
#include <vector>

#include "CanBlockFixture.h"
#include "runtime/io/Couplers.h"
#include "runtime/io/RemoteIoRecords.h"
#include "runtime/io/VlSlotRecord.h"
#include "support/FakeHost.h"

namespace {

// Node 32 is the number a newly placed coupler holds in its configuration, so tests that don't
// store another one find their node in this row of the node table.
constexpr std::int16_t kCoupler = 21;
constexpr std::int16_t kNode = 32;
// Private-word bytes of the coupler a test looks at.
constexpr std::uint32_t STEP = 1, STEP_INDEX = 610, VARIANT = 616, RX_BUFFERS = 617, TX_BUFFERS = 641;
// The four module lists (DI, AI, DO, AO) follow each other, 8 bytes each.
constexpr std::uint32_t DI_LIST = 661, IN_OBJECTS = 693;
constexpr std::uint32_t DUMMY_RX = 725;
// Numbers of the coupler's digital outputs.
enum { ET_ERR = 1, ID_ERR = 2, VALID = 3 };

// Drives coupler block 21 by hand: Init claims the node, ConfigureCouplers sets up the rack, and
// Cycle then alternates the block's calc with the exchange that answers its requests. Tests follow
// the block's state: 0 not started, 1 started, 2 reading the rack, 4 downloading parameters, 6 and
// then 7 running, 3 a start error. Calling Calc without the exchange leaves a request in flight,
// so that a test can answer it itself or let it time out.
class VlCouplerBlockTest : public CanBlockFixture {
 protected:
  // The coupler is placed but not started, so a test can still change its stored configuration or
  // the node table before it calls Init.
  void SetUp() override {
    CanBlockFixture::SetUp();
    Place(VL_COUPLER_TYPE, kCoupler, 0);
  }
  static unsigned char* W(std::int16_t b = kCoupler) { return PrivateWordsOf(b); }
  static std::uint8_t State() { return CanBlockFixture::State(kCoupler); }
  static unsigned char* Record(int slot) { return VlSlotRecordOf(kCoupler, slot); }
  static unsigned char* Request() { return VlCouplerRequestRecord(kCoupler); }
  // One device cycle as the coupler sees it: its calc, then the exchange.
  static void Cycle(int n = 1) {
    // The order matters: a request issued by the calc is completed by the exchange of the same
    // cycle, and the next calc sees the answer. This gives the one request per cycle that the
    // cycle counts in the tests rely on.
    for (int i = 0; i < n; ++i) {
      Calc(kCoupler);
      ExchangeCouplers();
    }
  }
  // Starts the coupler and configures the rack with module codes set
  // directly (no module blocks).
  static void StartWithCodes(std::initializer_list<std::int16_t> codes) {
    Init(kCoupler);
    ConfigureCouplers(0);
    int i = 0;
    // Element 0 belongs to slot 1. The codes must be in place before the first Cycle, because the
    // coupler reads them while in state 2.
    for (std::int16_t c : codes) VlRackNodes[0].moduleCode[i++] = c;
  }
  // Cycles until the coupler leaves state 2.
  static void ReadInfo() {
    // The limit of 30 cycles keeps a stuck coupler from hanging the test; callers check for state
    // 4 afterwards.
    for (int i = 0; i < 30 && (State() == 1 || State() == 2); ++i) Cycle();
  }
  // A request list of n entries laid into another instance's private words,
  // handed to slot as a module block would, judged as accepted.
  static unsigned char* GiveList(int slot, int n, std::int16_t host = 22) {
    // The host block is placed on first use and then shared by later calls.
    if (!BlockExists(host)) Place(58, host, 0);  // a C_TQ4x: private words, no coupler of the rack
    // Each slot gets its own 60 bytes in the host, so slot 2 starts at byte 220. The count and n
    // entries must fit in them, or the list runs into that of the next slot.
    unsigned char* list = W(host) + 100 + 60 * slot;
    le::StoreI16(list, 0, static_cast<std::int16_t>(n));
    for (int k = 0; k < n; ++k) {
      unsigned char* e = list + 2 + VL_ENTRY_BYTES * k;
      e[VL_ENTRY_SEND] = 1;
      e[VL_ENTRY_SUB_INDEX] = static_cast<std::uint8_t>(slot);
      le::StoreU16(e, VL_ENTRY_INDEX, static_cast<std::uint16_t>(0x6110 + k));
      le::StoreU16(e, VL_ENTRY_SIZE, 2);
    }
    // The record refers to the list in place, so the coupler's send and done marks appear in the
    // host's bytes. Callers do this after Init and before ConfigureCouplers.
    le::StoreU32(Record(slot), VL_SLOT_PARAM_LIST, VlListRefOf(list));
    Record(slot)[VL_SLOT_ACCEPTANCE] = VL_ACCEPTED;
    // Skips the two-byte count, so callers index entries from 0.
    return list + 2;
  }

 private:
  ScopedFakeHost fake_;
};

TEST_F(VlCouplerBlockTest, SlotOutputsNameTheRecordsInsideTheInstance) {
  Place(VL_COUPLER_TYPE, 23, 0);
  Place(58, 22, 0);  // a C_TQ4x: no slot records
  Init(23);
  EXPECT_EQ(le::LoadU16(InstanceBytes(23), 2), 418);
  // An output value is block number * 1000 plus the word offset of the slot record. Records start
  // at word 47 and are 27 words apart, so slot 9 of block 23 gives 23000 + 263 = 23263.
  for (int n = 1; n <= 9; ++n) EXPECT_EQ(GetAnalogOutput(23, static_cast<std::uint8_t>(n)), 23047.0f + 27 * (n - 1));
  EXPECT_EQ(W(23), InstanceBytes(23) + 2 * 46);
  EXPECT_EQ(VlSlotRecordAt(23, 47), InstanceBytes(23) + 2 * 47);
  EXPECT_EQ(VlSlotRecordAt(23, 263), InstanceBytes(23) + 2 * 263);
  EXPECT_EQ(VlCouplerRequestRecord(23), W(23) + 578);
  // References that must not resolve: word 48 lies inside a record, 290 would be a tenth slot, 20
  // lies before the first record, block 22 is of another type, and blocks 24, 20 and 100 don't
  // exist.
  for (const auto& [coupler, word] :
       std::vector<std::pair<int, int>>{{23, 48}, {23, 290}, {23, 20}, {22, 47}, {24, 47}, {20, 47}, {100, 47}})
    EXPECT_EQ(VlSlotRecordAt(coupler, word), nullptr) << coupler << " " << word;
  // Init of block 23 has claimed node 32, although block 21 is placed with the same node number:
  // the claim comes with the start, not with the placing.
  EXPECT_EQ(CanNodeTable[kNode].claimState, 1u);
  EXPECT_EQ(State(), 0);  // block 21 not started
  EXPECT_EQ(CanBlockFixture::State(23), 1);
  for (int n = 1; n <= 9; ++n) EXPECT_EQ(VlSlotRecordAt(23, 47 + 27 * (n - 1))[VL_SLOT_STATE], 1);
}

// Errors of the start step hold until the next start step, whatever the
// node does meanwhile.
TEST_F(VlCouplerBlockTest, StartErrors) {
  struct Case {
    const char* what;
    bool can;
    std::int16_t node;
    bool claimedBefore;
    std::uint16_t et, id;
  } cases[] = {
      {"no CAN interface", false, kNode, false, 1, 1},
      {"own node", true, kOwnNode, false, 0, 1},
      {"stored node 50", true, 50, false, 1, 1},
      {"stored node 1", true, 1, false, 1, 1},
      {"claimed", true, kNode, true, 1, 1},
  };
  for (const Case& c : cases) {
    // Every case needs a fresh device, since a claim or error left from the previous one would
    // change the result.
    ResetDevice();
    ClearEngineering();
    NvImage[NV_BOARD_OPTIONS] = c.can ? BOARD_CAN : 0;
    NvImage[NV_CAN_NODE] = kOwnNode;
    CanManagerInit();
    Place(VL_COUPLER_TYPE, kCoupler, 0);
    unsigned char* p = nullptr;
    ASSERT_TRUE(GetIntConfigPtr(kCoupler, 1, &p));
    le::StoreI16(p + 2, 0, c.node);  // the stored (new) copy the start step takes
    if (c.claimedBefore) CanNodeTable[kNode].claimState = 1;
    CanNodeRow before[CAN_NODE_ROWS];
    // Taken after the prepared claim and before Init, so the later comparison shows that a failed
    // start leaves the whole node table untouched, including a claim held by someone else.
    std::memcpy(before, CanNodeTable, sizeof(before));
    Init(kCoupler);
    // Thirty further calcs show that the error state neither clears nor retries by itself.
    for (int i = 0; i < 30; ++i) Calc(kCoupler);
    EXPECT_EQ(State(), 3) << c.what;
    EXPECT_EQ(GetDigitalOutput(kCoupler, ET_ERR), c.et) << c.what;
    EXPECT_EQ(GetDigitalOutput(kCoupler, ID_ERR), c.id) << c.what;
    EXPECT_EQ(GetDigitalOutput(kCoupler, VALID), 0) << c.what;
    EXPECT_EQ(std::memcmp(before, CanNodeTable, sizeof(before)), 0) << c.what;
  }
}

// The order of the Init calls decides: block 21 claims node 32 first, and block 22 finds it taken.
// Block 22 then stays in its error state while block 21 reaches state 7 undisturbed.
TEST_F(VlCouplerBlockTest, TwoCouplersOfOneNodeTheSecondGetsEtErr) {
  Place(VL_COUPLER_TYPE, 22, 0);
  Init(kCoupler);
  Init(22);
  EXPECT_EQ(GetDigitalOutput(22, ET_ERR), 1);
  ConfigureCouplers(0);
  for (int i = 0; i < 40; ++i) {
    Cycle();
    Calc(22);
  }
  EXPECT_EQ(State(), 7);
  EXPECT_EQ(CanBlockFixture::State(22), 3);
  EXPECT_EQ(GetDigitalOutput(22, ET_ERR), 1);
}

// The simulated run: state 2 from the coupling start, 4 eleven cycles later,
// "valid" in cycle 23 + k for k parameter entries.
TEST_F(VlCouplerBlockTest, RunsThroughItsStatesOneRequestPerCycle) {
  for (int k : {0, 3}) {
    ResetDevice();
    ClearEngineering();
    NvImage[NV_BOARD_OPTIONS] = BOARD_CAN;
    NvImage[NV_CAN_NODE] = kOwnNode;
    CanManagerInit();
    Place(VL_COUPLER_TYPE, kCoupler, 0);
    Init(kCoupler);
    unsigned char* entries = k ? GiveList(2, k) : nullptr;
    ConfigureCouplers(0);
    std::vector<int> states;
    int firstValid = -1;
    for (int cycle = 0; cycle < 40; ++cycle) {
      Cycle();
      states.push_back(State());
      if (firstValid < 0 && GetDigitalOutput(kCoupler, VALID)) firstValid = cycle;
    }
    std::vector<int> expected(40, 7);
    // Counting cycles from 0, state 2 covers 0 to 10, state 4 covers 11 to 20 + k, state 6 is the
    // single cycle 21 + k and state 7 follows. For k = 3 that is state 4 in 11 to 23, 6 in 24 and
    // 7 from 25, with "valid" one cycle later, in 26.
    for (int i = 0; i < 11; ++i) expected[i] = 2;
    for (int i = 11; i < 21 + k; ++i) expected[i] = 4;
    expected[21 + k] = 6;
    EXPECT_EQ(states, expected) << k;
    EXPECT_EQ(firstValid, 23 + k) << k;
    EXPECT_EQ(GetDigitalOutput(kCoupler, ID_ERR), 0);
    EXPECT_EQ(CanNodeTable[kNode].claimState, 3u);
    EXPECT_EQ(Record(9)[VL_SLOT_STATE], 7);
    // A completed entry has its send mark cleared and its done mark set, both in the host's list.
    for (int e = 0; e < k; ++e) {
      EXPECT_EQ(entries[VL_ENTRY_BYTES * e + VL_ENTRY_SEND], 0);
      EXPECT_EQ(entries[VL_ENTRY_BYTES * e + VL_ENTRY_DONE], 1);
    }
    if (k) {
      EXPECT_EQ(Record(2)[VL_SLOT_CONFIG_RESULT], 0);
      // The index stays on the last entry sent, counted from 0.
      EXPECT_EQ(Record(2)[VL_SLOT_REQUEST_INDEX], k - 1);
    }
  }
}

TEST_F(VlCouplerBlockTest, TheLastSupervisionWriteSetsTheInhibitTimeOfTheSixthObject) {
  StartWithCodes({});
  // Without parameter entries, cycles 0 to 20 end with the last one in state 4, so after 21 cycles
  // the request record still holds the last write of that state. One more cycle would move on to
  // state 6.
  for (int i = 0; i < 21; ++i) Cycle();
  // 0x1800 + 5 addresses the sixth transmit object, counted from 0.
  EXPECT_EQ(le::LoadU16(Request(), SDO_INDEX), 0x1805);
  EXPECT_EQ(Request()[SDO_SUB_INDEX], 3);
  EXPECT_EQ(le::LoadU16(Request(), SDO_SIZE), 2);
  EXPECT_EQ(le::LoadU16(Request(), SDO_DATA), 1000);
  EXPECT_EQ(Request()[SDO_NODE], kNode);
}

TEST_F(VlCouplerBlockTest, VersionAnswersGiveTheVariant) {
  // The version text counts only with its terminating zero: "SW-V01.27" gives variant 2 with size
  // 10 but 0 with size 9. A non-digit in the number or a comma for the point also gives 0, and
  // device name 7 gives 20 even with an empty answer.
  struct Case {
    const char* text;
    std::uint16_t size;
    std::uint8_t name;
    std::uint8_t variant;
  } cases[] = {
      {"SW-V01.26\0", 10, 6, 1}, {"SW-V01.27\0", 10, 6, 2}, {"SW-V01.24\0", 10, 6, 0}, {"SW-V01.27", 9, 6, 0},
      {"SW-V02.00\0", 10, 6, 2}, {"SW-V0x.27\0", 10, 6, 0}, {"SW-V01,27\0", 10, 6, 0}, {"", 0, 7, 20},
  };
  for (const Case& c : cases) {
    StartWithCodes({});
    CanNodeTable[kNode].deviceNameIndex = c.name;
    Cycle();         // state 2
    Calc(kCoupler);  // the version request in flight
    ASSERT_EQ(le::LoadU16(Request(), SDO_INDEX), 0x100A);
    // The test answers in place of the exchange: size and data go in first, then the done state
    // that the next calc acts on.
    le::StoreU16(Request(), SDO_SIZE, c.size);
    std::memcpy(Request() + SDO_DATA, c.text, c.size);
    le::StoreU32(Request(), SDO_STATE, SDO_DONE);
    Calc(kCoupler);
    EXPECT_EQ(W()[VARIANT], c.variant) << c.text << " " << c.size;
    EXPECT_EQ(le::LoadU16(Request(), SDO_INDEX), 0x5002);  // the first slot's type next
  }
}

TEST_F(VlCouplerBlockTest, ARequestNeverCompletedRestartsAndTheSlotIsSkipped) {
  Init(kCoupler);
  GiveList(1, 2);
  ConfigureCouplers(0);
  // Twelve cycles end in the first cycle of state 4, before an entry of the list has been sent.
  Cycle(12);
  ASSERT_EQ(State(), 4);
  // No exchange any more: the first entry stays in flight.
  Calc(kCoupler);
  ASSERT_EQ(W()[STEP], 11);
  // After the calc that sends the entry, nine more calcs wait; the tenth gives up, marks the slot
  // with result 2 and restarts the coupler.
  for (int i = 0; i < 9; ++i) Calc(kCoupler);
  EXPECT_EQ(State(), 4);
  Calc(kCoupler);
  EXPECT_EQ(State(), 1);
  EXPECT_EQ(GetDigitalOutput(kCoupler, ID_ERR), 1);
  EXPECT_EQ(Record(1)[VL_SLOT_CONFIG_RESULT], 2);
  // Back with the exchange: slot 1 stays out, the node runs without it.
  for (int i = 0; i < 30; ++i) Cycle();
  EXPECT_EQ(State(), 7);
  EXPECT_EQ(Record(1)[VL_SLOT_CONFIG_RESULT], 2);
}

TEST_F(VlCouplerBlockTest, AModuleNotYetJudgedHoldsTheDownload) {
  Init(kCoupler);
  GiveList(3, 1);
  Record(3)[VL_SLOT_ACCEPTANCE] = VL_NOT_JUDGED;
  ConfigureCouplers(0);
  // Sixty cycles are far more than a whole start needs, yet the step index is still 0: the
  // download waits for the judgement without a timeout.
  for (int i = 0; i < 60; ++i) Cycle();
  EXPECT_EQ(State(), 4);
  EXPECT_EQ(W()[STEP_INDEX], 0);
  // A refusal ends the wait as well, but the slot's list is not sent. State 4 then takes at most
  // ten cycles and state 6 one, so state 7 is reached within twelve.
  Record(3)[VL_SLOT_ACCEPTANCE] = VL_REFUSED;  // judged: not the expected module
  Cycle(12);
  EXPECT_EQ(State(), 7);
}

TEST_F(VlCouplerBlockTest, ANodeThatGoesAwayRestartsTheCoupler) {
  StartWithCodes({2, 4});
  Cycle(30);
  ASSERT_EQ(State(), 7);
  EXPECT_EQ(Record(1)[VL_SLOT_VALID], 1);
  // A single calc without the exchange is enough to notice the changed node state. It drops
  // "valid", sets the ID error and clears the slot records, so modules see no stale position or
  // code.
  CanNodeTable[kNode].nodeState = 2;
  Calc(kCoupler);
  EXPECT_EQ(State(), 1);
  EXPECT_EQ(GetDigitalOutput(kCoupler, VALID), 0);
  EXPECT_EQ(GetDigitalOutput(kCoupler, ID_ERR), 1);
  for (int s = 1; s <= 2; ++s) {
    EXPECT_EQ(Record(s)[VL_SLOT_VALID], 0);
    EXPECT_EQ(Record(s)[VL_SLOT_POSITION], 0);
    EXPECT_EQ(Record(s)[VL_SLOT_MODULE_CODE], 0);
    EXPECT_EQ(Record(s)[VL_SLOT_STATE], 1);
  }
}

// The process map: lists of eight entries that lie one after another, four
// analog objects per direction. Nothing is written past them.
TEST_F(VlCouplerBlockTest, ProcessMap) {
  // Marks a free entry in the lists and in the object table.
  constexpr std::uint8_t X = 0xFF;
  struct Case {
    const char* what;
    std::vector<std::int16_t> codes;
    // Entries are slot numbers from 0. A four-channel analog module takes two entries and a
    // two-channel one takes one: in "mixed", slot 3 (code 4) gives 2, 2 and slots 6 and 7 (codes
    // 14, 15) give 5 and 6. Once the analog input list is full, further modules get no entry.
    std::vector<std::uint8_t> lists;      // DI, AI, DO, AO: 32 bytes
    // Positions count from 1 within a module kind, by module for digital and by channel for
    // analog. Four-channel modules are numbered before two-channel ones: in the last case slots 1,
    // 3 and 5 get 1, 5 and 9, and slots 2, 4 and 6 get 13, 15 and 17. An empty slot has 0.
    std::vector<std::uint8_t> positions;  // slots 1..9
    // Pairs of slot number from 0 and a mark that is 1 for a four-channel and 0 for a two-channel
    // module. The ninth digital input, which lands in the analog list, gets no pair.
    std::vector<std::uint8_t> inObjects;  // 16 bytes
  } cases[] = {
      {"mixed",
       {2, 1, 4, 5, 6, 14, 15, 0, 7},
       {0, 4, X, X, X, X, X, X, 2, 2, 5, 6, X, X, X, X, 1, 8, X, X, X, X, X, X, 3, 3, X, X, X, X, X, X},
       {1, 1, 1, 1, 2, 5, 7, 0, 2},
       {2, 1, 5, 0, 6, 0, X, X, X, X, X, X, X, X, X, X}},
      {"nine analog inputs",
       {4, 4, 4, 4, 4, 4, 4, 4, 4},
       {X, X, X, X, X, X, X, X, 0, 0, 1, 1, 2, 2, 3, 3, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X},
       {1, 5, 9, 13, 17, 21, 25, 29, 33},
       {0, 1, 1, 1, 2, 1, 3, 1, X, X, X, X, X, X, X, X}},
      {"nine digital inputs spill into the analog list",
       {2, 2, 2, 2, 2, 2, 2, 2, 2},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X},
       {1, 2, 3, 4, 5, 6, 7, 8, 9},
       {X, X, X, X, X, X, X, X, X, X, X, X, X, X, X, X}},
      {"three four-channel and three two-channel",
       {4, 14, 68, 14, 132, 14, 5, 5, 5},
       {X, X, X, X, X, X, X, X, 0, 0, 2, 2, 4, 4, 1, 3, X, X, X, X, X, X, X, X, 6, 6, 7, 7, 8, 8, X, X},
       {1, 13, 5, 15, 9, 17, 1, 5, 9},
       {0, 1, 2, 1, 4, 1, 1, 0, 3, 0, X, X, X, X, X, X}},
  };
  for (const Case& c : cases) {
    ResetDevice();
    ClearEngineering();
    NvImage[NV_BOARD_OPTIONS] = BOARD_CAN;
    CanManagerInit();
    Place(VL_COUPLER_TYPE, kCoupler, 0);
    Place(1, 100);  // an instance behind the coupler's
    StartWithCodes(
        {c.codes[0], c.codes[1], c.codes[2], c.codes[3], c.codes[4], c.codes[5], c.codes[6], c.codes[7], c.codes[8]});
    // Copied after the start, so the comparison below covers just the cycles that read the rack
    // and build the map.
    std::vector<std::uint16_t> pool(BlockDataPool, BlockDataPool + BLOCK_DATA_POOL_WORDS);
    ReadInfo();
    ASSERT_EQ(State(), 4) << c.what;
    EXPECT_EQ(std::vector<std::uint8_t>(W() + DI_LIST, W() + DI_LIST + 32), c.lists) << c.what;
    EXPECT_EQ(std::vector<std::uint8_t>(W() + IN_OBJECTS, W() + IN_OBJECTS + 16), c.inObjects) << c.what;
    for (int s = 1; s <= 9; ++s) EXPECT_EQ(Record(s)[VL_SLOT_POSITION], c.positions[s - 1]) << c.what << " " << s;
    // Outside the coupler's private words the pool is as it was.
    const std::int32_t first = InstanceWord(kCoupler) + 46, last = first + 371;
    // The private words are words 46 to 416 of the instance (371 words). The block placed behind
    // the coupler lies in the compared range, so a write past the end shows up there.
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(BLOCK_DATA_POOL_WORDS); ++i) {
      if (i < first || i >= last) {
        ASSERT_EQ(BlockDataPool[i], pool[i]) << c.what << " word " << i;
      }
    }
  }
}

// Slot 1 has four analog inputs, slots 2 and 3 two each, slot 4 digital outputs. Objects without a
// module point to the dummy buffer, so they take up no CAN object.
TEST_F(VlCouplerBlockTest, ObjectsAreRegisteredAsTheMapNeeds) {
  StartWithCodes({4, 14, 14, 1});
  ReadInfo();
  ASSERT_EQ(State(), 4);
  const CanRef dummyRx = CanPrivateRef(kCoupler, DUMMY_RX);
  const std::uint32_t rx[6] = {le::LoadU32(W(), RX_BUFFERS),      le::LoadU32(W(), RX_BUFFERS + 4),
                               le::LoadU32(W(), RX_BUFFERS + 8),  le::LoadU32(W(), RX_BUFFERS + 12),
                               le::LoadU32(W(), RX_BUFFERS + 16), le::LoadU32(W(), RX_BUFFERS + 20)};
  EXPECT_EQ(rx[0], dummyRx);  // no digital inputs
  EXPECT_NE(rx[1], dummyRx);
  EXPECT_NE(rx[2], dummyRx);  // the two two-channel modules share it
  EXPECT_EQ(rx[3], dummyRx);
  EXPECT_EQ(rx[4], dummyRx);
  EXPECT_NE(rx[5], dummyRx);
  // Registering a receive object again returns the existing reference, which shows which
  // identifier the buffer belongs to: 32 + 0x280 = 0x2A0. For a transmit object a second
  // registration returns 0 instead.
  EXPECT_EQ(rx[1], RegisterCanRxObject(kNode + 0x280));
  EXPECT_EQ(rx[2], RegisterCanRxObject(kNode + 0x1AA));
  EXPECT_NE(le::LoadU32(W(), TX_BUFFERS), CanPrivateRef(kCoupler, DUMMY_RX + 8));  // digital output object
  EXPECT_EQ(RegisterCanTxObject(kNode + 0x200), 0u);                               // registered already
}

TEST_F(VlCouplerBlockTest, TheCyclicExchangeWritesTheOutputObjects) {
  StartWithCodes({1, 5, 7, 2});
  Cycle(30);
  ASSERT_EQ(State(), 7);
  // Digital outputs are packed by position, not by slot: slot 1 fills byte 0 and slot 3, the
  // second output module, byte 1.
  Record(1)[VL_SLOT_OUTPUTS] = 0x5A;
  Record(3)[VL_SLOT_OUTPUTS] = 0x11;
  for (int ch = 0; ch < 4; ++ch)
    le::StoreI16(Record(2), VL_SLOT_OUTPUTS + 2u * ch, static_cast<std::int16_t>(100 * ch + 1));
  Calc(kCoupler);
  const unsigned char* d = CanRefBytes(le::LoadU32(W(), TX_BUFFERS), 8);
  const unsigned char* a = CanRefBytes(le::LoadU32(W(), TX_BUFFERS + 4), 8);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(a, nullptr);
  const unsigned char digital[8] = {0x5A, 0x11, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(d, digital, 8), 0);
  // Channels are 16-bit values, low byte first: channel 3 holds 301 = 1 * 256 + 45, hence 45, 1.
  const unsigned char analog[8] = {1, 0, 101, 0, 201, 0, 45, 1};
  EXPECT_EQ(std::memcmp(a, analog, 8), 0);
  for (int s = 1; s <= 4; ++s) EXPECT_EQ(Record(s)[VL_SLOT_VALID], 1) << s;
}

TEST_F(VlCouplerBlockTest, StatusQueriesFillTheStatusWords) {
  StartWithCodes({1, 1, 1});
  Cycle(30);
  ASSERT_EQ(State(), 7);
  // A module asks by writing 1; the coupler sets 2 when the request is sent and 3 when the answer
  // is in.
  le::StoreU16(Record(3), VL_SLOT_STATUS_QUERY, 1);
  Calc(kCoupler);
  EXPECT_EQ(le::LoadU16(Record(3), VL_SLOT_STATUS_QUERY), 2);
  EXPECT_EQ(le::LoadU16(Request(), SDO_INDEX), 0x5200);
  EXPECT_EQ(Request()[SDO_SUB_INDEX], 3);  // the slot's position
  // 0x0A has bits 1 and 3 set, and bit n goes to the status word of channel n, which gives 0, 1,
  // 0, 1.
  Request()[SDO_DATA] = 0x0A;
  le::StoreU32(Request(), SDO_STATE, SDO_DONE);
  Calc(kCoupler);
  EXPECT_EQ(le::LoadU16(Record(3), VL_SLOT_STATUS_QUERY), 3);
  const std::uint16_t expected[4] = {0, 1, 0, 1};
  for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(le::LoadU16(Record(3), VL_SLOT_STATUS + 2u * ch), expected[ch]);
  EXPECT_EQ(State(), 7);
}

TEST_F(VlCouplerBlockTest, NodeIdWrites) {
  std::uint16_t out = 0;
  EXPECT_EQ(WriteInt(kCoupler, 3000, 43), PARAM_LIMITS);
  EXPECT_EQ(WriteInt(kCoupler, 3000, 7), PARAM_OK);
  // The refused write reports the position of the bad value, counted from 1, and leaves the stored
  // 7 as it was.
  EXPECT_EQ(WriteAll(kCoupler, 4010, {50}, {}, &out), PARAM_LIMITS);
  EXPECT_EQ(out, 1);
  unsigned char* p = nullptr;
  ASSERT_TRUE(GetIntConfigPtr(kCoupler, 1, &p));
  EXPECT_EQ(le::LoadI16(p + 2, 0), 7);  // the accepted write stays
  EXPECT_EQ(le::LoadI16(p, 0), 32);     // active until the next start step
  EXPECT_EQ(WriteAll(kCoupler, 4010, {9, 9}, {}), PARAM_WORD_COUNT);
  EXPECT_EQ(WriteAll(kCoupler, 4010, {9}, {1.0f}), PARAM_FLOAT_COUNT);
  EXPECT_EQ(WriteAll(kCoupler, 4010, {9}, {}), PARAM_OK);
  EXPECT_EQ(le::LoadI16(p + 2, 0), 9);
  EXPECT_EQ(WriteInt(kCoupler, 3001, 5), PARAM_UNDEFINED_CODE);
  EXPECT_EQ(WriteFloat(kCoupler, 1000, 5), PARAM_UNDEFINED_CODE);
  EXPECT_EQ(WriteAll(kCoupler, 4000, {}, {}), PARAM_UNDEFINED_CODE);
  // The start step copies the stored number to the active one; the writes refused after 9 was
  // stored have not changed it.
  Init(kCoupler);
  EXPECT_EQ(le::LoadI16(p, 0), 9);
}

}  // namespace
