// The default project's controller regulates the built-in plant.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "host/project/HostResources.h"
#include "host/shell/StartShell.h"
#include "support/DeviceHarness.h"

namespace {

TEST(DemoProject, TheControllerSettlesTheBuiltInPlantAtItsSetpoint) {
  const QByteArray bytes = DefaultProjectBytes();
  ASSERT_EQ(bytes.size(), 36300);
  DeviceHarness dev;
  dev.Start();
  dev.SkipStartCycles();
  // The image takes the first 32768 of the 36300 bytes, and must be in place before the restart
  // that runs it.
  std::memcpy(dev.ProjectImage(), bytes.constData(), 32768);
  dev.RestartWithProject();
  float worst = 0.0f;
  for (int cycle = 1; cycle <= 4000; ++cycle) {
    dev.Cycle();
    // Cycles 1 to 2999 may swing; the 1001 from 3000 on must stay within 49 to 51.
    if (cycle >= 3000) worst = std::max(worst, std::fabs(dev.State().simInput[0] - 50.0f));
  }
  EXPECT_LE(worst, 1.0f) << "process value " << dev.State().simInput[0];
}

}  // namespace
