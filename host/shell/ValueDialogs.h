// The value dialogs: the four modeless dialogs beside the front panel
// (inputs, outputs, plant, communication), the modal zoom and info dialogs,
// and the window texts of the language.
//
// Dialogs are built in code; every control is a child whose object name is
// its number, so the shell's control helpers (SetTextIfChanged,
// SetCheckIfChanged) and the tests find it by number.
//
//   dialog          number  controls
//   inputs          118     INP1..INP6 edits 1015..1020, labels 1021..1026; di1..di12 1003..1014;
//                           SIM1 1055, SIM6 1056 with labels 1057, 1058
//   outputs         119     do1..do6 1027..1032, labels 1077..1082; OUT1 box 1040 / edit 1033,
//                           OUT2 box 1041 / edit 1044, OUT3 edit 1034, OUT4 box 1042, OUT5 box 1043,
//                           labels 1035..1039
//   plant           130     Kp 1060, Tu 1059, Tg 1053, labels 1061, 1063, 1062; plug-in buttons
//                           1117 (model), 1118 (disturbance); hidden 1119, 1121
//   communication   117     request 1001, answer 1002 (read-only), Send 1000 (hidden; Enter in
//                           1001 presses it)
//   zoom            148     factor 1104, stretch box 1105, label 1106, OK 1, Cancel 2
//   info            121/151 lines 1068..1076, 1111..1113 (1111 German only), OK 1
//
// The dialogs take their refresh messages (HM_REFRESH_INPUTS, ..._OUTPUTS,
// ..._PLANT, HM_RELOAD_PLANT, HM_SEND_TELEGRAM) through their host targets.
#pragma once

#include <QDialog>
#include <QTimer>
#include <string>

#include "host/links/HostMessages.h"

class QWidget;
class SimComMonitor;

// Creates the four dialogs as children of `parent` (top-level windows when
// it is null), stores their handles in SharedState and installs their
// procedures; the plant dialog opens the plug-in of the language.
void CreateValueDialogs(QWidget* parent);
// Deletes the four dialogs (tests; the main window's children go with it).
void DestroyValueDialogs();

// Sets the texts of the language: title, help file, info lines, plant
// buttons, the device dialog's template.
void SetLanguageTexts();
const std::string& ProductTitle();
const std::string& HelpFileName();
// The device dialog's template number in the language (145, 146, 152).
int DeviceDialogTemplate();
void ShowInfoDialog(QWidget* owner);

// SharedState.sim1Text (and sim6Text with the plant's second input, else
// empty) from the simulated inputs, four digits, for the inputs dialog and
// the recorder; every step while the inputs dialog is in view.
void FormatSimTexts();
// Takes INP field `index` (0..5) with control `control` into SharedState.
void ParseInputField(int index, int control);
// Reads a value text as the dialogs do: decimal comma allowed, the number at
// the start, 0 when there is none or it is not finite as a float.
float ReadValueText(const char* text);

LRESULT InputsDialogProc(UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT OutputsDialogProc(UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT PlantDialogProc(UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CommDialogProc(UINT msg, WPARAM wParam, LPARAM lParam);

// The user's input fields read-only (on) or writable: the six INP fields,
// the request field and the three plant fields.
void SetUserFieldsReadOnly(bool readOnly);
// The field texts a script sets, as if typed.
void SetInputFieldText(int index, const std::string& text);
void SetDigitalInputBox(int index, bool checked);
// 0 Kp, 1 Tu, 2 Tg.
void SetPlantFieldText(int which, const std::string& text);
// The communication dialog's request (1001) or answer (1002) field.
SimComMonitor* CommMonitor(int id);
// Shows a request or answer in the communication dialog's monitors.
void ShowRequestText(const std::string& text);

// The zoom dialog; ends with 1 after OK (zoom and stretch stored in the
// shell's values), 0 after Cancel.
class CZoomDialog : public QDialog {
 public:
  explicit CZoomDialog(QWidget* owner);
  // OK: a factor of 70..400 closes the dialog; else corrected with a beep.
  void OnOk();
};

// The info dialog; before the first step it closes itself 5 s after it
// opened (the timer is reachable for tests).
class CInfoDialog : public QDialog {
 public:
  explicit CInfoDialog(QWidget* owner);
  QTimer& CloseTimer() { return closeTimer_; }
  // The time-out: closes with 1.
  void OnInfoClose();
  // Cancel (Escape) ends the dialog with 1 as OK does.
  void reject() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QTimer closeTimer_;
  bool autoClose_ = false;
};
