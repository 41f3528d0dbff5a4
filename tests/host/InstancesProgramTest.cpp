// Two whole emu63 programs in external mode find each other and carry
// cross-communication records: this test process drives their cycles with
// HM_RUN_CYCLE and listens as a third instance on the instance link.
//
// Unit A (CAN node 5) sends the value 12.5 by its CSEND 21; unit B (node 7)
// takes it in its CRCV 22 and sends that block's output on by its CSEND 23,
// so the record B sends shows what B received.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "LinkTestSupport.h"
#include "host/links/HostMessages.h"
#include "host/links/InstanceLink.h"
#include "host/project/ProjectFile.h"
#include "interfaces/LeBytes.h"
#include "platform/Profile.h"
#include "platform/WindowLink.h"
#include "runtime/can/CrossComm.h"
#include "runtime/engine/DeviceIdentity.h"
#include "support/DeviceHarness.h"
#include "support/UnitPair.h"

namespace {

std::map<int, std::vector<unsigned char>> g_lastRecord;  // by sender node

void KeepRecord(const void* data, std::size_t size) {
  if (size != PEER_RECORD_BYTES) return;
  const auto* p = static_cast<const unsigned char*>(data);
  g_lastRecord[le::LoadU16(p, 0)].assign(p, p + size);
}

class Instances : public plattest::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    const std::pair<const char*, const char*> device[] = {{"Tqx", "4"},    {"Relais", "2"},   {"Power", "0"},
                                                          {"ModB", "2"},   {"ModC", "2"},     {"SWmwk", "0"},
                                                          {"SWprog", "0"}, {"SilSwitch", "0"}};
    for (const auto& [key, value] : device) plat::WritePrivateProfileString("Device", key, value, "emu63.INI");
    plat::WritePrivateProfileString("Settings", "Valid", "1", "emu63.INI");
    plat::WritePrivateProfileString("COMPATIBILITY", "QM2911", "0", "win.ini");
    g_lastRecord.clear();
  }
  void TearDown() override {
    CloseInstanceLink();
    PlatformTest::TearDown();
  }
  // A short project file (image and plant) with the engineering booted as
  // the device stores it.
  std::string Project(const std::string& name, const EngineeringBuilder& builder, const DeviceOptions& options) {
    std::vector<char> file(PROJECT_SHORT_BYTES, '\0');
    {
      DeviceHarness unit;
      EXPECT_TRUE(unit.Boot(builder, options).ok);
      std::memcpy(file.data(), unit.State().projectImage, PROJECT_DEVICE_IMAGE_BYTES);
    }
    std::memcpy(file.data() + PROJECT_VERSION, DEVICE_IDENTIFICATION_FULL + 6, PROJECT_VERSION_BYTES);
    auto* p = reinterpret_cast<unsigned char*>(file.data());
    le::StoreF32(p, PROJECT_PLANT_KP, 1.0f);
    le::StoreF32(p, PROJECT_PLANT_TU, 5.0f);
    le::StoreF32(p, PROJECT_PLANT_TG, 50.0f);
    const std::string path = root_ + "/" + name;
    std::ofstream(path, std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));
    return path;
  }
  plattest::PeerOptions Options() const {
    plattest::PeerOptions o;
    o.env = {{"EMU63_NO_PLUGIN", "1"}, {"EMU63_MSGBOX_ANSWER", "no"}, {"QT_QPA_PLATFORM", "offscreen"}};
    o.mergeStderr = true;
    o.workingDirectory = root_;
    return o;
  }
  // Serves this process's window until a new instance is listed.
  plat::HWND AwaitPeer(int slot) {
    for (int i = 0; i < 3000 && PeerTable[slot] == 0; ++i) plat::PumpMessages(10);
    return PeerTable[slot];
  }
};

TEST_F(Instances, TwoExternalProgramsFindEachOtherAndCarryTheirCrossCommunication) {
  EngineeringBuilder relay;
  relay.Blocks("22 CRCV g0 k1=5; 23 CSEND g0 x1=22.1").RunStop(2);
  const std::string a = Project("a.sdg", CrossCommFixtureA(), CrossCommOptionsA());
  const std::string b = Project("b.sdg", relay, CrossCommOptionsB());

  const plat::HWND own =
      plat::RegisterWindow(SIM_WINDOW_CLASS, "", [](plat::HWND w, plat::UINT m, plat::WPARAM wp, plat::LPARAM lp) {
        if (plat::LRESULT r = 0; InstanceLinkMessage(m, wp, lp, &r)) return r;
        return plat::DefWindowProc(w, m, wp, lp);
      });
  ASSERT_TRUE(OpenInstanceLink(own, KeepRecord));

  plattest::Peer unitA(EMU63_PROGRAM, {"/external", a}, Options());
  const plat::HWND windowA = AwaitPeer(0);
  ASSERT_NE(windowA, 0u) << testing::PrintToString(unitA.Lines());
  plattest::Peer unitB(EMU63_PROGRAM, {"/external", b}, Options());
  const plat::HWND windowB = AwaitPeer(1);
  ASSERT_NE(windowB, 0u) << testing::PrintToString(unitB.Lines());

  // Alternate cycles past the coupling start and the receivers' hand-shake.
  for (int i = 0; i < 120; ++i) {
    ASSERT_EQ(plat::SendMessage(windowA, HM_RUN_CYCLE, 0, 0), 0);
    ASSERT_EQ(plat::SendMessage(windowB, HM_RUN_CYCLE, 0, 0), 0);
  }
  ASSERT_EQ(g_lastRecord.count(5), 1u) << "unit A sends to every instance it knows";
  ASSERT_EQ(g_lastRecord.count(7), 1u) << "unit B too";
  const std::vector<unsigned char>& fromA = g_lastRecord[5];
  EXPECT_EQ(le::LoadI16(fromA.data(), PeerEntryOffset(0)), 21);
  EXPECT_EQ(le::LoadF32(fromA.data(), PeerEntryOffset(0) + PEER_ENTRY_VALUE), 12.5f);
  const std::vector<unsigned char>& fromB = g_lastRecord[7];
  EXPECT_EQ(le::LoadI16(fromB.data(), PeerEntryOffset(1)), 23);
  EXPECT_EQ(le::LoadF32(fromB.data(), PeerEntryOffset(1) + PEER_ENTRY_VALUE), 12.5f)
      << "CSEND 21 of node 5 reached CRCV 22 of node 7";
}

}  // namespace
