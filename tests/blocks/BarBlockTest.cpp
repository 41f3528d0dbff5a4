// VBAR: its store edge and page edits.
#include "BlockFixture.h"
#include "runtime/engine/NvImage.h"

namespace {

class BarBlockTest : public BlockFixture {};

TEST_F(BarBlockTest, StoreTakesOnlyTheValuesThatDiffer) {
  RunSwitch = SWITCH_RUN;
  Place(97, 100);
  FeedAnalog(100, 1, 3.0f);
  FeedAnalog(100, 2, 0.0f);  // equal to "Y 2"
  const std::int16_t store = FeedDigital(100, 3, 0);
  Init(100);
  GiveStoredRecord(100);
  Calc(100);
  // The calc at 0 came first, so this one sees a rising edge. Value 1 is replaced by the input's
  // 3.0, value 2 already matches, and no float write is left pending.
  SetDigitalOutput(store, 1, 1);
  Calc(100);
  EXPECT_EQ(GetFloatParam(100, 1), 3.0f);
  EXPECT_EQ(GetFloatParam(100, 2), 0.0f);
  EXPECT_EQ(GetAnalogOutput(100, 1), 3.0f);
  EXPECT_EQ(PendingParamFlags.floatFlag[100], 0);
}

}  // namespace
