// emu63 as a whole program behind its serial-link mailboxes: every path gets
// byte for byte the answer the headless device gives through SharedState.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "LinkTestSupport.h"
#include "host/project/ProjectFormat.h"
#include "interfaces/LeBytes.h"
#include "platform/Process.h"
#include "platform/Profile.h"
#include "runtime/engine/NvImage.h"
#include "engineering/EngineeringBuilder.h"
#include "support/SimComClient.h"
#include "support/TelegramDevice.h"

namespace {

using plattest::Peer;

// Block 100's first parameter and block 1's first stored value (its words
// 2 and 3) are 12.5.
constexpr char kEngineering[] = "1 L1WRIT g1 w3=16712;100 ABSV g1 p1 f1=12.5";
constexpr std::uint8_t ISO = 0, MODBUS = 3;

const SimComPath kPaths[] = {SimComPath::Named, SimComPath::ComWindow, SimComPath::AddressWindow, SimComPath::ComEvent,
                             SimComPath::AddressEvent};

void SetUnit(unsigned char* image, std::uint8_t protocol, std::uint8_t address) {
  image[NV_PROTOCOL] = protocol;
  image[NV_BUS_ADDRESS] = address;
}

class SimComProgram : public plattest::PlatformTest {
 protected:
  void SetUp() override {
    plattest::PlatformTest::SetUp();
    const std::pair<const char*, const char*> settings[] = {
        {"Valid", "1"}, {"ViewIO", "1"}, {"AutoLoad", "0"}, {"Language", "1"}};
    for (const auto& [key, value] : settings) plat::WritePrivateProfileString("Settings", key, value, "emu63.INI");
    plat::WritePrivateProfileString("COMPATIBILITY", "QM2911", "0", "win.ini");
  }

  // A project holding the engineering, for a unit with this protocol and
  // address.
  std::string WriteProject(std::uint8_t protocol, std::uint8_t address) {
    std::vector<unsigned char> image(PROJECT_DEVICE_IMAGE_BYTES);
    EXPECT_TRUE(EngineeringBuilder().Blocks(kEngineering).WriteTo(image.data()).ok);
    SetUnit(image.data(), protocol, address);
    unsigned char trendConfig[1420] = {};
    le::StoreU32(trendConfig, 0, sizeof trendConfig);
    unsigned char l1read[TREND_BLOCK_BYTES] = {};
    std::vector<unsigned char> file(PROJECT_FILE_BYTES);
    WriteProjectBytes(file.data(), ProjectFileParts{image.data(), 1.0f, 5.0f, 50.0f, 0, 0, trendConfig, l1read});
    const std::string path = root_ + "/unit" + std::to_string(address) + ".sdg";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    return path;
  }

  // emu63 on the project, once its address mailbox is open.
  std::unique_ptr<Peer> Start(std::uint8_t protocol, std::uint8_t address) {
    plattest::PeerOptions o;
    o.env = {{"EMU63_NO_PLUGIN", "1"}, {"EMU63_MSGBOX_ANSWER", "no"}, {"QT_QPA_PLATFORM", "offscreen"}};
    o.mergeStderr = true;
    o.workingDirectory = root_;
    auto emu = std::make_unique<Peer>(EMU63_PROGRAM, std::vector<std::string>{WriteProject(protocol, address)}, o);
    char mailbox[64];
    std::snprintf(mailbox, sizeof mailbox, "Class::SimComRequest.Adr%02d", address);
    EXPECT_NE(plat::WaitForWindow(mailbox, nullptr, plattest::kPeerWaitMs), 0u) << "emu63 did not open " << mailbox;
    // The named pair comes last.
    EXPECT_NE(plat::WaitForWindow("Class::Tq63Main.Response", nullptr, plattest::kPeerWaitMs), 0u);
    return emu;
  }

  // The headless device's answer to the request.
  static Bytes Headless(std::uint8_t protocol, std::uint8_t address, const Bytes& request, bool binary) {
    TelegramDevice device;
    EXPECT_TRUE(device.Boot(EngineeringBuilder().Blocks(kEngineering), protocol, true,
                            [&](unsigned char* image) { SetUnit(image, protocol, address); }));
    return device.Exchange(request, binary);
  }

  // The answer through the path; waits for the unit to answer at all first
  // (it takes requests only once it runs).
  static Bytes Ask(SimComPath path, std::uint8_t address, const Bytes& request, bool binary) {
    SimComClient client(path, 10, address);
    client.timeoutMs = 1000;
    Bytes answer;
    for (int tries = 0; tries < 30; ++tries) {
      if (client.Exchange(request, binary, &answer)) return answer;
      EXPECT_EQ(client.error, SimComError::TimeOut) << client.errorText;
      if (client.error != SimComError::TimeOut) break;
    }
    ADD_FAILURE() << "no answer: " << client.errorText;
    return {};
  }
};

TEST_F(SimComProgram, EveryPathIsAnsweredAsTheHeadlessDeviceAnswers) {
  const Bytes iso = tc::IsoRead("01", "41,100,20");
  const Bytes expected = Headless(ISO, 1, iso, false);
  EXPECT_EQ(expected, tc::IsoAnswer("41=12.5")) << tc::Hex(expected);
  auto emu = Start(ISO, 1);
  for (SimComPath path : kPaths) EXPECT_EQ(tc::Hex(Ask(path, 1, iso, false)), tc::Hex(expected));
}

TEST_F(SimComProgram, AModbusReadIsAnsweredByEveryPathAsHeadless) {
  // Register index 81: block 1's code 301, as a float from 0x80A2.
  const Bytes fc3 = tc::ModbusRead(1, 3, 0x80A2, 2);
  const Bytes expected = Headless(MODBUS, 1, fc3, true);
  EXPECT_EQ(expected, tc::WithCrc({1, 3, 4, 0x41, 0x48, 0, 0})) << tc::Hex(expected);
  auto emu = Start(MODBUS, 1);
  for (SimComPath path : kPaths) EXPECT_EQ(tc::Hex(Ask(path, 1, fc3, true)), tc::Hex(expected));
}

TEST_F(SimComProgram, TwoUnitsEachAnswerOnTheirAddressMailboxes) {
  auto first = Start(ISO, 1);
  auto second = Start(ISO, 2);
  for (std::uint8_t address : {1, 2}) {
    const Bytes iso = tc::IsoRead("0" + std::to_string(address), "41,100,20");
    const Bytes expected = Headless(ISO, address, iso, false);
    for (SimComPath path : {SimComPath::AddressWindow, SimComPath::AddressEvent})
      EXPECT_EQ(tc::Hex(Ask(path, address, iso, false)), tc::Hex(expected)) << int(address);
  }
}

TEST_F(SimComProgram, TheClientDropsStaleAnswersAndRefusesWhatCannotGo) {
  SimComClient none(SimComPath::ComEvent);
  Bytes answer;
  EXPECT_FALSE(none.Exchange(tc::IsoRead("01", "41,100,20"), false, &answer));
  EXPECT_EQ(none.error, SimComError::NoSuchMailbox) << "no emu63: at once";

  auto emu = Start(ISO, 1);
  const Bytes iso = tc::IsoRead("01", "41,100,20");
  const Bytes expected = Headless(ISO, 1, iso, false);
  // A stale answer text and a stale response event are left in the mailboxes.
  plat::SetWindowText(plat::FindWindow("Class::SimComResponse.Com10", nullptr), "06");
  const plat::HANDLE stale = plat::CreateEvent("Event::SimComResponse.Adr01", false);
  plat::SetEvent(stale);
  plat::CloseHandle(stale);
  EXPECT_EQ(tc::Hex(Ask(SimComPath::ComWindow, 1, iso, false)), tc::Hex(expected));
  EXPECT_EQ(tc::Hex(Ask(SimComPath::AddressEvent, 1, iso, false)), tc::Hex(expected));

  SimComClient client(SimComPath::ComWindow);
  EXPECT_FALSE(client.Exchange(Bytes(260, '1'), false, &answer));
  EXPECT_EQ(client.error, SimComError::TooLong);
  char text[8] = {1};
  plat::GetWindowText(plat::FindWindow("Class::SimComRequest.Com10", nullptr), text, sizeof text);
  EXPECT_STREQ(text, "") << "nothing sent";
}

// The event mailboxes' names of this user and test in /dev/shm.
std::vector<std::string> MailboxNames(const std::string& prefix) {
  std::vector<std::string> out;
  const std::string user = "emu63-" + std::to_string(getuid()) + "-" + prefix;
  for (const auto& e : std::filesystem::directory_iterator("/dev/shm")) {
    const std::string n = e.path().filename().string();
    if (n.find(user) != std::string::npos) out.push_back(n);
  }
  return out;
}

// A killed run leaves its event mailboxes behind; the next run takes them
// over and answers through them, and its end (SIGTERM closes it as the
// user's close does) takes them away.
TEST_F(SimComProgram, AKilledRunLeavesItsMailboxesTheNextOneWorksAndRemovesThem) {
  const Bytes iso = tc::IsoRead("01", "41,100,20");
  const Bytes expected = Headless(ISO, 1, iso, false);
  // A window's answer first: the event mailboxes open after the windows,
  // before the first step.
  const SimComPath paths[] = {SimComPath::AddressWindow, SimComPath::ComEvent, SimComPath::AddressEvent};
  auto killed = Start(ISO, 1);
  for (SimComPath path : paths) EXPECT_EQ(tc::Hex(Ask(path, 1, iso, false)), tc::Hex(expected));
  killed->Kill();
  EXPECT_EQ(MailboxNames(prefix_).size(), 8u) << "four events and four memories left";
  auto next = Start(ISO, 1);
  for (SimComPath path : paths) EXPECT_EQ(tc::Hex(Ask(path, 1, iso, false)), tc::Hex(expected));
  EXPECT_EQ(next->Terminate(), 0);
  EXPECT_TRUE(MailboxNames(prefix_).empty());
}

TEST_F(SimComProgram, TheClientIsToldOfItsAnswer) {
  auto emu = Start(ISO, 1);
  SimComClient client(SimComPath::AddressWindow);
  ASSERT_TRUE(client.RegisterNotify()) << client.errorText;
  Bytes answer;
  ASSERT_TRUE(client.Exchange(tc::IsoRead("01", "41,100,20"), false, &answer)) << client.errorText;
  ASSERT_FALSE(client.notifications.empty());
  EXPECT_EQ(client.notifications.back(), (std::pair<plat::WPARAM, plat::LPARAM>{10, 1}));
}

}  // namespace
