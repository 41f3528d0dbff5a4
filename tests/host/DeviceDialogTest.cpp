// The device-variant dialog: lists, order code both ways, OK with and
// without changes.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "LinkTestSupport.h"
#include "host/shell/DeviceDialog.h"
#include "host/project/ShellState.h"
#include "host/project/ShellHelpers.h"
#include "host/shell/ValueDialogs.h"
#include "platform/Profile.h"

namespace {

class DeviceDialogTest : public plattest::PlatformTest {
 protected:
  // The shared blocks must exist before the options are set, and the options before a dialog is
  // made. These values give the code 100 / 21000 that the tests start from.
  void SetUp() override {
    plattest::PlatformTest::SetUp();
    ResetShellValues();
    Shell.iniFile = "emu63.INI";
    AllocateSharedBlocks();
    Shared->language = 1;
    Shared->optTqx = 2;
    Shared->optRelais = 4;
    Shared->optModB = 2;
    Shared->optModC = 2;
  }
  void TearDown() override {
    FreeSharedBlocks();
    plattest::PlatformTest::TearDown();
  }
  // A control's object name is its id as text; an unknown id gives null.
  static QComboBox* List(CDeviceDialog& d, int id) { return d.findChild<QComboBox*>(QString::number(id)); }
  static QLineEdit* Edit(CDeviceDialog& d, int id) { return d.findChild<QLineEdit*>(QString::number(id)); }
  static void Choose(CDeviceDialog& d, int id, int index) {
    List(d, id)->setCurrentIndex(index);
    d.UpdateOrderCode();
  }
  // A missing file leaves the stream empty, so the text is empty too and a search in it finds
  // nothing.
  std::string IniText() {
    std::ifstream f(configDir_ + "/emu63.INI");
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
};

TEST_F(DeviceDialogTest, ListsGiveTheOrderCode) {
  CDeviceDialog d(nullptr);
  EXPECT_EQ(Edit(d, 1101)->text(), "TQ63");
  EXPECT_FALSE(Edit(d, 1101)->isEnabled());
  EXPECT_EQ(Edit(d, 1102)->text(), "100");
  EXPECT_EQ(Edit(d, 1103)->text(), "21000");
  EXPECT_FALSE(List(d, 1109)->isEnabled());
  EXPECT_TRUE(List(d, 1100)->isHidden());
  Choose(d, 1095, 1);
  Choose(d, 1096, 1);
  Choose(d, 1097, 1);
  EXPECT_EQ(List(d, 1096)->currentText(), "2 relays, 2 current/logic output");
  EXPECT_EQ(List(d, 1097)->currentText(), "24V UC");
  // The middle digit follows list 1095; lists 1096 and 1097 share the last one, where 5 is what
  // their second entries give together.
  EXPECT_EQ(Edit(d, 1102)->text(), "115");
}

TEST_F(DeviceDialogTest, TypedOrderCodesAreCheckedAndSetTheLists) {
  struct Case {
    const char* model;
    const char* option;
    int accepted;
    int tqx, relais, power, modB, modC;
  };
  // The first option digit sets modB and the second modC: 31 gives 3 and 2, 23 gives 2 and 4. A
  // refused code leaves the five start values 2, 4, 0, 2, 2. Text without digits passes and reads
  // like 100 with 00000.
  const Case cases[] = {
      {"100", "31000", 1, 2, 4, 0, 3, 2}, {"100", "31010", 1, 2, 4, 0, 3, 2}, {"120", "00000", 1, 4, 4, 0, 0, 0},
      {"125", "23000", 1, 4, 2, 1, 2, 4}, {"100", "31100", 0, 2, 4, 0, 2, 2}, {"100", "41000", 0, 2, 4, 0, 2, 2},
      {"102", "00000", 0, 2, 4, 0, 2, 2}, {"abc", "xyz", 1, 2, 4, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // A new dialog per case starts from Shared again, which parsing leaves alone; otherwise a
    // refused case would show options accepted before it.
    CDeviceDialog d(nullptr);
    Edit(d, 1102)->setText(c.model);
    Edit(d, 1103)->setText(c.option);
    const int beeps = BeepCount();
    EXPECT_EQ(d.ParseOrderCode(), c.accepted) << c.model << " " << c.option;
    EXPECT_EQ(BeepCount() - beeps, 1 - c.accepted);
    const DeviceOptions& w = d.Working();
    EXPECT_EQ(w.tqx, c.tqx) << c.model << " " << c.option;
    EXPECT_EQ(w.relais, c.relais) << c.model;
    EXPECT_EQ(w.power, c.power) << c.model;
    EXPECT_EQ(w.modB, c.modB) << c.option;
    EXPECT_EQ(w.modC, c.modC) << c.option;
    if (!c.accepted) {
      EXPECT_EQ(Edit(d, 1103)->text(), "21000") << "the last valid code is shown again";
      EXPECT_EQ(Edit(d, 1102)->selectedText(), Edit(d, 1102)->text()) << "the model part selected";
    }
  }
}

TEST_F(DeviceDialogTest, OkWithoutChangesWritesNothing) {
  CDeviceDialog d(nullptr);
  // A QDialog starts with result 0, the value expected here, so -1 shows that OnOk set it.
  d.setResult(-1);
  d.OnOk();
  EXPECT_EQ(d.result(), 0);
  EXPECT_EQ(IniText().find("[Device]"), std::string::npos);
}

TEST_F(DeviceDialogTest, OkWithChangesStoresAllEightInOrder) {
  CDeviceDialog d(nullptr);
  // The third entry gives tqx 4. Two options change, yet the whole group is written.
  Choose(d, 1095, 2);
  d.findChild<QCheckBox*>("1110")->setChecked(true);
  d.setResult(-1);
  d.OnOk();
  EXPECT_EQ(d.result(), 1);
  EXPECT_EQ(Shared->optTqx, 4);
  EXPECT_EQ(Shared->silSwitch, 1);
  const std::string ini = IniText();
  const char* keys[] = {"Tqx=4", "Relais=4", "Power=0", "ModB=2", "ModC=2", "SWmwk=0", "SWprog=0", "SilSwitch=1"};
  std::size_t at = ini.find("[Device]");
  ASSERT_NE(at, std::string::npos);
  // Each search starts where the last key was found, which proves the order. After a missing key
  // the position is npos, so the later ones fail too.
  for (const char* key : keys) {
    const std::size_t next = ini.find(key, at);
    EXPECT_NE(next, std::string::npos) << key;
    at = next;
  }
}

TEST_F(DeviceDialogTest, Pictures) {
  const QString dir = QString::fromLocal8Bit(qgetenv("EMU63_PICTURE_DIR"));
  if (dir.isEmpty()) GTEST_SKIP() << "EMU63_PICTURE_DIR not set";
  QDir().mkpath(dir);
  const char* names[] = {"de", "en", "fr"};
  // The index runs over Shared->language and names alike. grab draws the dialog without showing
  // it.
  for (int language = 0; language < 3; ++language) {
    Shared->language = static_cast<std::uint16_t>(language);
    CDeviceDialog d(nullptr);
    d.grab().save(QStringLiteral("%1/device-%2.png").arg(dir, names[language]));
  }
}

}  // namespace
