/*
 * Checks number conversion, pulse output, counting and averaging in two layers. The TEST cases
 * call the plain functions with values worked out by hand; the TEST_F cases place a block, drive
 * its inputs through source blocks and read its outputs. There a case places the block before
 * feeding or writing to it, runs Init to make written configuration active, and then steps it with
 * Calc, cycle by cycle. A write answers 0 when accepted; a refused whole write answers 'l',
 * reports the position of the offending value and leaves the earlier values in place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "BlockFixture.h"
#include "blocks/ConversionFamily.h"

namespace {
using ConversionBlocks = BlockFixture;
}

// Octets come least significant first: {0x34, 0x12} is 0x12 * 256 + 0x34 = 4660, and {0, 255} is
// 0xFF00, which is -256 when signed. An unsigned single octet is passed on without a mask, so 300
// stays 300. Format 9 is not one of the formats, so the third argument, 42, comes back.
TEST(ConversionFamily, AoctetPackTable) {
  struct Case {
    std::int16_t format;
    float o[4];
    float y;
  } cases[] = {
      {OCTET_UINT8, {300, 0, 0, 0}, 300},        {OCTET_INT8, {255, 0, 0, 0}, -1},
      {OCTET_UINT16, {0x34, 0x12, 0, 0}, 4660},  {OCTET_INT16, {0, 255, 0, 0}, -256},
      {OCTET_UINT32, {0, 0, 0, 1}, 16777216.0f}, {OCTET_INT32, {0, 0, 0, 255}, -16777216.0f},
      {OCTET_FLOAT, {0, 0, 128, 63}, 1.0f},      {9, {1, 2, 3, 4}, 42.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(AoctetPack(c.format, c.o, 42.0f), c.y) << c.format;
}

// The fraction is dropped before the split: 4660.7 becomes 4660 = 18 * 256 + 52. A value too big
// for its format keeps its low octet, so 258 gives 2. NaN must not reach a plain integer cast,
// which would be undefined; the expected octets are those of the smallest 32-bit integer,
// 0x80000000.
TEST(ConversionFamily, AoctetUnpackTable) {
  struct Case {
    std::int16_t format;
    float x;
    float o[4];
  } cases[] = {
      {OCTET_UINT16, 4660.7f, {52, 18, 0, 0}},    {OCTET_FLOAT, 1.0f, {0, 0, 128, 63}},
      {OCTET_INT32, -1.0f, {255, 255, 255, 255}}, {OCTET_UINT8, 258.0f, {2, 0, 0, 0}},
      {OCTET_INT32, NAN, {0, 0, 0, 128}},
  };
  for (const Case& c : cases) {
    float o[4];
    AoctetUnpack(c.format, c.x, o);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(o[i], c.o[i]) << c.format << " " << c.x << " octet " << i;
  }
}

TEST(ConversionFamily, AbinTable) {
  std::uint16_t none[8] = {}, out[8];
  float y;
  // The value is rounded, not cut: 5.5 becomes 6, binary 110, so bit 0 is clear and bits 1 and 2
  // are set.
  AbinConvert(0, 5.5f, none, out, &y);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 1);
  EXPECT_EQ(out[2], 1);
  // In BCD the lower four outputs carry the units and the upper four the tens, so 47 reads back as
  // 7 and 4.
  AbinConvert(1, 47.0f, none, out, &y);
  EXPECT_EQ(out[0] + 2 * out[1] + 4 * out[2] + 8 * out[3], 7);
  EXPECT_EQ(out[4] + 2 * out[5] + 4 * out[6] + 8 * out[7], 4);
  // Selection 2 is one out of eight, numbered from 1: index 5 set reads as 6, and the value 3 sets
  // index 2. With two inputs set there is no single number to give, and the result is 0.
  std::uint16_t two[8] = {0, 0, 1, 0, 1, 0, 0, 0};
  AbinConvert(2, 0.0f, two, out, &y);
  EXPECT_EQ(y, 0.0f);
  std::uint16_t one[8] = {0, 0, 0, 0, 0, 1, 0, 0};
  AbinConvert(2, 3.0f, one, out, &y);
  EXPECT_EQ(y, 6.0f);
  EXPECT_EQ(out[2], 1);
  std::uint16_t bcd[8] = {1, 1, 1, 1, 1, 0, 0, 0};  // units 15 limited to 9, tens 1
  AbinConvert(1, NAN, bcd, out, &y);
  EXPECT_EQ(y, 19.0f);
  // Truncation goes towards zero; rounding down would give -3 here.
  EXPECT_EQ(TruncValue(-2.7f), -2.0f);
  EXPECT_EQ(TruncValue(2.7f), 2.0f);
}

TEST(ConversionFamily, PulsPeriods) {
  // The rate is in pulses per hour: 18000 / 3600 = 5 per second, or 0.5 per cycle of 0.1 s at full
  // input. So one pulse falls in each pair of cycles, and the pattern repeats after two. The
  // checks leave open which cycle of the pair has the pulse.
  const float k = PulsFactor(0.0f, 100.0f, 18000.0f, 0.1f, 1);
  PulsState s{k, 0.0f, 0.0f};
  int pulses[8];
  for (int& p : pulses) p = PulsStep(s, 100.0f, 0.0f, 100.0f);
  EXPECT_EQ(pulses[0] + pulses[1], 1);
  EXPECT_EQ(pulses[0], pulses[2]);
  EXPECT_EQ(pulses[1], pulses[3]);
  PulsState h{k, 0.0f, 0.0f};
  int count = 0;
  // Half the input halves the rate to 0.25 pulses per cycle, and 16 * 0.25 = 4.
  for (int i = 0; i < 16; ++i) count += PulsStep(h, 50.0f, 0.0f, 100.0f);
  EXPECT_EQ(count, 4);
  PulsState z{k, 0.0f, 0.0f};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(PulsStep(z, -3.0f, 0.0f, 100.0f), 0);
  // A rate of 0 must give factor 0, so that the output stays quiet.
  EXPECT_EQ(PulsFactor(0, 100, 0, 0.1f, 1), 0.0f);
}

TEST(ConversionFamily, CounWrapsWithCarry) {
  // The last two state fields hold the previous levels of the two count inputs. Both start at 1,
  // so the first clock(1) counts only because clock(0) came before it and made an edge.
  CounState s{9998, 1, 1, 1, 1};
  const CounParams p{0, 9999, 0, 0};
  auto clock = [&](std::uint16_t up) { CounStep(s, CounInputs{up, 1, 0, 0, 0}, p); };
  clock(0);
  clock(1);
  EXPECT_EQ(s.count, 9999.0f);
  clock(0);
  EXPECT_EQ(s.carry, 0);  // at Max with "up" low
  clock(1);
  EXPECT_EQ(s.count, 0.0f);
  // The carry is active low: it drops to 0 while the count stands at Max with "up" low, and
  // returns to 1 on the edge that wraps 9999 to 0.
  EXPECT_EQ(s.carry, 1);
  CounState t{5, 1, 1, 0, 0};
  CounStep(t, CounInputs{1, 1, 0, 0, 0}, p);  // both rose together
  EXPECT_EQ(t.count, 5.0f);
  // The previous levels 0 and 1 make "up" rise alone, so this step really counts, starting from
  // NaN.
  CounState nan{NAN, 1, 1, 0, 1};
  CounStep(nan, CounInputs{1, 1, 0, 0, 0}, p);  // int() of a non-number stays defined
  EXPECT_TRUE(std::isfinite(nan.count));
}

TEST_F(ConversionBlocks, AoctetConfigurationActsAtTheNextStart) {
  Place(2, 100);
  FeedAnalog(100, 5, 1.0f);
  ASSERT_EQ(WriteInt(100, 3001, 6), 0);
  std::uint16_t out = 0;
  // The 7 is outside the limits of the second integer, hence position 2. The 6 staged by the
  // single write before must survive the refusal.
  EXPECT_EQ(WriteAll(100, 4010, {0, 7}, {}, &out), 'l');
  EXPECT_EQ(out, 2);
  EXPECT_EQ(GetNewIntConfig(100, 2), 6);
  Calc(100);
  EXPECT_EQ(GetAnalogOutput(100, 2), 1.0f);  // still Uint8 until the start
  Init(100);
  Calc(100);
  // 1.0f is 0x3F800000, and the outputs from number 2 on carry its octets 0, 0, 128, 63, low octet
  // first.
  EXPECT_EQ(GetAnalogOutput(100, 4), 128.0f);
  EXPECT_EQ(GetAnalogOutput(100, 5), 63.0f);
}

TEST_F(ConversionBlocks, AbinAndTruncBlocksConvertTheirInputs) {
  Place(71, 100);
  // The feed returns the number of the source block, so later cases change the input by setting
  // output 1 of that block.
  const std::int16_t x = FeedAnalog(100, 1, 5.4f);
  FeedDigital(100, 2, 1);
  FeedDigital(100, 4, 1);
  Init(100);
  const struct {
    std::int16_t select;
    float x;
    std::uint16_t z[8];
    float y;
  } cases[] = {
      {0, 5.4f, {1, 0, 1, 0, 0, 0, 0, 0}, 10.0f},  // binary: d2 and d4 read back as 10
      {1, 47.0f, {1, 1, 1, 0, 0, 0, 1, 0}, 9.0f},  // BCD: units 7, tens 4; units read 10, bounded to 9
  };
  for (const auto& c : cases) {
    ASSERT_EQ(WriteInt(100, 3000, c.select), 0);
    Init(100);  // the configuration acts from the start
    SetAnalogOutput(x, 1, c.x);
    Calc(100);
    // The unary plus promotes n, so a failure message prints a number instead of a character.
    for (std::uint8_t n = 1; n <= 8; ++n) EXPECT_EQ(GetDigitalOutput(100, n), c.z[n - 1]) << c.select << " z" << +n;
    EXPECT_EQ(GetAnalogOutput(100, 1), c.y) << c.select;
  }
  Place(72, 101);
  const std::int16_t t = FeedAnalog(101, 1, 0.0f);
  for (auto [in, want] : {std::pair{-2.7f, -2.0f}, {3.99f, 3.0f}}) {
    SetAnalogOutput(t, 1, in);
    Calc(101);
    EXPECT_EQ(GetAnalogOutput(101, 1), want) << in;
  }
}

TEST_F(ConversionBlocks, PulsBlockPulsesInProportionToItsInput) {
  Place(73, 100);
  const std::int16_t x = FeedAnalog(100, 1, 0.0f);
  std::uint16_t out = 0;
  ASSERT_EQ(WriteAll(100, 4000, {}, {0.0f, 100.0f, 3600.0f}, &out), 0);  // 1 pulse/s at "X 100"
  // The input 150 still gives 10 pulses: the rate is held at that of "X 100" rather than running
  // on to 15.
  for (auto [in, want] : {std::pair{100.0f, 10}, {50.0f, 5}, {0.0f, 0}, {150.0f, 10}}) {
    Init(100);
    SetAnalogOutput(x, 1, in);
    int pulses = 0;
    for (int i = 0; i < 100; ++i) {  // 10 s of 0.1 s cycles
      Calc(100);
      pulses += GetDigitalOutput(100, 1);
    }
    EXPECT_EQ(pulses, want) << in;
  }
}

TEST_F(ConversionBlocks, PulsChecks) {
  Place(73, 100);
  // At 0.1 s per cycle 36000 pulses per hour would mean one in every cycle, with no low phase
  // between two pulses. The 20000 refused further down is about 0.56 per cycle, also above the
  // half reached at 18000.
  EXPECT_EQ(WriteFloat(100, 1002, 36000.0f), 'l');
  EXPECT_EQ(WriteFloat(100, 1000, 0.9995f), 'l');  // within 0.001 of "X 100" = 1
  std::uint16_t out = 0;
  // Written singly, 200 would be refused because it lies above the present "X 100" of 1. In a
  // whole write the new values are checked against each other.
  EXPECT_EQ(WriteAll(100, 4000, {}, {200.0f, 300.0f, 100.0f}, &out), 0);  // the new pair as a whole
  EXPECT_EQ(GetFloatParam(100, 1), 200.0f);
  EXPECT_EQ(WriteAll(100, 4000, {}, {0.0f, 100.0f, 20000.0f}, &out), 'l');
  EXPECT_EQ(out, 3);
  // The third value failed after the first two had passed, so those two must be taken back: 200
  // stays, not 0.
  EXPECT_EQ(GetPendingFloatParam(100, 1), 200.0f);
}

TEST_F(ConversionBlocks, CounCountsAndRounds) {
  Place(74, 100);
  // The input is already high at the start pass. That must not count as an edge, or the three
  // pulses below would end at 4.
  const std::int16_t up = FeedDigital(100, 1, 1);
  Init(100);
  EXPECT_EQ(GetDigitalOutput(100, 1), 1);
  for (int i = 0; i < 3; ++i) {
    SetDigitalOutput(up, 1, 0);
    Calc(100);
    SetDigitalOutput(up, 1, 1);
    Calc(100);
  }
  EXPECT_EQ(GetAnalogOutput(100, 1), 3.0f);
  ASSERT_EQ(WriteFloat(100, 1000, 12.5f), 0);
  // Count values are whole numbers. 12.5 rounds away from zero to 13, whereas rounding half to
  // even would give 12.
  EXPECT_EQ(GetFloatParam(100, 1), 13.0f);
  ASSERT_EQ(WriteFloat(100, 1000, 100.0f), 0);
  ASSERT_EQ(WriteFloat(100, 1001, 50.0f), 0);
  EXPECT_EQ(GetFloatParam(100, 1), 50.0f);  // pulled into the new range
  std::uint16_t out = 0;
  // Integers are numbered before floats in the reported position: the mode 2 is value 1, and in
  // the next write the 60 above its maximum of 50 is value 2. The mode 1 accepted in that second
  // write is taken back as well.
  EXPECT_EQ(WriteAll(100, 4000, {2}, {1, 2, 0}, &out), 'l');
  EXPECT_EQ(out, 1);
  EXPECT_EQ(WriteAll(100, 4000, {1}, {60, 50, 0}, &out), 'l');
  EXPECT_EQ(out, 2);
  EXPECT_EQ(GetPendingIntParam(100, 1), 0);
  EXPECT_EQ(WriteAll(100, 4000, {1}, {4.4f, 9.6f, 1.2f}, &out), 0);
  EXPECT_EQ(GetFloatParam(100, 1), 4.0f);
  EXPECT_EQ(GetFloatParam(100, 2), 10.0f);
  EXPECT_EQ(GetIntParam(100, 1), 1);
  // Warm start keeps the count, cold start returns to "Min".
  SetAnalogOutput(100, 1, 7.0f);
  WarmStart = 1;
  Init(100);
  EXPECT_EQ(GetAnalogOutput(100, 1), 7.0f);
  WarmStart = 0;
  Init(100);
  // The 1 is the "Min" of 1.2 written above, after rounding.
  EXPECT_EQ(GetAnalogOutput(100, 1), 1.0f);
}

TEST_F(ConversionBlocks, MeanSamplesAndReady) {
  Place(75, 100);
  const std::int16_t x = FeedAnalog(100, 1, 0.0f);
  const std::int16_t sample = FeedDigital(100, 3, 0);
  ASSERT_EQ(WriteInt(100, 3000, 4), 0);
  Init(100);
  // Makes one rising edge on the sample input. The calc with the input low is needed first, as a
  // level that stays high takes no further sample.
  auto take = [&](float v) {
    SetDigitalOutput(sample, 1, 0);
    Calc(100);
    SetAnalogOutput(x, 1, v);
    SetDigitalOutput(sample, 1, 1);
    Calc(100);
  };
  take(10);
  take(20);
  // The mean is taken over the samples present, (10 + 20) / 2, and not divided by the configured
  // 4.
  EXPECT_FLOAT_EQ(GetAnalogOutput(100, 1), 15.0f);
  take(30);
  take(40);
  EXPECT_FLOAT_EQ(GetAnalogOutput(100, 1), 25.0f);
  // Starts at 1 because the calc inside the last take already showed ready. The bound of 20 ends
  // the loop should the output never fall.
  int ready = 1;
  while (GetDigitalOutput(100, 1) == 1 && ready < 20) {
    Calc(100);
    ready += GetDigitalOutput(100, 1);
  }
  EXPECT_EQ(ready, 8);
  take(50);
  // The fifth sample replaces the oldest: (20 + 30 + 40 + 50) / 4 = 35.
  EXPECT_FLOAT_EQ(GetAnalogOutput(100, 1), 35.0f);
}

TEST_F(ConversionBlocks, MeanTimedSampling) {
  Place(75, 100);
  const std::int16_t x = FeedAnalog(100, 1, 4.0f);
  ASSERT_EQ(WriteInt(100, 3000, 2), 0);
  Init(100);
  // With no sample input connected the block samples by time, here on each tenth calc, so after
  // nine the output is still 0.
  Calc(100, 9);
  EXPECT_EQ(GetAnalogOutput(100, 1), 0.0f);
  Calc(100);
  EXPECT_EQ(GetAnalogOutput(100, 1), 4.0f);
  SetAnalogOutput(x, 1, 8.0f);
  Calc(100, 10);
  EXPECT_EQ(GetAnalogOutput(100, 1), 6.0f);
  EXPECT_EQ(GetDigitalOutput(100, 1), 1);
}

TEST_F(ConversionBlocks, MeanWarmStartWithSmallerValNoStaysInItsRing) {
  Place(75, 100);
  Place(75, 101);
  const std::int16_t x = FeedAnalog(100, 1, 5.0f);
  const std::int16_t sample = FeedDigital(100, 3, 0);
  Init(100);
  Init(101);
  // Leaves the write index at 90 in a round of 100. The warm start below keeps it although only 4
  // values are configured then.
  for (int i = 0; i < 90; ++i) {
    SetDigitalOutput(sample, 1, 1);
    Calc(100);
    SetDigitalOutput(sample, 1, 0);
    Calc(100);
  }
  // The snapshot is taken after both blocks have started, so any later difference in the words of
  // block 101 comes from block 100 writing past its own data.
  std::vector<std::uint16_t> before(BlockDataPool, BlockDataPool + BLOCK_DATA_POOL_WORDS);
  const std::int32_t w101 = InstanceWord(101);
  ASSERT_EQ(WriteInt(100, 3000, 4), 0);
  WarmStart = 1;
  Init(100);
  SetAnalogOutput(x, 1, 9.0f);
  for (int i = 0; i < 15; ++i) {  // enough to run an index of 90 past the ring
    SetDigitalOutput(sample, 1, 1);
    Calc(100);
    SetDigitalOutput(sample, 1, 0);
    Calc(100);
  }
  for (int i = 0; i < 256; ++i) EXPECT_EQ(BlockDataPool[w101 + i], before[w101 + i]) << i;
  // The sum of the unfinished round of 100 was kept; what matters is that
  // the ring of the next instance is untouched.
  EXPECT_TRUE(std::isfinite(GetAnalogOutput(100, 1)));
}

TEST_F(ConversionBlocks, StoredModeOutsideItsRowActsAsTheNearestBound) {
  Place(74, 100);
  FeedAnalog(100, 1, 42.0f);
  FeedDigital(100, 3, 1);  // preset
  // Sets the value directly, past the limit check that a WriteInt would apply. The mode is bounded
  // when it is used, so the second change to -3 takes effect without another Init.
  SetIntParam(100, 1, 7);  // as a stored image may hold it
  Init(100);
  Calc(100);
  EXPECT_EQ(GetAnalogOutput(100, 1), 42.0f);  // preset from the input, as "Mode" 1
  SetIntParam(100, 1, -3);
  Calc(100);
  EXPECT_EQ(GetAnalogOutput(100, 1), 0.0f);  // "y 0", as "Mode" 0
}
