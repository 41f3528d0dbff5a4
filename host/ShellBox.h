// The host's message boxes: every box of the shell goes through here.
#pragma once

#include <string>

class QWidget;

constexpr unsigned MB_OK = 0x00;
constexpr unsigned MB_YESNOCANCEL = 0x03;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONEXCLAMATION = 0x30;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows a modal box; returns the button pressed (IDOK .. IDNO).
int ShellMessageBox(QWidget* owner, const std::string& text, const std::string& title, unsigned type);

// Answers every box in place of the user (tests): the hook returns the
// button; an empty hook shows boxes again.
#include <functional>
void SetShellBoxHook(std::function<int(const std::string& text, const std::string& title, unsigned type)> hook);
