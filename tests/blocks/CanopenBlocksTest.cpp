// CPREAD, CPWRIT and CSDO, and the catalogue rows of all CAN block types.
#include <cmath>
#include <cstring>
#include <vector>

#include "CanBlockFixture.h"
#include "blocks/BlockSupport.h"
#include "blocks/CanopenFamily.h"
#include "runtime/can/CanManager.h"
#include "runtime/system/DeviceTexts.h"
#include "support/ScriptedCanStack.h"

namespace {

constexpr int CPREAD = 88, CPWRIT = 89, CSDO = 92;

using CanopenBlocksTest = CanBlockFixture;

TEST_F(CanopenBlocksTest, CpwritSendsLowBytesOfTruncatedInputs) {
  Place(CPWRIT, 21, 0);
  // 0x181 is 385, the lowest identifier accepted, as the refusal of 384 on the next line shows.
  // The second identifier therefore stays unset and the block has no second object.
  ASSERT_EQ(WriteInt(21, 3002, 0x181), 0);
  EXPECT_EQ(WriteInt(21, 3003, 384), 'l');
  // Each input is cut to a whole number and its low byte is sent: 255.9 gives 255, 256 is 0x100
  // and gives 0, -1 gives 0xFF. NaN gives 0, as does the sixth input, which is not connected.
  const float inputs[] = {255.9f, 256.0f, -1.0f, NAN, 3.0f};
  for (std::uint8_t k = 0; k < 5; ++k) FeedAnalog(21, static_cast<std::uint8_t>(k + 1), inputs[k]);
  Init(21);
  Calc(21, 4);
  EXPECT_EQ(State(21), 7);
  EXPECT_EQ(GetDigitalOutput(21, 3), 1);
  const unsigned char* data = CanRefBytes(canopen::ByteRefIn(PrivateWordBytes(21), 0, 0), 8);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::vector<int>(data, data + 6), (std::vector<int>{255, 0, 255, 0, 3, 0}));
  EXPECT_EQ(canopen::ByteRefIn(PrivateWordBytes(21), 1, 0), 0u);
  // Zero means the identifier is already taken, which shows that the block registered it.
  EXPECT_EQ(RegisterCanTxObject(0x181), 0u);
}

TEST_F(CanopenBlocksTest, CpreadWithoutSecondObjectChangesOnlyR1) {
  Place(CPREAD, 21, 0);
  // Nothing is wired in this test, so no wiring helper resolves the inputs and it has to be done
  // here before Init.
  ASSERT_EQ(ResolveBlockInputs(21), 0);  // "start" unconnected
  WriteInt(21, 3002, 0x185);
  Init(21);
  // The block has registered this identifier in Init; asking again returns the same eight bytes.
  unsigned char* rx = CanRefBytes(RegisterCanRxObject(0x185), 8);
  for (int k = 0; k < 8; ++k) rx[k] = static_cast<unsigned char>(10 + k);
  Calc(21, 4);
  // Bytes 10 to 17 appear on outputs 1 to 8, one byte each, so output k reads 9 + k.
  for (std::uint8_t k = 1; k <= 8; ++k) EXPECT_EQ(GetAnalogOutput(21, k), 9.0f + k);
  for (std::uint8_t k = 9; k <= 16; ++k) EXPECT_EQ(GetAnalogOutput(21, k), 0.0f);
  EXPECT_EQ(GetDigitalOutput(21, 3), 1);
}

TEST_F(CanopenBlocksTest, GuardWithoutNodeReportsAfter21Calcs) {
  Place(CPREAD, 21, 0);
  ASSERT_EQ(ResolveBlockInputs(21), 0);
  WriteInt(21, 3000, 7);
  WriteInt(21, 3001, 1);
  Init(21);
  EXPECT_EQ(CanNodeTable[7].claimState, 1u);
  Calc(21, 20);
  EXPECT_EQ(GetDigitalOutput(21, 1), 0);
  Calc(21);
  EXPECT_EQ(GetDigitalOutput(21, 1), 1);
  // The node appears; the handshake runs on, and stops when it leaves.
  CanNodeTable[7].nodeState = 3;
  CanNodeTable[7].nmtState = 3;
  Calc(21, 4);
  EXPECT_EQ(State(21), 7);
  EXPECT_EQ(CanNodeTable[7].claimState, 3u);
  // Losing the operational state is enough to send the block back to state 1 and clear valid, even
  // though the node is still present.
  CanNodeTable[7].nmtState = 0;
  Calc(21);
  EXPECT_EQ(State(21), 1);
  EXPECT_EQ(GetDigitalOutput(21, 3), 0);
}

// With Guard on, a stored NodeId outside 1..42 or the own node names no
// node: the block is off and no row is touched.
TEST_F(CanopenBlocksTest, GuardedNodeOutsideItsRowIsRefused) {
  Place(CPWRIT, 21, 0);
  WriteInt(21, 3001, 1);
  for (std::int16_t node : {5, 0, 43, -32000}) {
    SCOPED_TRACE(node);
    // Goes past the limit check of the parameter service, so that Init itself meets the impossible
    // node number.
    SetNewIntConfig(21, 1, node);
    Init(21);
    EXPECT_EQ(State(21), 3);
    EXPECT_EQ(GetDigitalOutput(21, 1), 1);
    Calc(21, 3);
    for (int n = 0; n < CAN_NODE_ROWS; ++n) EXPECT_EQ(CanNodeTable[n].claimState, 0u) << n;
  }
}

class CsdoTest : public CanopenBlocksTest {
 protected:
  // Input 2 is the trigger. It is wired to a source at 0, since without a connected trigger the
  // block switches itself off.
  void SetUp() override {
    CanopenBlocksTest::SetUp();
    Place(CSDO, 51, 0);
    trig_ = FeedDigital(51, 2, 0);
  }
  // Two calcs bring the block to state 6, where it waits for a trigger. The trigger has to be 0
  // during them, or the later rise would not be seen as an edge.
  void Start() {
    Init(51);
    Calc(51, 2);
    ASSERT_EQ(State(51), 6);
  }
  // Makes one rising edge and runs the calc that sees it. To trigger again, a test must first
  // lower the source and run a calc.
  void Trigger() {
    SetDigitalOutput(trig_, 1, 1);
    Calc(51);
  }
  // Access 0 reads and 1 writes; type selects how the bytes are coded. A parameter applies only
  // while its input is not connected.
  void Params(std::int16_t access, std::int16_t node, std::int16_t type, std::int16_t sub, float index, float value) {
    ASSERT_EQ(WriteAll(51, 4000, {access, node, type, sub}, {index, value}), 0);
  }
  std::int16_t trig_ = 0;
};

TEST_F(CsdoTest, UnconnectedInputsReadTheParameters) {
  ScopedCanStack scripted;
  Params(0, 9, 3, 3, 4120.0f, 0.0f);
  Start();
  Trigger();
  // The sent message holds node, sub-index, index with the low byte first, and the size. Index
  // 4120 is 0x1018, so bytes 4 and 5 are 0x18 and 0x10.
  const auto sent = scripted.stack.Sent(7);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][2], 9);
  EXPECT_EQ(sent[0][3], 3);
  EXPECT_EQ(sent[0][4] | sent[0][5] << 8, 4120);
  EXPECT_EQ(sent[0][6], 2);  // size of Int16
  EXPECT_EQ(GetDigitalOutput(51, 2), 0);
}

TEST_F(CsdoTest, AHeldTriggerStartsOneTransfer) {
  ScopedCanStack scripted;
  Start();
  Trigger();
  // This is far longer than the ten calcs after which an unanswered transfer fails, so even the
  // end of a transfer must not start another while the trigger is held.
  Calc(51, 30);
  EXPECT_EQ(scripted.stack.Sent(7).size(), 1u);
  SetDigitalOutput(trig_, 1, 0);
  Calc(51);
  Trigger();
  EXPECT_EQ(scripted.stack.Sent(7).size(), 2u);
}

TEST_F(CsdoTest, WriteOfUint16) {
  ScopedCanStack scripted;
  Params(1, 9, 2, 0, 0x2000, 4660.0f);
  Start();
  Trigger();
  ASSERT_EQ(scripted.stack.transfers.size(), 1u);
  // 4660 is 0x1234 and goes out low byte first in two bytes.
  EXPECT_EQ(scripted.stack.transfers[0].data, (std::vector<unsigned char>{0x34, 0x12}));
  EXPECT_EQ(scripted.stack.transfers[0].index, 0x2000);
}

TEST_F(CsdoTest, OverTheStubsEveryTransferFailsInTheTenthCycle) {
  Start();
  Trigger();
  EXPECT_EQ(GetDigitalOutput(51, 2), 0);
  // The transfer is still open after nine calcs. The tenth ends it, with both the done output and
  // the error output set.
  Calc(51, 9);
  EXPECT_EQ(GetDigitalOutput(51, 2), 0);
  Calc(51);
  EXPECT_EQ(GetDigitalOutput(51, 2), 1);
  EXPECT_EQ(GetDigitalOutput(51, 1), 1);
}

TEST_F(CsdoTest, RefusedRequests) {
  ScopedCanStack scripted;
  Params(0, 5, 4, 0, 4096.0f, 0.0f);  // the own node
  Start();
  Trigger();
  EXPECT_EQ(GetDigitalOutput(51, 1), 1);
  EXPECT_EQ(GetDigitalOutput(51, 2), 1);
  EXPECT_TRUE(scripted.stack.sent.empty());
  // An input outside its parameter's limits.
  const std::int16_t index = FeedAnalog(51, 4, 70000.0f);
  WriteInt(51, 1251, 9);
  SetDigitalOutput(trig_, 1, 0);
  Calc(51);
  Trigger();
  EXPECT_EQ(GetDigitalOutput(51, 1), 1);
  // NaN must be refused as well, although it is neither below nor above a limit.
  SetAnalogOutput(index, 1, NAN);
  SetDigitalOutput(trig_, 1, 0);
  Calc(51);
  Trigger();
  EXPECT_EQ(GetDigitalOutput(51, 1), 1);
  EXPECT_TRUE(scripted.stack.sent.empty());
}

TEST_F(CsdoTest, ReadsAreDecodedByType) {
  // The bytes are low byte first: 38 FF is 0xFF38, or -200 as a signed 16-bit value, and 00 00 20
  // 40 is the float 2.5. The strings are built with a length because a zero byte would otherwise
  // end them.
  struct Case {
    std::int16_t type;
    std::string bytes;
    float y;
  } cases[] = {
      {3, std::string("\x38\xFF", 2), -200.0f},       {4, std::string("\xFF\xFF\xFF\xFF", 4), 4294967295.0f},
      {5, std::string("\xFF\xFF\xFF\xFF", 4), -1.0f}, {1, std::string("\x80", 1), -128.0f},
      {6, std::string("\x00\x00\x20\x40", 4), 2.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    ScopedCanStack scripted;
    scripted.stack.answerTransfers = true;
    scripted.stack.names[9] = c.bytes;
    Params(0, 9, c.type, 1, 4096.0f, 0.0f);
    Start();
    Trigger();
    // The event loop delivers the answer, and the calc after it decodes the bytes and sets done.
    canman::CanEventLoop();
    Calc(51);
    EXPECT_EQ(GetAnalogOutput(51, 1), c.y);
    EXPECT_EQ(GetDigitalOutput(51, 1), 0);
    EXPECT_EQ(GetDigitalOutput(51, 2), 1);
    // Lowers the trigger for the next round, whose Start needs it at 0.
    SetDigitalOutput(trig_, 1, 0);
    Calc(51);
  }
}

TEST_F(CsdoTest, WithoutTriggerOrCanItIsOff) {
  Place(CSDO, 52, 0);
  ASSERT_EQ(ResolveBlockInputs(52), 0);
  Init(52);
  EXPECT_EQ(State(52), 3);
  EXPECT_EQ(GetDigitalOutput(52, 1), 1);
  NvImage[NV_BOARD_OPTIONS] = 0;
  // Block 51 has its trigger connected, so here only the missing CAN interface switches it off.
  Init(51);
  EXPECT_EQ(State(51), 3);
}

// ---- catalogue ------------------------------------------------------------------------

struct CanTypeEntry {
  int type;
  const char* name;
  std::uint16_t size, M, key, lo, hi;
};
constexpr CanTypeEntry CanTypes[] = {
    {56, "CRCV", 90, 28, 10, 22, 22}, {57, "CSEND", 109, 30, 11, 21, 21},  {58, "C_TQ4x", 245, 176, 12, 21, 25},
    {59, "TQ4x", 55, 4, 0, 100, 450}, {88, "CPREAD", 103, 34, 13, 21, 40}, {89, "CPWRIT", 103, 34, 14, 21, 40},
    {92, "CSDO", 82, 24, 15, 51, 51},
};

using CanCatalogue = BlockFixture;

TEST_F(CanCatalogue, RowsMatchTheirTemplatesAndEveryElementHasALabel) {
  // The language is chosen first because the labels compared below come from the text tables.
  SelectTextLanguageByte(1);
  for (const CanTypeEntry& e : CanTypes) {
    SCOPED_TRACE(e.name);
    const BlockTypeRow& r = BlockTypeTable[e.type];
    ASSERT_NE(r.tmpl, nullptr);
    const BlockTemplate& t = *r.tmpl;
    EXPECT_EQ(t.size, e.size);
    // The stated size must equal the size computed from the element counts; a template changed in
    // one place only fails here.
    EXPECT_EQ(TemplateSizeWords(t), t.size);
    EXPECT_EQ(t.M, e.M);
    EXPECT_EQ(t.N, 0);
    EXPECT_EQ(r.I + r.J + r.A + r.D + r.F + r.P + r.C + r.K, t.I + t.J + t.A + t.D + t.F + t.P + t.C + t.K);
    EXPECT_EQ(r.fixedKey, e.key);
    EXPECT_GE(r.cost, 1);
    EXPECT_LE(r.cost, 115);
    EXPECT_EQ(r.allowed[0].lo, e.lo);
    EXPECT_EQ(r.allowed[0].hi, e.hi);
    EXPECT_STREQ(reinterpret_cast<const char*>(GetText(ElementLabelBase[e.type])), e.name);
    // The template's texts begin with the type name and go on after it, so only as many characters
    // as the name has are compared.
    EXPECT_EQ(std::string(t.texts, std::strlen(e.name)), e.name);
  }
  // CSDO's Value shows as an ordinary number.
  EXPECT_EQ(BlockTypeTable[92].descriptors->floatParams[1].kind, 3);
}

}  // namespace
