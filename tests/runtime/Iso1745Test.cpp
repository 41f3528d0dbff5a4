// The ISO 1745 slave and the parameter services behind it, driven as the host
// drives them: whole telegrams in SharedState, one device cycle each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/EngineHarness.h"
#include "support/ProbeTypes.h"
#include "support/TelegramClient.h"
#include "support/TelegramDevice.h"
#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/engine/CellSpace.h"
#include "runtime/engine/EngineeringLinker.h"
#include "runtime/engine/EngineeringStore.h"
#include "runtime/engine/NvImage.h"
#include "runtime/protocols/Iso1745.h"
#include "runtime/engine/DeviceStatus.h"
#include "runtime/device/DeviceRunStates.h"
#include "runtime/protocols/SerialInterface.h"
#include "runtime/protocols/ServiceChars.h"

namespace {

// The type number of the probe. It reappears as the first value of the B2 and B4 telegrams for
// block 12, so "B2,12,0=4,..." depends on it.
constexpr int PROBE = 4;

// Boots a device with one probe block, number 12, and leaves it linked but not started. Tests that
// need running cycles call StartRunning. The helpers are static and reach the device through
// current_, which SetUp points at the device of the present test.
class Iso1745Test : public ::testing::Test {
 protected:
  void SetUp() override {
    ProbeCounts c;
    c.I = 1;
    c.J = 1;
    c.F = 2;
    c.P = 1;
    c.C = 1;
    c.K = 1;
    c.T = 2;
    // The type has to be registered before the boot, since the image names PROBE and could not be
    // linked without it.
    probe_ = std::make_unique<ProbeType>(PROBE, "PROBE", c, std::vector<BlockNumberRange>{{1, 20}, {100, 450}}, 0);
    device_ = std::make_unique<TelegramDevice>();
    ASSERT_TRUE(device_->Boot(EngineeringBuilder().Blocks("12 PROBE g15 f1=12.5 f2=3 i1=7"), 0, false));
    ASSERT_TRUE(EngineeringFlags & ENG_LINKED);
    current_ = device_.get();
  }
  void TearDown() override {
    // The reverse of SetUp: the device goes first, so the block's type is still registered while
    // the device is taken down.
    device_.reset();
    probe_.reset();
  }

  static Bytes Exchange(const Bytes& telegram) { return current_->Iso(telegram); }
  // Requests a restart and runs cycles until the device reports running, 150 at most, so a device
  // that never starts fails here instead of looping forever. The fatal assertion only leaves this
  // helper, not the calling test.
  static void StartRunning() {
    current_->state.restartRequest = 1;
    for (int i = 0; i < 150 && RunState != RUN_RUNNING; ++i) current_->Cycles(1);
    ASSERT_EQ(RunState, RUN_RUNNING);
  }
  static void EngineCycle() { current_->Cycles(1); }
  // Reads the three status cells at once: 21 is the reason of the last refused write, 22 the
  // position of the offending value, 23 the reason of the last refused read.
  static std::string Status() { return tc::ToText(Exchange(tc::IsoRead("01", "20,0"))); }
  // Reads the staged copy of a float parameter. The staged floats lie behind the active ones, F
  // floats further on: with F = 2 the value is 4 * 2 = 8 bytes behind the active one that the
  // pointer addresses.
  static float PendingFloat(int block, int n) {
    unsigned char* p = nullptr;
    const BlockTypeRow* row = BlockRow(static_cast<std::int16_t>(block));
    EXPECT_TRUE(GetFloatParamPtr(static_cast<std::int16_t>(block), static_cast<std::uint8_t>(n), &p));
    return le::LoadF32(p, 4u * row->F);
  }
  static float ActiveFloat(int block, int n) {
    return GetFloatParam(static_cast<std::int16_t>(block), static_cast<std::uint8_t>(n));
  }

  std::unique_ptr<ProbeType> probe_;
  std::unique_ptr<TelegramDevice> device_;
  static TelegramDevice* current_;
};
TelegramDevice* Iso1745Test::current_ = nullptr;

const Bytes ACK{6};
const Bytes NAK{21};

TEST_F(Iso1745Test, ReadsAFloatParameter) {
  const Bytes answer = Exchange(tc::IsoRead("01", "41,12,20"));
  // The last byte is the XOR of everything after the STX up to and including the ETX: the
  // characters "41=12.5" give 0x20, and ^ 0x03 makes 0x23.
  EXPECT_EQ(answer, (Bytes{2, '4', '1', '=', '1', '2', '.', '5', 3, 0x23})) << tc::Hex(answer);
}

// Follows one value through its two places: a write to a running device lands in the staged copy,
// a read already answers it, and only the block's next calc makes it active.
TEST_F(Iso1745Test, WriteWhileRunningIsStagedForTheNextCalc) {
  StartRunning();
  // Block 12 runs in group 15, every eighth cycle: write right after its calc.
  for (int i = 0; i < 8 && (ProbeLog.empty() || ProbeLog.back().block != 12); ++i) {
    ProbeLog.clear();
    EngineCycle();
  }
  ASSERT_FALSE(ProbeLog.empty());
  ProbeLog.clear();
  const Bytes write = tc::IsoWrite("01", "41,12,20=20.25");
  EXPECT_EQ(Exchange(write), ACK);
  // The exchange itself runs a device cycle, so this makes sure that block 12 was not calculated
  // in it. Otherwise the value could already be active and the next checks would say nothing about
  // staging.
  ASSERT_TRUE(ProbeLog.empty());
  EXPECT_FLOAT_EQ(PendingFloat(12, 1), 20.25f);
  EXPECT_FLOAT_EQ(ActiveFloat(12, 1), 12.5f);
  // The read answers the staged value before calc has taken it over.
  EXPECT_EQ(tc::ToText(Exchange(tc::IsoRead("01", "41,12,20"))), tc::ToText(tc::IsoAnswer("41=20.25")));
  EXPECT_EQ(Status(), tc::ToText(tc::IsoAnswer("21=0,22=0,23=0")));
  // Group 15 is due within eight cycles, so the loop is long enough for one calc and stops at the
  // first one logged.
  for (int i = 0; i < 8 && ProbeLog.empty(); ++i) EngineCycle();
  EXPECT_FLOAT_EQ(ActiveFloat(12, 1), 20.25f);
}

TEST_F(Iso1745Test, TheIssuesWriteFrameIsAcknowledged) {
  const Bytes frame{4, '0', '1', 2, '4', '1', ',', '1', '2', ',', '2', '0', '=', '1', '2', '.', '5', 3, 0x22};
  // Compares hand-written bytes with the helper's output, so the framing used by the other tests
  // rests on a literal telegram: EOT, address, STX, data, ETX, and a check byte that leaves out
  // the STX.
  EXPECT_EQ(frame, tc::IsoWrite("01", "41,12,20=12.5"));
  EXPECT_EQ(Exchange(frame), ACK);
}

TEST_F(Iso1745Test, RefusalsAnswerNakAndNameTheirReason) {
  StartRunning();
  Bytes noStx = tc::IsoWrite("01", "41,12,20=1");
  noStx.erase(noStx.begin() + 3);  // the STX
  // The check byte is computed anew for the shortened telegram, from index 3 up to but not
  // including the last byte, so that the missing STX is its only fault.
  noStx.back() = tc::Xor(noStx, 3, noStx.size() - 1);
  Bytes badBcc = tc::IsoWrite("01", "41,12,20=1");
  badBcc.back() ^= 0x40;
  // IsoRead already ends its telegram with an ENQ. Appending more text and a second ENQ leaves the
  // first one in the middle.
  Bytes enqInside = tc::IsoRead("01", "41");
  for (char c : std::string(",12,20")) enqInside.push_back(static_cast<std::uint8_t>(c));
  enqInside.push_back(5);
  std::string b4i34 = "B4,12,0=4,0,70,1,0,34";
  for (int i = 0; i < 66; ++i) b4i34 += ",0";
  std::string b4ij34 = "B4,12,0=4,0,70,1,0,1,0,0,33";
  for (int i = 0; i < 63; ++i) b4ij34 += ",0";
  struct Case {
    const char* what;
    Bytes telegram;
    std::string status;
  };
  // The reasons are character codes: 105 is 'i', 106 'j', 107 'k', 108 'l', 116 't', 117 'u'. A
  // refused read sets only 23, a refused write only 21 and, where a value is to blame, 22 with its
  // position.
  const Case cases[] = {
      {"code 9A", tc::IsoRead("01", "9A,12,20"), "21=0,22=0,23=105"},
      {"block 451", tc::IsoRead("01", "41,451,20"), "21=0,22=0,23=106"},
      {"function 8A", tc::IsoRead("01", "41,12,8A"), "21=0,22=0,23=107"},
      {"ENQ not last", enqInside, "21=0,22=0,23=117"},
      {"float 1000000", tc::IsoWrite("01", "41,12,20=1000000"), "21=116,22=1,23=0"},
      {"integer 32768", tc::IsoWrite("01", "41,12,25=32768"), "21=108,22=1,23=0"},
      {"integer 1e30", tc::IsoWrite("01", "41,12,25=1e30"), "21=108,22=1,23=0"},
      {"no STX", noStx, "21=120,22=0,23=0"},
      {"bad BCC", badBcc, "21=127,22=0,23=0"},
      {"F 26", tc::IsoWrite("01", "B2,12,0=4,26,1"), "21=122,22=2,23=0"},
      {"I 39", tc::IsoWrite("01", "B2,12,0=4,0,39,1"), "21=121,22=3,23=0"},
      {"4200 I 34", tc::IsoWrite("01", b4i34), "21=129,22=6,23=0"},
      {"4200 I+J 34", tc::IsoWrite("01", b4ij34), "21=130,22=9,23=0"},
      {"config while running", tc::IsoWrite("01", "71,12,35=5"), "21=103,22=0,23=0"},
  };
  std::vector<std::uint16_t> pool(BlockDataPool, BlockDataPool + BLOCK_DATA_POOL_WORDS);
  for (const Case& c : cases) {
    // A clean slate: the status read resets the read cell, a good write the
    // write cells.
    Exchange(tc::IsoWrite("01", "41,12,20=12.5"));
    Exchange(tc::IsoRead("01", "41,12,20"));
    EngineCycle();
    // Taken after the good write and the extra cycle, so their changes to the pool are already
    // part of the comparison.
    pool.assign(BlockDataPool, BlockDataPool + BLOCK_DATA_POOL_WORDS);
    EXPECT_EQ(Exchange(c.telegram), NAK) << c.what;
    EXPECT_EQ(Status(), tc::ToText(tc::IsoAnswer(c.status))) << c.what;
    // A refused telegram must not leave a partial change, not even from values that stand before
    // the faulty one.
    EXPECT_TRUE(std::equal(pool.begin(), pool.end(), BlockDataPool)) << c.what;
  }
}

TEST_F(Iso1745Test, MalformedTelegramsAreNak) {
  // An empty telegram, a lone EOT, half a code, one without an end character and one that ends in
  // ETX without an STX: each gets a NAK, not silence.
  for (const Bytes& t : {Bytes{}, Bytes{4}, Bytes{4, '0', '1', '4', 5}, Bytes{4, '0', '1', '4', '1', '1'},
                         Bytes{4, '0', '1', '4', '1', 3}}) {
    EXPECT_EQ(Exchange(t), NAK) << tc::Hex(t);
  }
}

// Telegrams of two to five bytes are refused, and the refusal letter the
// parser gives them is kept for the status read like any other.
TEST_F(Iso1745Test, ShortTelegramsKeepTheirRefusalLetter) {
  struct Case {
    Bytes telegram;
    const char* status;
  };
  const Case cases[] = {
      {Bytes{4, '0', '1', 5}, "21=0,22=0,23=105"},       // read without a code: 'i'
      {Bytes{4, 5}, "21=0,22=0,23=105"},                 // read, two bytes
      {Bytes{4, '0', '1', '4', 5}, "21=0,22=0,23=105"},  // half a code
      {Bytes{4, 3, 1}, "21=120,22=0,23=0"},              // write without STX: 'x'
      {Bytes{4, '0', '1', 3, 1}, "21=120,22=0,23=0"},
      {Bytes{4, '0', 2, 1}, "21=0,22=0,23=0"},  // neither ETX nor ENQ: nothing parsed
  };
  for (const Case& c : cases) {
    // Both cells are cleared for each case, so the status read can only show what this telegram
    // caused. The last case relies on it, as it expects all three values to be 0.
    LastReadResult = 0;
    LastWriteResult = 0;
    EXPECT_EQ(Exchange(c.telegram), NAK) << tc::Hex(c.telegram);
    EXPECT_EQ(Status(), tc::ToText(tc::IsoAnswer(c.status))) << tc::Hex(c.telegram);
  }
}

TEST_F(Iso1745Test, WriteLockRefusesAddressOneButNotAddressZero) {
  // Sets the write lock directly in the image. The bit is OR-ed in so that the other bits of the
  // byte keep their values.
  NvImage[33] |= 0x10;
  EXPECT_EQ(Exchange(tc::IsoWrite("01", "41,12,20=1")), NAK);
  EXPECT_EQ(Status(), tc::ToText(tc::IsoAnswer("21=103,22=0,23=0")));
  EXPECT_EQ(Exchange(tc::IsoWrite("00", "41,12,20=1")), ACK);
  // The device was not started here, so the new value is active right after the exchange and does
  // not wait in the staged copy.
  EXPECT_FLOAT_EQ(ActiveFloat(12, 1), 1.0f);
}

// The STX, 19 characters, the ETX and the check byte make 22 bytes, so the ETX stands at index 20
// and the check byte at 21, covering indexes 1 to 20.
TEST_F(Iso1745Test, IdentificationAnswerHas22Bytes) {
  const Bytes answer = Exchange(tc::IsoRead("01", "18"));
  ASSERT_EQ(answer.size(), 22u) << tc::Hex(answer);
  // The STX is a string literal of its own because a hex escape takes in all hex digits that
  // follow: "\x0218" would be read as one character.
  EXPECT_EQ(tc::ToText(Bytes(answer.begin(), answer.begin() + 9)),
            "\x02"
            "18=23,15");
  EXPECT_EQ(answer[20], 3);
  EXPECT_EQ(answer[21], tc::Xor(answer, 1, 21));
}

TEST_F(Iso1745Test, VersionAndUnknownPlainCodes) {
  const std::string v = tc::ToText(Exchange(tc::IsoRead("01", "92")));
  EXPECT_EQ(v.substr(0, 4),
            "\x02"
            "92=");
  EXPECT_EQ(Exchange(tc::IsoRead("01", "17")), NAK);
  EXPECT_EQ(Exchange(tc::IsoWrite("01", "17=1")), NAK);
  // Reads and writes keep separate reasons, so both refusals of code 17 are still there, each as
  // 105, 'i'.
  EXPECT_EQ(Status(), tc::ToText(tc::IsoAnswer("21=105,22=0,23=105")));
}

// The order is what counts: write the arm character, read it back, then write the enter character.
// The read in between is a required step, as the next test shows by leaving it out.
TEST_F(Iso1745Test, HandshakeEntersServiceMode) {
  const std::string arm(1, static_cast<char>(SERVICE_ARM_CHAR));
  const std::string enter(1, static_cast<char>(SERVICE_ENTER_CHAR));
  EXPECT_EQ(tc::ToText(Exchange(tc::IsoRead("00", "98"))),
            tc::ToText(tc::IsoAnswer("98=" + std::string(1, SERVICE_IDLE_CHAR))));
  EXPECT_EQ(Exchange(tc::IsoWrite("00", "98=" + arm)), ACK);
  EXPECT_EQ(tc::ToText(Exchange(tc::IsoRead("00", "98"))), tc::ToText(tc::IsoAnswer("98=" + arm)));
  EXPECT_EQ(Exchange(tc::IsoWrite("00", "98=" + enter)), ACK);
  EXPECT_EQ(ServiceMode, 2);
}

TEST_F(Iso1745Test, HandshakeOutOfOrderIsRefused) {
  const std::string arm(1, static_cast<char>(SERVICE_ARM_CHAR));
  const std::string enter(1, static_cast<char>(SERVICE_ENTER_CHAR));
  EXPECT_EQ(Exchange(tc::IsoWrite("00", "98=" + enter)), NAK);
  EXPECT_EQ(Status(), tc::ToText(tc::IsoAnswer("21=126,22=0,23=0")));
  // Arming needs address "00"; arming without the read does not enter.
  EXPECT_EQ(Exchange(tc::IsoWrite("01", "98=" + arm)), NAK);
  EXPECT_EQ(Exchange(tc::IsoWrite("00", "98=" + arm)), ACK);
  EXPECT_EQ(Exchange(tc::IsoWrite("00", "98=" + enter)), NAK);
  // Mode 1 is the armed state: the refused enter neither completes the handshake nor takes the
  // arming back.
  EXPECT_EQ(ServiceMode, 1);
}

// Function 2 of block 0 gives the cells one at a time. 26 is the second value of the refused
// telegram, so 22 is 2, and the reason 122 is 'z'. Reading 22 first does not clear 21.
TEST_F(Iso1745Test, StatusCodesOfBlockZeroFunctionTwo) {
  Exchange(tc::IsoWrite("01", "B2,12,0=4,26,1"));
  EXPECT_EQ(tc::ToText(Exchange(tc::IsoRead("01", "22,0,2"))), tc::ToText(tc::IsoAnswer("22=2")));
  EXPECT_EQ(tc::ToText(Exchange(tc::IsoRead("01", "21,0,2"))), tc::ToText(tc::IsoAnswer("21=122")));
}

// Code 40 answers the codes from 41 on that exist for the function, here two floats and then one
// integer. A whole float keeps its point ("3."), which an integer does not have ("7").
TEST_F(Iso1745Test, ListReadAnswersTheDefinedCodes) {
  EXPECT_EQ(tc::ToText(Exchange(tc::IsoRead("01", "40,12,20"))), tc::ToText(tc::IsoAnswer("41=12.5,42=3.")));
  EXPECT_EQ(tc::ToText(Exchange(tc::IsoRead("01", "40,12,25"))), tc::ToText(tc::IsoAnswer("41=7")));
  // No code of the list exists for this block.
  EXPECT_EQ(Exchange(tc::IsoRead("01", "40,12,21")), NAK);
}

// The values are the type, the number of floats and the floats, then the number of integers and
// the integers: "4,2,12.5,3.,1,7".
TEST_F(Iso1745Test, MultiValueReadAndWrite) {
  EXPECT_EQ(tc::ToText(Exchange(tc::IsoRead("01", "B2,12,0"))), tc::ToText(tc::IsoAnswer("B2,12,0=4,2,12.5,3.,1,7")));
  EXPECT_EQ(Exchange(tc::IsoWrite("01", "B2,12,0=4,2,1.5,2.5,1,9")), ACK);
  EXPECT_EQ(tc::ToText(Exchange(tc::IsoRead("01", "B2,12,0"))), tc::ToText(tc::IsoAnswer("B2,12,0=4,2,1.5,2.5,1,9")));
  // A type word that is not the block's type is refused.
  EXPECT_EQ(Exchange(tc::IsoWrite("01", "B2,12,0=5,2,1.5,2.5,1,9")), NAK);
  EXPECT_EQ(Status(), tc::ToText(tc::IsoAnswer("21=103,22=0,23=0")));
  // A value out of its row names its telegram position.
  EXPECT_EQ(Exchange(tc::IsoWrite("01", "B2,12,0=4,2,1.5,2.5,1,300")), NAK);
  EXPECT_EQ(Status(), tc::ToText(tc::IsoAnswer("21=108,22=3,23=0")));
}

// Each text is exactly 16 characters and is taken by length, not split at commas:
// "SECOND,TEXT_____" holds a comma and still comes back as one text.
TEST_F(Iso1745Test, TextsAndTextRecords) {
  EXPECT_EQ(Exchange(tc::IsoWrite("01", "B2,12,80=4,0,2,FIRST TEXT______,SECOND,TEXT_____")), ACK);
  EXPECT_EQ(tc::ToText(Exchange(tc::IsoRead("01", "B2,12,80"))),
            tc::ToText(tc::IsoAnswer("B2,12,80=4,0,2,FIRST TEXT______,SECOND,TEXT_____")));
  EXPECT_EQ(tc::ToText(Exchange(tc::IsoRead("01", "41,12,27"))), tc::ToText(tc::IsoAnswer("41=FIRST TEXT______")));
  EXPECT_EQ(Exchange(tc::IsoWrite("01", "42,12,27=0123456789ABCDEF")), ACK);
  EXPECT_EQ(tc::ToText(Exchange(tc::IsoRead("01", "42,12,27"))), tc::ToText(tc::IsoAnswer("42=0123456789ABCDEF")));
  // A text running past the telegram.
  EXPECT_EQ(Exchange(tc::IsoWrite("01", "B2,12,80=4,0,2,FIRST TEXT______,SHORT")), NAK);
  EXPECT_EQ(Status(), tc::ToText(tc::IsoAnswer("21=101,22=5,23=0")));

  EXPECT_EQ(tc::ToText(Exchange(tc::IsoRead("01", "B2,12,85"))), tc::ToText(tc::IsoAnswer("B2,12,85=4,0,0")));
  // The record is stored in 16-bit words, so 5 bytes become 6: the read answers the count 6 and a
  // 0 added at the end.
  EXPECT_EQ(Exchange(tc::IsoWrite("01", "B2,12,85=4,0,5,1,2,3,4,255")), ACK);
  EXPECT_EQ(tc::ToText(Exchange(tc::IsoRead("01", "B2,12,85"))),
            tc::ToText(tc::IsoAnswer("B2,12,85=4,0,6,1,2,3,4,255,0")));
  EXPECT_EQ(Exchange(tc::IsoWrite("01", "B2,12,85=4,0,1,9")), NAK);  // one record per block
  // 256 does not fit a byte. It is the fourth value, which the status names, so this refusal is
  // told by its reason from the one for a record that already exists.
  EXPECT_EQ(Exchange(tc::IsoWrite("01", "B2,12,85=4,0,1,256")), NAK);
  EXPECT_EQ(Status(), tc::ToText(tc::IsoAnswer("21=114,22=4,23=0")));
}

TEST_F(Iso1745Test, AnOversizedStoredRecordIsRefusedNotCopied) {
  ASSERT_EQ(Exchange(tc::IsoWrite("01", "B2,12,85=4,0,2,1,2")), ACK);
  // Corrupt the stored size of the record beyond the answer's data area.
  const std::int32_t w = InstanceWord(12);
  // The last word of an instance links to its text record: a word index into the data pool, with 0
  // for no record.
  const std::uint16_t link = BlockDataPool[w + BlockRow(12)->tmpl->size - 1];
  ASSERT_NE(link, 0);
  // The second word of a record is its size in words. 200 is far more than the record really has,
  // so an answer copied by this size would take in words that are not part of it.
  BlockDataPool[link + 1] = 200;
  EXPECT_EQ(Exchange(tc::IsoRead("01", "B2,12,85")), NAK);
  EXPECT_EQ(Status(), tc::ToText(tc::IsoAnswer("21=0,22=0,23=117")));
}

// Starts with block 12 loaded and linked. Definitions are refused while the engineering is linked,
// so the tests clear it first, then define, and link only at the end.
class DownloadTest : public Iso1745Test {};

TEST_F(DownloadTest, DefinitionsReadBackAsWritten) {
  ASSERT_EQ(Exchange(tc::IsoWrite("01", "24,0,0=1")), ACK);  // clear
  EXPECT_FALSE(BlockExists(12));
  const std::string def100 = "B4,100,0=1,0,6,1,0,1,0,0,0";
  const std::string def101 = "B4,101,0=1,0,6,1,100,1,100,1,0";
  const std::string def9 = "B4,9,0=4,0,8,2,0,1,100,1,1,0,0";
  for (const std::string& d : {def100, def101, def9}) EXPECT_EQ(Exchange(tc::IsoWrite("01", d)), ACK) << d;
  // A number without a block answers type 0, and its last value is the next defined block: 9 after
  // 7, and 0 after 450, where none follows. 460 is no block number, so it gets a bare NAK.
  EXPECT_EQ(tc::ToText(Exchange(tc::IsoRead("01", "B4,7,0"))), tc::ToText(tc::IsoAnswer("B4,7,0=0,0,4,0,0,0,9")));
  EXPECT_EQ(tc::ToText(Exchange(tc::IsoRead("01", "B4,460,0"))), "\x15");
  EXPECT_EQ(tc::ToText(Exchange(tc::IsoRead("01", "B4,450,0"))), tc::ToText(tc::IsoAnswer("B4,450,0=0,0,4,0,0,0,0")));
  ASSERT_EQ(Exchange(tc::IsoWrite("01", "25,0,0=1")), ACK);  // link
  ASSERT_TRUE(EngineeringFlags & ENG_LINKED);
  // The definitions are read back after linking, so this also shows that linking leaves the group,
  // the predecessor and the wiring as they were sent.
  EXPECT_EQ(tc::ToText(Exchange(tc::IsoRead("01", "B4,100,0"))), tc::ToText(tc::IsoAnswer(def100)));
  EXPECT_EQ(tc::ToText(Exchange(tc::IsoRead("01", "B4,101,0"))), tc::ToText(tc::IsoAnswer(def101)));
  EXPECT_EQ(tc::ToText(Exchange(tc::IsoRead("01", "B4,9,0"))), tc::ToText(tc::IsoAnswer(def9)));
  // Linked: definitions are refused.
  EXPECT_EQ(Exchange(tc::IsoWrite("01", def100)), NAK);
  EXPECT_EQ(Status(), tc::ToText(tc::IsoAnswer("21=103,22=0,23=0")));
  EXPECT_EQ(Exchange(tc::IsoWrite("01", "41,100,20=2.5")), ACK);
  EXPECT_EQ(tc::ToText(Exchange(tc::IsoRead("01", "41,100,20"))), tc::ToText(tc::IsoAnswer("41=2.5")));
}

TEST_F(DownloadTest, DefinitionRefusalsNameTheirPosition) {
  ASSERT_EQ(Exchange(tc::IsoWrite("01", "24,0,0=1")), ACK);  // clear
  struct Case {
    const char* text;
    const char* status;
  };
  // Here 22 counts from the values behind the count: the group is 1 and the predecessor 2. A fault
  // in the block number or the type gives 0.
  const Case cases[] = {
      {"B4,25,0=1,0,6,1,0,1,0,0,0", "21=108,22=0,23=0"},       // ABSV only at 100..450
      {"B4,100,0=1,0,6,16,0,1,0,0,0", "21=108,22=1,23=0"},     // group
      {"B4,100,0=1,0,6,1,30,1,0,0,0", "21=108,22=2,23=0"},     // predecessor 21..55
      {"B4,100,0=1,0,8,1,0,1,0,0,1,0,0", "21=121,22=0,23=0"},  // shape of another type
      {"B4,100,0=3000,0,6,1,0,1,0,0,0", "21=108,22=0,23=0"},   // no such type
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Exchange(tc::IsoWrite("01", c.text)), NAK) << c.text;
    EXPECT_EQ(Status(), tc::ToText(tc::IsoAnswer(c.status))) << c.text;
    // No refused definition may create the block. Otherwise the following cases, which use block
    // 100 again, could be refused for a different reason.
    EXPECT_FALSE(BlockExists(100));
  }
}

}  // namespace
