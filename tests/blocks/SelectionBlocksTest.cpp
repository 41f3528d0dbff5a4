/*
 * Drives the selection blocks through the fixture: a test places a block, feeds its inputs from
 * source blocks, runs Init and then Calc, and reads the outputs. The Feed calls return the source
 * block's number, so a later SetAnalogOutput or SetDigitalOutput on it changes the input for the
 * next Calc. The pure rounding rule is checked first, without a device.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "BlockFixture.h"
#include "blocks/SelectionFamily.h"

namespace {
using SelectionBlocks = BlockFixture;
}

TEST(SelectionFamily, AnalogSelectBounds) {
  struct Case {
    float s;
    // Halves round up and the result is held within 1 to 4: 2.49 gives 2, 2.5 gives 3, 100 gives 4
    // and -5 gives 1.
    int n;
  } cases[] = {{1.49f, 1}, {1.5f, 2}, {2.49f, 2}, {2.5f, 3}, {3.5f, 4}, {100.0f, 4}, {-5.0f, 1}};
  for (const Case& c : cases) EXPECT_EQ(SelectByValue(c.s), c.n) << c.s;
}

TEST_F(SelectionBlocks, Selv2CascadeOfTwo) {
  Place(39, 100);
  Place(39, 101);
  for (std::uint8_t n = 1; n <= 4; ++n) FeedAnalog(100, n, 10.0f * n);
  for (std::uint8_t n = 2; n <= 4; ++n) FeedAnalog(101, n, 10.0f * (n + 3));
  // Output 2 carries the select value minus 3 into the next block's select input. With 5, block
  // 101 receives 2 and picks its own input 2, which is 50; with 4 it receives 1 and passes on
  // block 100's 40.
  WireAnalog(101, 1, 100, 1);
  WireAnalog(101, 5, 100, 2);
  const std::int16_t sel = FeedAnalog(100, 5, 1.0f);
  Init(100);
  Init(101);
  struct Case {
    float s, y;
  } cases[] = {{2, 20}, {4, 40}, {5, 50}, {6, 60}, {7, 70}, {3.49f, 30}, {1.49f, 10}};
  for (const Case& c : cases) {
    SetAnalogOutput(sel, 1, c.s);
    // Block 100 must run first, because block 101 reads its outputs in the same pass.
    Calc(100);
    Calc(101);
    EXPECT_EQ(GetAnalogOutput(101, 1), c.y) << c.s;
  }
  EXPECT_FLOAT_EQ(GetAnalogOutput(100, 2), 1.49f - 3.0f);
}

TEST_F(SelectionBlocks, SeldByDigitalInputsKeepsCasc) {
  Place(6, 100);
  for (std::uint8_t n = 1; n <= 4; ++n) FeedDigital(100, n, n == 3 ? 1 : 0);
  FeedDigital(100, 5, 1);
  FeedDigital(100, 6, 0);
  Init(100);
  SetAnalogOutput(100, 1, 9.0f);
  Calc(100);
  EXPECT_EQ(GetDigitalOutput(100, 1), 1);
  EXPECT_EQ(GetAnalogOutput(100, 1), 9.0f);
  FeedAnalog(100, 1, 2.0f);
  Calc(100);
  EXPECT_EQ(GetDigitalOutput(100, 1), 0);
  EXPECT_EQ(GetAnalogOutput(100, 1), -1.0f);
}

TEST_F(SelectionBlocks, SoutSelpSelcSelv1) {
  Place(36, 100);
  FeedAnalog(100, 1, 7.0f);
  const std::int16_t d1 = FeedDigital(100, 1, 1);
  FeedDigital(100, 2, 0);
  Init(100);
  Calc(100);
  EXPECT_EQ(GetAnalogOutput(100, 3), 7.0f);
  EXPECT_EQ(GetAnalogOutput(100, 1) + GetAnalogOutput(100, 2) + GetAnalogOutput(100, 4), 0.0f);
  // A digital value of 2 matches no channel, so even the output that carried 7 drops to 0.
  SetDigitalOutput(d1, 1, 2);
  Calc(100);
  for (std::uint8_t n = 1; n <= 4; ++n) EXPECT_EQ(GetAnalogOutput(100, n), 0.0f);

  Place(34, 101);
  FeedAnalog(101, 1, 5.0f);
  FeedDigital(101, 1, 1);
  const std::int16_t p2 = FeedDigital(101, 2, 1);
  ASSERT_EQ(WriteFloat(101, 1002, 3.0f), 0);
  Init(101);
  Calc(101);
  EXPECT_EQ(GetAnalogOutput(101, 1), 5.0f);
  SetDigitalOutput(p2, 1, 0);
  Calc(101);
  EXPECT_EQ(GetAnalogOutput(101, 1), 3.0f);

  Place(33, 102);
  const std::int16_t c = FeedDigital(102, 1, 0);
  Init(102);
  Calc(102);
  EXPECT_EQ(GetAnalogOutput(102, 4), 0.0f);
  SetDigitalOutput(c, 1, 1);
  Calc(102);
  for (std::uint8_t n = 1; n <= 4; ++n) EXPECT_EQ(GetAnalogOutput(102, n), 1.0f);
  std::uint16_t out = 0;
  EXPECT_EQ(WriteAll(102, 4000, {}, {0, 0, 0, 0, 1, 1, 1, 2e6f}, &out), 'l');
  EXPECT_EQ(out, 8);

  Place(35, 103);
  for (std::uint8_t n = 1; n <= 4; ++n) FeedAnalog(103, n, static_cast<float>(n));
  FeedDigital(103, 1, 0);
  FeedDigital(103, 2, 1);
  Init(103);
  Calc(103);
  EXPECT_EQ(GetAnalogOutput(103, 1), 2.0f);
}
