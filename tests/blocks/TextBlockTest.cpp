/*
 * Runs text blocks to check how the index input becomes a 16-bit number and how links to other
 * text blocks are resolved. The outcome is read from the output and from the private words, which
 * Init and Calc both change, so the order of these calls matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "BlockFixture.h"

namespace {
using TextBlock = BlockFixture;
}

TEST_F(TextBlock, IndexAndLinks) {
  Place(79, 100);
  Place(79, 120);
  const std::int16_t idx = FeedAnalog(100, 1, 2.9f);
  WireAnalog(100, 3, 120, 1);
  Init(100);
  Calc(100);
  EXPECT_EQ(GetAnalogOutput(100, 1), 2.0f);
  const unsigned char* w = PrivateWordBytes(100);
  // The word at byte 2 holds the number of the text block wired to input 3.
  EXPECT_EQ(le::LoadU16(w, 2), 120);
  EXPECT_EQ(le::LoadU16(w, 4), 1);  // "Casc" unconnected
  EXPECT_EQ(le::LoadU16(w, 6), 0);
  SetAnalogOutput(idx, 1, -2.9f);
  Calc(100);
  EXPECT_EQ(GetAnalogOutput(100, 1), -2.0f);
  SetAnalogOutput(idx, 1, 65538.0f);
  Calc(100);
  EXPECT_EQ(GetAnalogOutput(100, 1), 2.0f);  // low 16 bits
  SetAnalogOutput(idx, 1, 1e20f);
  Calc(100);
  EXPECT_EQ(GetAnalogOutput(100, 1), 0.0f);  // the integer-indefinite value's low bits

  Place(79, 101);
  const std::int16_t absv = AnalogSource(1.0f);
  WireAnalog(101, 3, absv, 1);
  WireAnalog(101, 2, 120, 1);
  Init(101);
  Calc(101);
  // A link to a block of another type is not accepted and reads as 0.
  EXPECT_EQ(le::LoadU16(PrivateWordBytes(101), 2), 0);
  EXPECT_EQ(le::LoadU16(PrivateWordBytes(101), 4), 0);
  EXPECT_EQ(le::LoadU16(PrivateWordBytes(101), 6), 1);
  Init(101);
  EXPECT_EQ(le::LoadU16(PrivateWordBytes(101), 6), 0);
  std::uint16_t out = 5;
  EXPECT_EQ(WriteFloat(101, 1000, 1.0f, &out), 'i');
  // A refused write also overwrites the caller's position, here 5, with 0.
  EXPECT_EQ(out, 0);
  unsigned char* t = nullptr;
  ASSERT_TRUE(GetBlockTextPtr(101, 5, &t));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(t), 16), "TEXT_4          ");
}
