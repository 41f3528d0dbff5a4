// VPARA: lines naming parameters of other blocks, written on "store".
#include "BlockFixture.h"
#include "runtime/engine/JobQueue.h"
#include "support/ProbeTypes.h"

namespace {

constexpr int VPARA = 98;

class ParameterPageBlockTest : public BlockFixture {
 protected:
  void SetUp() override {
    BlockFixture::SetUp();
    probe_ = std::make_unique<ProbeType>(4, "PROBE", ProbeCounts{.F = 3, .P = 2},
                                         std::vector<BlockNumberRange>{{100, 450}}, 0);
    Place(4, 120);
  }
  void Line(int k, std::int16_t block, std::int16_t element) {
    SetNewIntConfig(200, static_cast<std::uint8_t>(2 * k - 1), block);
    SetNewIntConfig(200, static_cast<std::uint8_t>(2 * k), element);
  }
  void StoreAndRunJobs(std::int16_t storeSource) {
    SetDigitalOutput(storeSource, 1, 1);
    Calc(200);
    for (int i = 0; i < 10 && RunOneJob() == 0; ++i) {
    }
    Calc(200);
  }
  std::unique_ptr<ProbeType> probe_;
};

TEST_F(ParameterPageBlockTest, LinesWriteTheirParameterAndReportTheResult) {
  Place(VPARA, 200);
  Line(1, 120, 4);  // float parameter 2 (code 1001)
  Line(2, 120, 1);  // integer parameter 1, "X 2" left unconnected
  Line(3, 120, 6);  // beyond P + F: names nothing
  Line(4, 120, 1);  // integer parameter 1, a value outside its limits
  FeedAnalog(200, 1, 12.5f);
  FeedAnalog(200, 3, 3.0f);
  FeedAnalog(200, 4, 300.0f);
  const std::int16_t store = FeedDigital(200, 3, 0);
  Init(200);
  Calc(200);
  StoreAndRunJobs(store);
  EXPECT_EQ(GetFloatParam(120, 2), 12.5f);
  EXPECT_EQ(GetDigitalOutput(200, 1), 0);
  EXPECT_EQ(GetAnalogOutput(200, 1), 12.5f);
  EXPECT_EQ(GetIntParam(120, 1), 0);  // line 2 never writes
  EXPECT_EQ(GetDigitalOutput(200, 2), 0);
  EXPECT_EQ(GetAnalogOutput(200, 2), 0.0f);  // yet it shows the parameter
  SetIntParam(120, 1, 7);
  Calc(200);
  EXPECT_EQ(GetAnalogOutput(200, 2), 7.0f);
  EXPECT_EQ(GetDigitalOutput(200, 3), 1);  // bad element
  EXPECT_EQ(GetDigitalOutput(200, 4), 'l');
}

TEST_F(ParameterPageBlockTest, TheAreaShowsBlockElementAndTextWithTheUnit) {
  Place(VPARA, 200);
  Line(1, 120, 4);
  Line(2, 451, 1);
  Init(200);
  const unsigned char* area = BlockInstanceTable[200].displayArea;
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(le::LoadI16(area, 22), 120);
  EXPECT_EQ(le::LoadI16(area, 34), 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(area + 46), 16), "Para 1    Unit 1");
  EXPECT_EQ(le::LoadI16(area, 24), 0);  // block 451 names nothing
}

}  // namespace
