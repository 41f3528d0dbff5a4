// An engineering downloaded over the interface into a project without one is
// saved so that the next start loads and runs it, whichever protocol and
// address carried the download.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/engine/BlockContract.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/engine/NvImage.h"
#include "runtime/device/DeviceRunStates.h"
#include "runtime/device/SystemBlock.h"
#include "support/DeviceHarness.h"
#include "support/TelegramClient.h"

namespace {

struct DownloadCase {
  const char* name;
  std::uint8_t protocol;  // NvImage byte 39: 0 ISO 1745, 3 Modbus
};

class DownloadSave : public ::testing::TestWithParam<DownloadCase> {
 protected:
  // One write to the unit's own address ("01", Modbus unit 1); true when
  // the device accepted it.
  bool Write(const std::string& text) {
    if (GetParam().protocol == 3) {
      const Bytes frame = tc::ModbusTunnel(1, 1, text);
      const TelegramAnswer a = dev_.Telegram(frame.data(), static_cast<std::uint16_t>(frame.size() | 0x8000));
      return a.bytes.size() == 7 && a.bytes[1] == 23;
    }
    const Bytes frame = tc::IsoWrite("01", text);
    const TelegramAnswer a = dev_.Telegram(frame.data(), static_cast<std::uint16_t>(frame.size()));
    return a.bytes == Bytes{6};
  }

  DeviceHarness dev_;
};

TEST_P(DownloadSave, SavedImageLoadsAndRunsAfterARestart) {
  dev_.Start();
  dev_.SkipStartCycles();
  unsigned char* project = dev_.ProjectImage();
  ASSERT_NE(std::memcmp(project, "TQ63", 4), 0) << "the project starts without an engineering";
  project[NV_PROTOCOL] = GetParam().protocol;
  project[NV_BUS_ADDRESS] = 1;
  dev_.RestartWithProject();
  ASSERT_EQ(NvImage[NV_PROTOCOL], GetParam().protocol);
  ASSERT_FALSE(BlockExists(100));

  // Define block 100, link, set its a0, run. The Modbus tunnel carries whole
  // registers and at least twelve bytes: the texts are padded to fit.
  for (const char* text : {"B4,100,0=1,0,6,1,0,1,0,0,0", "25,0,0=00001", "42,100,20=2.50", "21,0,0=00000"})
    ASSERT_TRUE(Write(text)) << text;
  ASSERT_TRUE(dev_.RunUntilRunning());
  dev_.Cycles(5);
  ASSERT_EQ(GetAnalogOutput(100, 1), 2.5f);

  dev_.State().saveRequest = 1;
  dev_.Cycle();
  ASSERT_EQ(dev_.State().saveFailed, 0);
  EXPECT_EQ(std::memcmp(project, "TQ63", 4), 0);

  // The host starts again with the saved project.
  dev_.RestartWithProject();
  ASSERT_TRUE(dev_.RunUntilRunning());
  ASSERT_TRUE(BlockExists(100));
  dev_.Cycles(5);
  EXPECT_EQ(GetAnalogOutput(100, 1), 2.5f);
}

INSTANTIATE_TEST_SUITE_P(Protocols, DownloadSave,
                         ::testing::Values(DownloadCase{"Iso1745", 0}, DownloadCase{"ModbusFunction23", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
