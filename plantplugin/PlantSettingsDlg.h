// The settings dialog over all channels in use: their model parameters
// (list 0) or their disturbance parameters (list 1) as rows of a property
// grid, a combo of the stored schemes and a toolbar (save as, delete, copy
// channel 1 to all). The dialog edits the channels' `current` sets and
// disturbance blocks; the models take them on OK (ApplyChannel) and give
// theirs back on Cancel (TakeModelValues).
//
//   combo entry   data   scheme
//   0             0      "(Previous)": the set OK keeps, edits switch to it
//   1             1      "(Standard)": the defaults, never stored
//   2..           2      the user's schemes (keys of the branch)
//
// Grid rows: with several channels a caption "Kanal n" per channel and its
// rows one level deeper; the hidden column 2 holds the row's channel.
// Timer 1 refreshes every shown value while a list holds a timer row (the
// remaining pulse time of model type 9).
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <string>

#include "toolkit/Controls.h"
#include "toolkit/PropertyGrid.h"

namespace kvx {

class CPlantChannel;

// Asks for a scheme name (dialog 248): at most kMaxSchemeName characters.
class CSchemeNameDlg : public QDialog {
 public:
  explicit CSchemeNameDlg(QWidget* parent, const std::string& name);
  std::string Name() const;
  QLineEdit* Edit() const { return edit_; }

 private:
  QLineEdit* edit_;
};

class CPlantSettingsDlg : public QDialog {
 public:
  CPlantSettingsDlg(QWidget* parent, int disturbMode, int channelCount, const std::unique_ptr<CPlantChannel>* channels);
  ~CPlantSettingsDlg() override;

  // Builds grid, toolbar and combo and loads the scheme chosen last.
  void OnInitDialog();
  void OnSaveSchemeAs();
  void OnDeleteScheme();
  void OnCopyToAll();
  void OnSchemeChange();
  void OnGridEdit(int row);
  void OnTimer();
  void FillGrid();
  void FillSchemeCombo(const char* name);
  void UpdateToolbar();
  // 1 when every channel's set was written.
  int SaveScheme(const std::string& name);
  void LoadScheme(const std::string& name);
  void LayoutControls();
  void OnOK();
  void OnCancel();
  // Escape, the close box and KvxDestroy end as Cancel, Enter as OK.
  void reject() override { OnCancel(); }
  void accept() override { OnOK(); }
  // Keeps the window rectangle and column widths.
  void done(int result) override;

  toolkit::CComboBoxX* Combo() const { return schemeCombo_; }
  toolkit::CPropertyGridX& Grid() { return grid_; }
  toolkit::CToolBarCtrlX* Toolbar() const { return toolbar_; }
  bool TimerRunning() const { return timer_.isActive(); }
  int TimerPeriod() const { return timer_.interval(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  CPlantChannel& Channel(int i) const { return *channels_[i]; }
  // The name dialog of save-as; 1 after OK with its text in *name.
  int AskSchemeName(const std::string& initial, std::string* name);

  toolkit::CComboBoxX* schemeCombo_ = nullptr;
  int disturbMode_;
  int channelCount_;
  const std::unique_ptr<CPlantChannel>* channels_;
  int minTrackWidth_ = 0, minTrackHeight_ = 0;
  toolkit::CPropertyGridX grid_;
  std::string windowKey_;
  std::string profileSection_;
  QPointer<toolkit::CToolBarCtrlX> toolbar_;
  QTimer timer_;
  bool closing_ = false;
};

}  // namespace kvx
