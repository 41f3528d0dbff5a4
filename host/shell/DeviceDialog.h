// The device-variant dialog: model, relays, supply, interface card (option
// B), extension card (option C), software options and the S.I.L. switch,
// chosen from lists of the language, with the unit's order code.
//
//   control           kind                              content
//   1095              drop-down list                    model
//   1109              drop-down list, disabled          operating version
//   1096 / 1097       drop-down lists                   relays / supply
//   1098 / 1099       drop-down lists                   interface (B) / extensions (C)
//   1100, 1114        hidden list and group             software options
//   1101 1102 1103    edits                             order code "TQ63", model part, option part
//   1110              check box                         S.I.L. switch closed
//   1, 2              buttons                           OK, Cancel
//
// Order code: "TQ63", model part "%03ld" = 100 + 10 x model + (4 with two
// relays and two current/logic outputs) + (1 on 24 V), option part "%05ld"
// = 10000 x interface + 1000 x extension (1..4 for option C 2..5, else 0).
//
// Templates 145 (German), 146 (English), 152 (French) run it through
// RunDialog: 1 after OK with changes (SharedState and the ini file's section
// "Device" written), 0 after OK without changes or Cancel.
#pragma once

#include <QDialog>

// The working values the lists give.
struct DeviceOptions {
  int tqx = 2, relais = 4, power = 0, modB = 0, modC = 0, swMwk = 0, swProg = 0, sil = 0;
  bool operator==(const DeviceOptions&) const = default;
};

class CDeviceDialog : public QDialog {
 public:
  explicit CDeviceDialog(QWidget* owner);
  // Reads the lists and the box into the working values and shows the code.
  void UpdateOrderCode();
  // Sets the lists from the two editable parts; 1 when accepted.
  int ParseOrderCode();
  void OnOk();
  const DeviceOptions& Working() const { return working_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  DeviceOptions working_;
};

void RegisterDeviceDialog();
