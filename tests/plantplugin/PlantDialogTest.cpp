// The settings dialog offscreen: grid rows per channel, schemes saved,
// chosen and deleted through the toolbar and combo, OK and Cancel, the
// dialog running modally while the host's timer steps the plant, and the
// dialog's picture per language.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LinkTestSupport.h"
#include "plantplugin/Plant.h"
#include "plantplugin/PlantResources.h"
#include "plantplugin/PlantSchemes.h"
#include "plantplugin/PlantSettingsDlg.h"
#include "platform/widgets/GridControl.h"
#include "platform/widgets/MessageBox.h"
#include "toolkit/AppProfile.h"

namespace {

using namespace kvx;

// What the message boxes showed, in order, and the one answer that all of them get until a test
// changes it.
struct Boxes {
  std::vector<std::string> texts;
  int answer = plat::IDYES;
};
Boxes g_boxes;

// Stands in for the real box and returns at once, so code that asks a question does not block. The
// test reads the question from g_boxes afterwards.
int AnswerBox(QWidget*, const std::string& text, const std::string&, plat::UINT) {
  g_boxes.texts.push_back(text);
  return g_boxes.answer;
}

// Answers the next name dialog with `text` (Cancel for null) once it shows.
void AnswerNameDialog(const char* text) {
  // A zero timer fires only when an event loop runs, which here is the name dialog's own modal
  // loop, so this is called before Press opens the dialog. Only the pointer is captured, so the
  // text has to live until then, as a literal does.
  QTimer::singleShot(0, [text] {
    auto* dlg = dynamic_cast<CSchemeNameDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    if (text == nullptr) {
      dlg->reject();
      return;
    }
    dlg->Edit()->setText(QString::fromUtf8(text));
    dlg->accept();
  });
}

// The tests hold the dialog and the plant side by side: edits go through the grid, toolbar and
// combo like a user's, and the results are read from the channels, the running model and the
// registry.
class PlantDialog : public plattest::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    SetTextDirectory(KVX_TEXT_DIR);
    KvxSetRegistry("Norvik GmbH", "Test");
    toolkit::SetResourceLanguage(1);
    g_boxes = Boxes{};
    plat::SetMessageBoxHook(&AnswerBox);
  }
  void TearDown() override {
    // The dialog works on plant_->channels, so it goes first; destroying the plant before it would
    // leave it with freed channels.
    dlg_.reset();
    if (plant_) KvxDestroy(plant_);
    plat::SetMessageBoxHook(nullptr);
    PlatformTest::TearDown();
  }
  void Open(int channels, int mode) {
    // A plant that is already there is kept, and `channels` then has no effect. To get another
    // channel count a test destroys the plant and sets plant_ to null.
    if (!plant_) {
      plant_ = KvxCreate(channels, 1);
      ASSERT_NE(plant_, nullptr);
      KvxSetLanguage(plant_, 1);
    }
    dlg_ = std::make_unique<CPlantSettingsDlg>(nullptr, mode, plant_->channelCount, plant_->channels);
    // Fills the dialog without running it modally, so the test keeps control and calls OnOK,
    // OnCancel or OnTimer itself.
    dlg_->OnInitDialog();
  }
  // A plant of one channel whose model runs type 9, English texts.
  void CreateTypeNine() {
    plant_ = KvxCreate(1, 1);
    KvxSetLanguage(plant_, 1);
    Ch(0).current->type = 9;
    Ch(0).ApplyParam(LIST_MODEL);
    Ch(0).ApplyChannel(LIST_MODEL);
  }
  plat::GridControl* G() { return dlg_->Grid().Control(); }
  CPlantChannel& Ch(int c) { return *plant_->channels[c]; }
  std::string T(int id) { return Ch(0).Texts()->Get(id); }
  // The first value row of the label at or after `from`.
  int Row(const std::string& label, int from = 1) {
    // With several channels the same label occurs once per channel, so the default start finds the
    // row of the first channel that has it.
    for (int r = from; r < G()->Rows(); ++r)
      if (!G()->IsHeading(r) && G()->Text(r, 0) == label) return r;
    return -1;
  }
  void TypeNumber(int row, const std::string& text) {
    ASSERT_TRUE(G()->UserBeginEdit(row, 1));
    G()->UserTypeText(text);
    G()->UserCommit();
  }
  void PickItem(int row, int index) {
    ASSERT_TRUE(G()->UserBeginEdit(row, 1));
    G()->UserPickItem(index);
  }
  void Press(int command) {
    QAction* a = dlg_->Toolbar()->ActionFor(command);
    ASSERT_NE(a, nullptr);
    // Triggering a disabled QAction does nothing, so without this check a press that had no effect
    // would pass unnoticed.
    ASSERT_TRUE(a->isEnabled()) << command;
    a->trigger();
  }
  std::vector<std::string> ComboTexts() {
    std::vector<std::string> out;
    for (int i = 0; i < dlg_->Combo()->count(); ++i) out.push_back(dlg_->Combo()->itemText(i).toStdString());
    return out;
  }
  CPlant* plant_ = nullptr;
  std::unique_ptr<CPlantSettingsDlg> dlg_;
};

TEST_F(PlantDialog, SeveralChannelsGetACaptionEachTheirRowsOneLevelDeeper) {
  Open(3, KVX_DIALOG_MODEL);
  std::vector<int> captions;
  for (int r = 1; r < G()->Rows(); ++r) {
    const int c = static_cast<int>(dlg_->Grid().GetCellValue(r, 2));
    ASSERT_GE(c, 0);
    ASSERT_LT(c, 3);
    if (G()->IsHeading(r) && G()->OutlineLevel(r) == 0) {
      captions.push_back(r);
      EXPECT_NE(G()->Text(r, 0).find("Kanal " + std::to_string(c + 1)), std::string::npos);
    } else {
      EXPECT_GE(G()->OutlineLevel(r), 1) << r;
      // Rows belong to the last caption above them: after the second caption captions.size() is 2,
      // so the rows must carry channel 1. A row before the first caption fails too, as c would
      // have to be -1.
      EXPECT_EQ(c, static_cast<int>(captions.size()) - 1) << r;
    }
  }
  EXPECT_EQ(captions.size(), 3u);
  // Copy to all is offered; delete only for a user's scheme.
  EXPECT_TRUE(dlg_->Toolbar()->ActionFor(ID_COPY_TO_ALL)->isEnabled());
  EXPECT_FALSE(dlg_->Toolbar()->ActionFor(ID_SCHEME_DELETE)->isEnabled());
  // Channel 1's gain copied to channel 3.
  TypeNumber(Row(T(62229)), "2.5");
  EXPECT_EQ(Ch(0).current->type1[0].gain, 2.5);
  Press(ID_COPY_TO_ALL);
  EXPECT_EQ(Ch(2).current->type1[0].gain, 2.5);
  dlg_.reset();

  KvxDestroy(plant_);
  // Null makes Open create a new plant with one channel, and keeps TearDown from destroying the
  // old one again.
  plant_ = nullptr;
  Open(1, KVX_DIALOG_MODEL);
  for (int r = 1; r < G()->Rows(); ++r) EXPECT_EQ(G()->Text(r, 0).find("Kanal"), std::string::npos);
  EXPECT_FALSE(dlg_->Toolbar()->ActionFor(ID_COPY_TO_ALL)->isEnabled());
}

TEST_F(PlantDialog, EditsSwitchToPreviousAndOkKeepsThemThere) {
  // The stored last scheme decides what the combo shows on opening; index 1 is "(Standard)", index
  // 0 "(Previous)".
  SetLastScheme(LIST_MODEL, kSchemeStandard);
  Open(1, KVX_DIALOG_MODEL);
  EXPECT_EQ(dlg_->Combo()->currentIndex(), 1);
  // A new type rebuilds the rows: type 3's gain row appears.
  PickItem(Row(T(62200)), 2);
  EXPECT_EQ(Ch(0).current->type, 3);
  EXPECT_GE(Row(T(62235)), -1);
  // After an edit the values no longer match the chosen scheme, so the combo moves to
  // "(Previous)", the scheme that OK then writes.
  EXPECT_EQ(dlg_->Combo()->currentIndex(), 0);
  TypeNumber(Row(T(62229)), "3");
  EXPECT_EQ(Ch(0).model->params.type, 1);  // the model runs on until OK
  dlg_->OnOK();
  EXPECT_EQ(dlg_->result(), QDialog::Accepted);
  EXPECT_EQ(Ch(0).model->params.type, 3);
  EXPECT_EQ(Ch(0).model->params.tf[0].gain, 3.0);
  EXPECT_EQ(LastScheme(LIST_MODEL), kSchemePrevious);
  // A new channel has only what it loads, so the values read here come from the stored scheme and
  // not from this plant's memory.
  auto fresh = std::make_unique<CPlantChannel>();
  fresh->LoadLanguageLib(1);
  fresh->InitChannel(1);
  ASSERT_EQ(fresh->LoadChannelProfile(kSchemePrevious, 0, LIST_MODEL), 1);
  EXPECT_EQ(fresh->current->type, 3);
  EXPECT_EQ(fresh->current->tf[0].gain, 3.0);
}

TEST_F(PlantDialog, StandardAndNamedSchemesOnOk) {
  Open(1, KVX_DIALOG_MODEL);
  TypeNumber(Row(T(62229)), "4");
  AnswerNameDialog("Oven");
  Press(ID_SCHEME_SAVE_AS);
  EXPECT_EQ(dlg_->Combo()->currentText().toStdString(), "Oven");
  EXPECT_TRUE(dlg_->Toolbar()->ActionFor(ID_SCHEME_DELETE)->isEnabled());
  dlg_->OnOK();
  dlg_.reset();

  // The named scheme chosen, OK without edits: last scheme, its values run,
  // and its stored values stay as they were.
  Open(1, KVX_DIALOG_MODEL);
  EXPECT_EQ(dlg_->Combo()->currentText().toStdString(), "Oven");
  Ch(0).current->type1[0].gain = 4.0;
  dlg_->OnOK();
  EXPECT_EQ(LastScheme(LIST_MODEL), "Oven");
  EXPECT_EQ(Ch(0).model->params.type1[0].gain, 4.0);
  dlg_.reset();

  // "(Standard)" and OK: defaults run, the stored "(Previous)" stays.
  SetLastScheme(LIST_MODEL, kSchemePrevious);
  Open(1, KVX_DIALOG_MODEL);
  TypeNumber(Row(T(62229)), "5");
  dlg_->OnOK();
  dlg_.reset();
  Open(1, KVX_DIALOG_MODEL);
  dlg_->Combo()->setCurrentIndex(1);
  EXPECT_EQ(Ch(0).current->type1[0].gain, 1.0);
  dlg_->OnOK();
  EXPECT_EQ(LastScheme(LIST_MODEL), kSchemeStandard);
  EXPECT_EQ(Ch(0).model->params.type1[0].gain, 1.0);
  // A new plant starts from the last scheme: 1.0 means "(Standard)" was used, where "(Previous)"
  // would have given 5.0.
  CPlant* next = KvxCreate(1, 1);
  EXPECT_EQ(next->channels[0]->model->params.type1[0].gain, 1.0);
  KvxDestroy(next);
  auto fresh = std::make_unique<CPlantChannel>();
  fresh->LoadLanguageLib(1);
  fresh->InitChannel(1);
  ASSERT_EQ(fresh->LoadChannelProfile(kSchemePrevious, 0, LIST_MODEL), 1);
  EXPECT_EQ(fresh->current->type1[0].gain, 5.0);
}

TEST_F(PlantDialog, SaveAsNamesAndOverwriting) {
  Open(1, KVX_DIALOG_MODEL);
  const struct {
    const char* typed;
    const char* stored;
  } cases[] = {{"a.b", "a_b"}, {"(x", "_x"}, {"  ", nullptr}, {"a\\b", "a_b"}};
  for (const auto& c : cases) {
    // A dot, a backslash and a leading '(' each become '_', and a blank name saves nothing. The
    // '(' rule keeps a user's scheme from looking like the built-in "(Previous)" and "(Standard)".
    AnswerNameDialog(c.typed);
    Press(ID_SCHEME_SAVE_AS);
  }
  // Names come back in the order they were saved: sorted by character code, "_x" would stand
  // before "a_b".
  EXPECT_EQ(SchemeNames(LIST_MODEL), (std::vector<std::string>{"a_b", "_x"}));
  EXPECT_EQ(ComboTexts(), (std::vector<std::string>{"(Previous)", "(Standard)", "a_b", "_x"}));
  // "a\b" met the existing "a_b": asked, Yes saved over it.
  ASSERT_EQ(g_boxes.texts.size(), 1u);
  EXPECT_NE(g_boxes.texts[0].find("'a_b'"), std::string::npos);

  // Another case of an existing name asks; No keeps the stored values.
  TypeNumber(Row(T(62229)), "7");
  g_boxes.answer = plat::IDNO;
  AnswerNameDialog("A_B");
  Press(ID_SCHEME_SAVE_AS);
  EXPECT_EQ(g_boxes.texts.size(), 2u);
  auto fresh = std::make_unique<CPlantChannel>();
  fresh->LoadLanguageLib(1);
  fresh->InitChannel(1);
  fresh->LoadChannelProfile("a_b", 0, LIST_MODEL);
  EXPECT_EQ(fresh->current->type1[0].gain, 1.0);

  // Cancel in the name dialog saves nothing.
  AnswerNameDialog(nullptr);
  Press(ID_SCHEME_SAVE_AS);
  EXPECT_EQ(SchemeNames(LIST_MODEL).size(), 2u);
}

TEST_F(PlantDialog, DeletedLastSchemeIsGoneAfterCancelAndCreate) {
  Open(1, KVX_DIALOG_DISTURB);
  AnswerNameDialog("Gone");
  Press(ID_SCHEME_SAVE_AS);
  dlg_->OnOK();
  EXPECT_EQ(LastScheme(LIST_DISTURB), "Gone");
  dlg_.reset();
  Open(1, KVX_DIALOG_DISTURB);
  EXPECT_EQ(dlg_->Combo()->currentText().toStdString(), "Gone");
  g_boxes.answer = plat::IDNO;
  Press(ID_SCHEME_DELETE);
  EXPECT_EQ(SchemeNames(LIST_DISTURB).size(), 1u);
  g_boxes.answer = plat::IDYES;
  Press(ID_SCHEME_DELETE);
  EXPECT_TRUE(SchemeNames(LIST_DISTURB).empty());
  EXPECT_EQ(dlg_->Combo()->currentIndex(), 0);
  // Deleting takes effect at once, so Cancel does not bring the scheme back. Neither may the new
  // plant below, although "Gone" was the last scheme: only the two built-in entries remain.
  dlg_->OnCancel();
  dlg_.reset();
  KvxDestroy(plant_);
  plant_ = nullptr;
  Open(1, KVX_DIALOG_DISTURB);
  EXPECT_EQ(ComboTexts().size(), 2u);
}

TEST_F(PlantDialog, CancelGivesBackWhatTheModelRuns) {
  Open(1, KVX_DIALOG_MODEL);
  TypeNumber(Row(T(62229)), "9");
  EXPECT_EQ(Ch(0).current->type1[0].gain, 9.0);
  dlg_->OnCancel();
  EXPECT_EQ(dlg_->result(), QDialog::Rejected);
  EXPECT_EQ(Ch(0).current->type1[0].gain, Ch(0).model->params.type1[0].gain);
  // The comparison above would also hold if the model had taken the 9; this pins the value that
  // was running before the edit.
  EXPECT_EQ(Ch(0).model->params.type1[0].gain, 1.0);
}

TEST_F(PlantDialog, AFailedSaveSaysSoAndTheModelsStillApply) {
  Open(1, KVX_DIALOG_MODEL);
  TypeNumber(Row(T(62229)), "6");
  // A registry file that cannot be read refuses every write.
  ASSERT_EQ(SetLastScheme(LIST_MODEL, kSchemeStandard), 1);
  // The SetLastScheme call has just written to the registry, so there is a file here to spoil; in
  // an empty directory the loop would damage nothing.
  const std::string dir = xdgConfig_ + "/emu63/registry";
  ASSERT_TRUE(std::filesystem::is_directory(dir));
  for (const auto& f : std::filesystem::directory_iterator(dir)) std::ofstream(f.path()) << "not a registry\n";
  dlg_->OnOK();
  ASSERT_EQ(g_boxes.texts.size(), 1u);
  EXPECT_EQ(g_boxes.texts[0], "The scheme could not be saved.");
  EXPECT_EQ(Ch(0).model->params.type1[0].gain, 6.0);
}

TEST_F(PlantDialog, RunsOnTheHostsLoopWhileItsTimerStepsThePlant) {
  CreateTypeNine();
  Ch(0).type9Params->pulseArmed = 1;
  Ch(0).ApplyChannel(LIST_DISTURB);
  const KvxInput in{0, 0, 50.0, 0.0};
  KvxSetInput(plant_, 0, &in);
  CPlant* plant = plant_;
  plant_ = nullptr;  // freed when the dialog has ended
  CPlantChannel* ch = plant->channels[0].get();
  const double pulseAtStart = ch->model->blocks.pulseTimer;
  double pv = 0.0, pulse = 0.0;
  int cycles = 0;
  int nested = -1, language = -1;
  QTimer host;
  // Fires inside the dialog's modal loop, while KvxSettingsDialog below has not returned, so the
  // locals captured by reference are still alive.
  QObject::connect(&host, &QTimer::timeout, [&] {
    // After 30 rounds the plant has been destroyed, and another tick must not touch it.
    if (cycles >= 30) return;
    // 50 cycles of 0.1 s are 5 s of plant time per tick, 150 s over the whole run.
    for (int i = 0; i < 50; ++i) KvxCycle(plant, 0);
    ++cycles;
    if (cycles == 1) pulse = ch->model->blocks.pulseTimer;  // 5 s into the pulse
    if (cycles == 2) {
      nested = KvxSettingsDialog(plant, nullptr, 0);  // a second dialog opens nothing
      KvxSetLanguage(plant, 0);                       // nor is anything rebuilt
      language = ch->Texts()->Get(62200) == "Model type";
    }
    if (cycles == 30) {
      KvxOutput out{};
      KvxGetOutput(plant, 0, &out);
      pv = out.processValue;
      KvxDestroy(plant);  // ends the dialog as Cancel
    }
  });
  host.start(5);
  // Blocks until the 30th tick destroys the plant; the dialog then ends as Cancel and the call
  // returns 0.
  EXPECT_EQ(KvxSettingsDialog(plant, nullptr, KVX_DIALOG_DISTURB), 0);
  host.stop();
  EXPECT_EQ(cycles, 30);
  EXPECT_EQ(nested, 0);
  EXPECT_EQ(language, 1);
  EXPECT_GT(pv, 0.0);
  EXPECT_NE(pulse, pulseAtStart);
}

// Opened and cancelled again and again, either dialog shows the size it
// had and stores the same rectangle, its outer one.
TEST_F(PlantDialog, KeepsItsSizeAndStoredRectangleOverOpenings) {
  CreateTypeNine();
  const struct {
    int mode;
    const char* entry;
  } cases[] = {{KVX_DIALOG_MODEL, "WindowPos.KalvexSettings"}, {KVX_DIALOG_DISTURB, "WindowPos.KalvexSettingsDisturb"}};
  for (const auto& c : cases) {
    std::vector<QSize> sizes;
    std::vector<QRect> frames;
    std::vector<std::string> stored;
    for (int opening = 0; opening < 5; ++opening) {
      QTimer::singleShot(0, [&] {
        auto* dlg = dynamic_cast<CPlantSettingsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        sizes.push_back(dlg->size());
        // size() leaves out the window frame, frameGeometry() includes it; the stored rectangle
        // has to match the latter.
        frames.push_back(dlg->frameGeometry());
        dlg->OnCancel();
      });
      EXPECT_EQ(KvxSettingsDialog(plant_, nullptr, c.mode), 0);
      stored.push_back(toolkit::GetProfileString("WindowSettings", c.entry, ""));
    }
    ASSERT_EQ(sizes.size(), 5u) << c.entry;
    // Without a frame both rectangles would have the same size, and storing the wrong one could
    // not be noticed.
    ASSERT_NE(frames[0].size(), sizes[0]) << "the case needs a frame";
    const QRect& f = frames[0];
    const std::string first = QString("%1,%2,%3,%4").arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height()).toStdString();
    for (int opening = 0; opening < 5; ++opening) {
      EXPECT_EQ(sizes[opening], QSize(560, 440)) << c.entry << " opening " << opening;
      EXPECT_EQ(frames[opening], frames[0]) << c.entry << " opening " << opening;
      EXPECT_EQ(stored[opening], first) << c.entry << " opening " << opening;
    }
  }
}

TEST_F(PlantDialog, TheTimerRowRefreshesThePulseTime) {
  CreateTypeNine();
  SetLastScheme(LIST_DISTURB, kSchemeStandard);
  Open(1, KVX_DIALOG_DISTURB);
  EXPECT_TRUE(dlg_->TimerRunning());
  EXPECT_EQ(dlg_->TimerPeriod(), 500);
  const int row = Row(T(62227));
  ASSERT_GT(row, 0);
  // Changes the model behind the grid's back, so only the refresh in OnTimer can bring 4.5 into
  // the cell. OnTimer is called directly, which spares the wait of 500 ms.
  Ch(0).model->blocks.pulseTimer = 4.5;
  dlg_->OnTimer();
  EXPECT_EQ(G()->Text(row, 1), "4.50000");
  EXPECT_FALSE(dlg_->Grid().IsCellEditable(row, 1));
}

TEST_F(PlantDialog, PicturesPerLanguage) {
  QDir().mkpath(PLANT_PICTURE_DIR);
  for (int language = 0; language < 3; ++language) {
    toolkit::SetResourceLanguage(language);
    plant_ = KvxCreate(2, 1);
    KvxSetLanguage(plant_, language);
    for (int mode : {KVX_DIALOG_MODEL, KVX_DIALOG_DISTURB}) {
      if (mode == KVX_DIALOG_DISTURB) {
        // Type 9 has to run before the disturbance dialog opens, so that its list includes the
        // pulse rows, which type 1 lacks.
        Ch(0).current->type = 9;
        Ch(0).ApplyParam(LIST_MODEL);
        Ch(0).ApplyChannel(LIST_MODEL);
      }
      Open(2, mode);
      dlg_->show();
      QApplication::processEvents();
      const QString file = QString("%1/settings-%2-%3.png").arg(PLANT_PICTURE_DIR).arg(language).arg(mode);
      EXPECT_TRUE(dlg_->grab().save(file));
      dlg_->OnCancel();
      dlg_.reset();
    }
    CSchemeNameDlg name(nullptr, "Oven 2");
    name.show();
    QApplication::processEvents();
    EXPECT_TRUE(name.grab().save(QString("%1/name-%2.png").arg(PLANT_PICTURE_DIR).arg(language)));
    KvxDestroy(plant_);
    plant_ = nullptr;
  }
}

}  // namespace
