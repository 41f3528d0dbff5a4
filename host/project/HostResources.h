// The simulator's built-in resources and what the shell takes from them: the
// default project and its device image, the pictures, the program's version
// and the demo text.
#pragma once

#include <QByteArray>
#include <QPixmap>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The last part of a path (after its last '/').
std::string FileName(const std::string& path);
// The device image of the built-in default project into SharedState (all
// zeros while Shift is held), with the bus address the program name carries.
void LoadDefaultImage();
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
