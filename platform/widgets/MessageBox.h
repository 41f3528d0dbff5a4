// The one message box of the programs: every box and beep of the host,
// its dialogs and the plug-in goes through here.
//
//   kind (low 4 bits)   buttons            answers
//   MB_OK 0             OK                 IDOK
//   MB_OKCANCEL 1       OK, Cancel         IDOK, IDCANCEL
//   MB_YESNOCANCEL 3    Yes, No, Cancel    IDYES, IDNO, IDCANCEL
//   MB_YESNO 4          Yes, No            IDYES, IDNO
//   icon (bits 4..7)    MB_ICONHAND 0x10, MB_ICONQUESTION 0x20,
//                       MB_ICONEXCLAMATION 0x30, MB_ICONASTERISK 0x40
//
// Button labels follow the language set with SetMessageBoxLanguage (0 German,
// 1 English, 2 French).
//
// Hooks for runs without a person (checked in this order):
//   SetMessageBoxHook    an in-process function answers instead of a box
//   EMU63_MSGBOX_ANSWER  yes | no | cancel | ok in any case: answers at once
//                        without a box and logs "msgbox: <title>: <text> ->
//                        <answer>" to stderr; an answer the box does not
//                        offer falls back to the nearest one it does (an
//                        OK-only box answers OK); any other word is taken as
//                        cancel, which stderr is told once
//   CancelEveryDialog    (the program is ending) every box answers Cancel,
//                        or the nearest answer it offers, logged as above
//
// Every other modal dialog of the program (file dialogs, the program's own
// dialogs, those of a plug-in) in runs without a person: once
// WatchModalDialogs was called, with EMU63_MSGBOX_ANSWER set or after
// CancelEveryDialog, a modal dialog is cancelled as soon as it shows (its
// exec returns Rejected) and "dialog: <title>: cancelled" is logged to
// stderr. CancelEveryDialog also cancels the modal dialogs open at the time.
#pragma once

#include <string>

#include "platform/PlatformTypes.h"

class QWidget;

namespace plat {

constexpr UINT MB_OK = 0x00;
constexpr UINT MB_OKCANCEL = 0x01;
constexpr UINT MB_YESNOCANCEL = 0x03;
constexpr UINT MB_YESNO = 0x04;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONASTERISK = 0x40;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

using MessageBoxHook = int (*)(QWidget* owner, const std::string& text, const std::string& title, UINT kind);

// Shows a modal box and returns the answer.
int MessageBox(QWidget* owner, const std::string& text, const std::string& title, UINT kind);
// nullptr removes the hook.
void SetMessageBoxHook(MessageBoxHook hook);
void SetMessageBoxLanguage(int language);
// The answer EMU63_MSGBOX_ANSWER names (IDYES, IDNO, IDCANCEL, IDOK), 0
// when it is unset or empty, IDCANCEL for any other word.
int EnvironmentAnswer();
// The answer `wanted` (an ID value) or the nearest one `kind` offers.
int NearestAnswer(UINT kind, int wanted);
// A short sound for a refused input (no sound where the platform has none).
void MessageBeep();

// Watches the application's dialogs (once the application object exists;
// a second call does nothing).
void WatchModalDialogs();
// on = false (tests) lets boxes and dialogs wait for a person again.
void CancelEveryDialog(bool on = true);
// True when dialogs are answered without a person (the variable is set, or
// CancelEveryDialog was called).
bool DialogsUnattended();

}  // namespace plat
