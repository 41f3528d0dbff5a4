// The about box (dialog 100): the program's picture, its name and the
// version line in the static 1026 ("VL500 Version " and the full version
// text), and an OK button. German texts, as the program's other resources.
#pragma once

#include <QDialog>

class QLabel;

namespace vl500 {

constexpr int IDD_ABOUTBOX = 100;
constexpr int IDC_VERSION = 1026;

class CAboutDlg : public QDialog {
 public:
  explicit CAboutDlg(QWidget* parent);
  QLabel* VersionLine() const { return version_; }

 private:
  QLabel* version_;
};

}  // namespace vl500
