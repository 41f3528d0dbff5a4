/*
 * Replays scripted key sequences through the front key decoder and compares the counters it leaves
 * behind. Each table row lists key words with the number of cycles they are held; the test resets
 * the decoder, feeds it one word per cycle through the shared state and reads Display.keys after
 * the last one.
 */
#include <string>
#include <utility>
#include <vector>

#include "DisplayFixture.h"
#include "runtime/display/FrontKeys.h"

namespace {

struct KeySequence {
  const char* name;
  std::vector<std::pair<std::uint16_t, int>> steps;  // key bits, cycles
  // Each row's tenth value fills the raw key bits; the test checks those against the last key word
  // instead.
  FrontKeyState expected;                            // raw key bits not compared
};

// Fields: upHold, dnStep, idle, lastAh, dnHold, lastOk, ahHold, okHold, upStep.
const KeySequence kSequences[] = {
    {"AhWithDnDecodesLikeNoKey", {{KEY_AH, 3}, {KEY_AH | KEY_DN, 1}}, {0, 0, 1, 3, 0, 0, 0, 0, 0, 0}},
    {"OkHoldSaturatesAndShowsItsLengthOnce", {{KEY_OK, 300}, {0, 1}}, {0, 0, 1, 0, 0, 255, 0, 0, 0, 0}},
    {"OkLengthGoneInTheSecondFreeCycle", {{KEY_OK, 300}, {0, 2}}, {0, 0, 2, 0, 0, 0, 0, 0, 0, 0}},
    {"UpHoldCarriesIntoDn", {{0, 1}, {KEY_UP, 10}, {0, 1}, {KEY_DN, 1}}, {0, 1, 0, 0, 8, 0, 0, 0, 0, 0}},
    {"IdleStopsAt65000", {{0, 70000}}, {0, 0, 65000, 0, 0, 0, 0, 0, 0, 0}},
    {"DnFromTheStartHasNoStepEvent", {{KEY_DN, 1}}, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
    {"FreshUpAfterAFreeCycleSteps", {{0, 1}, {KEY_UP, 1}}, {1, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
    {"DnThenStraightToUpGivesNoUpStep", {{0, 1}, {KEY_DN, 5}, {KEY_UP, 2}}, {2, 0, 0, 0, 5, 0, 0, 0, 0, 0}},
    {"HighBitsOfTheKeyWordAreIgnored", {{0, 1}, {0xFFF5, 1}}, {0, 0, 2, 0, 0, 0, 0, 0, 0, 0}},
    {"OnlyAhInTheLowBits", {{0xFFF1, 4}, {0xFFF0, 1}}, {0, 0, 1, 4, 0, 0, 0, 0, 0, 0}},
};

class FrontKeyTest : public DisplayTest, public ::testing::WithParamInterface<KeySequence> {};

TEST_P(FrontKeyTest, DecodesTheSequence) {
  const KeySequence& s = GetParam();
  // After a reset the first press gives no step event: KEY_DN alone ends with dnStepEvent 0, so a
  // row that expects a step begins with a free cycle, {0, 1}.
  ResetFrontKeys();
  for (const auto& [bits, cycles] : s.steps)
    for (int i = 0; i < cycles; ++i) {
      state().keyBits = bits;
      DecodeFrontKeys();
    }
  const FrontKeyState& k = Display.keys;
  const FrontKeyState& e = s.expected;
  EXPECT_EQ(k.upHoldCount, e.upHoldCount);
  EXPECT_EQ(k.dnStepEvent, e.dnStepEvent);
  EXPECT_EQ(k.idleCycles, e.idleCycles);
  EXPECT_EQ(k.lastAhPressLength, e.lastAhPressLength);
  EXPECT_EQ(k.dnHoldCount, e.dnHoldCount);
  EXPECT_EQ(k.lastOkPressLength, e.lastOkPressLength);
  EXPECT_EQ(k.ahHoldCount, e.ahHoldCount);
  EXPECT_EQ(k.okHoldCount, e.okHoldCount);
  EXPECT_EQ(k.upStepEvent, e.upStepEvent);
  // Only the low four bits count as keys: 0xFFF5 gives 5.
  EXPECT_EQ(k.rawKeyBits, state().keyBits & 15);
}

// The row names become test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Sequences, FrontKeyTest, ::testing::ValuesIn(kSequences),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DisplayTest, ResetFrontKeysKeepsOnlyTheRawBits) {
  state().keyBits = KEY_OK;
  for (int i = 0; i < 5; ++i) DecodeFrontKeys();
  ResetFrontKeys();
  EXPECT_EQ(Display.keys.okHoldCount, 0);
  EXPECT_EQ(Display.keys.rawKeyBits, KEY_OK);
}

}  // namespace
