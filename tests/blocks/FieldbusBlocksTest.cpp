// The serial and fieldbus data blocks L1READ, L1WRIT, DPREAD, DPWRIT, MBDATA.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/protocols/FieldbusRecords.h"
#include "runtime/device/DeviceRunStates.h"
#include "support/EngineHarness.h"
#include "support/ProbeTypes.h"
#include "support/TelegramClient.h"
#include "support/TelegramDevice.h"

namespace {

constexpr int SOURCE = 4;  // probe: outputs to feed inputs, parameters to target

// A request to a block's own para.
struct Call {
  ParamRequest request{};
  std::uint16_t out = 0;
  std::uint8_t result = 0;
};

// Runs the block's para handler directly, with no telegram in between. The value goes into data
// bytes 0..3 as a little-endian float, and a reading handler puts its answer into the same bytes.
// CurrentBlock has to name the block before the handler runs. The Call comes back by value, so the
// status letter, the count in out and the answered data can be checked together.
Call Para(std::int16_t block, std::int16_t code, float value = 0.0f) {
  Call c;
  c.request.block = block;
  c.request.code = code;
  le::StoreF32(c.request.data, 0, value);
  CurrentBlock = block;
  c.result = BlockRow(block)->para(&c.request, &c.out);
  return c;
}

// Reads the four bytes that Para filled, so it yields an answer only if the handler replaced them.
// Para's default value is 0.0, so an expected 0.0 proves little by itself; check result and out as
// well.
float F32(const Call& c) { return le::LoadF32(c.request.data, 0); }

// Tests boot a small engineering from text, set probe outputs or call para handlers, run engine
// cycles and then compare outputs, records and stored words. The probe type SOURCE stands in for
// the blocks that feed inputs or own the parameters being written.
class FieldbusBlocksTest : public ::testing::Test {
 protected:
  // The probe type must exist before Boot, because the engineering texts name SOURCE. Its 16
  // digital outputs cover 100.12, the highest one wired here, and its 2 integer and 5 float
  // parameters set the numbering used by the MBDATA tests.
  void SetUp() override {
    ProbeCounts c;
    c.A = 7;
    c.D = 16;
    c.P = 2;
    c.F = 5;
    source_ = std::make_unique<ProbeType>(SOURCE, "SOURCE", c, std::vector<BlockNumberRange>{{100, 450}}, 0);
  }
  // The probe is destroyed here by hand because the fixture's own members are destroyed only after
  // TearDown, which would be after ResetDevice.
  void TearDown() override {
    source_.reset();
    ResetDevice();
  }
  // Returns void because ASSERT macros leave the enclosing function with a plain return. The
  // engineering text is attached to a failure so that the boot at fault can be told apart.
  void Boot(const char* blocks) {
    ASSERT_EQ(BootFrom(EngineeringBuilder().Blocks(blocks)), 0) << blocks;
    ASSERT_TRUE(StartEngineering()) << blocks;
  }
  std::unique_ptr<ProbeType> source_;
};

// ---- L1READ ------------------------------------------------------------------------

TEST_F(FieldbusBlocksTest, L1ReadPacksDigitalInputsAndAnswersAnalogInputs) {
  Boot("100 SOURCE g1; 1 L1READ g1 p100 d1=100.1 d3=100.3 d12=100.12 d5=100.5 x1=100.1 x2=100.2");
  struct Case {
    std::uint16_t d1, d3, d5, d12;
    std::uint8_t low, high;
  };
  // Six inputs share a byte: d1 and d3 give 1 + 4 = 5, d1 and d5 give 1 + 16 = 17, and d12 is bit
  // 5 of the high byte, 32. An input is not reduced to 0 or 1 first: 0x102 on d1 answers 2, its
  // low byte.
  const Case cases[] = {{1, 1, 0, 1, 5, 32}, {0, 0, 0, 0, 0, 0}, {1, 0, 1, 0, 17, 0}, {0x102, 0, 0, 0, 2, 0}};
  for (const Case& c : cases) {
    SetDigitalOutput(100, 1, c.d1);
    SetDigitalOutput(100, 3, c.d3);
    SetDigitalOutput(100, 5, c.d5);
    SetDigitalOutput(100, 12, c.d12);
    EngineCycle();
    const Call low = Para(1, 0);
    EXPECT_EQ(low.result, 0);
    EXPECT_EQ(low.out, 1);
    EXPECT_EQ(low.request.data[0], c.low) << c.d1;
    EXPECT_EQ(Para(1, -1).request.data[0], c.high);
  }
  struct Analog {
    float x2;
    float answer;
  };
  // Too large a value and NaN both answer 999999, while -1.5e37 passes unchanged, so the
  // replacement works on the upper side only. No cycle runs inside the loop: the handler sees a
  // new source value at once.
  const Analog analog[] = {
      {1.5e37f, 999999.0f}, {-1.5e37f, -1.5e37f}, {12.5f, 12.5f}, {std::numeric_limits<float>::quiet_NaN(), 999999.0f}};
  for (const Analog& a : analog) {
    SetAnalogOutput(100, 2, a.x2);
    const Call c = Para(1, -3);
    EXPECT_EQ(c.out, 4);
    EXPECT_EQ(F32(c), a.answer) << a.x2;
  }
  EXPECT_EQ(Para(1, 5).result, 'i');
  EXPECT_EQ(Para(1, -9).result, 'i');
}

TEST_F(FieldbusBlocksTest, L1ReadOverTheInterfaceAnswersTheStatusLetter) {
  TelegramDevice device;
  ASSERT_TRUE(device.Boot(EngineeringBuilder().Blocks("100 SOURCE g1; 1 L1READ g1 p100 d1=100.1 d3=100.3 d12=100.12")));
  SetDigitalOutput(100, 1, 1);
  SetDigitalOutput(100, 3, 1);
  SetDigitalOutput(100, 12, 1);
  device.Cycles(2);
  // The letter is 0x40 plus the six packed bits. Inputs 1 and 3 give 5, hence 0x45 or 'E'; input
  // 12 gives 32, hence 0x60 or the backquote.
  EXPECT_EQ(device.Iso(tc::IsoRead("01", "01,1,0")), tc::IsoAnswer("01=E"));
  EXPECT_EQ(device.Iso(tc::IsoRead("01", "02,1,0")), tc::IsoAnswer("02=`"));
}

// ---- L1WRIT ------------------------------------------------------------------------

TEST_F(FieldbusBlocksTest, L1WritWritesReachTheOutputsInTheSecondCalc) {
  Boot("1 L1WRIT g1");
  // The fraction is cut off: 5.7 is stored as 5 and reads back as 5 before a cycle has run. Binary
  // 101 then switches outputs 1 and 3 on and leaves 2 off, but not until the second cycle.
  EXPECT_EQ(Para(1, 300, 5.7f).result, 0);
  EXPECT_EQ(F32(Para(1, -300)), 5.0f);
  EXPECT_EQ(Para(1, 303, 999999.0f).result, 0);
  EngineCycle();
  EXPECT_EQ(GetDigitalOutput(1, 1), 0);
  EngineCycle();
  EXPECT_EQ(GetDigitalOutput(1, 1), 1);
  EXPECT_EQ(GetDigitalOutput(1, 2), 0);
  EXPECT_EQ(GetDigitalOutput(1, 3), 1);
  EXPECT_EQ(GetAnalogOutput(1, 3), 999999.0f);
  EXPECT_EQ(F32(Para(1, -303)), 999999.0f);
}

TEST_F(FieldbusBlocksTest, L1WritRefusesValuesOutsideTheirRange) {
  Boot("1 L1WRIT g1");
  struct Case {
    std::int16_t code;
    float value;
    std::uint8_t result;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The range is checked before the value is narrowed to 16 bits; otherwise 65537 would wrap to 1
  // and 70000 to 4464 and both would be accepted. The cut comes before the comparison with the
  // limits, so -0.5 counts as 0 and 32767.9 as 32767. For the analog codes -29999 is accepted, but
  // -32000 and 1e6 are not.
  const Case cases[] = {{300, 32768.0f, 'l'}, {300, -1.0f, 'l'},   {300, 70000.0f, 'l'}, {300, 65537.0f, 'l'},
                        {300, nan, 'l'},      {300, -0.5f, 0},     {300, 32767.9f, 0},   {303, -32000.0f, 'l'},
                        {303, nan, 'l'},      {308, -29999.0f, 0}, {308, 1e6f, 'l'},     {309, 1.0f, 'i'}};
  for (const Case& c : cases) EXPECT_EQ(Para(1, c.code, c.value).result, c.result) << c.code << " " << c.value;
  // 32767.9 was the last value accepted for code 300, so its whole part is what reads back.
  EXPECT_EQ(F32(Para(1, -300)), 32767.0f);
}

TEST_F(FieldbusBlocksTest, L1WritEqualValueLeavesTheChangeFlag) {
  Boot("1 L1WRIT g1");
  unsigned char* priv = nullptr;
  std::uint16_t m = 0;
  ASSERT_TRUE(GetPrivateWords(1, &priv, &m));
  EXPECT_EQ(Para(1, 301, 0.0f).result, 0);
  // The first private word is the change flag. Writing 0.0 over the initial 0.0 succeeds but
  // leaves it at 0; a value that differs sets it to 1.
  EXPECT_EQ(le::LoadU16(priv, 0), 0);
  EXPECT_EQ(Para(1, 301, 2.0f).result, 0);
  EXPECT_EQ(le::LoadU16(priv, 0), 1);
}

TEST_F(FieldbusBlocksTest, L1WritWarmStartKeepsTheValuesInForce) {
  Boot("1 L1WRIT g1");
  Para(1, 300, 6.0f);
  Para(1, 302, 4.5f);
  EngineCycles(2);
  // Values in force survive a warm start, also if the stored words differ.
  unsigned char* stored = nullptr;
  ASSERT_TRUE(GetPersistentWordPtr(1, 1, &stored));
  le::StoreU16(stored, 0, 0);
  // The stored layout is one 16-bit word for the digital outputs followed by 4-byte floats. Code
  // 302 is the second float, so it lies at 2 + 4.
  le::StoreF32(stored, 2 + 4, 0.0f);
  WarmStart = 1;
  CurrentBlock = 1;
  BlockRow(1)->init();
  EXPECT_EQ(le::LoadU16(stored, 0), 6);
  EXPECT_EQ(le::LoadF32(stored, 2 + 4), 4.5f);
  // A cold start takes the stored words.
  le::StoreU16(stored, 0, 1);
  WarmStart = 0;
  BlockRow(1)->init();
  EngineCycle();
  // 6 is binary 110 and 1 is binary 001, so both outputs checked here would be the other way round
  // if the old value were still in force.
  EXPECT_EQ(GetDigitalOutput(1, 1), 1);
  EXPECT_EQ(GetDigitalOutput(1, 2), 0);
}

// ---- DPREAD / DPWRIT --------------------------------------------------------------

TEST_F(FieldbusBlocksTest, DpreadCopiesItsInputsIntoItsRecord) {
  Boot("100 SOURCE g1; 2 DPREAD g1 p100 d1=100.1 d9=100.2 d16=100.3 x1=100.1 x6=100.2");
  SetDigitalOutput(100, 1, 1);
  SetDigitalOutput(100, 2, 7);
  SetDigitalOutput(100, 3, 1);
  SetAnalogOutput(100, 1, 1.5e37f);
  SetAnalogOutput(100, 2, -2.5f);
  FieldbusData[FIELDBUS_DIAGNOSTIC] = 0x0A;
  EngineCycle();
  const unsigned char* r = DpReadRecord(2);
  // Records are 26 bytes long, two digital bytes and six floats, and start behind six leading
  // bytes. Block 2 therefore has the second record, at 6 + 26 = 32.
  EXPECT_EQ(r, FieldbusData + 6 + 26);
  EXPECT_EQ(r[0], 0x01);
  // Inputs 9 and 16 are bits 0 and 7 of the second byte. The 7 on input 9 counts as a plain 1
  // here; unlike in L1READ it does not spill into neighbouring bits.
  EXPECT_EQ(r[1], 0x81);
  EXPECT_EQ(le::LoadF32(r, 2), 1.5e37f);
  EXPECT_EQ(le::LoadF32(r, 22), -2.5f);
  EXPECT_EQ(GetDigitalOutput(2, 1), 0);
  // The diagnostic byte 0x0A is binary 1010, which sets outputs 2 and 4 and leaves output 1 off.
  EXPECT_EQ(GetDigitalOutput(2, 2), 1);
  EXPECT_EQ(GetDigitalOutput(2, 4), 1);
  EXPECT_EQ(Para(2, -1000).result, 'i');
}

TEST_F(FieldbusBlocksTest, DpwritTakesOnlyValuesInRange) {
  Boot("14 DPWRIT g1; 11 DPWRIT g2");
  unsigned char* w = DpWriteRecord(14);
  // The write records follow the four read records: 6 + 4 * 26 = 110. Block 11 has the first of
  // them, so block 14 is three records further on.
  ASSERT_EQ(w, FieldbusData + 110 + 3 * 26);
  w[0] = 0x05;
  w[1] = 0x80;
  for (std::uint32_t n = 1; n <= 6; ++n) le::StoreF32(w, DpRecordAnalog(n), 10.0f * n);
  EngineCycle();
  EXPECT_EQ(GetDigitalOutput(14, 21), 1);
  EXPECT_EQ(GetAnalogOutput(14, 2), 20.0f);
  struct Case {
    float value;
    bool taken;
  };
  // The limits themselves, 1000000 and -30000, are refused, and so is NaN; the nearest whole
  // numbers inside them are taken.
  const Case cases[] = {{1000000.0f, false},
                        {-30000.0f, false},
                        {std::numeric_limits<float>::quiet_NaN(), false},
                        {999999.0f, true},
                        {-29999.0f, true}};
  for (const Case& c : cases) {
    le::StoreF32(w, DpRecordAnalog(2), c.value);
    le::StoreF32(w, DpRecordAnalog(3), 33.0f);
    const float before = GetAnalogOutput(14, 2);
    EngineCycle();
    // Values are judged one by one: analog 3 still follows its record while analog 2 is refused
    // and keeps its last good value. Output 21 drops to 0 and the block's byte in front of the
    // records becomes 1 until a good value arrives.
    EXPECT_EQ(GetAnalogOutput(14, 3), 33.0f);
    EXPECT_EQ(GetDigitalOutput(14, 21), c.taken ? 1 : 0) << c.value;
    EXPECT_EQ(FieldbusData[5], c.taken ? 0 : 1) << c.value;
    if (c.taken)
      EXPECT_EQ(GetAnalogOutput(14, 2), c.value);
    else
      EXPECT_EQ(GetAnalogOutput(14, 2), before);
  }
  EXPECT_EQ(GetDigitalOutput(14, 1), 1);
  EXPECT_EQ(GetDigitalOutput(14, 3), 1);
  EXPECT_EQ(GetDigitalOutput(14, 16), 1);
  EXPECT_EQ(FieldbusData[2], 0);  // block 11's flag
}

TEST_F(FieldbusBlocksTest, ClearingTheEngineeringClearsTheRecords) {
  std::memset(FieldbusData, 0x55, FIELDBUS_DATA_BYTES);
  ClearFieldbusDataRecords();
  // Eight records of 26 bytes fill bytes 6..213. The checks sit on both sides of each edge, so
  // clearing one byte too many or too few shows up.
  EXPECT_EQ(FieldbusData[5], 0x55);
  EXPECT_EQ(FieldbusData[6], 0);
  EXPECT_EQ(FieldbusData[213], 0);
  EXPECT_EQ(FieldbusData[214], 0x55);
}

// ---- MBDATA ---------------------------------------------------------------------------

TEST_F(FieldbusBlocksTest, MbdataResolvesChannelsByNumber) {
  // SOURCE has P = 2, F = 5: numbers 1, 2 are integer parameters, 3..7 floats.
  Boot(
      "120 SOURCE g1 i1=11 i2=22 f1=1.5 f5=5.5; 56 MBDATA g1 p120 k1=120 k2=3 k3=120 k4=2 k5=120 k6=8 k7=120 k8=7 k9=0 "
      "k10=1");
  struct Case {
    std::int16_t code;
    float value;
  };
  // Number 2 is an integer parameter and answers as the float 22.0. Number 8 lies one past the
  // last parameter and channel 5 has no block; both still answer with result 0 and four bytes,
  // just with the value 0.0.
  const Case cases[] = {{-300, 1.5f}, {-301, 22.0f}, {-302, 0.0f}, {-303, 5.5f}, {-304, 0.0f}};
  for (const Case& c : cases) {
    const Call call = Para(56, c.code);
    EXPECT_EQ(call.result, 0);
    EXPECT_EQ(call.out, 4);
    EXPECT_EQ(F32(call), c.value) << c.code;
  }
  EngineCycle();
  EXPECT_EQ(GetAnalogOutput(56, 1), 1.5f);
  EXPECT_EQ(GetAnalogOutput(56, 2), 22.0f);
  EXPECT_EQ(GetAnalogOutput(56, 3), 0.0f);
  unsigned char* priv = nullptr;
  std::uint16_t m = 0;
  ASSERT_TRUE(GetPrivateWords(56, &priv, &m));
  // The private word holds the parameter code that the number resolved to: floats count from 1000
  // and integers from 1250. Number 3 is float 1, so 1000; number 2 is integer 2, so 1251.
  EXPECT_EQ(le::LoadU16(priv, 2 * 32), 1000);  // channel 1
  EXPECT_EQ(le::LoadU16(priv, 2 * 33), 1251);  // channel 2
  EXPECT_EQ(le::LoadU16(priv, 2 * 34), 0);     // channel 3: number 8 names nothing
}

TEST_F(FieldbusBlocksTest, MbdataChannelWritesGoThroughTheTarget) {
  Boot("120 SOURCE g1; 56 MBDATA g1 p120 k1=120 k2=2 k3=120 k4=3 k5=0 k6=1 k7=120 k8=9");
  struct Case {
    std::int16_t code;
    float value;
    std::uint8_t result;
  };
  // Channel 1: integer parameter 2; channel 2: float parameter 1; channel 3
  // has no block; channel 4's number names no parameter.
  const Case cases[] = {{300, 2.9f, 0},   {300, 40000.0f, 'l'}, {300, -2.0f, 'l'}, {301, 7.25f, 0},
                        {301, 1e7f, 'l'}, {302, 1.0f, 'g'},     {303, 1.0f, 'g'},  {316, 1.0f, 'i'}};
  for (const Case& c : cases) {
    const Call call = Para(56, c.code, c.value);
    EXPECT_EQ(call.result, c.result) << c.code << " " << c.value;
    // The write lands in block 120, yet the caller's request must come back with its own block and
    // code.
    EXPECT_EQ(call.request.block, 56);
    EXPECT_EQ(call.request.code, c.code);
  }
  // Staged while running: the target's next calc takes them over.
  EngineCycle();
  // 2.9 was cut to 2, and the refused writes that followed did not disturb the staged value.
  EXPECT_EQ(GetIntParam(120, 2), 2);
  EXPECT_EQ(GetFloatParam(120, 1), 7.25f);
}

TEST_F(FieldbusBlocksTest, MbdataConfigurationWrites) {
  Boot("56 MBDATA g1");
  // Single configuration writes take an i16: "Num 1" 0 is outside 1..99.
  Call num = Para(56, 3001);
  EXPECT_EQ(num.result, 'l');
  EXPECT_EQ(Para(56, 3000).result, 0);
  ParamRequest r{};
  r.block = 56;
  r.code = 4010;
  // The first byte, 33, matches the i16 values behind it: the one at offset 2 and 32 from offset
  // 4. The fifth of the 32 is 451, one above the highest block number, and out reports it as 5.
  r.data[0] = 33;
  r.data[1] = 0;
  le::StoreI16(r.data, 2, 104);
  for (int i = 0; i < 32; ++i) le::StoreI16(r.data, 4 + 2 * i, i % 2 == 0 ? 100 : 1);
  le::StoreI16(r.data, 4 + 2 * 4, 451);
  std::uint16_t out = 0;
  CurrentBlock = 56;
  EXPECT_EQ(BlockRow(56)->para(&r, &out), 'l');
  EXPECT_EQ(out, 5);
  EXPECT_EQ(GetIntConfig(56, 1), 0);
  r.data[0] = 31;
  // The data still contains the bad 451, yet the answer is 'y': the count is checked before the
  // values.
  EXPECT_EQ(BlockRow(56)->para(&r, &out), 'y');
}

TEST_F(FieldbusBlocksTest, MbdataTargetsChangeOnlyAtTheNextStartPass) {
  Boot("120 SOURCE g1 f1=1.5 f2=2.5; 56 MBDATA g1 p120 k1=120 k2=3");
  unsigned char* k = nullptr;
  ASSERT_TRUE(GetIntConfigPtr(56, 2, &k));
  // The new copy of "Num 1" lies 2K bytes behind the active one.
  le::StoreI16(k, 2 * 32, 4);
  // The new copy holds number 4, but the channel stays on number 3 and its 1.5 until init runs;
  // after that it reads float parameter 2, which is 2.5.
  EngineCycle();
  EXPECT_EQ(GetAnalogOutput(56, 1), 1.5f);
  CurrentBlock = 56;
  BlockRow(56)->init();
  EngineCycle();
  EXPECT_EQ(GetAnalogOutput(56, 1), 2.5f);
  // A stored negative number resolves nothing (no block-specific code).
  le::StoreI16(k, 2 * 32, -300);
  BlockRow(56)->init();
  EngineCycle();
  EXPECT_EQ(GetAnalogOutput(56, 1), 0.0f);
  EXPECT_EQ(Para(56, 300, 1.0f).result, 'g');
}

TEST_F(FieldbusBlocksTest, MbdataReadsAReferenceOnlyWhileItLiesInTheChannelsBlock) {
  Boot("120 SOURCE g1 f1=1.5; 121 SOURCE g1 p120 f1=2.5; 56 MBDATA g1 p121 k1=120 k2=3");
  unsigned char* k = nullptr;
  ASSERT_TRUE(GetIntConfigPtr(56, 1, &k));
  // The active "Block 1" changes under the reference resolved at the start
  // pass (into block 120): a reference outside the named block reads 0.0.
  struct Case {
    std::int16_t block;
    float value;
  };
  // Naming block 121 gives 0.0 and not its 2.5, because the reference is not resolved again
  // between start passes. The last row shows that it is not dropped either: with 120 back in
  // place, 1.5 returns.
  const Case cases[] = {{120, 1.5f}, {121, 0.0f}, {0, 0.0f}, {450, 0.0f}, {-1, 0.0f}, {120, 1.5f}};
  for (const Case& c : cases) {
    le::StoreI16(k, 0, c.block);
    EngineCycle();
    EXPECT_EQ(GetAnalogOutput(56, 1), c.value) << c.block;
    EXPECT_EQ(F32(Para(56, -300)), c.value) << c.block;
  }
}

}  // namespace
