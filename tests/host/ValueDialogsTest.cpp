// The value dialogs on their own (no main window): input parsing, the
// layouts the options choose, the plant limits, zoom, info, the language
// texts and what a running script locks.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "LinkTestSupport.h"
#include "ShellFixture.h"
#include "host/links/HostMessages.h"
#include "host/shell/PlantPlugin.h"
#include "host/project/ProjectFile.h"
#include "host/project/ShellHelpers.h"
#include "host/project/ShellState.h"
#include "host/links/SimCom.h"
#include "host/scripts/TestHooks.h"
#include "host/scripts/TestScripts.h"
#include "host/shell/ValueDialogs.h"

namespace {

// Exercises the value dialogs through the shared block, without a main window or a device. The
// fixture allocates the block, fills in plant and option values and creates the dialogs. Tests
// then write texts into the controls and call Step, which sends the refresh messages to the plant,
// input and output dialogs; results are read back from Shared or from the controls. Controls are
// found by their numeric id, which is their Qt object name. An edit normally takes effect ten
// steps later, but at the next step while a script has control.
QWidget* Dlg(WindowHandle h) { return reinterpret_cast<QWidget*>(h); }

// Base of all tests here. Each test gets a new shared block and new dialogs, so nothing typed or
// switched in one test reaches the next.
class DialogTest : public plattest::PlatformTest {
 protected:
  void SetUp() override {
    plattest::PlatformTest::SetUp();
    // The variable has to be in place before ReloadTestHooks, and TearDown likewise removes it
    // before reloading, so that the following tests do not inherit it.
    setenv("EMU63_NO_PLUGIN", "1", 1);
    ReloadTestHooks();
    ResetShellValues();
    Shell.iniFile = "emu63.INI";
    Shell.programPath = "/opt/emu63/emu63";
    // Has to come before the first access through Shared; the dialogs are created further down,
    // once the options and plant values they show are filled in.
    AllocateSharedBlocks();
    Shared->language = 1;
    Shared->optTqx = 2;
    Shared->optModB = 2;
    Shared->optModC = 2;
    Shared->optRelais = 2;
    // Tg is exactly ten times Tu, so the pair sits right on the limit: a larger Tu or a smaller Tg
    // is already refused.
    Shared->plantKp = 1.0f;
    Shared->plantTu = 5.0f;
    Shared->plantTg = 50.0f;
    // Copies the six characters without a terminating zero.
    std::memcpy(Shared->softwareVersion, "2.4.00", 6);
    CreateValueDialogs(nullptr);
    SetLanguageTexts();
    *PrevState = *Shared;
  }
  void TearDown() override {
    // The dialogs go first, because their handles are kept in the shared block that is freed next.
    DestroyValueDialogs();
    FreeSharedBlocks();
    unsetenv("EMU63_NO_PLUGIN");
    ReloadTestHooks();
    plattest::PlatformTest::TearDown();
  }
  // One step as the simulation runs it, without the device.
  void Step() {
    // The delay of an edit is counted in cycles, so without this increment a typed value would not
    // come due. PrevState is copied last, which gives the next step this step's state as the
    // previous one.
    ++Shared->cycleCounter;
    SendHostMessage(HostTarget::Plant, HM_REFRESH_PLANT, 0, 0);
    SendHostMessage(HostTarget::Inputs, HM_REFRESH_INPUTS, 0, 0);
    SendHostMessage(HostTarget::Outputs, HM_REFRESH_OUTPUTS, 0, 0);
    *PrevState = *Shared;
  }
  // The handle is read from Shared on each call, so these accessors also find the new dialogs
  // after a test has destroyed and recreated them.
  QWidget* Inputs() { return Dlg(Shared->inputsDialog); }
  QWidget* Outputs() { return Dlg(Shared->outputsDialog); }
  QWidget* Plant() { return Dlg(Shared->plantDialog); }
  QWidget* Comm() { return Dlg(Shared->commDialog); }
  template <typename T = QWidget>
  static T* C(QWidget* d, int id) {
    // Yields null when no child has this id or when the child is not a T, so a wrong control type
    // shows up as a null pointer.
    return d->findChild<T*>(QString::number(id));
  }
  // isHidden reports a control's own hidden state. isVisible would be false for all controls here
  // as long as the dialog itself is not shown.
  static bool Hidden(QWidget* d, int id) { return C(d, id)->isHidden(); }
};

TEST_F(DialogTest, InputTextsGiveValueAndFlags) {
  struct Case {
    const char* text;
    float value;
    int given, fail, hash;
  };
  // A leading '#' sets the hash flag and the number after it still counts. A comma works as the
  // decimal point. Text that is no finite float, such as "abc", "nan" or the overflowing "1e39",
  // counts as given with value 0; only the empty text counts as not given.
  const Case cases[] = {{"12,5", 12.5f, 1, 0, 0}, {"#4.2", 4.2f, 1, 0, 1},     {"F", 0.0f, 1, 1, 0},
                        {"abc", 0.0f, 1, 0, 0},   {"", 0.0f, 0, 0, 0},         {"nan", 0.0f, 1, 0, 0},
                        {"1e39", 0.0f, 1, 0, 0},  {"-3.5E2", -350.0f, 1, 0, 0}};
  for (const Case& c : cases) {
    C<QLineEdit>(Inputs(), 1015)->setText(c.text);
    // Parses directly, without a step, so the ten-cycle delay plays no part. The first argument is
    // the index into the input arrays, the second the control id.
    ParseInputField(0, 1015);
    EXPECT_FLOAT_EQ(Shared->inputValue[0], c.value) << c.text;
    EXPECT_EQ(Shared->inputGiven[0], c.given) << c.text;
    EXPECT_EQ(Shared->inputFail[0], c.fail) << c.text;
    EXPECT_EQ(Shared->inputHash[0], c.hash) << c.text;
    EXPECT_STREQ(Shared->inputText[0], c.text);
  }
}

TEST_F(DialogTest, AnInputTakesEffectTenStepsAfterTheLastEditAndAtOnceUnderAScript) {
  for (int i = 0; i < 20; ++i) Step();
  const std::uint32_t c = Shared->cycleCounter;
  C<QLineEdit>(Inputs(), 1016 + 1)->setText("7");  // INP3
  // With the edit made at cycle c, the value must still be missing at c + 9 and be there at c +
  // 10.
  for (int i = 0; i < 9; ++i) Step();
  EXPECT_EQ(Shared->inputGiven[2], 0) << "cycle " << Shared->cycleCounter;
  Step();
  EXPECT_EQ(Shared->cycleCounter, c + 10);
  EXPECT_FLOAT_EQ(Shared->inputValue[2], 7.0f);

  // Under script control the same field is read by the very next step, so one Step is enough for
  // the 8.
  SetScriptControl(1);
  C<QLineEdit>(Inputs(), 1017)->setText("8");
  Step();
  EXPECT_FLOAT_EQ(Shared->inputValue[2], 8.0f);
}

// The step reads a field again after every kind of change to its text, also
// in dialogs made anew (whose controls may sit where the old ones were).
TEST_F(DialogTest, EveryChangeOfAFieldsTextReachesTheNextStep) {
  // Script control removes the ten-step delay, so one Step per case is enough.
  SetScriptControl(1);
  struct Case {
    const char* what;
    void (*change)(QLineEdit* inp1, QLineEdit* kp);
    float inp1, kp;
  };
  // The plant field shows a changed value with its decimals: "3" becomes
  // "3.000".
  const Case cases[] = {
      {"set", [](QLineEdit* i, QLineEdit* k) { i->setText("12"), k->setText("3"); }, 12.0f, 3.0f},
      {"inserted at the end",
       [](QLineEdit* i, QLineEdit* k) { i->end(false), i->insert("5"), k->end(false), k->insert("5"); }, 125.0f,
       3.0005f},
      {"one deleted", [](QLineEdit* i, QLineEdit*) { i->backspace(); }, 12.0f, 3.0005f},
      {"cleared", [](QLineEdit* i, QLineEdit*) { i->clear(); }, 0.0f, 3.0005f},
      {"unchanged", [](QLineEdit*, QLineEdit*) {}, 0.0f, 3.0005f},
  };
  for (int pass = 0; pass < 2; ++pass) {
    // The cases build on each other and their order matters: "12" becomes "125" by the insert,
    // "12" again by the backspace, then empty. Kp goes from "3.000" to "3.0005" and keeps that
    // value through the remaining cases.
    for (const Case& c : cases) {
      c.change(C<QLineEdit>(Inputs(), 1015), C<QLineEdit>(Plant(), 1060));
      Step();
      EXPECT_FLOAT_EQ(Shared->inputValue[0], c.inp1) << c.what << " pass " << pass;
      EXPECT_EQ(Shared->inputGiven[0], c.inp1 != 0.0f ? 1 : 0) << c.what << " pass " << pass;
      EXPECT_FLOAT_EQ(Shared->plantKp, c.kp) << c.what << " pass " << pass;
    }
    DestroyValueDialogs();
    CreateValueDialogs(nullptr);
    SetScriptControl(1);
    // Kp still holds 3.0005 from the old dialog, so a result of 1 can only come from the newly
    // created field.
    C<QLineEdit>(Plant(), 1060)->setText("1");
    Step();
    EXPECT_FLOAT_EQ(Shared->plantKp, 1.0f) << "the new plant dialog is read";
  }
}

TEST_F(DialogTest, OptionsChooseWhatTheDialogsShow) {
  Step();
  EXPECT_TRUE(Hidden(Inputs(), 1016)) << "INP2 is never shown";
  EXPECT_FALSE(Hidden(Inputs(), 1003));
  C<QCheckBox>(Inputs(), 1005)->setChecked(true);  // di3
  C<QCheckBox>(Inputs(), 1012)->setChecked(true);  // di10
  // Sets the outputs while their check boxes are still shown, so that the later switch of options
  // starts from a state with something set.
  Shared->digitalOutput[0] = Shared->digitalOutput[4] = 1;
  Step();
  EXPECT_EQ(Shared->digitalInput[2], 1);
  EXPECT_TRUE(C<QCheckBox>(Outputs(), 1027)->isChecked());

  Shared->optTqx = 4;
  Shared->optModB = 0;
  Shared->optModC = 1;
  Shared->digitalOutput[0] = Shared->digitalOutput[4] = 0;
  Step();
  EXPECT_TRUE(Hidden(Inputs(), 1003) && Hidden(Inputs(), 1004)) << "the CAN model has no di1, di2";
  // Ids 1005 to 1014 are di3 to di12. Hiding them must also clear them, otherwise the di3 and di10
  // ticked above would stay on with no control left to switch them off.
  for (int id = 1005; id <= 1014; ++id) {
    EXPECT_TRUE(Hidden(Inputs(), id)) << id;
    EXPECT_FALSE(C<QCheckBox>(Inputs(), id)->isChecked()) << id;
  }
  EXPECT_EQ(Shared->digitalInput[2], 0);
  EXPECT_EQ(Shared->digitalInput[9], 0);
  EXPECT_TRUE(Hidden(Inputs(), 1017) && Hidden(Inputs(), 1023)) << "INP3 and its label";
  for (int id : {1027, 1028, 1029, 1030, 1031, 1032}) EXPECT_TRUE(Hidden(Outputs(), id)) << id;
  EXPECT_FALSE(Hidden(Outputs(), 1034)) << "OUT3 with option C 1";
  Shared->optModC = 0;
  Step();
  EXPECT_TRUE(Hidden(Outputs(), 1034));

  struct Relay {
    int option;
    bool out1Value, out2Value;
  };
  // Each output has two controls, of which exactly one is shown: 1033 or 1040 for OUT1, 1044 or
  // 1041 for OUT2. Option 3 shows the value for OUT1 only, 4 for neither and 2 for both. Option 2
  // comes last because the check of OUT1's text below needs its value field shown.
  for (const Relay r : {Relay{3, true, false}, Relay{4, false, false}, Relay{2, true, true}}) {
    Shared->optRelais = static_cast<std::uint16_t>(r.option);
    Step();
    EXPECT_EQ(!Hidden(Outputs(), 1033), r.out1Value) << r.option;
    EXPECT_EQ(!Hidden(Outputs(), 1040), !r.out1Value) << r.option;
    EXPECT_EQ(!Hidden(Outputs(), 1044), r.out2Value) << r.option;
    EXPECT_EQ(!Hidden(Outputs(), 1041), !r.out2Value) << r.option;
  }
  // The field shows two decimals, rounded: 12.3456 becomes 12.35.
  Shared->analogOutput[0] = 12.3456f;
  Step();
  EXPECT_EQ(C<QLineEdit>(Outputs(), 1033)->text(), "12.35");

  Shared->plantSecondInput = 0;
  Step();
  EXPECT_TRUE(Hidden(Inputs(), 1056) && Hidden(Inputs(), 1058));
  Shared->plantSecondInput = 1;
  std::strcpy(Shared->sim6Text, "42.00");
  Step();
  EXPECT_FALSE(Hidden(Inputs(), 1056));
  EXPECT_EQ(C<QLabel>(Inputs(), 1056)->text(), "42.00");
}

TEST_F(DialogTest, PlantValuesAreLimitedAndOnlyChangedOnesMarked) {
  SendHostMessage(HostTarget::Plant, HM_RELOAD_PLANT, 0, 0);
  EXPECT_EQ(C<QLineEdit>(Plant(), 1060)->text(), "1.000");
  for (int i = 0; i < 5; ++i) Step();
  auto enter = [&](int id, const char* text) {
    C<QLineEdit>(Plant(), id)->setText(text);
    // No script is running, so ten steps have to pass before the typed text is taken over.
    for (int i = 0; i < 10; ++i) Step();
  };
  // Kp is clamped into 0.005 to 9999. The clamped value counts as a change, so both marks are set
  // and the text is rewritten.
  enter(1060, "0");
  EXPECT_FLOAT_EQ(Shared->plantKp, 0.005f);
  EXPECT_EQ(Shared->newEngineering, 1);
  EXPECT_EQ(Shared->modified, 1);
  EXPECT_STREQ(Shared->kpText, "0.005");
  enter(1060, "20000");
  EXPECT_FLOAT_EQ(Shared->plantKp, 9999.0f);

  Shared->newEngineering = Shared->modified = 0;
  // Tu may be at most Tg / 10 = 50 / 10 = 5, so 10 is cut to 5. That equals the old value, yet
  // newEngineering is set, because the typed text was not what took effect.
  enter(1059, "10");
  EXPECT_FLOAT_EQ(Shared->plantTu, 5.0f) << "Tu below a tenth of Tg";
  EXPECT_STREQ(Shared->tuText, "5.000");
  EXPECT_EQ(C<QLineEdit>(Plant(), 1059)->text(), "5.000");
  EXPECT_EQ(Shared->newEngineering, 1);
  // The limit works the other way round too: Tg must be at least 10 * Tu = 50, so 20 is raised to
  // 50.
  enter(1053, "20");
  EXPECT_FLOAT_EQ(Shared->plantTg, 50.0f) << "Tg above ten times Tu";

  Shared->newEngineering = Shared->modified = 0;
  // Kp is already 9999 from the clamp above, so this edit brings no new value. The marks were
  // cleared just before, so any mark seen here would come from it.
  enter(1060, "9999");
  EXPECT_EQ(Shared->newEngineering, 0) << "an unchanged value marks nothing";
  EXPECT_EQ(Shared->modified, 0);
}

TEST_F(DialogTest, PlantLimitIsAFactorOfAtLeastOne) {
  EXPECT_EQ(PlantLimitFactor("10.0"), 10.0);
  EXPECT_EQ(PlantLimitFactor("4"), 4.0);
  // A factor below 1, text that is no number and a number too large for a double all fall back to
  // 10.
  for (const char* bad : {"0.5", "abc", "", "-3", "1e400"}) EXPECT_EQ(PlantLimitFactor(bad), 10.0) << bad;
}

TEST_F(DialogTest, ZoomFactorsOutsideTheRangeAreCorrectedWithABeep) {
  struct Case {
    const char* typed;
    int result;
    const char* shown;
  };
  for (const Case c : {Case{"69", -1, "70"}, Case{"401", -1, "400"}, Case{"abc", -1, "70"}, Case{"400", 1, "400"}}) {
    CZoomDialog dialog(nullptr);
    // Minus one is neither Accepted nor Rejected, so finding it afterwards shows that OnOk left
    // the dialog open.
    dialog.setResult(-1);
    const int beeps = BeepCount();
    dialog.findChild<QLineEdit*>("1104")->setText(c.typed);
    // A value out of range is replaced by the nearest limit, 69 by 70 and 401 by 400, and text
    // that is no number by 70. The dialog then stays open, so the user has to confirm the
    // corrected value.
    dialog.OnOk();
    EXPECT_EQ(dialog.result(), c.result) << c.typed;
    EXPECT_EQ(dialog.findChild<QLineEdit*>("1104")->text(), c.shown) << c.typed;
    EXPECT_EQ(BeepCount() - beeps, c.result == 1 ? 0 : 1) << c.typed;
  }
  EXPECT_EQ(Shell.zoom, 400);
}

TEST_F(DialogTest, InfoShowsTheVersionsAndClosesItselfOnlyBeforeTheFirstStep) {
  {
    CInfoDialog info(nullptr);
    EXPECT_EQ(info.findChild<QLabel*>("1074")->text(), "Version 2.4.100");
    EXPECT_TRUE(info.findChild<QLabel*>("1076")->text().startsWith("Version 1.0"));
    EXPECT_EQ(info.findChild<QLabel*>("1111"), nullptr) << "English has no line 1111";
    // The timer is checked after the pending events have run, here and in the second dialog below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(info.CloseTimer().isActive());
    EXPECT_EQ(info.CloseTimer().interval(), 5000);
    info.setResult(-1);
    // Called directly to spare the test the five seconds of waiting.
    info.OnInfoClose();  // what the timer's time-out runs
    EXPECT_EQ(info.result(), 1);
  }
  // Once stepping has begun, a newly opened info dialog must stay until the user closes it.
  Shell.stepStarted = 1;
  CInfoDialog info(nullptr);
  QCoreApplication::processEvents();
  EXPECT_FALSE(info.CloseTimer().isActive());
}

TEST_F(DialogTest, LanguageTextsFollowTheLanguage) {
  Shared->language = 2;
  SetLanguageTexts();
  EXPECT_EQ(C<QPushButton>(Plant(), 1117)->text(), "&Plant");
  EXPECT_EQ(C<QPushButton>(Plant(), 1118)->text(), "&Disturb");
  EXPECT_EQ(DeviceDialogTemplate(), 152);
  EXPECT_EQ(HelpFileName(), "/opt/emu63/emu63f.hlp");
  EXPECT_EQ(ProductTitle(), "Simulation régulateur EMU/TQ63-1");
  // Language 7 lies outside 0 to 2 and gets the German texts, template and help file. The dialogs
  // are not recreated; SetLanguageTexts relabels the existing ones.
  Shared->language = 7;
  SetLanguageTexts();
  EXPECT_EQ(C<QPushButton>(Plant(), 1118)->text(), "Störu&ng");
  EXPECT_EQ(DeviceDialogTemplate(), 145);
  EXPECT_EQ(HelpFileName(), "/opt/emu63/emu63g.hlp");
}

TEST_F(DialogTest, ARunningScriptLocksTheUserOut) {
  SetScriptControl(1);
  EXPECT_EQ(Shared->scriptRunning, 1);
  EXPECT_TRUE(C<QLineEdit>(Inputs(), 1015)->isReadOnly());
  EXPECT_TRUE(C<QLineEdit>(Plant(), 1060)->isReadOnly());
  EXPECT_TRUE(C<QLineEdit>(Comm(), 1001)->isReadOnly());
  Inputs()->show();
  C<QCheckBox>(Inputs(), 1003)->click();
  EXPECT_FALSE(C<QCheckBox>(Inputs(), 1003)->isChecked()) << "the click is undone";
  // Read-only stops typing but not setText, so there is a text that could be sent and the empty
  // queue below is due to the lock.
  C<QLineEdit>(Comm(), 1001)->setText("0012");
  ResetSimCom();
  SendHostMessage(HostTarget::Comm, HM_SEND_TELEGRAM, 0, 0);
  std::uint8_t frame[500];
  std::uint16_t length = 0;
  EXPECT_EQ(PollSimComRequest(frame, &length), 0) << "Send is ignored";
  // Giving control back must undo both locks, so the same click that was reverted above now
  // sticks.
  SetScriptControl(0);
  EXPECT_FALSE(C<QLineEdit>(Inputs(), 1015)->isReadOnly());
  C<QCheckBox>(Inputs(), 1003)->click();
  EXPECT_TRUE(C<QCheckBox>(Inputs(), 1003)->isChecked());
}

TEST_F(DialogTest, SendQueuesWhatFitsAndRefusesTheRestWithABeep) {
  ResetSimCom();
  C<QLineEdit>(Comm(), 1001)->setText("12=5");
  C<QPushButton>(Comm(), 1000)->click();
  std::uint8_t frame[500];
  std::uint16_t length = 0;
  ASSERT_EQ(PollSimComRequest(frame, &length), 1);
  EXPECT_EQ(length, 10);
  // The frame is 04, "00", 02, the text, 03 and a check byte, 1 + 2 + 1 + 4 + 1 + 1 = 10 bytes.
  // The check byte is the exclusive-or of the text and the 03: 31 ^ 32 ^ 3D ^ 35 ^ 03 = 08 in hex.
  // The literal is split because a hex escape would otherwise swallow the digits after it.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(frame), 10), std::string("\x04"
                                                                         "00\x02"
                                                                         "12=5\x03\x08",
                                                                         10));

  ResetSimCom();
  const int beeps = BeepCount();
  // A text of 600 characters is refused as a whole: one beep and no shortened frame in the queue.
  C<QLineEdit>(Comm(), 1001)->setText(QString(600, 'A'));
  SendHostMessage(HostTarget::Comm, HM_SEND_TELEGRAM, 0, 0);
  EXPECT_EQ(BeepCount(), beeps + 1);
  EXPECT_EQ(PollSimComRequest(frame, &length), 0);
}

TEST_F(DialogTest, TheCommunicationEditsShowTheLinksRequestAndAnswer) {
  const std::uint8_t request[] = {4, '0', '1', '4', '1', ',', '1', '0', '0', ',', '2', '0', 5};
  const std::uint8_t answer[] = {2, '4', '1', '=', 'T', 0x83, 0x99, 3, 0};
  // The framing is stripped for display. The request loses the 04, the two address digits and the
  // closing 05; the answer loses the 02, the 03 and the byte after it. The device's bytes 83 and
  // 99 (hex) appear as ä and °.
  ShowTelegram(CommMonitor(1001), request, sizeof request);
  ShowTelegram(CommMonitor(1002), answer, sizeof answer);
  EXPECT_EQ(C<QLineEdit>(Comm(), 1001)->text(), QString("41,100,20"));
  EXPECT_EQ(C<QLineEdit>(Comm(), 1002)->text(), QString::fromUtf8("41=T\u00E4\u00B0"));
  EXPECT_EQ(CommMonitor(1003), nullptr);
  const QString dir = QString::fromLocal8Bit(qgetenv("EMU63_PICTURE_DIR"));
  if (!dir.isEmpty()) {
    Comm()->show();
    Comm()->grab().save(dir + "/comm-monitors.png");
  }
}

// Pictures for a look: the four dialogs and the modal ones in each language.
TEST_F(DialogTest, Pictures) {
  const QString dir = QString::fromLocal8Bit(qgetenv("EMU63_PICTURE_DIR"));
  // Without the variable there is nowhere to write, so the test reports itself as skipped rather
  // than passed.
  if (dir.isEmpty()) GTEST_SKIP() << "EMU63_PICTURE_DIR not set";
  QDir().mkpath(dir);
  const char* names[] = {"de", "en", "fr"};
  for (int language = 0; language < 3; ++language) {
    Shared->language = static_cast<std::uint16_t>(language);
    SetLanguageTexts();
    std::strcpy(Shared->sim1Text, "25.00");
    Step();
    C<QLineEdit>(Inputs(), 1015)->setText("12.5");
    C<QLineEdit>(Comm(), 1001)->setText("0012");
    SendHostMessage(HostTarget::Plant, HM_RELOAD_PLANT, 0, 0);
    const std::pair<QWidget*, const char*> shots[] = {
        {Inputs(), "inputs"}, {Outputs(), "outputs"}, {Plant(), "plant"}, {Comm(), "comm"}};
    for (const auto& [w, name] : shots) {
      w->show();
      w->grab().save(QStringLiteral("%1/%2-%3.png").arg(dir, name, names[language]));
    }
    // Created anew for each language, after SetLanguageTexts. grab renders a widget without it
    // being shown, so no modal loop is entered.
    CZoomDialog zoom(nullptr);
    zoom.grab().save(QStringLiteral("%1/zoom-%2.png").arg(dir, names[language]));
    CInfoDialog info(nullptr);
    info.grab().save(QStringLiteral("%1/info-%2.png").arg(dir, names[language]));
  }
}

}  // namespace
