/*
 * Runs the shell inside the test process with its surroundings replaced. SetUp resets the shell's
 * values and installs the fake plug-in directory, the panel spy and a message box hook; Start and
 * Stop then create and close the windows, and TearDown takes the hooks out again before the base
 * class cleans up. The box hook finds the current test through one global pointer, so only one
 * ShellTest can be active at a time.
 */
#include "ShellFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "host/shell/FrontPanelHost.h"
#include "host/shell/MainWindow.h"
#include "host/shell/PlantPlugin.h"
#include "host/project/ShellHelpers.h"
#include "host/project/ShellState.h"
#include "host/shell/SimWindow.h"
#include "platform/Profile.h"
#include "platform/widgets/LanguageSelectDialog.h"
#include "platform/widgets/MessageBox.h"

PanelSpy Spy;

namespace {
// The test whose hook answers the boxes (the platform's hook is a plain
// function).
ShellTest* g_boxTest = nullptr;
}  // namespace

void InstallPanelSpy() {
  Spy = PanelSpy{};
  // The widget belongs to its Qt parent, so Spy.panel is valid only while that parent lives.
  Panel.create = [](void* parent, const Emu6xRect* rect, int) -> void* {
    auto* w = new QWidget(static_cast<QWidget*>(parent));
    w->resize(rect->right - rect->left, rect->bottom - rect->top);
    Spy.panel = w;
    return w;
  };
  Panel.setPixel = [](const void*, int alarm) {
    ++Spy.pushes;
    Spy.alarms.push_back(alarm);
    return 1;
  };
  Panel.setScrew = [](int) { return 1; };
  Panel.getKey = [](int) { return 0; };
  Panel.setLed = [](int i, int s) {
    Spy.leds.emplace_back(i, s);
    return 1;
  };
  Panel.screenshot = [](int scaled, int framed) {
    Spy.screenshots.emplace_back(scaled, framed);
    return 1;
  };
  Panel.setColorMode = [](int) { return 1; };
  Panel.setStretchMode = [](int) { return 1; };
}

void Spin(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
}

void ShellTest::SetUp() {
  plattest::PlatformTest::SetUp();
  plat::WritePrivateProfileString("COMPATIBILITY", "QM2911", "0", "win.ini");
  ResetShellValues();
  SetPlantPluginDirectory(FAKE_PLUGIN_DIR);
  // realPanel_ has to be set before this runs, for example in a derived constructor.
  if (!realPanel_) InstallPanelSpy();
  g_boxTest = this;
  plat::SetMessageBoxHook([](QWidget*, const std::string& text, const std::string& title, plat::UINT) {
    g_boxTest->boxes_.push_back(title + "|" + text);
    return g_boxTest->boxAnswer_;
  });
}

void ShellTest::TearDown() {
  // Stops while the box hook is still in place, since closing may bring up the save prompt.
  if (running_) Stop();
  plat::SetMessageBoxHook(nullptr);
  g_boxTest = nullptr;
  SetFileDialogHook({});
  SetLanguageSelectHook(nullptr);
  SetTickSource(nullptr);
  SetPlantPluginDirectory("");
  RestorePanelCalls();
  Spin(20);
  plattest::PlatformTest::TearDown();
}

bool ShellTest::Start(const std::vector<std::string>& args, const std::string& program) {
  ResetShellValues();
  Shell.programPath = program;
  Shell.args = args;
  Shell.showCommand = 1;
  running_ = CreateSimulationWindow() != 0;
  return running_;
}

void ShellTest::Stop() {
  // The answer stays at 7 afterwards; a test that starts the shell again must set its own.
  boxAnswer_ = 7;
  CloseMainWindow();
  DestroySimulationWindow();
  running_ = false;
  Spin(20);
}

void ShellTest::WriteIni(const char* section, const char* key, const char* value, const char* file) {
  plat::WritePrivateProfileString(section, key, value, file);
}

std::string ShellTest::ReadIni(const char* section, const char* key, const char* file) {
  char buf[1024];
  plat::GetPrivateProfileString(section, key, "<none>", buf, sizeof buf, file);
  return buf;
}
