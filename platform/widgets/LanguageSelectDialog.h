// The language choice: a modal dialog listing "Deutsch", "English" and
// "Français" (those whose bit is set in `offered`: 1 German, 2 English,
// 4 French), the current one selected. OK writes 0..2 into *language and
// returns 1; Cancel returns 0 and leaves it.
//
// Hooks for runs without a person, as the message box has them (checked in
// this order):
//   SetLanguageSelectHook  an in-process function gets the current language
//                          and the offer and returns the choice, or -1 for
//                          Cancel
//   EMU63_MSGBOX_ANSWER    ok | yes (any case) keeps the current language as
//                          if OK were pressed, anything else cancels (as the
//                          message box takes it); either logs "msgbox:
//                          <title>: <current language> -> OK|Cancel" to stderr
// Without a Qt application the dialog cancels.
#pragma once

#include <cstdint>

class QWidget;

int LanguageSelectDialog(std::uintptr_t instance, QWidget* owner, std::uint16_t* language, int offered);

using LanguageSelectHook = int (*)(QWidget* owner, int current, int offered);
// nullptr removes the hook.
void SetLanguageSelectHook(LanguageSelectHook hook);
