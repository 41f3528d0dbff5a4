/*
 * Builds the modal about box: a picture at the left, the version line and the purpose text beside
 * it, and below them an OK button that ends the dialog through accept.
 */
#include "remoteio/AboutDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "remoteio/Version.h"
#include "remoteio/Vl500Art.h"

namespace vl500 {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QString::number(IDD_ABOUTBOX));
  setWindowTitle(QStringLiteral("Info über VL500"));
  setModal(true);
  // Every widget gets the dialog as parent and is deleted with it, so version_ needs no clean-up.
  auto* picture = new QLabel(this);
  picture->setPixmap(QPixmap::fromImage(Vl500Icon(2)));
  picture->setAlignment(Qt::AlignTop);
  version_ = new QLabel(QStringLiteral("VL500 Version ") + QString::fromStdString(ProgramVersionString(true)), this);
  version_->setObjectName(QString::number(IDC_VERSION));
  auto* purpose = new QLabel(QStringLiteral("Simulator für das dezentrale\nEin-/Ausgabesystem VL 500"), this);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* grid = new QGridLayout(this);
  grid->addWidget(picture, 0, 0, 2, 1);
  grid->addWidget(version_, 0, 1);
  grid->addWidget(purpose, 1, 1);
  grid->addWidget(buttons, 2, 0, 1, 2);
  // Ties the dialog to the layout's size hint: the user cannot resize it, and longer texts widen
  // it.
  grid->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace vl500
