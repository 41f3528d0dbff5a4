// A program generator in the whole device: a stored engineering booted by the
// host, the run command written through ISO 1745, the net time read back the
// same way, and the program setpoint driving a controller's external setpoint.
#include <gtest/gtest.h>

#include <string>

#include "controllers/ProgramGenerator.h"
#include "runtime/engine/BlockContract.h"
#include "support/TelegramClient.h"
#include "support/TelegramDevice.h"

namespace {

const Bytes ACK{6};

// The float of an answer "CC=value".
float AnswerValue(const Bytes& answer) {
  const std::string text = tc::ToText(answer);
  const std::size_t eq = text.find('=');
  return eq == std::string::npos ? -1e30f : std::stof(text.substr(eq + 1));
}

TEST(ProgramEndToEnd, RunByIsoWriteRampsTheControllerSetpoint) {
  // 100: one segment, 10 minutes from "Wp 0" 0 to 100. 110: the generator.
  // 120: a controller on its external setpoint (function 1), "Wext" from "Wp".
  TelegramDevice device;
  ASSERT_TRUE(
      device.Boot(EngineeringBuilder().Blocks("100 APROGD g1 f1=10 f2=100\n"
                                              "110 APROG g1 p100 x2=100.1\n"
                                              "120 CONTR g1 p110 x4=110.1 k3=1")));
  device.Cycles(20);  // past the start delay
  ASSERT_EQ(GetDigitalOutput(110, 2), 1) << "reset";

  // Code 500 (interface code 21, function 0) := 1 starts the program; the
  // start sets a search, which passes one cycle before the first running one.
  ASSERT_EQ(device.Iso(tc::IsoWrite("01", "21,110,0=1")), ACK);
  int guard = 0;
  while (GetAnalogOutput(110, 2) == 0.0f && guard++ < 10) device.Cycles(1);
  ASSERT_EQ(GetDigitalOutput(110, 1), 1) << "run";
  ProgramWorkView w{};
  ASSERT_TRUE(ReadProgramWork(110, &w));
  ASSERT_EQ(w.state, 5);
  ASSERT_FLOAT_EQ(GetAnalogOutput(110, 2), w.timeStep) << "one running cycle";

  // 600 running cycles are one minute of net time; code -3 reads it (the
  // telegram is answered before the blocks of its cycle run).
  device.Cycles(599);
  const Bytes answer = device.Iso(tc::IsoRead("01", "04,110"));
  EXPECT_NEAR(AnswerValue(answer), 1.0f, w.timeStep) << tc::ToText(answer);

  // The controller's effective setpoint follows the program's ramp.
  for (int minute = 1; minute <= 3; ++minute) {
    const float wp = GetAnalogOutput(110, 1);
    EXPECT_NEAR(wp, 10.0f * GetAnalogOutput(110, 2), 0.01f) << minute;
    EXPECT_NEAR(GetAnalogOutput(120, 1), wp, 0.05f) << minute;
    device.Cycles(600);
  }
  EXPECT_GT(GetAnalogOutput(120, 1), 30.0f);
}

}  // namespace
