// The module panels of a rack and their two edit field classes.
//
// A panel is a plain widget (not a dialog, so Enter and Escape cannot close
// it) of one fixed size for every kind, so that the rack can place panel i at
// x = i * (width - 1). Every control's object name is its control id:
//
//   id           control                        panels
//   1025         module name                    all ("VL 5xx" until set)
//   1008         serving block                  all ("Block xxx" until set)
//   1000..1003   input fields, channel 1..4     analog input (CInputEdit)
//   1004..1007   output fields, channel 1..4    analog output (COutputEdit)
//   1009..1016   input boxes "1".."8"           digital input; DIDO: "di1", "di2"
//   1017..1024   output boxes "1".."8"          digital output; DIDO: "do1", "do2"
//
// CInputEdit keeps the value the rack reads. A user edit (a key, a paste, a
// cut, an undo or a drop) starts its edit timer afresh; when the timer fires
// after the last edit, the text is evaluated (InputText.h) and the value,
// failure and marked flags change. Until then the previous value is read.
// The text stays as the user typed it.
#pragma once

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <functional>
#include <memory>

#include "Vl500Protocol.h"

namespace vl500 {

// Control ids.
constexpr int IDC_INPUT_1 = 1000;
constexpr int IDC_OUTPUT_1 = 1004;
constexpr int IDC_BLOCK = 1008;
constexpr int IDC_DI_1 = 1009;
constexpr int IDC_DO_1 = 1017;
constexpr int IDC_NAME = 1025;

// The edit timer of an input field: one shot, restarted by every edit. Tests
// put in a timer they fire by hand.
class EditTimer {
 public:
  virtual ~EditTimer() = default;
  virtual void Start(int ms) = 0;  // restarts when running
  virtual void Stop() = 0;
  virtual bool Active() const = 0;
  std::function<void()> fired;
};

class QtEditTimer : public EditTimer {
 public:
  QtEditTimer();
  void Start(int ms) override;
  void Stop() override { timer_.stop(); }
  bool Active() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
};

class CInputEdit : public QLineEdit {
 public:
  explicit CInputEdit(QWidget* parent);
  void SetEditTimer(std::unique_ptr<EditTimer> timer);
  EditTimer* Timer() const { return timer_.get(); }
  // Replaces the text as a user edit would (modified mark, timer).
  void UserEdit(const QString& text);
  // The timer's expiry: takes a modified text.
  void OnTimer();

  float value = 0.0f;
  int failure = 0;
  int marked = 0;
  int delay = 1000;  // ms after the last edit

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void RestartTimer();
  std::unique_ptr<EditTimer> timer_;
};

class COutputEdit : public QLineEdit {
 public:
  explicit COutputEdit(QWidget* parent);
};

// The one size of every panel, from the application font.
QSize PanelSize();

class CModulePanel : public QFrame {
 public:
  CModulePanel(QWidget* parent, VlPanelKind kind);
  VlPanelKind Kind() const { return kind_; }
  QLabel* Name() const { return name_; }
  QLabel* Block() const { return block_; }
  // Shows the first `visible` channels and hides the others.
  virtual void ShowChannels(int visible) { (void)visible; }
  // The control with this id, null when the panel has none.
  QWidget* Control(int id) const;

 protected:
  // Channel row n (0-based) below the two texts: of a check box, of an
  // edit field.
  static QRect BoxRect(int n);
  static QRect FieldRect(int n);

 private:
  VlPanelKind kind_;
  QLabel* name_;
  QLabel* block_;
};

class CBoxPanel : public CModulePanel {
 public:
  // Eight boxes from `firstId`, labelled "1".."8".
  CBoxPanel(QWidget* parent, VlPanelKind kind, int firstId);
  void ShowChannels(int visible) override;
  QCheckBox* Box(int n) const { return boxes_[n]; }
  unsigned Pattern() const;  // bit n = box n + 1 checked
  void SetPattern(unsigned bits);

 private:
  QCheckBox* boxes_[8];
};

class CDigitalInputPanel : public CBoxPanel {
 public:
  explicit CDigitalInputPanel(QWidget* parent) : CBoxPanel(parent, VlPanelKind::DigitalInput, IDC_DI_1) {}
};

class CDigitalOutputPanel : public CBoxPanel {
 public:
  explicit CDigitalOutputPanel(QWidget* parent) : CBoxPanel(parent, VlPanelKind::DigitalOutput, IDC_DO_1) {}
};

// Four edit fields from `firstId`, channel 1..4.
template <typename FieldType>
class CFieldPanel : public CModulePanel {
 public:
  CFieldPanel(QWidget* parent, VlPanelKind kind, int firstId) : CModulePanel(parent, kind) {
    for (int n = 0; n < 4; ++n) {
      fields_[n] = new FieldType(this);
      fields_[n]->setObjectName(QString::number(firstId + n));
      fields_[n]->setGeometry(FieldRect(n));
    }
  }
  void ShowChannels(int visible) override {
    for (int n = 0; n < 4; ++n) fields_[n]->setVisible(n < visible);
  }
  FieldType* Field(int n) const { return fields_[n]; }

 private:
  FieldType* fields_[4];
};

class CAnalogInputPanel : public CFieldPanel<CInputEdit> {
 public:
  explicit CAnalogInputPanel(QWidget* parent) : CFieldPanel(parent, VlPanelKind::AnalogInput, IDC_INPUT_1) {}
};

class CAnalogOutputPanel : public CFieldPanel<COutputEdit> {
 public:
  explicit CAnalogOutputPanel(QWidget* parent) : CFieldPanel(parent, VlPanelKind::AnalogOutput, IDC_OUTPUT_1) {}
};

class CHeadPanel : public CModulePanel {
 public:
  explicit CHeadPanel(QWidget* parent);
};

class CEmptyPanel : public CModulePanel {
 public:
  explicit CEmptyPanel(QWidget* parent);
};

// The option C card's combined module: two channels, each an input box and
// an output box; the write decides which of the two is live.
class CDidoPanel : public CModulePanel {
 public:
  explicit CDidoPanel(QWidget* parent);
  QCheckBox* In(int n) const { return in_[n]; }
  QCheckBox* Out(int n) const { return out_[n]; }
  unsigned ReadInputs() const;
  void WriteChannel(int n, bool isOutput, bool state);

 private:
  QCheckBox* in_[2];
  QCheckBox* out_[2];
};

// A new panel of the kind, as child of `parent`.
CModulePanel* CreatePanel(VlPanelKind kind, QWidget* parent);

}  // namespace vl500
