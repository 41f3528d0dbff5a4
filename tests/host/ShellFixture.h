// The shell in-process for tests: its own link and configuration
// directories (the platform's test launcher), no splash, boxes answered by a
// hook, and the front panel replaced by a spy unless a test wants the real
// one.
#pragma once

#include <QWidget>
#include <string>
#include <utility>
#include <vector>

#include "LinkTestSupport.h"

struct PanelSpy {
  int pushes = 0;
  std::vector<int> alarms;
  std::vector<std::pair<int, int>> leds;
  std::vector<std::pair<int, int>> screenshots;  // scaled, framed
  QWidget* panel = nullptr;
};
extern PanelSpy Spy;
// Installs the spy in place of the library's functions.
void InstallPanelSpy();

class ShellTest : public plattest::PlatformTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Starts the shell as the program would with these arguments; true when
  // it runs.
  bool Start(const std::vector<std::string>& args = {}, const std::string& program = "/opt/emu63/emu63");
  // Closes it as the user would, the save prompt answered No.
  void Stop();
  void WriteIni(const char* section, const char* key, const char* value, const char* file = "emu63.INI");
  std::string ReadIni(const char* section, const char* key, const char* file = "emu63.INI");
  std::string Path(const std::string& name) const { return root_ + "/" + name; }

  bool realPanel_ = false;
  bool running_ = false;
  int boxAnswer_ = 7;  // IDNO
  std::vector<std::string> boxes_;
};

// Runs the event loop for ms milliseconds.
void Spin(int ms);
