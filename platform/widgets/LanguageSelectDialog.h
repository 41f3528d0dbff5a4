// The language choice: a modal dialog listing "Deutsch", "English" and
// "Français" (those whose bit is set in `offered`: 1 German, 2 English,
// 4 French), the current one selected. OK writes 0..2 into *language and
// returns 1; Cancel returns 0 and leaves it.
#pragma once

#include <cstdint>
#include <functional>

class QWidget;

int LanguageSelectDialog(std::uintptr_t instance, QWidget* owner, std::uint16_t* language, int offered);

// Answers the dialog in place of the user (tests): the hook gets the
// current language and the offer and returns the choice, or -1 for Cancel.
void SetLanguageSelectHook(std::function<int(int current, int offered)> hook);
