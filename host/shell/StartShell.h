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
// The project to open: the first argument left that does not begin with '/'
// (a script keyword that names no file excepted), or one that does and
// looks like a path (a further '/') or names an existing file. Any other
// argument that names no file is told in a box and ignored.
#pragma once

#include <string>
#include <vector>

class QWidget;

// Runs the start-up; the main window (shown), or nullptr when it failed.
QWidget* StartShell();
void InitIniFile();
// The command line (Shell.args) and the settings it overrides, read as the
// start-up reads them into SharedState and the shell: the blank-framed
// lower-case line, the options, the view and language settings and the
// recent files. Returns the project argument (above), "" without one; the
// other arguments left that name no file go to *unknown when given.
std::string ReadCommandLine(std::vector<std::string>* unknown = nullptr);
// Shows picture `bitmapId` for `milliseconds`, with an upward text when given.
int ShowSplash(int bitmapId, int milliseconds, const char* text);
