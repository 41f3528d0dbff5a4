#include "host/shell/StartShell.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <cstring>

#include "host/shell/FrontPanelHost.h"
#include "host/shell/MainWindow.h"
#include "host/project/ProjectFile.h"
#include "host/project/HostResources.h"
#include "host/project/HostTexts.h"
#include "host/project/ShellHelpers.h"
#include "host/project/ShellState.h"
#include "host/links/SimCom.h"
#include "host/shell/SimWindow.h"
#include "host/scripts/ProgramRun.h"
#include "host/scripts/TestScripts.h"
#include "host/project/TrendDefinition.h"
#include "host/project/Trends.h"
#include "host/shell/ValueDialogs.h"
#include "platform/Clock.h"
#include "platform/FileText.h"
#include "platform/Profile.h"
#include "platform/widgets/MessageBox.h"
#include "runtime/device/SystemBlock.h"

namespace {

const char* Ini() { return Shell.iniFile.c_str(); }

// The option as the command line writes it (" /scale=") against one
// argument: a switch with a trailing blank must match the whole argument,
// one without it the argument's start; an option with '=' gives the rest.
bool MatchArgument(const std::string& option, const std::string& argument, std::string* value) {
  std::string core = option;
  const bool whole = !core.empty() && core.back() == ' ';
  while (!core.empty() && core.front() == ' ') core.erase(core.begin());
  while (!core.empty() && core.back() == ' ') core.pop_back();
  const std::string folded = plat::FoldCase(argument);
  if (folded.compare(0, core.size(), core) != 0) return false;
  if (core.back() == '=') {
    if (value) *value = argument.substr(core.size());
    return true;
  }
  return whole ? folded.size() == core.size() : true;
}

std::vector<bool> g_taken;

// Takes the first argument that matches; blanks it out of the command line
// kept in SharedState for the scripts.
bool TakeArgument(const char* option, std::string* value) {
  for (std::size_t i = 0; i < Shell.args.size(); ++i) {
    if (!MatchArgument(option, Shell.args[i], value)) continue;
    g_taken[i] = true;
    std::string ignored;
    TakeOption(Shared->commandLine, option, std::strchr(option, '=') ? &ignored : nullptr);
    return true;
  }
  return false;
}

void BuildCommandLine() {
  std::string line = " ";
  for (std::size_t i = 0; i < Shell.args.size(); ++i) line += (i ? " " : "") + Shell.args[i];
  line += " ";
  const QByteArray lower = QString::fromStdString(line).toLower().toUtf8();
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(lower.size()), sizeof Shared->commandLine - 2);
  std::memcpy(Shared->commandLine, lower.constData(), n);
  // A cut line still ends in a blank so that a whole-word option matches.
  Shared->commandLine[n] = ' ';
  Shared->commandLine[n + 1] = 0;
  g_taken.assign(Shell.args.size(), false);
}

int ClampZoom(int zoom) { return zoom <= 70 ? 70 : zoom >= 400 ? 400 : zoom; }

bool ReadOptions() {
  SharedState& s = *Shared;
  if (TakeArgument(" /external ", nullptr)) s.externalMode = 1;
  Shell.noStretch =
      TakeArgument(" /nostretch", nullptr) ? 1 : plat::GetPrivateProfileInt("Settings", "Stretch", 1, Ini()) == 0;
  std::string scale;
  int zoom = TakeArgument(" /scale=", &scale) ? std::atoi(scale.c_str()) : 0;
  if (zoom == 0) zoom = plat::GetPrivateProfileInt("Settings", "Zoom", 100, Ini());
  Shell.tradeFair = TakeArgument(" /messedemo ", nullptr) ? 1 : 0;
  if (Shell.tradeFair) {
    zoom = 100;
    s.viewIo = s.viewComm = 0;
  } else {
    s.viewIo = plat::GetPrivateProfileInt("Settings", "ViewIO", 0, Ini()) != 0;
    s.viewComm = plat::GetPrivateProfileInt("Settings", "ViewCOM", 0, Ini()) != 0;
  }
  Shell.zoom = ClampZoom(zoom);
  if (!s.viewIo) s.viewComm = 0;
  const int language = plat::GetPrivateProfileInt("Settings", "Language", 0, Ini());
  s.language = static_cast<std::uint16_t>(language >= 0 && language <= 2 ? language : 0);
  Shell.stepStarted = 0;
  TakeArgument(" /inpfile=", &Shell.inputScript);
  TakeArgument(" /outfile=", &Shell.outputScript);
  LoadRecentFiles(Shell.iniFile);
  if (TakeArgument(" /german ", nullptr)) s.language = 0;
  if (TakeArgument(" /english ", nullptr)) s.language = 1;
  if (TakeArgument(" /french ", nullptr)) s.language = 2;
  plat::SetMessageBoxLanguage(s.language);
  return true;
}

// Any file the system knows by that name, of any kind: a folder or a FIFO
// named as the project is the project, refused with the reason when it is
// opened.
bool ExistingFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

// One box for every argument that is neither an option, nor the word turbo,
// nor an existing file; a script keyword is told where it belongs.
void ReportUnknownArguments(const std::vector<std::string>& unknown) {
  if (unknown.empty()) return;
  std::string text;
  for (const std::string& argument : unknown) {
    const Tri& form = IsScriptKeyword(argument) ? TXT_SCRIPT_WORD_ARGUMENT : TXT_UNKNOWN_ARGUMENT;
    if (!text.empty()) text += "\n";
    text += QString::fromUtf8(Lang(form)).replace("%s", QString::fromStdString(argument)).toStdString();
  }
  plat::MessageBox(nullptr, text, Lang(TXT_FILE_BOX_TITLE), plat::MB_OK | plat::MB_ICONEXCLAMATION);
}

// An argument that begins with '/' and looks like a path: a further '/' in
// it, with no '=' before that '/'. "/outfil=/home/me/x.rec" is a mistyped
// option with a value, not a path.
bool LooksLikePath(const std::string& argument) {
  const std::size_t slash = argument.find('/', 1);
  return slash != std::string::npos && argument.find('=') > slash;
}

// The project is the first argument left by the options that does not begin
// with '/', whether or not it names a file: a mistyped name is then told as
// a project that could not be read. On this system a path may begin with
// '/' too, so such an argument is taken as the project when it looks like a
// path or names an existing file; any other is an unknown option, an option
// with a value among them (a mistyped one, or one given twice), so that it
// never hides the real project behind it. A script keyword that names no
// file is told where it belongs rather than taken as the project. Arguments
// after the project are ignored; those that name no file go to *unknown with
// the unknown options.
std::string ProjectArgument(std::vector<std::string>* unknown) {
  std::string project;
  for (std::size_t i = 0; i < Shell.args.size(); ++i) {
    const std::string& argument = Shell.args[i];
    if (g_taken[i] || argument.empty() || IsTurboArgument(argument)) continue;
    const bool exists = ExistingFile(argument);
    const bool path = argument[0] != '/' ? exists || !IsScriptKeyword(argument) : exists || LooksLikePath(argument);
    if (path && project.empty())
      project = argument;
    else if (!exists)
      unknown->push_back(argument);
  }
  return project;
}

void OpenCommandLineProject(const std::string& project) {
  // Whether it opens or not, it stands in for the most recent project: the
  // main window does not auto-load that one in its place.
  Shell.commandLineProject = !project.empty();
  if (!project.empty() && OpenProject(nullptr, project)) {
    Shell.projectFileName = project;
    return;
  }
  // The run goes on with the defaults; an unattended one ends with 1.
  if (!project.empty()) MarkRunFailure();
  LoadProject(nullptr);
  Shell.projectFileName.clear();
  Shared->projectPath[0] = 0;
}

// A signal during the start-up ends it at the next of these checks, before
// the main window exists: nothing of the stored settings was taken into a
// window yet, so they stay as they are and only "Valid" goes back to 1 (the
// run was told to end; it did not fail, so the next start keeps them).
bool StartInterrupted() {
  if (!QuitSignalArrived()) return false;
  DestroyTrends();
  plat::WritePrivateProfileString("Settings", "Valid", "1", Ini());
  SetStartFailure("ended by a signal");
  return true;
}

int SplashTime() {
  const int t = plat::GetProfileInt("COMPATIBILITY", "QM2911", 5000);
  // A negative time would wait for ever.
  return t > 0 ? t : 0;
}

}  // namespace

std::string ReadCommandLine(std::vector<std::string>* unknown) {
  BuildCommandLine();
  ReadOptions();
  std::vector<std::string> ignored;
  return ProjectArgument(unknown ? unknown : &ignored);
}

void InitIniFile() {
  std::string name = QString::fromStdString(FileName(Shell.programPath)).toLower().toStdString();
  if (name.empty()) name = "emu63.ini";
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  Shell.programNameSuffix = name.size() > 7 ? name.substr(7) : std::string();
  Shell.iniFile = name + ".INI";
  if (plat::GetPrivateProfileInt("Settings", "Valid", 0, Ini()) == 0) {
    plat::WritePrivateProfileString("Settings", nullptr, nullptr, Ini());
    plat::WritePrivateProfileString("Recent File List", nullptr, nullptr, Ini());
  }
  plat::WritePrivateProfileString("Settings", "Valid", "0", Ini());
}

int ShowSplash(int bitmapId, int milliseconds, const char* text) {
  QPixmap picture = HostPicture(bitmapId);
  if (picture.isNull() || picture.width() < 350 || picture.height() < 250) return 0;
  if (text != nullptr) {
    QPainter painter(&picture);
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setPixelSize(30);
    painter.setFont(font);
    const QString t = QString::fromUtf8(text);
    const QRect extent = painter.fontMetrics().boundingRect(t);
    const int l = std::max(extent.width(), extent.height());
    const int x = picture.width() - 44, y = (picture.height() + l) / 2;
    for (int pass = 0; pass < 2; ++pass) {
      painter.save();
      painter.translate(x - 2 * pass, y - 2 * pass);
      painter.rotate(-90);
      painter.setPen(pass == 0 ? Qt::black : Qt::red);
      painter.drawText(0, 0, t);
      painter.restore();
    }
  }
  QLabel splash(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  splash.setFrameStyle(QFrame::Box | QFrame::Plain);
  splash.setLineWidth(1);
  splash.setPixmap(picture);
  splash.adjustSize();
  if (QScreen* screen = QGuiApplication::primaryScreen())
    splash.move(screen->geometry().center() - splash.rect().center());
  splash.show();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Paint once; the wait itself handles no messages.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  const std::uint32_t start = plat::GetTickCount();
  // A signal ends the wait at once (the start-up then ends).
  while (plat::GetTickCount() - start < static_cast<std::uint32_t>(milliseconds) && !QuitSignalArrived())
    QThread::msleep(10);
  QApplication::restoreOverrideCursor();
  return 1;
}

QWidget* StartShell() {
  InitIniFile();
  char cwd[4096];
  Shell.startDirectory = getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) : std::string();
  if (Shell.startDirectory.size() > 1) Shell.startDirectory += '/';
  AllocateSharedBlocks();
  Shared->instance = static_cast<HostInstanceHandle>(getpid());
  std::vector<std::string> unknown;
  const std::string project = ReadCommandLine(&unknown);
  SetLanguageTexts();
  CreateControllerTrends();
  LoadDefaultImage();
  ReportUnknownArguments(unknown);
  if (StartInterrupted()) return nullptr;
  OpenCommandLineProject(project);
  if (StartInterrupted()) return nullptr;

  const int splash = SplashTime();
  if (splash != 0) {
    std::uint32_t packed = GetFileVersionText(nullptr);
    if (!ShowSplash(147, splash, (packed & 0xFF) == 0 ? Lang(TXT_BETA) : nullptr)) {
      SetStartFailure("the splash picture could not be shown");
      return nullptr;
    }
  }
  if (StartInterrupted()) return nullptr;
  CMainWindow* window = CreateMainWindow();
  if (Shell.tradeFair) {
    window->setWindowFlag(Qt::FramelessWindowHint, true);
  } else {
    const SharedState& s = *Shared;
    QSize size = s.viewComm ? QSize(790, 640) : s.viewIo ? QSize(790, 520) : QSize(392, 391);
    if (QScreen* screen = QGuiApplication::primaryScreen(); screen && screen->geometry().width() == 640)
      size = QSize(322, 321);
    window->resize(size);
  }
  CreateValueDialogs(window->Client());
  SetLanguageTexts();
  ResetSimCom();
  OpenSimCom(10, Shared->deviceAddress, "Class::Tq63Main");
  SetSimComMonitors(CommMonitor(1001), CommMonitor(1002));
  OpenTestScripts();
  UpdateTitle();
  RestoreWindowPlacement(window, Shell.showCommand, "Settings", "WindowPos", Shell.iniFile);
  if (Shell.tradeFair) window->showFullScreen();
  return window;
}
