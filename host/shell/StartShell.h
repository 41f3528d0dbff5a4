// The shell's start-up: the settings file, the command line, the default
// image, the splash and the main window with its dialogs.
//
// Settings file: the program's file name lower-cased, cut at a last '.',
// with ".INI" ("emu63" -> "emu63.INI"), in the configuration directory.
// Section "Settings": Valid (0 or missing at start deletes "Settings" and
// "Recent File List"; written 0 at start, 1 after 100 steps and at the end),
// Topmost, AutoLoad, LastFileName, Stretch, Zoom (70..400), ViewIO, ViewCOM,
// Language (0..2, else German), WindowPos (ten numbers), PlantLimit,
// DemoTextG, DemoTextE, DemoTextF.
// Section "Device": Tqx, Relais, Power, ModB, ModC, SWmwk, SWprog, SilSwitch.
// Section "Recent File List": File1..File4. The trend settings ("Trend1") lie
// in "emu63.ini". The splash time: "COMPATIBILITY"/"QM2911" of the system
// profile (default 5000 ms; 0 or negative: no splash).
//
// Options, each matched without case against one argument and taken whole
// in the argument's own case:
//
//   option      effect
//   /external   no step timer; other programs step the device
//   /nostretch  LCD in whole pixels (else "Stretch")
//   /scale=N    zoom in percent (0 or missing: "Zoom"), clamped to 70..400
//   /messedemo  full-screen presentation
//   /inpfile=F  input test script; /outfile=F output recording
//   /german /english /french   the language (the last of them wins)
//
// The first argument that is no option names the project to open.
#pragma once

#include <QPixmap>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

// Runs the start-up; the main window (shown), or nullptr when it failed.
QWidget* StartShell();
void InitIniFile();
// The command line (Shell.args) and the settings it overrides, read as the
// start-up reads them into SharedState and the shell: the blank-framed
// lower-case line, the options, the view and language settings and the
// recent files. Returns the project argument (the first argument left that
// names an existing file), "" without one; the other arguments left go to
// *unknown when given.
std::string ReadCommandLine(std::vector<std::string>* unknown = nullptr);
void LoadDefaultImage();
// Shows picture `bitmapId` for `milliseconds`, with an upward text when given.
int ShowSplash(int bitmapId, int milliseconds, const char* text);
// The packed version (first number in the highest byte); *text as "%u.%u
// SR%u" or "%u.%u.%u Beta".
std::uint32_t GetFileVersionText(std::string* text);
// The bus address a program name carries ("emu63a12" -> 12), else -1.
int BusAddressFromProgramName(const std::string& programPath);
// The host's pictures by number (115 background, 122 icon, 140, 147 splash).
QPixmap HostPicture(int id);
// The bytes of the built-in default project.
QByteArray DefaultProjectBytes();
// The scrolling demo text (" /textdemo "; nothing calls it): a window of 16
// device characters on 18 blanks, the date and time, a blank and the demo
// text, one character further at each call and from the start again after
// the end; empty without the option. The demo text is the language's key
// "DemoTextG", "DemoTextE" or "DemoTextF" of section "Settings" (default
// "..."), read at main window creation by ReadDemoText.
constexpr std::size_t DEMO_TEXT_MAX = 1023;
std::string ScrollDemoText();
void ReadDemoText();
// A settings text (UTF-8, or Latin-1 where it is no valid UTF-8) as device
// characters, cut to DEMO_TEXT_MAX: Latin-1, in German with ä, ö, ü at the
// LCD's 0xE1, 0xEF, 0xF5.
std::string DemoTextToDevice(std::string_view text, int language);
