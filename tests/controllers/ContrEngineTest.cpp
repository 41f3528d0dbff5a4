// The controller blocks in a stored engineering, run by the engine.
#include <gtest/gtest.h>

#include <string>

#include "support/DeviceHarness.h"
#include "support/EngineHarness.h"
#include "controllers/ControllerBlock.h"
#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/engine/NvImage.h"
#include "runtime/device/DeviceRunStates.h"
#include "runtime/engine/DeviceStatus.h"

namespace {

class ContrEngineTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetDevice(); }
};

TEST_F(ContrEngineTest, StoredControllersLoadStartRunAndStoreWrites) {
  EngineeringBuilder b;
  b.Blocks(
      "100 CONTR g1 f23=20 f25=30 f26=0\n"
      "101 CONTR+ g1 p100 x11=100.8\n"
      "102 CONTR g1 p101 x10=100.3\n");
  BuiltEngineering built;
  ASSERT_EQ(BootFrom(b, &built), 0) << built.error;
  ASSERT_TRUE(StartEngineering());
  EngineCycles(20);
  for (std::int16_t blk : {100, 101, 102}) {
    const ControllerDisplayRecord d = ControllerDisplayOf(blk);
    ASSERT_NE(d.p, nullptr) << blk;
    EXPECT_EQ(d.U16(ctl_display::kBlockType), BlockTypeOf(blk));
  }
  EXPECT_EQ(ControllerDisplayOf(100).U8(ctl_display::kCalcDone), 1);
  EXPECT_EQ(GetAnalogOutput(100, COUT_W), 100.0f);
  EXPECT_EQ(GetAnalogOutput(100, COUT_WEFF), 100.0f);
  EXPECT_EQ(GetAnalogOutput(100, 8), 100.0f) << "Bl-no";
  // 101 is the slave of 100; 102 reads a Y output as cascade: an error.
  EXPECT_EQ(ControllerDisplayOf(101).Status() & CTL_STATUS_SLAVE, CTL_STATUS_SLAVE);
  EXPECT_NE(ControllerDisplayOf(100).Status() & CTL_STATUS_MASTER, 0);
  EXPECT_EQ(ControllerDisplayOf(102).Status(), CTL_STATUS_CASC_ERROR);
  EXPECT_EQ(ControllerDisplayOf(102).U8(ctl_display::kCalcDone), 0);

  // A write while running is taken over by the next calc and stored.
  ParamRequest r{};
  r.block = 100;
  r.code = 1023;
  le::StoreF32(r.data, 0, 42.0f);
  std::uint16_t out = 0;
  ASSERT_EQ(BlockRow(100)->para(&r, &out), 0);
  EngineCycles(2);
  EXPECT_EQ(GetFloatParam(100, 24), 42.0f);
  const std::uint32_t rec = built.recordOffsets.at(100);
  EXPECT_EQ(le::LoadF32(NvImage, rec + RecordFloatParamOffset(*BlockRow(100), 24)), 42.0f);
  EXPECT_EQ(le::LoadF32(NvImage, rec + RecordFloatParamOffset(*BlockRow(100), 23)), 20.0f);
  // The retained setpoint goes to the persistent words of the record.
  r.code = 309;
  le::StoreF32(r.data, 0, 55.0f);
  ASSERT_EQ(BlockRow(100)->para(&r, &out), 0);
  EngineCycles(2);
  EXPECT_EQ(le::LoadF32(NvImage, rec + RecordDataWordOffset(*BlockRow(100), 6)), 55.0f);
}

// The number of controllers is bounded only by the block data pool: thirty
// CONTR blocks run, and so do 26 of the three types in turn (29792 words),
// while 28 of them need 32168 words. That engineering is refused at the load
// and the unit shows the engineering error, as for its other limits.
TEST(ControllerCount, TheBlockDataPoolBoundsWhatRuns) {
  const struct {
    const char* name;
    int count;
    bool mixed, runs;
  } cases[] = {
      {"30 CONTR", 30, false, true},
      {"26 mixed", 26, true, true},
      {"28 mixed", 28, true, false},
  };
  static const char* const kTypes[] = {"CONTR", "CONTR+", "DUROV"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string d;
    for (int i = 0; i < c.count; ++i) {
      d += std::to_string(100 + i) + " " + kTypes[c.mixed ? i % 3 : 0] + " g1";
      if (i > 0) d += " p" + std::to_string(99 + i);
      d += "\n";
    }
    DeviceHarness dev;
    ASSERT_TRUE(dev.Boot(EngineeringBuilder().Blocks(d).RunStop(2)).ok);
    EXPECT_EQ(dev.RunUntilRunning(), c.runs);
    EXPECT_EQ((DeviceErrorBytes[3] & ENGINEERING_ERROR_BIT) != 0, !c.runs);
    EXPECT_EQ((DeviceErrorSummary & 0x08) != 0, !c.runs);
    EXPECT_EQ(RunSwitch, c.runs ? SWITCH_RUN : SWITCH_STOP);
  }
}

}  // namespace
