/*
 * Shows the parameters of all channels in a grid whose rows are bound to the channels' own
 * variables, so an edit works directly on the channel. FillGrid turns each channel's item list
 * into rows; TransferValues then shows values (0) or reads a row back (1). An edit travels from
 * the grid callback through OnGridEdit to the channel's ApplyParam, whose result decides how much
 * is shown again. OnInitDialog has to run before the other handlers, since it attaches the grid
 * and creates the toolbar. OnOK and OnCancel both end in done().
 */
#include "plantplugin/PlantSettingsDlg.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <algorithm>

#include "plantplugin/PlantArt.h"
#include "plantplugin/PlantChannel.h"
#include "plantplugin/PlantResources.h"
#include "plantplugin/PlantSchemes.h"
#include "platform/widgets/GridControl.h"
#include "platform/widgets/MessageBox.h"
#include "toolkit/DialogLayout.h"
#include "toolkit/StringX.h"

namespace kvx {

namespace {

// The decimal id becomes the object name, as for the other controls here. Auto-default is off
// because a focused push button in a QDialog would otherwise take Enter from the default button.
QPushButton* Button(QWidget* parent, int id, const char* text, const QRect& r) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(QString::number(id));
  b->setGeometry(r);
  b->setAutoDefault(false);
  return b;
}

// A free function, as the grid takes a plain function pointer; user is the dialog handed to
// SetEditCallback.
int GridEdited(int row, int /*col*/, int /*kind*/, void* user) {
  static_cast<CPlantSettingsDlg*>(user)->OnGridEdit(row);
  return 1;
}

}  // namespace

// ---- the name dialog ------------------------------------------------------

CSchemeNameDlg::CSchemeNameDlg(QWidget* parent, const std::string& name) : QDialog(parent) {
  const DialogTexts& t = PlantDialogTexts();
  setObjectName(QString::number(IDD_SCHEME_NAME));
  setWindowTitle(QString::fromUtf8(t.nameCaption));
  setFixedSize(330, 84);
  auto* label = new QLabel(QString::fromUtf8(t.nameEditLabel), this);
  label->setGeometry(10, 14, 60, 22);
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QString::number(IDC_SCHEME_NAME));
  edit_->setGeometry(72, 12, 248, 24);
  edit_->setMaxLength(kMaxSchemeName);
  edit_->setText(QString::fromStdString(name).left(kMaxSchemeName));
  label->setBuddy(edit_);
  QPushButton* ok = Button(this, plat::IDOK, t.ok, QRect(150, 48, 80, 26));
  ok->setDefault(true);
  QPushButton* cancel = Button(this, plat::IDCANCEL, t.cancel, QRect(240, 48, 80, 26));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The limit counts UTF-16 units, not bytes: an "ä" counts as one but takes two bytes in the UTF-8
// result.
std::string CSchemeNameDlg::Name() const { return edit_->text().left(kMaxSchemeName).toStdString(); }

// ---- the settings dialog --------------------------------------------------

CPlantSettingsDlg::CPlantSettingsDlg(QWidget* parent, int disturbMode, int channelCount,
                                     const std::unique_ptr<CPlantChannel>* channels)
    : QDialog(parent), disturbMode_(disturbMode), channelCount_(channelCount), channels_(channels) {
  const DialogTexts& t = PlantDialogTexts();
  setObjectName(QString::number(IDD_PLANT_SETTINGS));
  resize(560, 440);
  auto* label = new QLabel(QString::fromUtf8(t.nameLabel), this);
  label->setGeometry(8, 11, 44, 22);
  schemeCombo_ = new toolkit::CComboBoxX(this);
  schemeCombo_->setObjectName(QString::number(IDC_SCHEME_COMBO));
  schemeCombo_->setGeometry(54, 8, 230, 26);
  label->setBuddy(schemeCombo_);
  auto* grid = new plat::GridControl(this);
  grid->setObjectName(QString::number(IDC_PLANT_GRID));
  grid->setGeometry(8, 42, 440, 390);
  QPushButton* ok = Button(this, plat::IDOK, t.ok, QRect(456, 42, 96, 28));
  ok->setDefault(true);
  QPushButton* cancel = Button(this, plat::IDCANCEL, t.cancel, QRect(456, 78, 96, 28));
  Button(this, IDC_HELP_BUTTON, t.help, QRect(456, 114, 96, 28));  // has no function
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
  // Any index change that isn't blocked loads a scheme over the channels' values. Code that only
  // wants to move the selection must hold a QSignalBlocker.
  connect(schemeCombo_, &QComboBox::currentIndexChanged, this, [this] { OnSchemeChange(); });
  timer_.setParent(this);
  connect(&timer_, &QTimer::timeout, this, [this] { OnTimer(); });
}

CPlantSettingsDlg::~CPlantSettingsDlg() { timer_.stop(); }

void CPlantSettingsDlg::OnInitDialog() {
  windowKey_ = disturbMode_ ? "KalvexSettingsDisturb" : "KalvexSettings";
  profileSection_ = SchemeBranch(disturbMode_);
  setWindowTitle(QString::fromStdString(toolkit::ResText(IDS_TITLE_MODEL + (disturbMode_ ? 1 : 0))));
  setWindowIcon(QIcon(QPixmap::fromImage(PlantIcon(disturbMode_ ? IDI_PLANT_DISTURB : IDI_PLANT_MODEL))));

  grid_.AttachGrid(IDC_PLANT_GRID, this, 1);
  grid_.SetEditCallback(&GridEdited, this);
  grid_.SetNumberFormat(6, 5, 1);
  const std::string header = toolkit::ResText(IDS_GRID_HEADER);
  // "Name|Value" gives column 0 "Name" and column 1 "Value"; without a bar the whole text goes to
  // column 0 and column 1 stays empty.
  const std::size_t bar = header.find('|');
  grid_.Control()->SetText(0, 0, header.substr(0, bar));
  grid_.Control()->SetText(0, 1, bar == std::string::npos ? std::string() : header.substr(bar + 1));
  grid_.SetProfileKeys("WindowSettings", windowKey_);
  // Names 2500 twips wide, values wide enough for the longest model type.
  grid_.ApplyColumnWidths("2500,3600");
  grid_.LoadColumnWidths();

  LoadScheme(kSchemePrevious);
  FillGrid();
  grid_.TransferValues(0, -1);

  toolbar_ = new toolkit::CToolBarCtrlX(this);
  toolbar_->Create(this, 0, 0);
  for (int id : {ID_SCHEME_SAVE_AS, ID_SCHEME_DELETE, ID_COPY_TO_ALL}) toolbar_->AddButton(id);
  toolbar_->BuildButtons(QPixmap::fromImage(PlantToolbarStrip()));
  toolbar_->SetCommandHandler([this](int id) {
    if (id == ID_SCHEME_SAVE_AS) OnSaveSchemeAs();
    if (id == ID_SCHEME_DELETE) OnDeleteScheme();
    if (id == ID_COPY_TO_ALL) OnCopyToAll();
  });

  // The combo is still empty, so this selects the scheme stored as last. It blocks the combo's
  // signals, which is why OnSchemeChange has to be called by hand afterwards.
  FillSchemeCombo(nullptr);
  OnSchemeChange();  // the channels show the scheme chosen last

  // The first size is the smallest the window can be made.
  minTrackWidth_ = width();
  // Taken before RestoreWindowRect, or a large window from the last session would become the
  // minimum size.
  minTrackHeight_ = height();
  setMinimumSize(minTrackWidth_, minTrackHeight_);
  toolkit::RestoreWindowRect(this, windowKey_.c_str());
  LayoutControls();
  UpdateToolbar();
}

// Rebuilds every row below the header from the channels' item lists. It creates rows but leaves
// showing the values to the caller, so a TransferValues(0, -1) follows each call. The timer stops
// here and runs again only if one of the lists still holds a timer item.
void CPlantSettingsDlg::FillGrid() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  plat::GridControl* g = grid_.Control();
  g->SetRedraw(false);
  grid_.SetRows(1);
  timer_.stop();
  // Tags the last row, so it must run right after a successful add. OnGridEdit reads the tag to
  // find the channel an edit belongs to.
  auto tagChannel = [this, g](int c) { grid_.SetCellValue(g->Rows() - 1, 2, c); };
  for (int c = 0; c < channelCount_; ++c) {
    int level = 0;
    if (channelCount_ > 1) {
      const std::string caption = toolkit::Format("Kanal %d", c + 1);
      grid_.AddCaptionRow(caption, 0, 0, caption);
      tagChannel(c);
      level = 1;
    }
    CPlantChannel& ch = Channel(c);
    for (int i = 0; i < ch.ItemCount(disturbMode_); ++i) {
      const ParamDesc& d = ch.Item(disturbMode_, i);
      int added = 1;
      switch (d.kind) {
        // Adds no row. With several timer items the last one sets the period, since start()
        // restarts a running timer.
        case PARAM_TIMER: timer_.start(d.data); continue;
        case PARAM_CAPTION:
          // A caption with a label opens a group, one with an empty label closes it and adds no
          // row. With two channels, "Kanal 1" sits at level 0, a drive caption at 1 and the
          // drive's gain at 2; the closing caption brings the level back to 1.
          if (!d.label.empty()) {
            added = grid_.AddCaptionRow(d.label, level, 0, d.label);
            ++level;
          } else {
            level = std::max(level - 1, 0);
            continue;
          }
          break;
        case PARAM_CHECK: added = grid_.AddCheckRow(d.label, d.intValue, 1); break;
        case PARAM_CHOICE: added = grid_.AddChoiceRow(d.label, d.intValue, 1); break;
        case PARAM_CHOICE_ITEM: grid_.AddChoiceItem(static_cast<std::uint32_t>(d.data), d.label); continue;
        case PARAM_NUMBER: added = grid_.AddNumberRow(d.label, d.number, 1); break;
        case PARAM_NUMBER_RO: added = grid_.AddNumberRow(d.label, d.number, 0); break;
        default: continue;
      }
      if (!added) continue;
      // Caption rows got their level in AddCaptionRow, before it was raised for the rows below
      // them.
      if (d.kind != PARAM_CAPTION) g->SetOutlineLevel(g->Rows() - 1, level);
      tagChannel(c);
    }
  }
  g->SetRedraw(true);
  QApplication::restoreOverrideCursor();
}

void CPlantSettingsDlg::OnGridEdit(int row) {
  plat::GridControl* g = grid_.Control();
  if (row < 1 || row >= g->Rows()) return;
  const int c = static_cast<int>(grid_.GetCellValue(row, 2));
  // Channel() indexes without a check, so a bad tag has to stop here.
  if (c < 0 || c >= channelCount_) return;
  grid_.TransferValues(1, row);
  // The row's value is already in the channel's variable; ApplyParam checks it and may change it
  // or others. APPLY_OK shows this row again, APPLY_CORRECTED all rows, and APPLY_REBUILD makes
  // new rows, for instance after a higher order needs more coefficients.
  switch (Channel(c).ApplyParam(disturbMode_)) {
    case APPLY_OK: grid_.TransferValues(0, row); break;
    case APPLY_CORRECTED: grid_.TransferValues(0, -1); break;
    case APPLY_REBUILD:
      FillGrid();
      grid_.TransferValues(0, -1);
      break;
    default: break;
  }
  // Edited values are the working set: "(Previous)".
  {
    // Unblocked, the change to entry 0 would run OnSchemeChange, which loads the stored previous
    // set over the value just edited.
    const QSignalBlocker block(schemeCombo_);
    schemeCombo_->setCurrentIndex(0);
  }
  UpdateToolbar();
}

void CPlantSettingsDlg::OnTimer() { grid_.TransferValues(0, -1); }

void CPlantSettingsDlg::FillSchemeCombo(const char* name) {
  const QSignalBlocker block(schemeCombo_);
  // Index and text must be read before clear(), which resets both. An index below 0 means the
  // combo was never filled.
  const bool firstFill = schemeCombo_->currentIndex() < 0;
  const QString previous = schemeCombo_->currentText();
  schemeCombo_->clear();
  schemeCombo_->AddItemRes(0, IDS_SCHEME_PREVIOUS);
  schemeCombo_->AddItemRes(1, IDS_SCHEME_STANDARD);
  for (const std::string& scheme : SchemeNames(disturbMode_)) schemeCombo_->AddItem(2, scheme);
  schemeCombo_->FitDropDownHeight(0);

  int select = 0;
  auto findExact = [this](const QString& text) {
    for (int i = 0; i < schemeCombo_->count(); ++i)
      if (schemeCombo_->itemText(i) == text) return i;
    return -1;
  };
  if (name != nullptr) {
    select = findExact(QString::fromStdString(name));
  } else if (firstFill) {
    const std::string last = LastScheme(disturbMode_);
    if (last == kSchemePrevious)
      select = 0;
    else if (last == kSchemeStandard)
      select = 1;
    else
      select = findExact(QString::fromStdString(last));
  } else {
    select = findExact(previous);
  }
  // A name that isn't listed, such as a scheme just deleted, falls back to entry 0.
  schemeCombo_->setCurrentIndex(select < 0 ? 0 : select);
}

void CPlantSettingsDlg::OnSchemeChange() {
  const int i = schemeCombo_->currentIndex();
  if (i == 1) {
    for (int c = 0; c < channelCount_; ++c) Channel(c).ResetDefaults(disturbMode_);
  } else if (i <= 0) {
    LoadScheme(kSchemePrevious);
  } else {
    LoadScheme(schemeCombo_->currentText().toStdString());
  }
  // A scheme can bring another model type or order and with it other rows, so new values alone
  // would not do.
  FillGrid();
  grid_.TransferValues(0, -1);
  UpdateToolbar();
}

void CPlantSettingsDlg::LoadScheme(const std::string& name) {
  for (int c = 0; c < channelCount_; ++c) Channel(c).LoadChannelProfile(name.c_str(), c, disturbMode_);
}

int CPlantSettingsDlg::SaveScheme(const std::string& name) {
  int ok = 1;
  // The &= doesn't short-circuit: the remaining channels are still written after one fails, and a
  // single 0 makes the result 0.
  for (int c = 0; c < channelCount_; ++c) ok &= Channel(c).SaveChannelProfile(name.c_str(), c, disturbMode_);
  return ok;
}

int CPlantSettingsDlg::AskSchemeName(const std::string& initial, std::string* name) {
  CSchemeNameDlg dlg(this, initial);
  if (dlg.exec() != QDialog::Accepted) return 0;
  *name = dlg.Name();
  return 1;
}

void CPlantSettingsDlg::OnSaveSchemeAs() {
  const int selected = schemeCombo_->currentIndex();
  if (selected < 0) return;
  const std::string text = schemeCombo_->currentText().toStdString();
  std::string typed;
  // Built-in entries start with '(', so their text isn't offered as a name.
  if (!AskSchemeName(!text.empty() && text[0] == '(' ? std::string() : text, &typed)) {
    UpdateToolbar();
    return;
  }
  const std::string name = CleanSchemeName(typed);
  // Cleaning can leave nothing of the typed name; then nothing is saved.
  if (name.empty()) return;
  const std::string title = windowTitle().toStdString();
  const QString qname = QString::fromStdString(name);
  for (int i = 1; i < schemeCombo_->count(); ++i) {
    // Case is ignored: typing "valve" asks first when "Valve" is listed.
    if (schemeCombo_->itemText(i).compare(qname, Qt::CaseInsensitive) != 0) continue;
    plat::MessageBeep();
    std::string question;
    toolkit::FormatRes(question, IDS_SCHEME_EXISTS, name.c_str());
    if (plat::MessageBox(this, question, title, plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES) return;
    break;
  }
  if (!SaveScheme(name))
    plat::MessageBox(this, toolkit::ResText(IDS_SAVE_FAILED), title, plat::MB_OK | plat::MB_ICONEXCLAMATION);
  FillGrid();
  grid_.TransferValues(0, -1);
  FillSchemeCombo(name.c_str());
  UpdateToolbar();
}

void CPlantSettingsDlg::OnDeleteScheme() {
  // Only the user's schemes can be deleted, never the two built-in entries.
  if (schemeCombo_->currentIndex() < 2) return;
  const std::string name = schemeCombo_->currentText().toStdString();
  if (plat::MessageBox(this, toolkit::ResText(IDS_DELETE_SCHEME), windowTitle().toStdString(),
                       plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES)
    return;
  DeleteScheme(disturbMode_, name);
  // The deleted name is no longer found, so the selection drops to entry 0. Signals are blocked
  // meanwhile, hence the explicit OnSchemeChange to load that set.
  FillSchemeCombo(nullptr);
  OnSchemeChange();
  UpdateToolbar();
}

void CPlantSettingsDlg::OnCopyToAll() {
  // Ends an open cell edit first, so that a value still being typed in channel 1 is copied too.
  grid_.CommitCellEdit();
  for (int c = 1; c < channelCount_; ++c) Channel(c).CopyChannelParams(Channel(0), disturbMode_);
  FillGrid();
  grid_.TransferValues(0, -1);
}

void CPlantSettingsDlg::UpdateToolbar() {
  if (!toolbar_) return;
  if (QAction* a = toolbar_->ActionFor(ID_SCHEME_DELETE)) a->setEnabled(schemeCombo_->currentIndex() >= 2);
  if (QAction* a = toolbar_->ActionFor(ID_COPY_TO_ALL)) a->setEnabled(channelCount_ > 1);
  if (QAction* a = toolbar_->ActionFor(ID_SCHEME_SAVE_AS)) a->setEnabled(true);
}

void CPlantSettingsDlg::LayoutControls() {
  toolkit::CDialogLayout layout;
  // resizeEvent can come before OnInitDialog has made the toolbar.
  if (!layout.Attach(this) || !toolbar_) return;
  QRect window;
  layout.GetRect(0, &window);
  const int m = layout.GetLeft(IDC_PLANT_GRID);
  const int right = window.left() + window.width();
  const int bottom = window.top() + window.height();
  using toolkit::LAYOUT_KEEP;
  using toolkit::LAYOUT_KEEP_SIZE;
  layout.MoveControl(toolkit::kToolBarId, layout.GetRight(IDC_SCHEME_COMBO) + 1 + m, layout.GetTop(IDC_SCHEME_COMBO),
                     LAYOUT_KEEP_SIZE, LAYOUT_KEEP_SIZE);
  // Placed from the bottom up, each control measured from the one placed before: Help, Cancel
  // above it, OK above that, then the grid up to OK's left edge. With the grid's left margin of 8
  // the gaps are 12 (8 * 3 / 2) and 6 (8 * 3 / 4).
  layout.MoveControl(IDC_HELP_BUTTON, LAYOUT_KEEP_SIZE, LAYOUT_KEEP_SIZE, right - m, bottom - m);
  layout.MoveControl(plat::IDCANCEL, LAYOUT_KEEP_SIZE, LAYOUT_KEEP_SIZE, right - m,
                     layout.GetTop(IDC_HELP_BUTTON) - m * 3 / 2);
  layout.MoveControl(plat::IDOK, LAYOUT_KEEP_SIZE, LAYOUT_KEEP_SIZE, right - m,
                     layout.GetTop(plat::IDCANCEL) - m * 3 / 4);
  layout.MoveControl(IDC_PLANT_GRID, LAYOUT_KEEP, LAYOUT_KEEP, layout.GetLeft(plat::IDOK) - m, bottom - m);
}

void CPlantSettingsDlg::OnOK() {
  if (closing_) return;
  const int selected = schemeCombo_->currentIndex();
  int saved = 1;
  // Edits switch the combo to entry 0, so only there are values written. For the other entries it
  // is enough to remember which one was chosen.
  if (selected <= 0) {
    saved = SaveScheme(kSchemePrevious);
    saved &= SetLastScheme(disturbMode_, kSchemePrevious);
  } else if (selected == 1) {
    saved = SetLastScheme(disturbMode_, kSchemeStandard);
  } else {
    saved = SetLastScheme(disturbMode_, schemeCombo_->currentText().toStdString());
  }
  if (!saved)
    plat::MessageBox(this, toolkit::ResText(IDS_SAVE_FAILED), windowTitle().toStdString(),
                     plat::MB_OK | plat::MB_ICONEXCLAMATION);
  // The models run with the values shown, stored or not.
  for (int c = 0; c < channelCount_; ++c) Channel(c).ApplyChannel(disturbMode_);
  done(QDialog::Accepted);
}

void CPlantSettingsDlg::OnCancel() {
  if (closing_) return;
  // The edits went straight into the channels, so the models' values have to replace them.
  for (int c = 0; c < channelCount_; ++c) Channel(c).TakeModelValues(disturbMode_);
  done(QDialog::Rejected);
}

void CPlantSettingsDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  LayoutControls();
}

void CPlantSettingsDlg::done(int result) {
  if (closing_) return;
  // Set first and not cleared again: it turns later calls of OnOK, OnCancel and done() into
  // no-ops, so a close event during closing can't undo an OK or save the window twice.
  closing_ = true;
  timer_.stop();
  toolkit::SaveWindowRect(this, windowKey_.c_str());
  grid_.SaveColumnWidths();
  QDialog::done(result);
}

}  // namespace kvx
