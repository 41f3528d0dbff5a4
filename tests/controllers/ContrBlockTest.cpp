/*
 * Runs the CONTR and CONTR+ controller blocks one calculation at a time and checks what they
 * accept, store, show and output. A test places a block, wires it to a source block, writes
 * parameters by code, calls Init, sets RunSwitch and then calls Calc. While the device is stopped
 * a write becomes active at once; while it runs the write is staged and taken over by the next
 * Calc, so the position of Calc matters in most tests. Some tests close the loop with a simulated
 * plant to judge control and self-tuning, others act through the display record as an operator
 * page would. RunSwitch, WarmStart, NvImage and the parameter marks are shared state outside the
 * blocks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <limits>
#include <tuple>
#include <vector>

#include "ContrRig.h"
#include "CoreRig.h"

namespace {

constexpr std::int16_t C1 = 100;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class ContrBlockTest : public ContrRig {};

TEST_F(ContrBlockTest, RowsTemplatesAndDisplayKinds) {
  // The two types differ by the same amount in size and display kind: 1091 - 965 and 365 - 239 are
  // both 126 words. A change of the record layout has to move both figures.
  for (const auto& [type, size, kind] : {std::tuple{CONTR_TYPE, 965, 239}, std::tuple{CONTR_PLUS_TYPE, 1091, 365}}) {
    const BlockTypeRow& row = BlockTypeTable[type];
    ASSERT_NE(row.tmpl, nullptr);
    EXPECT_EQ(row.tmpl->size, size);
    EXPECT_EQ(row.tmpl->N, 21);
    EXPECT_EQ(row.tmpl->M, 668);
    EXPECT_EQ(row.descriptors->floatParams[0].kind, kind);
    EXPECT_EQ(row.descriptors->floatConfig[1].kind, kind);
    const std::int16_t b = static_cast<std::int16_t>(type == CONTR_TYPE ? 100 : 101);
    Place(type, b);
    unsigned char* xdp = nullptr;
    ASSERT_TRUE(GetIntConfigPtr(b, KC_XDP, &xdp));
    EXPECT_EQ(xdp - InstanceBytes(b), 2 * kind) << "the display kind is the word position of XDp";
    // The unary plus gives the macro a plain value instead of a reference to the record's field.
    EXPECT_EQ(+Retained(b).wRetained, 100.0f);
    EXPECT_EQ(GetIntConfig(b, KC_CFUNC), 9);
  }
}

// Closed loop: PI on a PT2 (K 1, T1 20 s, T2 5 s) driven by Y, feeding X 1.
struct LoopStats {
  float settle = -1.0f, overshoot = 0.0f, finalError = 0.0f;
  bool finite = true, yInRange = true;
};

class ContrLoopTest : public ContrRig {
 protected:
  // Lets the loop come to rest at setpoint 20, then steps to 60 and gathers the figures from
  // there. CONTR+ is run on set 3, chosen through its wired input by 3.7, so that tuning values
  // written to the wrong set would show up as bad control.
  LoopStats Run(int type, bool direct) {
    Place(type, C1);
    WireAnalog(C1, CIN_X1, SOURCE_BLOCK, 1);
    const bool plus = type == CONTR_PLUS_TYPE;
    const int set = plus ? 3 : 1;
    if (plus) {
      WireAnalog(C1, ContrPlusLayout.parNoInput, SOURCE_BLOCK, 2);
      SetSource(2, 3.7f);
    }
    // A set has six parameters, and parameter n is written with code 1000 + n - 1. Set 3 begins at
    // 23 + 12 = 35, so its first, third and fourth values use codes 1034, 1036 and 1037.
    const int first = FP_SET1 + 6 * (set - 1);
    EXPECT_EQ(WriteFloat(C1, 1000 + first - 1, 20.0f), 0);
    EXPECT_EQ(WriteFloat(C1, 1000 + first + 1, 30.0f), 0);
    EXPECT_EQ(WriteFloat(C1, 1000 + first + 2, 0.0f), 0);
    if (direct) {
      EXPECT_EQ(WriteInt(C1, 3003, 1), 0);
    }
    EXPECT_EQ(WriteFloat(C1, 309, 20.0f), 0);
    Pt2Plant plant(1.0, 20.0, 5.0);
    // For direct action the measured value falls when Y rises, so a setpoint of 60 asks the plant
    // itself for 40.
    auto measure = [&](double v) { return static_cast<float>(direct ? 100.0 - v : v); };
    SetSource(1, measure(plant.x2));
    // The first measured value is set before Init, so the block starts from the plant's real state
    // and not from an empty input.
    Init(C1);
    RunSwitch = SWITCH_RUN;
    LoopStats s;
    for (int i = 0; i < 6000; ++i) {
      Calc(C1);
      // The plant moves on with the Y just computed, and the block sees the result in its next
      // Calc, so the loop has one cycle of delay as in a real device.
      SetSource(1, measure(plant.Step(GetAnalogOutput(C1, COUT_Y))));
    }
    EXPECT_EQ(WriteFloat(C1, 310, 60.0f), 0);
    for (int i = 0; i < 6000; ++i) {
      Calc(C1);
      for (std::uint8_t n = 1; n <= 7; ++n)
        if (!std::isfinite(GetAnalogOutput(C1, n))) s.finite = false;
      const float y = GetAnalogOutput(C1, COUT_Y);
      if (y < 0.0f || y > 100.0f) s.yInRange = false;
      const float x = measure(plant.Step(y));
      SetSource(1, x);
      s.overshoot = std::fmax(s.overshoot, x - 60.0f);
      // Leaving the band discards an earlier time, so a loop that swings through the setpoint is
      // not counted as settled. Cycle i ends at (i + 1) * 0.1 s.
      if (std::fabs(x - 60.0f) > 0.5f)
        s.settle = -1.0f;
      else if (s.settle < 0.0f)
        s.settle = (i + 1) * 0.1f;
      s.finalError = std::fabs(x - 60.0f);
    }
    if (plus) {
      // The wired 3.7 is cut to 3, not rounded to 4.
      EXPECT_EQ(GetAnalogOutput(C1, ContrPlusLayout.parNoOutput), 3.0f);
    }
    return s;
  }
};

TEST_F(ContrLoopTest, ContrSettles) {
  const LoopStats s = Run(CONTR_TYPE, false);
  EXPECT_TRUE(s.finite);
  EXPECT_TRUE(s.yInRange);
  EXPECT_GE(s.settle, 0.0f);
  EXPECT_LE(s.settle, 200.0f);
  EXPECT_LE(s.overshoot, 2.0f);
  EXPECT_LT(s.finalError, 0.05f);
}

TEST_F(ContrLoopTest, ContrDirectActionSettles) {
  const LoopStats s = Run(CONTR_TYPE, true);
  EXPECT_TRUE(s.finite);
  EXPECT_GE(s.settle, 0.0f);
  EXPECT_LE(s.settle, 200.0f);
  EXPECT_LE(s.overshoot, 2.0f);
  EXPECT_LT(s.finalError, 0.05f);
}

TEST_F(ContrLoopTest, ContrPlusWorksOnTheSetNamedByParNo) {
  const LoopStats s = Run(CONTR_PLUS_TYPE, false);
  EXPECT_TRUE(s.finite);
  EXPECT_GE(s.settle, 0.0f);
  EXPECT_LE(s.settle, 200.0f);
  EXPECT_LE(s.overshoot, 2.0f);
  EXPECT_LT(s.finalError, 0.05f);
}

TEST_F(ContrBlockTest, ManualToAutomaticKeepsY) {
  Place(CONTR_TYPE, C1);
  WireAnalog(C1, CIN_X1, SOURCE_BLOCK, 1);
  SetSource(1, 40.0f);
  WriteFloat(C1, 309, 50.0f);
  Init(C1);
  RunSwitch = SWITCH_RUN;
  // Manual operation is taken up by a Calc before the manual output is written. Setpoint 50
  // against X 40 leaves a deviation of 10, so a controller that did not start from the manual
  // value would jump away from 42 on the change back.
  ASSERT_EQ(WriteInt(C1, 502, 1), 0);
  Calc(C1);
  ASSERT_EQ(WriteFloat(C1, 314, 42.0f), 0);
  for (int i = 0; i < 5; ++i) Calc(C1);
  ASSERT_FLOAT_EQ(GetAnalogOutput(C1, COUT_Y), 42.0f);
  EXPECT_EQ(GetDigitalOutput(C1, DOUT_AM), 1);
  ASSERT_EQ(WriteInt(C1, 502, 0), 0);
  Calc(C1);
  EXPECT_FLOAT_EQ(GetAnalogOutput(C1, COUT_Y), 42.0f);
  EXPECT_EQ(GetDigitalOutput(C1, DOUT_AM), 0);
}

TEST_F(ContrBlockTest, BadInputIsRefused) {
  Place(CONTR_TYPE, C1);
  Place(CONTR_PLUS_TYPE, 101);
  Init(C1);
  Init(101);
  std::uint16_t out = 99;
  // out starts at 99 so that the 0 of a refused single write is seen to be set by the call.
  EXPECT_EQ(WriteFloat(C1, 1000, kNaN, &out), 'l');
  EXPECT_EQ(out, 0);
  // Zero and negative limits are refused, but -32000 is let through because it switches the limit
  // off. A plain range check would reject it.
  EXPECT_EQ(WriteFloat(C1, 1003, 0.0f), 'l') << "Grw+ 0";
  EXPECT_EQ(WriteFloat(C1, 1003, -1.0f), 'l');
  EXPECT_EQ(WriteFloat(C1, 1003, -32000.0f), 0);
  EXPECT_EQ(WriteFloat(C1, 1003, 0.001f), 0);
  EXPECT_EQ(WriteFloat(C1, 1012, -32000.0f), 0) << "LW off";
  EXPECT_EQ(WriteFloat(C1, 1012, -29999.0f), 0);
  // These limits are not constants: W0 may not pass the active W100 of 100, and W2 may not go
  // below W0, which is 0.
  EXPECT_EQ(WriteFloat(C1, 1000, 150.0f), 'l') << "W0 above W100";
  EXPECT_EQ(WriteFloat(C1, 1002, -5.0f), 'l') << "W2 below W0";
  for (int code : {309, 310, 313, 314}) EXPECT_EQ(WriteFloat(C1, code, kNaN), 'l') << code;
  EXPECT_EQ(WriteFloat(C1, 3050, kNaN), 'l');
  EXPECT_EQ(WriteFloat(101, 318, 6.1f), 'l');
  EXPECT_EQ(WriteFloat(101, 318, 0.5f), 'l');
  EXPECT_EQ(WriteFloat(101, 318, kNaN), 'l');
  // The letter names the cause: 'i' for a code this block type does not have, 'l' for a value
  // outside its limits, and 'z' or 'y' for a multi-value write whose counts do not fit.
  EXPECT_EQ(WriteFloat(C1, 318, 2.0f), 'i') << "CONTR has no set choice";
  EXPECT_EQ(WriteInt(C1, 506, 1), 'i');
  EXPECT_EQ(WriteInt(C1, 500, 2), 'l');
  EXPECT_EQ(WriteInt(C1, 1250, 4), 'l');
  EXPECT_EQ(WriteInt(101, 1250, 0), 'l') << "POpt 1..6";
  EXPECT_EQ(WriteInt(101, 1250, 7), 'l');
  EXPECT_EQ(WriteInt(C1, 3005, 5), 'l') << "CFail above 4";
  ParamRequest r;
  EXPECT_EQ(Read(C1, -12, &r, &out), 'i');
  EXPECT_EQ(Read(C1, -318, &r, &out), 'i');
  EXPECT_EQ(WriteMulti(C1, 4000, {0}, {0, 100, 100}, &out), 'z');
  EXPECT_EQ(WriteMulti(C1, 4000, {0, 0}, {}, &out, 3, 22), 'y');
  // Codes from 4001 on write one parameter set each. CONTR has a single set, so 4002 is unknown to
  // it; CONTR+ has six, so 4007 is the first one too many.
  EXPECT_EQ(WriteMulti(C1, 4002, {}, {1, 2, 3, 4, 5, 6}, &out), 'i');
  EXPECT_EQ(WriteMulti(101, 4007, {}, {1, 2, 3, 4, 5, 6}, &out), 'i');
}

// The 22 floats of a write-all in parameter order: element n belongs to code 1000 + n. Element 3
// is Grw+ and element 16 is Y2; -32000 stands for a limit that is switched off.
const std::initializer_list<float> kShared = {0, 100,    100, -32000, -32000, -32000, 0, 1,   0.2f, 0.3f, 30,
                                              1, -32000, 1,   0,      0,      0,      0, 100, 0,    0,    100};

TEST_F(ContrBlockTest, RefusedWriteAllLeavesStagedValuesAndMarks) {
  Place(CONTR_TYPE, C1);
  Init(C1);
  RunSwitch = SWITCH_RUN;
  // Something already staged, with its mark.
  ASSERT_EQ(WriteFloat(C1, 1011, 3.0f), 0);
  // The marks are noted after the first write, because the refused write must restore this state
  // and not simply clear all marks.
  const ControllerInputs before = Inputs(C1);
  ASSERT_EQ(before.pendingHold, 1);
  std::vector<float> bad(kShared);
  bad[3] = 10.0f;  // Grw+ changed (would set a mark)
  bad[4] = 0.0f;   // Grw- 0: refused, the 5th float
  std::uint16_t out = 0;
  ParamRequest r{};
  r.block = C1;
  r.code = 4000;
  r.data[0] = 2;
  r.data[1] = 22;
  // The integer and the first four floats are valid and come ahead of the refused value, so they
  // could already be staged when the refusal happens and must be undone.
  le::StoreI16(r.data, 4, 3);
  for (int i = 0; i < 22; ++i) le::StoreF32(r.data, MultiFloatOffset(2, i), bad[i]);
  EXPECT_EQ(BlockRow(C1)->para(&r, &out), 'l');
  // The position counts through the integers first and then the floats: one integer and the fifth
  // float make 6.
  EXPECT_EQ(out, 6);
  EXPECT_EQ(Staged(C1, FP_GRW_PLUS), -32000.0f);
  EXPECT_EQ(Staged(C1, FP_GRW_MINUS), -32000.0f);
  EXPECT_EQ(Staged(C1, FP_XSD1), 3.0f) << "the earlier write stays staged";
  const ControllerInputs after = Inputs(C1);
  EXPECT_EQ(after.pendingRampRecalc, before.pendingRampRecalc);
  EXPECT_EQ(after.pendingHold, 1);
  // W Block 9: refused at the integer.
  EXPECT_EQ(WriteMulti(C1, 4000, {9}, kShared, &out), 'l');
  EXPECT_EQ(out, 1);
  unsigned char* wb = nullptr;
  GetIntParamPtr(C1, 1, &wb);
  // The active value lies at offset 0 and the staged one at offset 2. Neither the 3 of the first
  // request nor the 9 of the second may be left there.
  EXPECT_EQ(le::LoadI16(wb, 2), 0) << "staged W Block as before";
}

TEST_F(ContrBlockTest, WriteAllAndSetWrites) {
  Place(CONTR_TYPE, C1);
  Init(C1);
  std::uint16_t out = 0;
  std::vector<float> v(kShared);
  v[16] = 12.0f;  // Y2
  ParamRequest r{};
  r.block = C1;
  r.code = 4000;
  r.data[0] = 2;
  r.data[1] = 22;
  le::StoreI16(r.data, 4, 3);
  for (int i = 0; i < 22; ++i) le::StoreF32(r.data, MultiFloatOffset(2, i), v[i]);
  EXPECT_EQ(BlockRow(C1)->para(&r, &out), 0);
  EXPECT_EQ(Active(C1, FP_Y2), 12.0f) << "stopped: active at once";
  EXPECT_EQ(GetIntParam(C1, 1), 3);
  // 4001 with values equal to the active ones: 0 and no mark.
  EXPECT_EQ(WriteMulti(C1, 4001, {}, {100, 100, 10, 10, 5, 5}, &out), 0);
  // 255 means that no set is marked as written. Values equal to the active ones must not cause a
  // take-over.
  EXPECT_EQ(+Inputs(C1).pendingSetWritten, 255);
  EXPECT_EQ(WriteMulti(C1, 4001, {}, {100, 0.05f, 10, 10, 5, 5}, &out), 'l');
  // 0.05 is below the limit of the second value. No integers precede the floats in this request,
  // so its position is 2.
  EXPECT_EQ(out, 2);
  EXPECT_EQ(WriteMulti(C1, 4001, {}, {50, 60, 70, 8, 9, 10}, &out), 0);
  EXPECT_EQ(Active(C1, FP_SET1), 50.0f);
  EXPECT_EQ(Active(C1, FP_SET1 + 5), 10.0f);
  // CONTR+: 4003 writes set 3 (parameters 35..40).
  Place(CONTR_PLUS_TYPE, 101);
  Init(101);
  EXPECT_EQ(WriteMulti(101, 4003, {}, {11, 12, 13, 14, 15, 16}, &out), 0);
  // Set 3 begins at parameter 23 + 2 * 6 = 35. Parameter 29 is the first of set 2 and shows that
  // the neighbouring set was left alone.
  for (int k = 0; k < 6; ++k) EXPECT_EQ(Active(101, 35 + k), 11.0f + k);
  EXPECT_EQ(Active(101, 29), 100.0f);
}

TEST_F(ContrBlockTest, RunningWriteIsTakenOverAndStoredWithRetry) {
  Place(CONTR_TYPE, C1);
  WireAnalog(C1, CIN_X1, SOURCE_BLOCK, 1);
  // Without a record position the block has no place in the image to store to, and the checks on
  // NvImage below would have nothing to look at.
  BlockInstanceTable[C1].record = 1000;  // a stored record to write into
  Init(C1);
  RunSwitch = SWITCH_RUN;
  Calc(C1);
  ClearNvWriteQueue();
  ASSERT_EQ(WriteFloat(C1, 1023, 50.0f), 0);
  EXPECT_EQ(PendingParamFlags.floatFlag[C1], 1);
  EXPECT_EQ(Active(C1, FP_SET1 + 1), 100.0f);
  // Every queue slot busy: the take-over happens, the store is retried.
  for (auto& e : NvWriteQueue.entries) e.busy = 1;
  Calc(C1);
  // The mark has to outlive this Calc: it is what makes the next one try the store again. Clearing
  // it together with the take-over would lose the value at the next start.
  EXPECT_EQ(PendingParamFlags.floatFlag[C1], 1);
  ClearNvWriteQueue();
  Calc(C1);
  EXPECT_EQ(PendingParamFlags.floatFlag[C1], 0);
  EXPECT_EQ(Active(C1, FP_SET1 + 1), 50.0f);
  // The working copy used by the control calculation has to follow the active parameter.
  EXPECT_EQ(+Params(C1).paramSets[0][SET_XP2], 50.0f);
  const BlockTypeRow& row = *BlockRow(C1);
  EXPECT_EQ(le::LoadF32(NvImage, 1000 + RecordFloatParamOffset(row, FP_SET1 + 1)), 50.0f);
  EXPECT_EQ(le::LoadF32(NvImage, 1000 + RecordFloatParamOffset(row, FP_W100)), 100.0f) << "all 28 stored";
}

TEST_F(ContrBlockTest, WriteEqualToActiveIsNotLostWhileAnotherValueIsStaged) {
  Place(CONTR_TYPE, C1);
  Init(C1);
  RunSwitch = SWITCH_RUN;
  ASSERT_EQ(WriteFloat(C1, 1022, 40.0f), 0);
  // A write that is skipped because it equals the active value would leave the 40 staged, and the
  // next Calc would take over a value the user had withdrawn. The W Block writes below check the
  // same for integers.
  ASSERT_EQ(WriteFloat(C1, 1022, 100.0f), 0);  // the active value again
  Calc(C1);
  EXPECT_EQ(Active(C1, FP_SET1), 100.0f);
  ASSERT_EQ(WriteInt(C1, 1250, 2), 0);
  ASSERT_EQ(WriteInt(C1, 1250, 0), 0);
  Calc(C1);
  EXPECT_EQ(GetIntParam(C1, 1), 0);
}

TEST_F(ContrBlockTest, TimeGroupRaisesPulseTimes) {
  Place(CONTR_TYPE, C1, 2);  // 0.2 s
  WriteFloat(C1, 1026, 0.4f);
  Init(C1);
  // With a time group of 0.2 s the 0.4 is raised to 0.8, four times the group's time. The pulse
  // time at FP_TPULS only has to reach the group's time: 0.3 stays here, while 0.1 in a group of
  // 0.8 s becomes 0.8.
  EXPECT_FLOAT_EQ(Active(C1, FP_SET1 + 4), 0.8f);
  // The staged value is raised as well, otherwise the next take-over would bring the short time
  // back.
  EXPECT_FLOAT_EQ(Staged(C1, FP_SET1 + 4), 0.8f);
  EXPECT_FLOAT_EQ(Active(C1, FP_TPULS), 0.3f);
  Place(CONTR_TYPE, 102, 8);  // 0.8 s
  WriteFloat(102, 1009, 0.1f);
  Init(102);
  EXPECT_FLOAT_EQ(Active(102, FP_TPULS), 0.8f);
}

TEST_F(ContrBlockTest, FunctionChangeAdjustsDependentConfiguration) {
  Place(CONTR_TYPE, C1);
  ASSERT_EQ(WriteInt(C1, 3006, 3), 0);  // COVC 3
  ASSERT_EQ(WriteInt(C1, 3005, 4), 0);  // CFail 4
  // Stepping does not allow the values just written, so the change of function itself moves COVC
  // to 0 and CFail to 1 instead of being refused.
  ASSERT_EQ(WriteInt(C1, 3000, 7), 0);  // stepping
  EXPECT_EQ(GetIntConfig(C1, KC_COVC), 0);
  EXPECT_EQ(GetIntConfig(C1, KC_CFAIL), 1);
  ASSERT_EQ(WriteInt(C1, 3000, 3), 0);
  // Function 3 allows a negative output, function 9 does not, so going back to 9 has to lift Ymin
  // from -50 to 0.
  ASSERT_EQ(WriteFloat(C1, 1017, -50.0f), 0);
  ASSERT_EQ(WriteInt(C1, 3000, 9), 0);
  EXPECT_EQ(Staged(C1, FP_YMIN), 0.0f);
  EXPECT_EQ(Staged(C1, FP_YMAX), 100.0f);
}

TEST_F(ContrBlockTest, OverrideConfigurationFollowsWiring) {
  // Init keeps those parts of the configured 3 whose input is wired: 1 for the plus side and 2 for
  // the minus side.
  const struct {
    bool plus, minus;
    std::int16_t expected;
  } cases[] = {{true, true, 3}, {true, false, 1}, {false, true, 2}, {false, false, 0}};
  for (const auto& c : cases) {
    Reset();
    Place(CONTR_TYPE, C1);
    if (c.plus) WireAnalog(C1, CIN_OVC_PLUS, SOURCE_BLOCK, 5);
    if (c.minus) WireAnalog(C1, CIN_OVC_MINUS, SOURCE_BLOCK, 6);
    ASSERT_EQ(WriteInt(C1, 3006, 3), 0);
    Init(C1);
    EXPECT_EQ(GetIntConfig(C1, KC_COVC), c.expected) << c.plus << c.minus;
  }
}

TEST_F(ContrBlockTest, CascadeLinkAndPartners) {
  constexpr std::int16_t M = 101, S = 102, E = 103;
  Place(CONTR_TYPE, M);
  Place(CONTR_PLUS_TYPE, S);
  Place(CONTR_TYPE, E);
  // The link is valid when the cascade input is wired to the master's block-number output. Block
  // 103 is wired to the Y output of the same block instead, which must be flagged as an error and
  // not taken for a master.
  WireAnalog(S, ContrPlusLayout.cascInput, M, ContrLayout.blNoOutput);
  WireAnalog(E, ContrLayout.cascInput, M, COUT_Y);
  Init(M);
  Init(S);
  Init(E);
  EXPECT_EQ(Display(S).Status() & 0x11, CTL_STATUS_SLAVE);
  EXPECT_EQ(Display(S).U32(ctl_display::kMaster), static_cast<std::uint32_t>(M));
  EXPECT_EQ(Display(S).Choice(ctl_display::kCascadeField).Locked(), 2);
  EXPECT_EQ(Display(E).Status(), CTL_STATUS_CASC_ERROR);
  EXPECT_EQ(Display(E).U32(ctl_display::kMaster), 0u);
  // Init of the slave does not touch the master, which therefore still has its cascade field
  // locked.
  EXPECT_EQ(Display(M).Choice(ctl_display::kCascadeField).Locked(), 2) << "no slave";
  // The error block does not compute.
  SetSource(1, 5.0f);
  Calc(E);
  EXPECT_EQ(Display(E).U8(ctl_display::kCalcDone), 0);
  EXPECT_EQ(GetAnalogOutput(E, COUT_WEFF), 0.0f);
  // The slave's first calc announces it to the master.
  Calc(S);
  EXPECT_NE(Display(M).Status() & CTL_STATUS_MASTER, 0);
  EXPECT_EQ(Display(S).U8(ctl_display::kCalcDone), 1);
  Calc(M);
  EXPECT_NE(Display(M).Status() & CTL_STATUS_W_LOCKED, 0) << "W Block 0 on the master";
}

TEST_F(ContrBlockTest, StaleMasterCountsAsNone) {
  constexpr std::int16_t M = 101, S = 102;
  Place(CONTR_TYPE, M);
  Place(CONTR_TYPE, S);
  WireAnalog(S, ContrLayout.cascInput, M, ContrLayout.blNoOutput);
  Init(M);
  Init(S);
  // The master reference now names a block of another type.
  Display(S).SetU32(ctl_display::kMaster, SOURCE_BLOCK);
  // A slave writes its announcement into the block it takes for its master. The copy of the first
  // 100 bytes shows that a block of another type is left untouched.
  const std::vector<unsigned char> source(InstanceBytes(SOURCE_BLOCK), InstanceBytes(SOURCE_BLOCK) + 2 * 50);
  Calc(S);
  EXPECT_TRUE(std::equal(source.begin(), source.end(), InstanceBytes(SOURCE_BLOCK)));
  EXPECT_EQ(Display(S).U8(ctl_display::kCalcDone), 1);
  // A number that names no block at all must also count as having no master, and the slave goes on
  // calculating.
  Display(S).SetU32(ctl_display::kMaster, 9999);
  Calc(S);
  EXPECT_EQ(Display(S).U8(ctl_display::kCalcDone), 1);
}

TEST_F(ContrBlockTest, SelectDisplayBarKinds) {
  // Kind 0 takes its range from the controller function: 3 and 10 go down to -100, 9 and 11 start
  // at 0. Kind 2 takes the range written with codes 3050 and 3051, -20 to 80. Kinds 1 and 2 show
  // the two decimals set as XDp, kind 0 one.
  const struct {
    std::int16_t cfunc;
    std::uint16_t kind, barKind;
    float barLow, barHigh, valueLow, valueHigh;
    std::uint8_t decimals;
  } cases[] = {
      {9, 0, 9, 0.0f, 100.0f, 0.0f, 100.0f, 1},          {3, 0, 9, -100.0f, 100.0f, -100.0f, 100.0f, 1},
      {11, 0, 9, 0.0f, 100.0f, 0.0f, 100.0f, 1},         {10, 0, 9, -100.0f, 100.0f, -100.0f, 100.0f, 1},
      {9, 1, 5, -10.0f, 10.0f, -29999.0f, 999999.0f, 2}, {9, 2, 3, -20.0f, 80.0f, -20.0f, 80.0f, 2},
  };
  for (const auto& c : cases) {
    Reset();
    Place(CONTR_TYPE, C1);
    WriteInt(C1, 3000, c.cfunc);
    WriteInt(C1, 3009, 2);  // XDp
    WriteFloat(C1, 3050, -20.0f);
    WriteFloat(C1, 3051, 80.0f);
    Init(C1);
    const ControllerDisplayRecord d = Display(C1);
    // 0x70 sets bits 4 to 6. Of these just bit 6 may survive the call, so with bar kind 9 the
    // result is 0x49.
    d.SetBarKind(0x70);  // override bits and the page's bit stay
    // A value other than 0 makes it visible that the call resets the bar's zero point.
    d.SetF32(ctl_display::kBarZero, 7.0f);
    SelectDisplayBar(c.kind, C1);
    // Bits 0..5 are rewritten, the page's bit 6 stays.
    EXPECT_EQ(d.BarKind(), 0x40 | c.barKind) << c.cfunc << " " << c.kind;
    const PageFloatValue bar = d.Value(ctl_display::kBarField), num = d.Value(ctl_display::kBarValueField);
    EXPECT_EQ(bar.Minimum(), c.barLow);
    EXPECT_EQ(bar.Maximum(), c.barHigh);
    EXPECT_EQ(num.Minimum(), c.valueLow);
    EXPECT_EQ(num.Maximum(), c.valueHigh);
    EXPECT_EQ(num.Decimals(), c.decimals);
    EXPECT_EQ(bar.Decimals(), 3);
    EXPECT_EQ(d.F32(ctl_display::kBarZero), 0.0f);
  }
}

TEST_F(ContrBlockTest, SetpointSwitchList) {
  // The flags stand for the entries of the selection list: 1 to external, 2 to internal, 3 W2 on,
  // 4 W2 off. An entry is offered if it would change something and W Block permits it. With wfunc
  // 1 and the internal setpoint active, entry 1 is set; W Block 1 removes entries 1 and 2, and W
  // Block 2 removes 3 and 4.
  const struct {
    std::int16_t wfunc, wBlock;
    std::uint8_t wiCmd, w2Cmd;
    std::uint16_t flags[5];
  } cases[] = {
      {0, 3, 0, 0, {1, 0, 0, 1, 0}}, {0, 3, 0, 1, {1, 0, 0, 0, 1}}, {1, 3, 1, 0, {1, 1, 0, 1, 0}},
      {1, 3, 0, 0, {1, 0, 1, 1, 0}}, {1, 1, 0, 0, {1, 0, 0, 1, 0}}, {1, 2, 1, 0, {1, 1, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    Reset();
    Place(CONTR_TYPE, C1);
    WriteInt(C1, 3002, c.wfunc);
    WriteInt(C1, 1250, c.wBlock);
    Init(C1);
    // The commands are written after Init and before the list is built, with no Calc between: the
    // list reads the retained commands directly.
    WriteInt(C1, 504, c.wiCmd);
    WriteInt(C1, 505, c.w2Cmd);
    std::uint16_t flags[5];
    BuildControllerModeList(C1, flags);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(flags[i], c.flags[i]) << c.wfunc << c.wBlock << int(c.wiCmd) << " " << i;
    const std::uint16_t st = Display(C1).Status();
    EXPECT_EQ((st & CTL_STATUS_WE_ALLOWED) != 0, c.flags[1] != 0);
    EXPECT_EQ((st & CTL_STATUS_W2ON_ALLOWED) != 0, c.flags[3] != 0);
  }
}

TEST_F(ContrBlockTest, NextAndPrevAllowedMode) {
  Place(CONTR_TYPE, C1);
  WriteInt(C1, 3002, 1);
  WriteInt(C1, 1250, 2);  // no W2 commands
  Init(C1);
  WriteInt(C1, 504, 0);  // external: only "to internal" (2) offered
  // The step skips entries that are not offered, so 0 leads past 1 to 2. At the end of the list it
  // does not wrap round, and a value outside the list, such as 7, comes back to the last entry
  // offered.
  for (int from : {0, 1}) EXPECT_EQ(NextAllowedControllerMode(C1, static_cast<std::int16_t>(from)), 2) << from;
  for (int from : {2, 3, 7}) EXPECT_EQ(NextAllowedControllerMode(C1, static_cast<std::int16_t>(from)), 2) << from;
  EXPECT_EQ(PrevAllowedControllerMode(C1, 2), 0);
  EXPECT_EQ(PrevAllowedControllerMode(C1, 7), 2);
  EXPECT_EQ(PrevAllowedControllerMode(C1, 0), 0);
}

TEST_F(ContrBlockTest, PageFieldsDriveTheController) {
  Place(CONTR_TYPE, C1);
  WriteInt(C1, 3002, 1);  // internal / external
  WriteInt(C1, 1250, 3);
  // Starting on the internal setpoint makes the later selection of the external one a real change,
  // visible as 33 turning into 70.
  WriteInt(C1, 504, 1);  // start on the internal setpoint
  WireAnalog(C1, CIN_WEXT, SOURCE_BLOCK, 3);
  SetSource(3, 70.0f);
  Init(C1);
  RunSwitch = SWITCH_RUN;
  Calc(C1);
  const ControllerDisplayRecord d = Display(C1);
  // Setpoint edited on the page.
  d.Value(ctl_display::kSetpointField).SetValue(33.0f);
  d.Value(ctl_display::kSetpointField).SetCommitted(1);
  Calc(C1);
  EXPECT_EQ(d.Value(ctl_display::kSetpointField).Committed(), 0);
  EXPECT_EQ(+Retained(C1).wRetained, 33.0f);
  EXPECT_FLOAT_EQ(GetAnalogOutput(C1, COUT_WEFF), 33.0f);
  // Select "to external" (1), then an out-of-list value (9) that is ignored.
  d.Choice(ctl_display::kSelectField).SetValue(1);
  d.Choice(ctl_display::kSelectField).SetCommitted(1);
  Calc(C1);
  EXPECT_FLOAT_EQ(GetAnalogOutput(C1, COUT_WEFF), 70.0f);
  EXPECT_NE(d.U16(ctl_display::kPageStatus) & (1u << 5), 0) << "We";
  d.Choice(ctl_display::kSelectField).SetValue(9);
  d.Choice(ctl_display::kSelectField).SetCommitted(1);
  Calc(C1);
  EXPECT_FLOAT_EQ(GetAnalogOutput(C1, COUT_WEFF), 70.0f);
  // The ignored value must be acknowledged too, or it would be looked at again in every cycle and
  // block the field.
  EXPECT_EQ(d.Choice(ctl_display::kSelectField).Committed(), 0);
  // The AH toggle asks for manual operation.
  d.SetU8(ctl_display::kManualState, 1);
  Calc(C1);
  EXPECT_EQ(GetDigitalOutput(C1, DOUT_AM), 1);
  EXPECT_EQ(+Retained(C1).manualRetained, 1);
  // ... but not while oplock is set.
  WireDigital(C1, DIN_OPLOCK, SOURCE_BLOCK, 1);
  SetSourceDigital(1, 1);
  d.SetU8(ctl_display::kManualState, 0);
  Calc(C1);
  // The page had already changed its state to 0. Calc sets it back to 1 so that the display agrees
  // with the block, which stays in manual operation.
  EXPECT_EQ(d.U8(ctl_display::kManualState), 1);
  EXPECT_EQ(GetDigitalOutput(C1, DOUT_AM), 1);
}

TEST_F(ContrBlockTest, ReadsAndRetainedCommands) {
  Place(CONTR_TYPE, C1);
  Init(C1);
  RunSwitch = SWITCH_RUN;
  ASSERT_EQ(WriteFloat(C1, 309, 55.0f), 0);
  ASSERT_EQ(WriteInt(C1, 507, 1), 0);
  Calc(C1);
  // The negative of a write code reads the same value back. For integers and status bytes, out
  // gives the number of bytes placed in data: 2 for one integer, 1 for a status byte.
  EXPECT_EQ(ReadF32(C1, -309), 55.0f);
  EXPECT_EQ(+Retained(C1).offRetained, 1);
  ParamRequest r;
  std::uint16_t out = 0;
  ASSERT_EQ(Read(C1, -507, &r, &out), 0);
  EXPECT_EQ(out, 2);
  EXPECT_EQ(le::LoadI16(r.data, 0), 1);
  ASSERT_EQ(Read(C1, 0, &r, &out), 0);
  EXPECT_EQ(out, 1);
  EXPECT_EQ(r.data[0], 1 << 4) << "off";
  ASSERT_EQ(Read(C1, -10, &r, &out), 0);
  EXPECT_EQ(out, 1);
  EXPECT_EQ(r.data[0] & 2, 2) << "internal setpoint";
  EXPECT_EQ(ReadF32(C1, -322), 0.0f);
}

TEST_F(ContrBlockTest, ContrPlusSetChoiceAndStoredIndex) {
  constexpr std::int16_t P = 101;
  Place(CONTR_PLUS_TYPE, P);
  unsigned char* pw = nullptr;
  GetPersistentWordPtr(P, 4, &pw);  // bytes 6, 7: paramSetRetained, tuneResultHeat
  // The stored index counts from 0, while page and output count from 1. A 9 is limited to the last
  // index 5, which appears as set 6.
  le::StoreU8(pw, 0, 9);            // a stored set index beyond the sets
  Init(P);
  EXPECT_EQ(+Outputs(P).paramSetActive, 5);
  EXPECT_EQ(Display(P).Number(ctl_display::kParamSetField).Value(), 6);
  RunSwitch = SWITCH_RUN;
  Calc(P);
  EXPECT_EQ(GetAnalogOutput(P, ContrPlusLayout.parNoOutput), 6.0f);
  // A fraction is cut off, so 5.5 selects set 5. The last case returns to set 1, which proves that
  // index 0 is written as well.
  for (const auto& [v, set] : {std::pair{2.0f, 2}, {5.5f, 5}, {6.0f, 6}, {1.0f, 1}}) {
    ASSERT_EQ(WriteFloat(P, 318, v), 0);
    Calc(P);
    EXPECT_EQ(GetAnalogOutput(P, ContrPlusLayout.parNoOutput), static_cast<float>(set)) << v;
    EXPECT_EQ(+Retained(P).paramSetRetained, set - 1);
    EXPECT_FLOAT_EQ(ReadF32(P, -318), static_cast<float>(set));
  }
  // POpt outside the sets in a stored value is kept inside them.
  unsigned char* popt = nullptr;
  GetIntParamPtr(P, 1, &popt);
  // Writing the active value directly gets past the limits of the parameter write. Calc must then
  // limit it itself, because the value is used as an index into the sets.
  le::StoreI16(popt, 0, 9);
  Calc(P);
  EXPECT_EQ(+Params(P).tuneSet, 5);
  EXPECT_EQ(Display(P).Number(ctl_display::kPoptField).Value(), 6);
}

TEST_F(ContrBlockTest, ContrPlusWithParNoWiredIgnoresSetChoice) {
  constexpr std::int16_t P = 101;
  Place(CONTR_PLUS_TYPE, P);
  WireAnalog(P, ContrPlusLayout.parNoInput, SOURCE_BLOCK, 2);
  SetSource(2, 3.7f);
  Init(P);
  RunSwitch = SWITCH_RUN;
  Calc(P);
  // The wired input names the set again in every Calc, so it takes precedence over the retained
  // choice.
  Calc(P);
  EXPECT_EQ(GetAnalogOutput(P, ContrPlusLayout.parNoOutput), 3.0f);
  EXPECT_EQ(Display(P).Number(ctl_display::kParamSetField).Locked(), 1);
  // The write is accepted with 0 but changes neither the active set nor the retained index, as the
  // wired input decides.
  EXPECT_EQ(WriteFloat(P, 318, 5.0f), 0);
  Calc(P);
  EXPECT_EQ(GetAnalogOutput(P, ContrPlusLayout.parNoOutput), 3.0f);
  EXPECT_EQ(+Retained(P).paramSetRetained, 0);
}

// Self-tuning through the block on the PT2 K 1, T1 20 s, T2 10 s.
class ContrTuneTest : public ContrRig {
 protected:
  // Tunes at rest with a step of 100 and then lets the loop run on the values found. The caller
  // must have placed the block and chosen the tuning set and the controller structure beforehand,
  // since Init is called in here.
  void Tune(std::int16_t b) {
    WireAnalog(b, CIN_X1, SOURCE_BLOCK, 1);
    Pt2Plant plant(1.0, 20.0, 10.0);
    SetSource(1, 0.0f);
    EXPECT_EQ(WriteFloat(b, 1020, 0.0f), 0);    // YOptm
    EXPECT_EQ(WriteFloat(b, 1021, 100.0f), 0);  // dYopt
    EXPECT_EQ(WriteFloat(b, 309, 80.0f), 0);
    Init(b);
    RunSwitch = SWITCH_RUN;
    // One normal calculation comes before the start command, so tuning begins from a running
    // controller with X at rest.
    Calc(b);
    EXPECT_EQ(WriteInt(b, 503, 1), 0);
    int i = 0;
    for (; i < 20000; ++i) {
      Calc(b);
      SetSource(1, static_cast<float>(plant.Step(GetAnalogOutput(b, COUT_Y))));
      // The first cycles are exempt because the run output may not be set yet, which would look
      // like a finished run.
      if (i > 10 && GetDigitalOutput(b, DOUT_ORUN) == 0) break;
    }
    ASSERT_LT(i, 20000);
    EXPECT_EQ(GetDigitalOutput(b, DOUT_OERR), 0);
    EXPECT_EQ(+Retained(b).tuneResultHeat, 2);
    // Both figures follow from the plant. The step response is steepest at 20 * ln 2 = 13.863 s,
    // where X is 25 and rises by 100 * (0.5 - 0.25) / 10 = 2.5 per second. The tangent there meets
    // zero at 13.863 - 25 / 2.5 = 3.863 s.
    EXPECT_NEAR(ReadF32(b, -319), 3.863f, 0.2f);
    EXPECT_NEAR(ReadF32(b, -320), 2.5f, 0.05f);
    EXPECT_EQ(ReadF32(b, -322), 2.0f);
    // After tuning the block goes back to automatic by itself. The loop must reach the setpoint
    // with the new values, which shows that they are in use and not just stored.
    for (int k = 0; k < 3000; ++k) {
      Calc(b);
      const float y = GetAnalogOutput(b, COUT_Y);
      ASSERT_TRUE(std::isfinite(y));
      SetSource(1, static_cast<float>(plant.Step(y)));
    }
    EXPECT_NEAR(GetAnalogOutput(b, COUT_X), 80.0f, 0.5f);
  }
};

TEST_F(ContrTuneTest, ContrTunesItsSet) {
  Place(CONTR_TYPE, C1);
  BlockInstanceTable[C1].record = 1000;
  WriteFloat(C1, 1024, 30.0f);  // Tn
  // Tn 30 with Tv 0 makes the set a PI controller before tuning, and the expected results below
  // belong to that structure.
  WriteFloat(C1, 1025, 0.0f);   // Tv
  Tune(C1);
  EXPECT_NEAR(Active(C1, FP_SET1), 25.76f, 25.76f * 0.05f);
  EXPECT_NEAR(Active(C1, FP_SET1 + 2), 23.45f, 23.45f * 0.05f);
  // The staged values have to be changed along with the active ones; otherwise the next take-over
  // would undo the tuning.
  EXPECT_EQ(Staged(C1, FP_SET1), Active(C1, FP_SET1));
  const BlockTypeRow& row = *BlockRow(C1);
  EXPECT_EQ(le::LoadF32(NvImage, 1000 + RecordFloatParamOffset(row, FP_SET1)), Active(C1, FP_SET1)) << "stored";
  EXPECT_EQ(Display(C1).U8(ctl_display::kManualState), 0);
}

TEST_F(ContrTuneTest, ContrPlusTunesTheSetPOptNames) {
  constexpr std::int16_t P = 101;
  Place(CONTR_PLUS_TYPE, P);
  ASSERT_EQ(WriteInt(P, 1250, 4), 0);
  // Set 1 P-only, set 4 PI.
  WriteFloat(P, 1024, 0.0f);
  WriteFloat(P, 1025, 0.0f);
  WriteFloat(P, 1042, 30.0f);  // Tn of set 4 (parameter 43)
  WriteFloat(P, 1043, 0.0f);   // Tv of set 4
  // The loop runs on set 4 as well.
  ASSERT_EQ(WriteFloat(P, 318, 4.0f), 0);
  Tune(P);
  // Set 4 begins at parameter 23 + 3 * 6 = 41, so 43 is its Tn and 44 its Tv, which must remain 0.
  EXPECT_NEAR(Active(P, 41), 25.76f, 25.76f * 0.05f);
  EXPECT_NEAR(Active(P, 43), 23.45f, 23.45f * 0.05f);
  EXPECT_EQ(Active(P, 44), 0.0f);
  EXPECT_EQ(Active(P, FP_SET1), 100.0f) << "set 1 untouched";
}

}  // namespace

namespace {

class ContrBlockMoreTest : public ContrRig {};

TEST_F(ContrBlockMoreTest, RefusedConfigurationWriteRestoresStagedValues) {
  Place(CONTR_TYPE, C1);
  Init(C1);
  std::uint16_t out = 0;
  // CFail 3 is beyond the maximum of the stepping function written with it.
  EXPECT_EQ(WriteMulti(C1, 4010, {7, 0, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0}, {0.0f, 100.0f, 1.0f}, &out), 'l');
  EXPECT_EQ(out, 6);
  EXPECT_EQ(GetIntConfig(C1, KC_CFUNC), 9);
  EXPECT_EQ(GetIntConfig(C1, KC_XDP), 0);
  EXPECT_EQ(WriteMulti(C1, 4010, {9, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, {0.0f, 100.0f, 200.0f}, &out), 'l');
  // Thirteen integers come first, so the third float is value 13 + 3 = 16.
  EXPECT_EQ(out, 16) << "SFac, the third float";
  EXPECT_EQ(WriteMulti(C1, 4010, {8, 0, 0, 0, 0, 2, 2, 0, 0, 1, 0, 0, 0}, {-5.0f, 50.0f, 2.0f}, &out), 0);
  EXPECT_EQ(GetIntConfig(C1, KC_CFUNC), 8);
  EXPECT_EQ(GetIntConfig(C1, KC_XDP), 1);
  EXPECT_EQ(GetFloatConfig(C1, FC_XN0), -5.0f);
}

TEST_F(ContrBlockMoreTest, ContrPlusWriteAllShapeAndReads) {
  constexpr std::int16_t P = 101;
  Place(CONTR_PLUS_TYPE, P);
  Init(P);
  std::uint16_t out = 0;
  EXPECT_EQ(WriteMulti(P, 4000, {1}, kShared, &out), 'y') << "CONTR+ carries POpt and W Block";
  // POpt comes first and W Block second. A 7 is refused at position 1, while in the next request 2
  // is a valid set and the 4 for W Block is refused at position 2.
  EXPECT_EQ(WriteMulti(P, 4000, {7, 0}, kShared, &out), 'l');
  EXPECT_EQ(out, 1);
  EXPECT_EQ(WriteMulti(P, 4000, {2, 4}, kShared, &out), 'l');
  EXPECT_EQ(out, 2);
  EXPECT_EQ(WriteMulti(P, 4000, {5, 1}, kShared, &out), 0);
  EXPECT_EQ(GetIntParam(P, 1), 5);
  EXPECT_EQ(GetIntParam(P, 2), 1);
  EXPECT_EQ(ReadF32(P, -20), 5.0f);
  RunSwitch = SWITCH_RUN;
  Calc(P);
  EXPECT_EQ(ReadF32(P, -318), 1.0f);
}

TEST_F(ContrBlockMoreTest, StatusBytesForThePlantCoupling) {
  Place(CONTR_TYPE, C1);
  WireDigital(C1, DIN_XF, SOURCE_BLOCK, 2);
  SetSourceDigital(2, 1);
  Init(C1);
  RunSwitch = SWITCH_RUN;
  Calc(C1);
  // The bytes start at 9 so that one the call left out could not be mistaken for a 0.
  std::uint8_t bytes[5] = {9, 9, 9, 9, 9};
  ASSERT_TRUE(ControllerStatusBytes(C1, bytes));
  EXPECT_EQ(bytes[0], 0);  // manual
  EXPECT_EQ(bytes[1], 1);  // internal setpoint
  EXPECT_EQ(bytes[2], 0);  // W2
  EXPECT_EQ(bytes[3], 0);  // Y2
  EXPECT_EQ(bytes[4], 1);  // fail
  // A block that is no controller gives false, so a caller must check the result before it uses
  // the bytes.
  EXPECT_FALSE(ControllerStatusBytes(SOURCE_BLOCK, bytes));
}

TEST_F(ContrBlockMoreTest, WarmStartKeepsTheLastOutput) {
  Place(CONTR_TYPE, C1);
  WriteFloat(C1, 1019, 12.0f);  // Y0
  unsigned char* priv = nullptr;
  std::uint16_t n = 0;
  GetPrivateWords(C1, &priv, &n);
  // The value is placed straight into the private words as if left from earlier operation. A warm
  // start keeps these 40, a normal start replaces them with Y0, which is 12.
  le::StoreF32(priv, CTL_INPUTS_OFF + offsetof(ControllerInputs, outputMemory), 40.0f);
  WarmStart = 1;
  Init(C1);
  EXPECT_EQ(+Inputs(C1).outputMemory, 40.0f);
  WarmStart = 0;
  Init(C1);
  EXPECT_EQ(+Inputs(C1).outputMemory, 12.0f);
}

}  // namespace

namespace {

class ContrPageTest : public ContrRig {};

TEST_F(ContrPageTest, StepFunctions) {
  Place(CONTR_TYPE, C1);
  Init(C1);
  // The cascade field steps between 0 and 1 and returns other values unchanged. The optimise field
  // shows a state and steps to a command, 10 to start or 11 to stop. Among these cases, state 8
  // alone reaches both, 10 downwards and 11 upwards.
  const struct {
    std::int16_t v, casDown, casUp, tuneDown, tuneUp;
  } cases[] = {{0, 0, 1, 10, 10}, {1, 0, 1, 11, 11}, {6, 6, 6, 11, 11}, {7, 7, 7, 10, 10}, {8, 8, 8, 10, 11}};
  for (const auto& c : cases) {
    EXPECT_EQ(CascadeStepDown(C1, c.v), c.casDown) << c.v;
    EXPECT_EQ(CascadeStepUp(C1, c.v), c.casUp) << c.v;
    EXPECT_EQ(TuneStepDown(C1, c.v), c.tuneDown) << c.v;
    EXPECT_EQ(TuneStepUp(C1, c.v), c.tuneUp) << c.v;
  }
  // The fields carry the functions as table indices.
  const ControllerDisplayRecord d = Display(C1);
  EXPECT_EQ(d.Choice(ctl_display::kOptimiseField).Next(), &TuneStepUp);
  EXPECT_EQ(d.Choice(ctl_display::kSelectField).Previous(), &PrevAllowedControllerMode);
  EXPECT_EQ(d.Choice(ctl_display::kCascadeField).Next(), &CascadeStepUp);
}

TEST_F(ContrPageTest, TuningStartedAndStoppedFromThePage) {
  Place(CONTR_TYPE, C1);
  Init(C1);
  RunSwitch = SWITCH_RUN;
  Calc(C1);
  const PageEnumValue opt = Display(C1).Choice(ctl_display::kOptimiseField);
  opt.SetValue(10);
  opt.SetCommitted(1);
  Calc(C1);
  EXPECT_EQ(GetDigitalOutput(C1, DOUT_ORUN), 1);
  EXPECT_EQ(opt.Committed(), 0);
  // The field serves both directions: the page commits command 10, and Calc overwrites it with the
  // tuning state. A page that reads it back must not expect its own value.
  EXPECT_EQ(opt.Value(), 2) << "waiting for rest";
  EXPECT_NE(Display(C1).U16(ctl_display::kPageStatus) & (1u << 11), 0);
  opt.SetValue(11);
  opt.SetCommitted(1);
  // The run output is checked after several calculations, since the stop need not be complete in
  // the first one.
  for (int i = 0; i < 5; ++i) Calc(C1);
  EXPECT_EQ(GetDigitalOutput(C1, DOUT_ORUN), 0);
}

TEST_F(ContrPageTest, ClosedCascadeSlaveFollowsTheMastersList) {
  constexpr std::int16_t M = 101, S = 102;
  Place(CONTR_TYPE, M);
  Place(CONTR_TYPE, S);
  WriteInt(M, 3002, 1);
  WriteInt(M, 1250, 3);
  WriteInt(S, 3002, 1);
  WriteInt(S, 1250, 3);
  WireAnalog(S, ContrLayout.cascInput, M, ContrLayout.blNoOutput);
  // The slave needs two wires from its master: the block number makes the link, and Y arrives as
  // the external setpoint. The cascade counts as closed once the slave works on that setpoint.
  WireAnalog(S, CIN_WEXT, M, COUT_Y);
  Init(M);
  Init(S);
  RunSwitch = SWITCH_RUN;
  WriteInt(S, 504, 0);  // the slave on its external setpoint: cascade closed
  // The master runs first and learns of its slave from the slave's Calc, so the link is complete
  // for both after the first round at the earliest.
  for (int i = 0; i < 3; ++i) {
    Calc(M);
    Calc(S);
  }
  ASSERT_NE(Display(S).Status() & CTL_STATUS_CLOSED, 0);
  std::uint16_t slave[5], master[5];
  BuildControllerModeList(M, master);
  BuildControllerModeList(S, slave);
  // In a closed cascade the operator sees the slave's page but works on the master's setpoint, so
  // the entries offered must be those of the master.
  for (int i = 1; i < 5; ++i) EXPECT_EQ(slave[i], master[i]) << i;
  // A selection on the slave's page goes to the master.
  const PageEnumValue sel = Display(S).Choice(ctl_display::kSelectField);
  sel.SetValue(3);
  sel.SetCommitted(1);
  // The order matters: the slave's Calc passes the selection on, and the master's Calc then
  // carries it out. The slave's own W2 command must stay 0, or it would leave the cascade
  // setpoint.
  Calc(S);
  Calc(M);
  EXPECT_EQ(sel.Committed(), 0);
  EXPECT_NE(Display(M).U16(ctl_display::kPageStatus) & (1u << 4), 0) << "W2 switched on at the master";
  EXPECT_EQ(+Retained(M).w2Retained, 1);
  EXPECT_EQ(+Retained(S).w2Retained, 0);
}

}  // namespace
