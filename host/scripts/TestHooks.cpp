#include "host/scripts/TestHooks.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Clock.h"
#include "platform/widgets/MessageBox.h"

constinit Hook<void (*)()> EndProgramHook;
constinit Hook<int (*)()> CloseProgramHook;
constinit Hook<QWidget* (*)()> BoxOwnerHook;

namespace {
TestHooks g_hooks;
bool g_read = false;
std::int64_t g_cycles = 0;
int g_exitCode = 0;
int g_signalPipe[2] = {-1, -1};
QSocketNotifier* g_signalNotifier = nullptr;
volatile std::sig_atomic_t g_signalArrived = 0;
bool g_startingUp = false;
bool g_stepsHeld = false;
bool g_endingOnSignal = false;

bool Flag(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && std::strcmp(v, "1") == 0;
}

// Days from 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int* year, int* month, int* day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (*month <= 2));
}

bool DaysInMonthOk(int y, int m, int d) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d >= 1 && d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

// Ends the program without a dialog: open dialogs and menus are cancelled,
// later ones answer at once; the end itself runs once their own event loops
// have returned, in the program's loop.
// During the start-up only the dialogs are cancelled: the start-up sees the
// signal at its next step and ends itself (StartUpEnded serves a signal that
// came after its last step).
void EndOnSignal() {
  g_endingOnSignal = true;
  plat::CancelEveryDialog();
  while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  if (g_startingUp) return;
  if (QThread::currentThread()->loopLevel() > 1) {
    QTimer::singleShot(10, QCoreApplication::instance(), EndOnSignal);
    return;
  }
  EndProgramHook();
}

void OnSignal(int) {
  g_signalArrived = 1;
  const char c = 1;
  if (g_signalPipe[1] >= 0) (void)!write(g_signalPipe[1], &c, 1);
}
}  // namespace

bool ParseFakeClock(const char* text, std::int64_t* epochSeconds) {
  if (text == nullptr || std::strlen(text) != 19) return false;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char tail = 0;
  if (std::sscanf(text, "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6) return false;
  if (text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':') return false;
  if (y < 1970 || y > 9999 || mo < 1 || mo > 12 || !DaysInMonthOk(y, mo, d) || h > 23 || mi > 59 || s > 59)
    return false;
  *epochSeconds =
      DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 + h * 3600 + mi * 60 + s;
  return true;
}

void ReloadTestHooks() {
  g_hooks = TestHooks{};
  const char* clock = std::getenv("EMU63_FAKE_CLOCK");
  if (clock != nullptr && *clock != 0) {
    g_hooks.fakeClock = ParseFakeClock(clock, &g_hooks.fakeEpochSeconds);
    if (!g_hooks.fakeClock)
      std::fprintf(stderr, "emu63: EMU63_FAKE_CLOCK is not of the form YYYY-MM-DD hh:mm:ss; the real clock runs\n");
  }
  g_hooks.quitAtScriptEnd = Flag("EMU63_QUIT_AT_SCRIPT_END");
  g_hooks.noPlugin = Flag("EMU63_NO_PLUGIN");
  g_cycles = 0;
  g_exitCode = 0;
  g_stepsHeld = false;
  g_read = true;
}

const TestHooks& Hooks() {
  if (!g_read) ReloadTestHooks();
  return g_hooks;
}

void CountDeviceCycle() { ++g_cycles; }

HostDateTime HostLocalNow() {
  HostDateTime d{};
  if (Hooks().fakeClock) {
    const std::int64_t ms = g_hooks.fakeEpochSeconds * 1000 + g_cycles * 100;
    const std::int64_t secs = ms / 1000;
    const std::int64_t days = secs / 86400;
    const std::int64_t rest = secs % 86400;
    int y = 0, m = 0, day = 0;
    CivilFromDays(days, &y, &m, &day);
    d.year = static_cast<std::uint16_t>(y);
    d.month = static_cast<std::uint8_t>(m);
    d.day = static_cast<std::uint8_t>(day);
    d.hour = static_cast<std::uint8_t>(rest / 3600);
    d.minute = static_cast<std::uint8_t>(rest / 60 % 60);
    d.second = static_cast<std::uint8_t>(rest % 60);
    d.weekday = static_cast<std::uint8_t>((days + 4) % 7);  // 1970-01-01 was a Thursday
    d.millisecond = static_cast<std::uint16_t>(ms % 1000);
    return d;
  }
  const plat::LocalTime t = plat::LocalNow();
  d.year = static_cast<std::uint16_t>(t.year);
  d.month = static_cast<std::uint8_t>(t.month);
  d.day = static_cast<std::uint8_t>(t.day);
  d.hour = static_cast<std::uint8_t>(t.hour);
  d.minute = static_cast<std::uint8_t>(t.minute);
  d.second = static_cast<std::uint8_t>(t.second);
  d.weekday = static_cast<std::uint8_t>(t.weekday);
  d.millisecond = static_cast<std::uint16_t>(t.millisecond);
  return d;
}

void InstallQuitSignals() {
  if (g_signalPipe[0] < 0) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) return;
    // A full pipe must never block the handler: one byte waiting is enough.
    fcntl(g_signalPipe[1], F_SETFL, fcntl(g_signalPipe[1], F_GETFL) | O_NONBLOCK);
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
  }
  if (QCoreApplication::instance() == nullptr || g_signalNotifier != nullptr) return;
  g_signalNotifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(g_signalNotifier, &QObject::destroyed, [] { g_signalNotifier = nullptr; });
  QObject::connect(g_signalNotifier, &QSocketNotifier::activated, [] {
    char c;
    (void)!read(g_signalPipe[0], &c, 1);
    EndOnSignal();
  });
}

bool QuitSignalArrived() { return g_signalArrived != 0; }

void StartUpBegins() { g_startingUp = true; }

void StartUpEnded() {
  g_startingUp = false;
  if (g_signalArrived && QCoreApplication::instance() != nullptr)
    QTimer::singleShot(0, QCoreApplication::instance(), EndOnSignal);
}

void MarkRunFailure() { g_exitCode = 1; }
int ScriptExitCode() { return g_exitCode; }

void HoldSteps() { g_stepsHeld = true; }
bool EndingOnSignal() { return g_endingOnSignal; }
bool StepsHeld() { return g_stepsHeld; }
