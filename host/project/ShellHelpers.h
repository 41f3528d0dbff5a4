// Small services the start-up, the main window, the projects and the dialogs
// share: number and date texts, options of the command line, the recent-file
// list, paths, file dialogs, numbered dialogs and ini integers.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class QAbstractButton;
class QWidget;

// Number text with `digits` significant places: the places before the
// decimal point (a sign counts as one) decide how many decimals follow,
// at least none; a text without a decimal point gets one appended
// (12.3456 -> "12.35", 12345.6 -> "12346."). Infinite and NaN values give
// "inf", "-inf" and "nan"; every value gives a text of bounded length.
std::string FormatFloat(double value, int digits);
// "dd.mm.yyyy" and/or "hh:mm:ss", one blank between them. seconds >= 0 is a
// duration shown from 0; negative means the local time now.
std::string FormatDateTime(long seconds, int withDate, int withTime);
// Every ',' becomes '.', in place.
char* ConvertComma(char* text);

// Takes an option out of a blank-framed lower-case command line. Returns 0
// when it is not there. A switch (no '=') is blanked and gives 1; with '='
// the word behind it goes into *value (when given, result 1) or is read as
// a decimal number (the result); option and word are blanked.
long TakeOption(char* line, const char* option, std::string* value);

// Directory part up to and with the last '/' (a directory of one character
// gets none added), and the name after it (the whole path without '/').
void SplitPath(std::string* directory, std::string* name, const std::string& path);

// The recent-file list: four entries, most recent first. A path the
// settings file cannot keep as it is (a control byte, a blank at either
// end) is never an entry: not read, not added.
void LoadRecentFiles(const std::string& iniFile);
// With a path: to the front of the list; then written to the ini file and
// the menu rebuilt (the hook set by the main window).
void UpdateRecentFiles(const std::string* path);
std::string GetRecentFile(int command);
void RemoveRecentFile(int command);
const std::vector<std::string>& RecentFiles();
// The File menu's entry text for entry n (1..4): "&n name" when the file lies
// in the start-up directory, else "&n DIRNAME"; upper-cased, '&' doubled.
std::string RecentMenuText(int n);
void SetRecentMenuHook(std::function<void()> rebuild);

// False when the file could not be written (GetLastErrorText says why).
bool IniWriteInt(const char* section, const char* key, int value, const char* iniFile);
std::FILE* OemFopen(const char* fileName, const char* mode);

// The file dialogs: filter in the form "Description|pattern|...|"; the
// directory buffer receives the chosen file's directory. Nonzero when a file
// was chosen (then in *fileName).
int OpenFileDialog(QWidget* owner, const std::string& title, std::string* fileName, const std::string& extension,
                   const std::string& filter, std::string* directory);
int SaveFileDialog(QWidget* owner, const std::string& title, std::string* fileName, const std::string& extension,
                   const std::string& filter, std::string* directory);
// A hook that answers the file dialogs in place of the user (tests): the
// chosen path, or "" for Cancel.
void SetFileDialogHook(std::function<std::string(bool save, const std::string& title)> hook);

// A beep the tests can count.
void Beep();
int BeepCount();

// Numbered modal dialogs: a factory per template number, registered by the
// dialog's owner. RunDialog returns the dialog's result, 0 when none is
// registered.
using DialogFactory = std::function<int(QWidget* owner, long parameter)>;
void RegisterDialog(int templateNumber, DialogFactory factory);
int RunDialog(int templateNumber, QWidget* owner, long parameter);

// Dialog controls written only when their content differs.
void SetCheckIfChanged(QWidget* dialog, const char* control, int state);
void SetTextIfChanged(QWidget* dialog, const char* control, const char* text);
// The same on a control already found (nothing for nullptr).
void SetCheckIfChanged(QAbstractButton* button, int state);
void SetTextIfChanged(QWidget* control, const char* text);

// The window's placement as the ten numbers "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d"
// (flags, show command, minimised x y, maximised x y, normal rectangle left
// top right bottom). Restore applies a text of ten numbers whose normal
// rectangle a screen could hold (plat::ScreenCouldHold) and shows the window
// with its show command (the given one unless that is SW_SHOW or
// SW_SHOWNORMAL); any other text shows it with the given one.
// Save is false when the file could not be written (GetLastErrorText says why).
bool SaveWindowPlacement(QWidget* window, const char* section, const char* key, const std::string& iniFile);
void RestoreWindowPlacement(QWidget* window, int showCommand, const char* section, const char* key,
                            const std::string& iniFile);
