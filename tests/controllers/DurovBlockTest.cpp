// The DUROV block (93): row and template, its private layout, the CFunc map,
// parameter access and the page values it writes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ContrRig.h"
#include "controllers/ControllerBlockView.h"
#include "runtime/protocols/EngAccess.h"

namespace {

constexpr std::int16_t D1 = 120;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// DUROV's element numbers the tests use.
constexpr int FP_KP = 22, FP_TN = 23, FP_TV = 24, FP_XSH = 31;
// Float parameters have codes from 1000 for element 1, so Kp, element 22, is written with 1021.
constexpr int KP_CODE = 1000 + FP_KP - 1;
constexpr int IP_CSPEED = 3;
constexpr int KC_CFUNC_D = 1, KC_CFAIL_D = 5, KC_COVC_D = 6, KC_XDP_D = 9;
constexpr int DO_ORUN = 8, DO_OERR = 9, DO_CFAIL = 3;

// Adds to the rig a DUROV block wired to an analog source, and direct access to its private bytes,
// where configuration, adaptation state and display record lie at fixed offsets. Tests use this to
// read inner state and to prepare it without running the block up to that point.
class DurovBlockTest : public ContrRig {
 protected:
  static unsigned char* Priv(std::int16_t b) {
    unsigned char* p = nullptr;
    std::uint16_t n = 0;
    GetPrivateWords(b, &p, &n);
    return p;
  }
  // This is a copy, loaded by offset; a changed field reaches the block when StoreAdapt writes the
  // whole record back.
  static DurovAdaptState Adapt(std::int16_t b) { return le::Load<DurovAdaptState>(Priv(b), DUROV_ADAPT_OFF); }
  static void StoreAdapt(std::int16_t b, const DurovAdaptState& a) { le::Store(Priv(b), DUROV_ADAPT_OFF, a); }
  static ControllerDisplayRecord DurovDisplay(std::int16_t b) {
    return ControllerDisplayRecord{Priv(b) + DUROV_DISPLAY_OFF};
  }
  void PlaceDurov(std::int16_t b = D1) {
    Place(DUROV_TYPE, b);
    WireAnalog(b, CIN_X1, SOURCE_BLOCK, 1);
  }
};

// The literal numbers pin the table row and the byte layout that is addressed by offset. Placing
// the block supplies the template's values, such as the retained setpoint 100 and Kp 1; the
// adaptation state and the display area are checked after Init, which sets them up.
TEST_F(DurovBlockTest, RowTemplateAndPrivateLayout) {
  const BlockTypeRow& row = BlockTypeTable[DUROV_TYPE];
  ASSERT_NE(row.tmpl, nullptr);
  EXPECT_EQ(row.tmpl->size, 1411);
  EXPECT_EQ(row.tmpl->N, 21);
  EXPECT_EQ(row.tmpl->M, 1110);
  EXPECT_EQ(row.I, 10);
  EXPECT_EQ(row.J, 19);
  EXPECT_EQ(row.A, 8);
  EXPECT_EQ(row.D, 10);
  EXPECT_EQ(row.F, 31);
  EXPECT_EQ(row.P, 4);
  EXPECT_EQ(row.C, 3);
  EXPECT_EQ(row.K, 10);
  EXPECT_EQ(row.T, 2);
  EXPECT_EQ(row.cost, 115);
  EXPECT_EQ(row.group, 23);
  EXPECT_EQ(row.allowed[0].lo, 100);
  EXPECT_EQ(row.allowed[0].hi, 450);
  EXPECT_EQ(row.descriptors->floatParams[0].kind, 248);
  EXPECT_EQ(row.descriptors->floatConfig[0].kind, 248);

  PlaceDurov();
  unsigned char* xdp = nullptr;
  ASSERT_TRUE(GetIntConfigPtr(D1, KC_XDP_D, &xdp));
  EXPECT_EQ(xdp - InstanceBytes(D1), 2 * 248);
  EXPECT_EQ(Priv(D1) - InstanceBytes(D1), 600);
  EXPECT_EQ(+Retained(D1).wRetained, 100.0f);
  EXPECT_EQ(Active(D1, FP_KP), 1.0f);
  EXPECT_EQ(GetIntConfig(D1, KC_CFUNC_D), 1);
  Init(D1);
  EXPECT_EQ(+State(D1).adaptState, 1610u);
  EXPECT_EQ(BlockInstanceTable[D1].displayArea, Priv(D1) + DUROV_DISPLAY_OFF);
  EXPECT_EQ(DurovDisplay(D1).U16(ctl_display::kBlockType), DUROV_TYPE);
  const DurovAdaptState a = Adapt(D1);
  EXPECT_EQ(+a.idState, ID_READY);
  EXPECT_EQ(+a.kp, 1.0f);
  EXPECT_EQ(+a.tn, 40.0f);
  EXPECT_EQ(+a.structure, 7);
  EXPECT_EQ(+a.cSpeedParam, 1);
  EXPECT_EQ(+a.pTypeParam, 1);
}

TEST_F(DurovBlockTest, ControllerFunctionMap) {
  // Indexed by CFunc, in no regular order: CFunc 0 is core type 2, 1 is 9 and 8 is 17. Each entry
  // is checked three times, in the mapping function, in the high byte of functionWord and in the
  // display record.
  const std::uint8_t core[9] = {2, 9, 3, 4, 5, 16, 7, 8, 17};
  for (int cfunc = 0; cfunc <= 8; ++cfunc) {
    EXPECT_EQ(DurovCoreTypeOf(static_cast<std::int16_t>(cfunc)), core[cfunc]) << cfunc;
    Reset();
    PlaceDurov();
    ASSERT_EQ(WriteInt(D1, 3000, static_cast<std::int16_t>(cfunc)), 0);
    Init(D1);
    unsigned char* p = Priv(D1);
    EXPECT_EQ(le::Load<ControllerConfig>(p, CTL_CONFIG_OFF).functionWord >> 8, core[cfunc]) << cfunc;
    EXPECT_EQ(DurovDisplay(D1).U8(ctl_display::kCoreType), core[cfunc]) << cfunc;
  }
}

// Follows one value through its stages: the write puts 2.5 in the staged copy and requests a hold,
// the next Calc makes it active and passes it to the core's parameters, and the Calc after that
// brings it into the adaptation state.
TEST_F(DurovBlockTest, RunningKpWriteIsTakenOverWithHold) {
  PlaceDurov();
  // The record start must be set before the write, as NvImage is read below at 1000 plus each
  // parameter's offset.
  BlockInstanceTable[D1].record = 1000;
  Init(D1);
  RunSwitch = SWITCH_RUN;
  Calc(D1);
  // An adaptation result is faked here so the test can see a manual Kp write withdraw it.
  DurovAdaptState a = Adapt(D1);
  a.newParamsAvailable = 1;
  StoreAdapt(D1, a);
  ClearNvWriteQueue();
  ASSERT_EQ(WriteFloat(D1, KP_CODE, 2.5f), 0);
  EXPECT_EQ(PendingParamFlags.floatFlag[D1], 1);
  EXPECT_EQ(+Adapt(D1).newParamsAvailable, 0);
  EXPECT_EQ(Active(D1, FP_KP), 1.0f);
  EXPECT_EQ(+Inputs(D1).pendingHold, 1);
  Calc(D1);
  EXPECT_EQ(PendingParamFlags.floatFlag[D1], 0);
  EXPECT_EQ(Active(D1, FP_KP), 2.5f);
  EXPECT_EQ(+Params(D1).paramSets[0][DSET_KP], 2.5f);
  Calc(D1);
  EXPECT_EQ(+Adapt(D1).kp, 2.5f) << "the next cycle's hold took the new Kp";
  const BlockTypeRow& row = *BlockRow(D1);
  EXPECT_EQ(le::LoadF32(NvImage, 1000 + RecordFloatParamOffset(row, FP_KP)), 2.5f);
  EXPECT_EQ(le::LoadF32(NvImage, 1000 + RecordFloatParamOffset(row, FP_XSH)), 0.0f);
  EXPECT_EQ(le::LoadF32(NvImage, 1000 + RecordFloatParamOffset(row, 2)), 100.0f) << "all 31 stored";
}

TEST_F(DurovBlockTest, CodesAndShapes) {
  PlaceDurov();
  Init(D1);
  std::uint16_t out = 0;
  // Nine values fill elements 23 to 31, Tn to XSH, so Kp at 22 keeps its 1; a tenth value is
  // refused by count.
  const std::initializer_list<float> nine = {30, 5, 4, 4, 3, 0.5f, 0.25f, 12, 1};
  EXPECT_EQ(WriteMulti(D1, 4001, {}, nine, &out), 0);
  EXPECT_EQ(Staged(D1, FP_TN), 30.0f);
  EXPECT_EQ(Staged(D1, FP_XSH), 1.0f);
  EXPECT_EQ(Staged(D1, FP_KP), 1.0f) << "Kp is not part of it";
  EXPECT_EQ(WriteMulti(D1, 4001, {}, {30, 5, 4, 4, 3, 0.5f, 0.25f, 12, 1, 1}, &out), PARAM_FLOAT_COUNT);
  for (int code : {4002, 501, -501}) {
    ParamRequest r;
    EXPECT_EQ(code < 0 ? Read(D1, code, &r, &out) : WriteInt(D1, code, 1), PARAM_UNDEFINED_CODE) << code;
  }
  EXPECT_EQ(WriteInt(D1, 1250 + IP_CSPEED - 1, 3), 0);
  EXPECT_EQ(WriteInt(D1, 1250 + IP_CSPEED - 1, 4), PARAM_LIMITS);
  EXPECT_EQ(WriteInt(D1, 1250, 3), PARAM_LIMITS) << "PType 1..2";
  EXPECT_EQ(WriteInt(D1, 3000, 9), PARAM_LIMITS) << "CFunc 0..8";
  // NaN compares false with both limits, so a check that merely asks for too low or too high would
  // let it pass.
  EXPECT_EQ(WriteFloat(D1, KP_CODE, kNaN), PARAM_LIMITS);
  EXPECT_EQ(WriteFloat(D1, KP_CODE, 0.0005f), PARAM_LIMITS);

  // Reads -1 and -18 know only DUROV's outputs.
  SetDigitalOutput(D1, DO_CFAIL, 1);
  // All three outputs are on at once, so each read has to pick its own: -1 gives bit 5, and -18
  // gives bits 1 and 2, that is 6.
  SetDigitalOutput(D1, DO_ORUN, 1);
  SetDigitalOutput(D1, DO_OERR, 1);
  ParamRequest r;
  ASSERT_EQ(Read(D1, -1, &r, &out), 0);
  EXPECT_EQ(r.data[0], 1 << 5);
  ASSERT_EQ(Read(D1, -18, &r, &out), 0);
  EXPECT_EQ(r.data[0], (1 << 1) | (1 << 2));
  ASSERT_EQ(Read(D1, -503, &r, &out), 0);
  EXPECT_EQ(le::LoadI16(r.data, 0), 1);
  ASSERT_EQ(Read(D1, -10, &r, &out), 0);
  EXPECT_EQ(out, 1);
}

TEST_F(DurovBlockTest, FunctionChangeAdjustsConfiguration) {
  PlaceDurov();
  // 3 is allowed under the template's CFunc 1; changing to 6 then has to correct the stored value
  // itself, since it was legal when written.
  ASSERT_EQ(WriteInt(D1, 3000 + KC_CFAIL_D - 1, 3), 0);
  ASSERT_EQ(WriteInt(D1, 3000, 6), 0);
  EXPECT_EQ(GetIntConfig(D1, KC_CFAIL_D), 1) << "Stepping allows CFail 0..2";
  EXPECT_EQ(WriteInt(D1, 3000 + KC_CFAIL_D - 1, 3), PARAM_LIMITS);
  // COVC 3 with CFunc 6 becomes 0 at init.
  unsigned char* p = nullptr;
  ASSERT_TRUE(GetIntConfigPtr(D1, KC_COVC_D, &p));
  // Written straight into the bytes, past the limit check of WriteInt, so Init meets a combination
  // it must correct. The second store is ten 16-bit words further on.
  le::StoreI16(p, 0, 3);
  le::StoreI16(p, 2 * 10, 3);
  Init(D1);
  EXPECT_EQ(GetIntConfig(D1, KC_COVC_D), 0);
}

// A refused multi-value write leaves staged values, marks and the
// adaptation's result flag as they were; a value equal to the active one is
// compared with the staged one.
TEST_F(DurovBlockTest, RefusedWritesChangeNothing) {
  PlaceDurov();
  Init(D1);
  RunSwitch = SWITCH_RUN;
  Calc(D1);
  DurovAdaptState a = Adapt(D1);
  a.newParamsAvailable = 1;
  StoreAdapt(D1, a);
  std::uint16_t out = 0;
  EXPECT_EQ(WriteMulti(D1, 4001, {}, {30, 5, 4, 4, 3, 0.5f, 2.0f, 12, 1}, &out), PARAM_LIMITS);
  // out gives the position of the refused value counted from 1: the 2.0 is seventh.
  EXPECT_EQ(out, 7);
  // The values are valid except for Kp, the last: 4 integers and 21 floats come before the
  // refusal, so storing them during the check would leave a trace.
  std::vector<std::int16_t> ints = {1, 0, 1, 0};
  std::vector<float> floats(22, 0.0f);
  floats[1] = floats[2] = 100.0f;
  for (int i = 3; i < 6; ++i) floats[i] = -32000.0f;
  floats[7] = 1.0f;
  floats[8] = 0.1f;
  floats[9] = 0.3f;
  floats[10] = 30.0f;
  floats[11] = floats[12] = 0.2f;
  floats[15] = 100.0f;
  floats[17] = 20.0f;
  floats[18] = 10.0f;
  floats[19] = floats[20] = 30.0f;
  floats[21] = 0.0f;  // Kp 0: refused
  ParamRequest r{};
  r.block = D1;
  r.code = 4000;
  // data[0] counts the 16-bit words, the block type and four integers, and data[1] the floats; the
  // integers thus start at word 1.
  r.data[0] = 5;
  r.data[1] = 22;
  le::StoreI16(r.data, 2, DUROV_TYPE);
  for (int k = 0; k < 4; ++k) le::StoreI16(r.data, MultiWordOffset(1 + k), ints[k]);
  for (int i = 0; i < 22; ++i) le::StoreF32(r.data, MultiFloatOffset(5, i), floats[i]);
  floats[10] = 99.0f;  // Tm changed as well
  le::StoreF32(r.data, MultiFloatOffset(5, 10), floats[10]);
  EXPECT_EQ(BlockRow(D1)->para(&r, &out), PARAM_LIMITS);
  EXPECT_EQ(out, 4 + 22);
  EXPECT_EQ(Staged(D1, 11), 30.0f);
  EXPECT_EQ(Staged(D1, FP_TN), 40.0f);
  const ControllerInputs in = Inputs(D1);
  EXPECT_EQ(+in.pendingHold, 0);
  EXPECT_EQ(+in.pendingReset, 0);
  EXPECT_EQ(+Adapt(D1).newParamsAvailable, 1);
  EXPECT_EQ(PendingParamFlags.floatFlag[D1], 0);

  // Kp staged 3 (not yet active), then back to the active 1: not lost.
  ASSERT_EQ(WriteFloat(D1, KP_CODE, 3.0f), 0);
  // Against the active 1 this looks like no change; skipping it would leave 3 staged for the next
  // Calc to take over.
  ASSERT_EQ(WriteFloat(D1, KP_CODE, 1.0f), 0);
  Calc(D1);
  EXPECT_EQ(Active(D1, FP_KP), 1.0f);
}

// Preset and step commands act once: they are cleared after the cycle that
// took them, so a preset moves only the next manual entry.
TEST_F(DurovBlockTest, OutputCommandsActOnce) {
  PlaceDurov();
  Init(D1);
  RunSwitch = SWITCH_RUN;
  for (int i = 0; i < 3; ++i) Calc(D1);
  ASSERT_EQ(GetAnalogOutput(D1, COUT_Y), 100.0f);
  ASSERT_EQ(WriteFloat(D1, 314, 30.0f), 0);
  // This cycle hands the preset to the core and clears the command; the manual entry below still
  // starts at 30 because the core has kept it.
  Calc(D1);
  EXPECT_EQ(+Inputs(D1).presetCmd, 0);
  EXPECT_EQ(+Inputs(D1).stepCmd, 0);
  ASSERT_EQ(WriteInt(D1, 502, 1), 0);
  for (int i = 0; i < 5; ++i) Calc(D1);
  EXPECT_EQ(GetAnalogOutput(D1, COUT_Y), 30.0f) << "manual starts from the preset";
  ASSERT_EQ(WriteInt(D1, 502, 0), 0);
  // Back in automatic the output moves away from 30, past 40, so a preset left over would show as
  // a drop on the second manual entry.
  for (int i = 0; i < 50; ++i) Calc(D1);
  const float automatic = GetAnalogOutput(D1, COUT_Y);
  ASSERT_GT(automatic, 40.0f);
  ASSERT_EQ(WriteInt(D1, 502, 1), 0);
  for (int i = 0; i < 5; ++i) Calc(D1);
  EXPECT_NEAR(GetAnalogOutput(D1, COUT_Y), automatic, 1.0f) << "no stale preset on the next manual entry";
}

TEST_F(DurovBlockTest, PageShowsStatusAndParameters) {
  PlaceDurov();
  ASSERT_EQ(WriteFloat(D1, KP_CODE, 2.0f), 0);
  ASSERT_EQ(WriteFloat(D1, 1000 + FP_TN - 1, 25.0f), 0);
  ASSERT_EQ(WriteFloat(D1, 1000 + FP_TV - 1, 6.0f), 0);
  Init(D1);
  RunSwitch = SWITCH_RUN;
  Calc(D1);
  const ControllerDisplayRecord d = DurovDisplay(D1);
  EXPECT_EQ(d.F32(ctl_display::kInfoValue1), 2.0f);
  EXPECT_EQ(d.F32(ctl_display::kInfoValue2), 25.0f);
  EXPECT_EQ(d.F32(ctl_display::kInfoValue4), 6.0f);
  EXPECT_EQ(d.Choice(ctl_display::kOptimiseField).Value(), 12);
  EXPECT_EQ(d.Choice(ctl_display::kOptimiseField).Previous(), &DurovTuneStepDown);
  EXPECT_EQ(DurovTuneStepUp(D1, 12), 10);
  EXPECT_EQ(DurovTuneStepUp(D1, 13), 11);
  for (std::int16_t v : {9, 13, 14, 15, 16}) EXPECT_EQ(DurovTuneStepDown(D1, v), 11) << v;
  EXPECT_EQ(DurovTuneStepDown(D1, 12), 10);
}

}  // namespace

namespace {

// The engineering reads -4000 and -4001 give what 4000 and 4001 take.
TEST_F(DurovBlockTest, EngineeringReadsRoundTrip) {
  PlaceDurov();
  Init(D1);
  std::uint16_t out = 0;
  ASSERT_EQ(WriteMulti(D1, 4001, {}, {30, 5, 4, 4, 3, 0.5f, 0.25f, 12, 1}, &out), 0);
  ParamRequest r{};
  r.block = D1;
  r.code = -4001;
  ASSERT_EQ(EngReadValue(&r, &out), 0);
  ASSERT_EQ(r.data[0], 1);
  ASSERT_EQ(r.data[1], 9);
  EXPECT_EQ(le::LoadF32(r.data, MultiFloatOffset(1, 0)), 30.0f);
  EXPECT_EQ(le::LoadF32(r.data, MultiFloatOffset(1, 8)), 1.0f);
  // The answer stays in r and goes back as a write with just the sign of the code changed, so the
  // read must produce the layout that the write accepts.
  r.code = 4001;
  ASSERT_EQ(BlockRow(D1)->para(&r, &out), 0);
  r = ParamRequest{};
  r.block = D1;
  r.code = -4000;
  ASSERT_EQ(EngReadValue(&r, &out), 0);
  ASSERT_EQ(r.data[0], 5);
  ASSERT_EQ(r.data[1], 22);
  EXPECT_EQ(le::LoadI16(r.data, MultiWordOffset(1)), 1) << "PType";
  EXPECT_EQ(le::LoadF32(r.data, MultiFloatOffset(5, 21)), 1.0f) << "Kp";
  r.code = 4000;
  EXPECT_EQ(BlockRow(D1)->para(&r, &out), 0);
}

}  // namespace
