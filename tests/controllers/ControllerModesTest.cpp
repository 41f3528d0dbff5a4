/*
 * Checks which operating mode the controller takes when several requests compete, what happens to
 * the commands and retained bytes, and how tuning is entered and left. A test builds a fresh
 * CoreRig, sets retained bytes before Init or inputs after it, runs cycles and reads the state,
 * the output flags and the internal requests. Where an intermediate state matters,
 * ControllerModeCycle is called by itself instead of a whole cycle.
 */
#include <gtest/gtest.h>

#include "CoreRig.h"

namespace {

struct Requests {
  std::uint8_t off, yhm, y2, manual, fail, tune;
};

void Apply(CoreRig& r, const Requests& q) {
  r.in.dinOff = q.off;
  r.in.dinYhm = q.yhm;
  r.in.dinY2 = q.y2;
  r.in.dinManual = q.manual;
  r.in.dinXFail = q.fail;
  r.in.tuneCmd = q.tune;
}

TEST(ControllerModesTest, PriorityFromAutomatic) {
  // Each row drops the strongest request of the row before, so every step of the order is tested
  // with the weaker requests still set. The first 1 from the left names the expected mode.
  const struct {
    Requests q;
    std::uint8_t state;
  } cases[] = {
      {{1, 1, 1, 1, 1, 1}, MODE_OFF},       {{0, 1, 1, 1, 1, 1}, MODE_YHM},  {{0, 0, 1, 1, 1, 1}, MODE_Y2},
      {{0, 0, 0, 1, 1, 1}, MODE_MANUAL},    {{0, 0, 0, 0, 1, 1}, MODE_FAIL}, {{0, 0, 0, 0, 0, 1}, MODE_TUNING},
      {{0, 0, 0, 0, 0, 0}, MODE_AUTOMATIC},
  };
  for (const auto& c : cases) {
    CoreRig r;
    r.Init();
    r.Cycle();
    Apply(r, c.q);
    r.Cycle();
    EXPECT_EQ(+r.st.modeState, c.state);
    EXPECT_EQ(+r.out.offActive, c.state == MODE_OFF);
    EXPECT_EQ(+r.out.yhmActive, c.state == MODE_YHM);
    EXPECT_EQ(+r.out.y2Active, c.state == MODE_Y2);
    EXPECT_EQ(+r.out.manualActive, c.state == MODE_MANUAL);
    EXPECT_EQ(+r.out.failActive, c.state == MODE_FAIL);
    // Every request but the tuning itself withdraws the tuning command.
    EXPECT_EQ(+r.in.tuneCmd, c.state == MODE_TUNING ? 1 : 0) << int(c.state);
  }
}

TEST(ControllerModesTest, InitRestoresFirstRetainedCommand) {
  const struct {
    std::uint8_t off, yhm, y2, manual;
    std::uint8_t state;
  } cases[] = {{1, 1, 1, 1, MODE_OFF},
               {0, 1, 1, 1, MODE_YHM},
               {0, 0, 1, 1, MODE_Y2},
               {0, 0, 0, 1, MODE_MANUAL},
               {0, 0, 0, 0, MODE_AUTOMATIC}};
  for (const auto& c : cases) {
    CoreRig r;
    r.ret.offRetained = c.off;
    r.ret.yhmRetained = c.yhm;
    r.ret.y2Retained = c.y2;
    r.ret.manualRetained = c.manual;
    r.Init();
    EXPECT_EQ(+r.st.modeState, c.state);
    // However many bytes are retained, Init turns one of them into a command; the sum of 1 shows
    // that the weaker ones are left out.
    EXPECT_EQ(+r.in.offCmd + r.in.yhmCmd + r.in.y2Cmd + r.in.manualCmd, c.state == MODE_AUTOMATIC ? 0 : 1);
    r.Cycle();
    EXPECT_EQ(+r.st.modeState, c.state) << "the retained command holds the mode";
    // The mode in force keeps its retained byte; lower ones follow their commands.
    EXPECT_EQ(+r.ret.offRetained + r.ret.yhmRetained + r.ret.y2Retained + r.ret.manualRetained,
              c.state == MODE_AUTOMATIC ? 0 : 1);
  }
}

TEST(ControllerModesTest, OffThenManualGoesToManualWithReset) {
  CoreRig r;
  r.Init();
  r.Cycle();
  r.in.dinOff = 1;
  r.in.dinManual = 1;
  r.Cycle();
  EXPECT_EQ(+r.st.modeState, MODE_OFF);
  r.in.dinOff = 0;
  // The mode step runs alone here, so resetReq is read before later steps of a cycle can act on
  // it.
  ControllerModeCycle(&r.in, &r.out, &r.cfg, &r.st, &r.ret);
  EXPECT_EQ(+r.st.modeState, MODE_MANUAL);
  EXPECT_EQ(+r.st.resetReq, 1);
  EXPECT_EQ(+r.out.offActive, 0);
}

TEST(ControllerModesTest, RetainedY2OfSteppingControllerIsDropped) {
  CoreRig r;
  r.SetType(CORE_STEPPING);
  r.ret.y2Retained = 1;
  r.Init();
  EXPECT_EQ(+r.st.modeState, MODE_Y2);
  // Init still takes over the retained Y2 for a stepping controller; the first cycle drops it,
  // clears the byte and flags the change.
  r.Cycle();
  EXPECT_EQ(+r.st.modeState, MODE_AUTOMATIC);
  EXPECT_EQ(+r.ret.y2Retained, 0);
  EXPECT_EQ(+r.st.retainY2Changed, 1);
  EXPECT_EQ(+r.out.y2Active, 0);
}

TEST(ControllerModesTest, TuneRefusedWhileManualInputHeld) {
  CoreRig r;
  r.Init();
  r.in.dinManual = 1;
  r.Cycle();
  ASSERT_EQ(+r.st.modeState, MODE_MANUAL);
  // The held digital input is stronger than the command. The refused command is cleared, so it is
  // not left waiting for the input to be released.
  r.in.tuneCmd = 1;
  r.Cycle();
  EXPECT_EQ(+r.st.modeState, MODE_MANUAL);
  EXPECT_EQ(+r.in.tuneCmd, 0);
  EXPECT_EQ(+r.out.tuneRunning, 0);
}

TEST(ControllerModesTest, TuneFromOperatorManualStartsFromManualOutput) {
  CoreRig r;
  r.Init();
  r.in.manualCmd = 1;
  r.Cycle();
  ASSERT_EQ(+r.st.modeState, MODE_MANUAL);
  r.in.tuneCmd = 1;
  r.Cycle();
  EXPECT_EQ(+r.st.modeState, MODE_TUNING);
  // An operator's manual command, unlike the digital input, gives way to tuning and is withdrawn.
  // st.manual is still 1 in this cycle although the manual output flag is already off.
  EXPECT_EQ(+r.in.manualCmd, 0);
  EXPECT_EQ(+r.out.manualActive, 0);
  EXPECT_EQ(+r.st.manual, 1);
  EXPECT_EQ(+r.out.tuneRunning, 1);
}

TEST(ControllerModesTest, FailWithY2ThenManualShowsManualOnly) {
  CoreRig r;
  r.SetAction(0, 0, 4);
  r.par.y2 = 33.0f;
  r.Init();
  r.Cycle();
  r.in.dinXFail = 1;
  r.Cycle();
  EXPECT_EQ(+r.st.modeState, MODE_FAIL);
  // In this fail case the manual output flag is set while st.manual stays 0: Y comes from par.y2,
  // here 33, and not from the manual value.
  EXPECT_EQ(+r.out.manualActive, 1);
  EXPECT_EQ(+r.st.manual, 0);
  EXPECT_FLOAT_EQ(r.out.y, 33.0f);
  r.in.dinXFail = 0;
  r.Cycle();
  EXPECT_EQ(+r.st.modeState, MODE_AUTOMATIC);
  EXPECT_EQ(+r.out.manualActive, 0);
}

TEST(ControllerModesTest, SignallerIgnoresAllButOffAndFail) {
  for (std::uint8_t type : {CORE_SIGNAL1, CORE_SIGNAL2}) {
    CoreRig r;
    r.SetType(type);
    r.Init();
    r.Cycle();
    r.in.manualCmd = r.in.y2Cmd = r.in.yhmCmd = r.in.tuneCmd = 1;
    r.in.dinManual = r.in.dinY2 = r.in.dinYhm = 1;
    r.Cycle();
    EXPECT_EQ(+r.st.modeState, MODE_AUTOMATIC);
    r.in.dinXFail = 1;
    r.Cycle();
    EXPECT_EQ(+r.st.modeState, MODE_FAIL);
    r.in.dinOff = 1;
    r.Cycle();
    EXPECT_EQ(+r.st.modeState, MODE_OFF);
  }
}

TEST(ControllerModesTest, TuningLeftByHigherRequestWaitsForTheTuningToStop) {
  CoreRig r;
  r.Init();
  r.Cycle();
  r.in.tuneCmd = 1;
  r.Cycle();
  ASSERT_EQ(+r.st.modeState, MODE_TUNING);
  r.in.offCmd = 1;
  // Off is retained at once, but the state waits in MODE_LEAVING_TUNING with the target noted. The
  // test sets tuneRunning by hand below, so it calls the mode step alone to keep that flag under
  // its own control.
  ControllerModeCycle(&r.in, &r.out, &r.cfg, &r.st, &r.ret);
  EXPECT_EQ(+r.st.modeState, MODE_LEAVING_TUNING);
  EXPECT_EQ(+r.st.modeTarget, TARGET_OFF);
  EXPECT_EQ(+r.ret.offRetained, 1);
  EXPECT_EQ(+r.st.tuneRequest, 0);
  // While the tuning still runs nothing changes.
  r.out.tuneRunning = 1;
  ControllerModeCycle(&r.in, &r.out, &r.cfg, &r.st, &r.ret);
  EXPECT_EQ(+r.st.modeState, MODE_LEAVING_TUNING);
  r.out.tuneRunning = 0;
  ControllerModeCycle(&r.in, &r.out, &r.cfg, &r.st, &r.ret);
  EXPECT_EQ(+r.st.modeState, MODE_OFF);
  EXPECT_EQ(+r.out.offActive, 1);
  EXPECT_EQ(+r.st.paramSetReselect, 1);
}

TEST(ControllerModesTest, POnlyFollowsInputOrCommand) {
  CoreRig r;
  r.Init();
  // The two sources are tried one after the other and then both released; either one is enough.
  r.in.pOnlyCmd = 1;
  r.Cycle();
  EXPECT_EQ(+r.out.pOnlyActive, 1);
  EXPECT_EQ(+r.st.pOnly, 1);
  r.in.pOnlyCmd = 0;
  r.in.dinPOnly = 1;
  r.Cycle();
  EXPECT_EQ(+r.out.pOnlyActive, 1);
  r.in.dinPOnly = 0;
  r.Cycle();
  EXPECT_EQ(+r.out.pOnlyActive, 0);
}

}  // namespace
