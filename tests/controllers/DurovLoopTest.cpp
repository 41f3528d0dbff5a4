// A DUROV block in closed loop: identification of a PT2 with dead time, the
// parameters it writes, and the loop they give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "ContrRig.h"
#include "DurovRig.h"
#include "controllers/ControllerBlockView.h"

namespace {

constexpr std::int16_t D1 = 120;
constexpr int FP_TM = 11, FP_XSH = 31, FP_KP = 22, FP_TN = 23, FP_TV = 24, FP_VD = 27, FP_BWP = 28, FP_CWD = 29;
constexpr int DO_Y1 = 1, DO_Y2 = 2, DO_ORUN = 8, DO_OERR = 9;

class DurovLoopTest : public ContrRig {
 protected:
  static DurovAdaptState Adapt() {
    unsigned char* p = nullptr;
    std::uint16_t n = 0;
    GetPrivateWords(D1, &p, &n);
    return le::Load<DurovAdaptState>(p, DUROV_ADAPT_OFF);
  }
  static ControllerDisplayRecord Page() {
    unsigned char* p = nullptr;
    std::uint16_t n = 0;
    GetPrivateWords(D1, &p, &n);
    return ControllerDisplayRecord{p + DUROV_DISPLAY_OFF};
  }

  // CFunc 1 (or the one given), range 0..100, CSpeed 2, the PT2 (K 2, T1
  // 20 s, T2 2 s, dead time 5 s) fed with Y, X 1 from it.
  void SetUp() override {
    ContrRig::SetUp();
    Place(DUROV_TYPE, D1);
    WireAnalog(D1, CIN_X1, SOURCE_BLOCK, 1);
    BlockInstanceTable[D1].record = 1000;
    ASSERT_EQ(WriteInt(D1, 1250 + 2, 2), 0);  // CSpeed normal
  }
  void Start() {
    SetSource(1, Measure(plant.s2.x));
    Init(D1);
    RunSwitch = SWITCH_RUN;
    ClearNvWriteQueue();
  }
  float Measure(double v) const { return static_cast<float>(direct ? 100.0 - v : v); }
  // One cycle: the calc, then the plant with its Y.
  void Cycle() {
    Calc(D1);
    ClearNvWriteQueue();
    const float y = GetAnalogOutput(D1, COUT_Y);
    if (!(y >= 0.0f && y <= 100.0f)) yInRange = false;
    for (std::uint8_t n = 1; n <= 7; ++n)
      if (!std::isfinite(GetAnalogOutput(D1, n))) finite = false;
    x = Measure(plant.Step(y));
    SetSource(1, x);
  }
  // Code 310 = 20 for 600 s, then code 503 = 1; true when the test ended
  // within 200 s.
  bool Identify() {
    EXPECT_EQ(WriteFloat(D1, 310, 20.0f), 0);
    for (int i = 0; i < 6000; ++i) Cycle();
    EXPECT_EQ(WriteInt(D1, 503, 1), 0);
    Cycle();
    EXPECT_EQ(GetDigitalOutput(D1, DO_ORUN), 1);
    for (int i = 0; i < 2000; ++i) {
      Cycle();
      shown.insert(Page().Choice(ctl_display::kOptimiseField).Value());
      if (GetDigitalOutput(D1, DO_ORUN) == 0) return true;
    }
    return false;
  }

  ProcessModel plant{2.0, 20.0, 2.0, 5.0};
  bool direct = false;
  bool finite = true, yInRange = true;
  float x = 0.0f;
  std::set<int> shown;
};

TEST_F(DurovLoopTest, IdentifiesThePlantAndControlsIt) {
  Start();
  ASSERT_TRUE(Identify());
  Cycle();
  EXPECT_EQ(GetDigitalOutput(D1, DO_OERR), 0);
  EXPECT_EQ(+Adapt().statusCode, 0);
  for (int v : {13, 14, 15, 16}) EXPECT_TRUE(shown.count(v)) << "page shows phase " << v;
  EXPECT_EQ(Page().Choice(ctl_display::kOptimiseField).Value(), 12);

  // The row at the true model (z = sqrt(404) / 27, K 2, Tm 27).
  EXPECT_NEAR(Active(D1, FP_KP), 1.1542f, 0.03f * 1.1542f);
  EXPECT_NEAR(Active(D1, FP_TN), 13.493f, 0.02f * 13.493f);
  EXPECT_NEAR(Active(D1, FP_TV), 3.0076f, 0.02f * 3.0076f);
  EXPECT_EQ(Active(D1, FP_VD), 4.0f);
  EXPECT_EQ(Active(D1, FP_BWP), 0.0f);
  EXPECT_EQ(Active(D1, FP_CWD), 0.0f);
  const BlockTypeRow& row = *BlockRow(D1);
  for (int n : {FP_KP, FP_TN, FP_TV, FP_VD, FP_BWP, FP_CWD}) {
    EXPECT_EQ(Staged(D1, n), Active(D1, n)) << n;
    EXPECT_EQ(le::LoadF32(NvImage, 1000 + RecordFloatParamOffset(row, static_cast<std::uint32_t>(n))), Active(D1, n))
        << "stored " << n;
  }
  EXPECT_EQ(le::LoadF32(NvImage, 1000 + RecordFloatParamOffset(row, FP_TM)), 30.0f) << "all 31 stored";
  EXPECT_EQ(+Params(D1).paramSets[0][DSET_KP], Active(D1, FP_KP));
  EXPECT_EQ(Page().F32(ctl_display::kInfoValue1), Active(D1, FP_KP));

  // 300 s later a setpoint step 20 -> 40.
  for (int i = 0; i < 3000; ++i) Cycle();
  EXPECT_EQ(WriteFloat(D1, 310, 40.0f), 0);
  float overshoot = 0.0f;
  bool settled = true;
  for (int i = 1; i <= 4000; ++i) {
    Cycle();
    overshoot = std::max(overshoot, x - 40.0f);
    if (i >= 1500 && std::fabs(x - 40.0f) > 0.5f) settled = false;
  }
  EXPECT_TRUE(settled);
  EXPECT_LE(overshoot, 3.0f);
  EXPECT_LT(std::fabs(x - 40.0f), 0.05f);
  EXPECT_TRUE(finite);
  EXPECT_TRUE(yInRange);

  // A later speed change rewrites the set from the stored model.
  const float kp = Active(D1, FP_KP);
  ASSERT_EQ(WriteInt(D1, 1250 + 2, 3), 0);
  for (int i = 0; i < 3; ++i) Cycle();
  EXPECT_NE(Active(D1, FP_KP), kp);
  EXPECT_EQ(Active(D1, FP_VD), 8.0f) << "the fast row";
}

TEST_F(DurovLoopTest, PiStructureGetsThePiRow) {
  ASSERT_EQ(WriteFloat(D1, 1000 + FP_TV - 1, 0.0f), 0);
  Start();
  ASSERT_TRUE(Identify());
  EXPECT_EQ(GetDigitalOutput(D1, DO_OERR), 0);
  EXPECT_EQ(Active(D1, FP_TV), 0.0f);
  EXPECT_EQ(Active(D1, FP_VD), 1.0f);
  EXPECT_FLOAT_EQ(Active(D1, FP_BWP), 0.8f);
}

TEST_F(DurovLoopTest, DirectActionIdentifiesTheSamePlant) {
  direct = true;
  ASSERT_EQ(WriteInt(D1, 3003, 1), 0);
  plant = ProcessModel(2.0, 20.0, 2.0, 5.0, 40.0);
  Start();
  ASSERT_TRUE(Identify());
  EXPECT_EQ(GetDigitalOutput(D1, DO_OERR), 0);
  EXPECT_NEAR(+Adapt().gainK, 2.0f, 0.02f);
  EXPECT_NEAR(Active(D1, FP_KP), 1.1542f, 0.03f * 1.1542f);
  EXPECT_TRUE(finite);
}

TEST_F(DurovLoopTest, ErrorWithTheRequestStandingShowsNine) {
  ASSERT_EQ(WriteFloat(D1, 1000 + 18 - 1, 0.0f), 0) << "dYopt 0 is accepted";
  Start();
  for (int i = 0; i < 10; ++i) Cycle();
  ASSERT_EQ(WriteInt(D1, 503, 1), 0);
  for (int i = 0; i < 3; ++i) Cycle();
  EXPECT_EQ(GetDigitalOutput(D1, DO_OERR), 1);
  EXPECT_EQ(+Adapt().statusCode, 2);
  EXPECT_EQ(Page().Choice(ctl_display::kOptimiseField).Value(), 9);
}

// Stepping with Xsh 1: the PT2 without dead time behind a 30 s actuator.
// Kp 0.5 keeps the P reaction to one minimum pulse (1 % travel, 2 % of X)
// below the switch-on threshold; with Kp 1 the pulses go on inside the band.
TEST_F(DurovLoopTest, SteppingRestsInsideTheDeadBand) {
  ASSERT_EQ(WriteInt(D1, 3000, 6), 0);
  ASSERT_EQ(WriteFloat(D1, 1000 + FP_XSH - 1, 1.0f), 0);
  ASSERT_EQ(WriteFloat(D1, 1000 + FP_KP - 1, 0.5f), 0);
  ProcessModel pt2(2.0, 20.0, 2.0, 0.0);
  Actuator act(30.0);
  SetSource(1, 0.0f);
  Init(D1);
  RunSwitch = SWITCH_RUN;
  ASSERT_EQ(WriteFloat(D1, 310, 40.0f), 0);
  int pulsesLate = 0;
  for (int i = 0; i < 12000; ++i) {
    Calc(D1);
    ClearNvWriteQueue();
    const bool up = GetDigitalOutput(D1, DO_Y1) != 0, down = GetDigitalOutput(D1, DO_Y2) != 0;
    ASSERT_FALSE(up && down);
    if (i >= 10000 && (up || down)) ++pulsesLate;
    x = static_cast<float>(pt2.Step(act.Step(up, down)));
    SetSource(1, x);
  }
  EXPECT_NEAR(x, 40.0f, 1.0f);
  EXPECT_EQ(pulsesLate, 0) << "the pulses stop";
}

}  // namespace
