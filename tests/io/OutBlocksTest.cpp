/*
 * Drives the analog and switching output blocks through their start and cyclic passes and compares
 * the words and switching states they leave with worked values. A test loads block text and writes
 * the equipment byte and calibration into NvImage, then runs Init, then Drive, which sets the
 * source and calculates one block. That order matters because configuration and calibration take
 * effect at Init. Results are read from the shared DeviceIoImage, except OUT3's state, which lies
 * in that block's private words.
 */
#include <cstdlib>
#include <limits>

#include "IoBlockFixture.h"
#include "blocks/OutCommon.h"

namespace {

// The word index is the block number minus 81 for OUT1 to OUT3. The switching bytes skip OUT3, so
// OUT4 and OUT5 use indexes 2 and 3.
constexpr std::int16_t kOut1 = 81, kOut2 = 82, kOut3 = 83, kOut4 = 84, kOut5 = 85;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class OutTest : public IoBlockTest {
 protected:
  // Loads the blocks on a unit with all five outputs and the default
  // calibration (gain 100, offset 0: 100 % is the word 2000).
  void LoadOutputs(const std::string& blocks, std::uint8_t fitted = 0x1F) {
    Load(blocks);
    // One bit per output, OUT1 in bit 0: 0x1B (11011) leaves out OUT3 and 0x17 (10111) leaves out
    // OUT4.
    NvImage[out_block::NV_EQUIPMENT] = fitted;
    // Each output has a float pair, gain first and offset four bytes later. A test that wants
    // other values must store them after this call and before Init.
    for (std::uint32_t gain : {184u, 192u, 200u}) {
      le::StoreF32(NvImage, gain, 100.0f);
      le::StoreF32(NvImage, gain + 4, 0.0f);
    }
  }
  // Sets the source and runs the block; returns OUT1's word (or the block's).
  static std::uint16_t Drive(std::int16_t block, float x, std::uint16_t d = 0) {
    SetSource({x}, {d});
    Calc(block);
    // OUT4 and OUT5 also land on index 2, which is OUT3's word, so their tests ignore the return
    // value.
    const int word = block == kOut1 ? 0 : block == kOut2 ? 1 : 2;
    return DeviceIoImage.analogOutputWord[word];
  }
  static std::uint8_t Out3State() {
    unsigned char* p = nullptr;
    std::uint16_t count = 0;
    EXPECT_TRUE(GetPrivateWords(kOut3, &p, &count));
    return p[out_block::kState];
  }
};

TEST_F(OutTest, AnalogModeSwitchesWithHysteresis) {
  struct Step {
    float x;
    std::uint8_t state;
  };
  struct Case {
    const char* blocks;
    std::int16_t block;
    int index;  // switchingOutput index
    std::initializer_list<Step> steps;
  };
  // The threshold is 50 % of the range with half a percent either side: on from 50.5, off from
  // 49.5, and unchanged between, so the order of the steps matters. With c1=100 and c2=200, 151 is
  // 51 % and switches on. k2=1 inverts the state, and NaN counts as 0 %, which is on when
  // inverted.
  const Case cases[] = {
      {"81 OUT1 k1=1 x1=100.1", kOut1, 0, {{50.0f, 0}, {50.5f, 1}, {50.0f, 1}, {49.6f, 1}, {49.5f, 0}, {50.4f, 0}}},
      {"82 OUT2 k1=1 k2=1 x1=100.1", kOut2, 1, {{50.0f, 0}, {49.5f, 1}, {50.0f, 1}, {50.5f, 0}, {50.0f, 0}}},
      {"84 OUT4 k1=1 c1=100 c2=200 x1=100.1", kOut4, 2, {{151.0f, 1}, {149.0f, 0}}},
      {"85 OUT5 k1=1 k2=1 x1=100.1", kOut5, 3, {{80.0f, 0}, {kNaN, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocks);
    LoadOutputs(c.blocks);
    Init(c.block);
    for (const Step& s : c.steps) {
      Drive(c.block, s.x);
      EXPECT_EQ(DeviceIoImage.switchingOutput[c.index], s.state) << s.x;
    }
  }
}

TEST_F(OutTest, WordBySignalKind) {
  struct Case {
    const char* blocks;
    float x;
    std::uint16_t word;
    std::uint8_t state;
  };
  // One percent is 20 counts, so 25 % gives 500. Kind 2 maps 0 to 100 % onto 400 to 2000. With
  // equal range ends, a source above them gives 110 % (2200) and one at or below them gives 0,
  // even for kind 2. OUT2's range of -100 to 100 puts 0 at 50 %, hence 1000 with the state still
  // off.
  const Case cases[] = {
      {"81 OUT1 k1=1 k3=1 x1=100.1", 25.0f, 500, 0},
      {"81 OUT1 k1=1 k3=1 x1=100.1", 200.0f, 2200, 1},  // clamped to 110 %
      {"81 OUT1 k1=1 k3=1 x1=100.1", -10.0f, 0, 0},
      {"81 OUT1 k1=1 k3=1 x1=100.1", kNaN, 0, 0},
      {"81 OUT1 k1=1 k3=2 x1=100.1", 0.0f, 400, 0},  // live zero
      {"81 OUT1 k1=1 k3=2 x1=100.1", 100.0f, 2000, 1},
      {"81 OUT1 k1=1 k3=0 x1=100.1", 60.0f, 2000, 1},  // switching: 0 or 100 %
      {"81 OUT1 k1=1 k3=0 x1=100.1", 40.0f, 0, 0},
      {"81 OUT1 k1=1 k3=7 x1=100.1", 25.0f, 500, 0},               // a stored kind out of range counts as 1
      {"81 OUT1 k1=9 k3=1 x1=100.1", 25.0f, 500, 0},               // any non-zero mode is analog
      {"81 OUT1 k1=1 k3=1 c1=50 c2=50 x1=100.1", 60.0f, 2200, 1},  // equal range ends
      {"81 OUT1 k1=1 k3=1 c1=50 c2=50 x1=100.1", 50.0f, 0, 0},
      {"81 OUT1 k1=1 k3=2 c1=50 c2=50 x1=100.1", 40.0f, 0, 0},
      {"81 OUT1 k1=1 k2=1 k3=0 c1=50 c2=50 x1=100.1", 50.0f, 2000, 1},
      {"81 OUT1 k1=1 k2=1 k3=0 c1=50 c2=50 x1=100.1", 50.5f, 0, 0},
      {"82 OUT2 k1=1 c1=-100 c2=100 x1=100.1", 0.0f, 1000, 0},
      {"83 OUT3 k3=1 x1=100.1", 75.0f, 1500, 1},  // OUT3 defaults to analog mode
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.blocks << " x " << c.x);
    LoadOutputs(c.blocks);
    // atoi stops at the first blank, so the leading block number of the text selects the block.
    const std::int16_t block = static_cast<std::int16_t>(std::atoi(c.blocks));
    Init(block);
    EXPECT_EQ(Drive(block, c.x), c.word);
    EXPECT_EQ(block == kOut3 ? Out3State() : DeviceIoImage.switchingOutput[block - kOut1], c.state);
  }
}

TEST_F(OutTest, DigitalModeFollowsTheDigitalInput) {
  LoadOutputs("81 OUT1 k3=1 x1=100.1 d1=100.1\n82 OUT2 k2=1 k3=2 d1=100.1");
  Init(kOut1);
  Init(kOut2);
  // The analog source of 3.0 would give a low word. Full scale shows that only the digital input
  // counts here, since k1 is left at its default.
  EXPECT_EQ(Drive(kOut1, 3.0f, 1), 2000);
  EXPECT_EQ(DeviceIoImage.switchingOutput[0], 1);
  EXPECT_EQ(Drive(kOut2, 3.0f, 1), 0) << "inverted";
  EXPECT_EQ(Drive(kOut2, 3.0f, 0), 2000) << "digital mode drives 0 or 100 % whatever the kind";
  EXPECT_EQ(DeviceIoImage.switchingOutput[1], 1);
}

TEST_F(OutTest, CalibrationFromTheImageIsSaturated) {
  struct Case {
    float gain, offset, x;
    std::uint16_t word;
  };
  // The word is percent times 20, scaled by gain / 100, plus the offset in counts, then held to
  // 0..65535: 50 % with offset -10 gives 1000 - 10 = 990. A NaN source counts as 0 % and leaves
  // the offset of 5, while a NaN gain gives 0.
  const Case cases[] = {
      {100.0f, -10.0f, 0.0f, 0}, {100.0f, -10.0f, 50.0f, 990}, {1e30f, 0.0f, 50.0f, 65535}, {-100.0f, 0.0f, 50.0f, 0},
      {kNaN, 0.0f, 50.0f, 0},    {100.0f, 5.0f, kNaN, 5},      {100.0f, 1e9f, 0.0f, 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.gain << " " << c.offset << " " << c.x);
    LoadOutputs("81 OUT1 k1=1 k3=1 x1=100.1");
    le::StoreF32(NvImage, 192, c.gain);
    le::StoreF32(NvImage, 196, c.offset);
    Init(kOut1);
    EXPECT_EQ(Drive(kOut1, c.x), c.word);
  }
}

TEST_F(OutTest, UnfittedOutputsStayAtZero) {
  LoadOutputs("81 OUT1 k1=1 x1=100.1\n83 OUT3 x1=100.1", 0x1B);  // all but OUT3
  // A non-zero start value proves that Init itself clears the word of an unfitted output.
  DeviceIoImage.analogOutputWord[2] = 777;
  Init(kOut1);
  Init(kOut3);
  EXPECT_EQ(DeviceIoImage.analogOutputWord[2], 0);
  EXPECT_EQ(Drive(kOut3, 90.0f), 0);
  EXPECT_EQ(Out3State(), 0);
  EXPECT_EQ(Drive(kOut1, 90.0f), 1800) << "OUT1 is fitted";

  LoadOutputs("84 OUT4 k1=1 x1=100.1", 0x17);  // all but OUT4
  DeviceIoImage.switchingOutput[2] = 1;
  Init(kOut4);
  EXPECT_EQ(DeviceIoImage.switchingOutput[2], 0);
  Drive(kOut4, 90.0f);
  EXPECT_EQ(DeviceIoImage.switchingOutput[2], 0);
}

TEST_F(OutTest, StartPassResetsOut3OnlyAndTakesNewConfiguration) {
  LoadOutputs("81 OUT1 k1=1 x1=100.1\n83 OUT3 x1=100.1");
  Init(kOut1);
  Init(kOut3);
  Drive(kOut1, 90.0f);
  Drive(kOut3, 90.0f);
  ASSERT_EQ(DeviceIoImage.switchingOutput[0], 1);
  ASSERT_EQ(Out3State(), 1);
  // Code 3051 is the range end. After the next Init, 90 on a range of 0 to 200 is 45 %, so the
  // word falls from 1800 to 900 and the state drops, being below 49.5 %.
  ASSERT_EQ(WriteFloat(kOut1, 3051, 200.0f), 0);
  EXPECT_EQ(Drive(kOut1, 90.0f), 1800) << "configuration waits for the start pass";
  Init(kOut1);
  Init(kOut3);
  EXPECT_EQ(DeviceIoImage.switchingOutput[0], 1) << "OUT1 keeps its switching byte";
  EXPECT_EQ(Out3State(), 0);
  EXPECT_EQ(Drive(kOut1, 90.0f), 900);
  EXPECT_EQ(DeviceIoImage.switchingOutput[0], 0);
}

TEST_F(OutTest, ConfigurationWritesAreCheckedAgainstTheRows) {
  LoadOutputs("81 OUT1\n84 OUT4");
  EXPECT_EQ(WriteInt(kOut1, 3002, 3), PARAM_LIMITS);
  EXPECT_EQ(WriteInt(kOut1, 3002, 2), 0);
  EXPECT_EQ(WriteInt(kOut1, 3000, -1), PARAM_LIMITS);
  EXPECT_EQ(WriteInt(kOut4, 3002, 1), PARAM_UNDEFINED_CODE);
  EXPECT_EQ(WriteFloat(kOut4, 3051, 1e7f), PARAM_LIMITS);
  EXPECT_EQ(WriteFloat(kOut1, 1000, 1.0f), PARAM_UNDEFINED_CODE);
  std::uint16_t out = 0;
  EXPECT_EQ(WriteMulti(kOut1, 4010, {1, 0, 3}, {0.0f, 100.0f}, &out), PARAM_LIMITS);
  // On a refused value, out holds its position counted from 1 over the integers and then the
  // floats: the 3 is third, and the NaN below is fifth.
  EXPECT_EQ(out, 3);
  EXPECT_EQ(WriteMulti(kOut1, 4010, {1, 0, 2}, {0.0f, kNaN}, &out), PARAM_LIMITS);
  EXPECT_EQ(out, 5);
  // OUT4 has two integers and two floats, without the signal kind, so OUT1's layout of five values
  // has the wrong length.
  EXPECT_EQ(WriteMulti(kOut4, 4010, {1, 0, 2}, {0.0f, 100.0f}, &out), PARAM_WORD_COUNT);
  EXPECT_EQ(WriteMulti(kOut4, 4010, {1, 1}, {0.0f, 100.0f}, &out), 0);
}

}  // namespace
