/*
 * Keeps trends in a process-wide map and exposes them through plain functions keyed by handle,
 * also bundled in one function table. Calls on an existing trend look its handle up first; an
 * unknown one yields 0 or null. Samples and settings live in the trend's state whether or not a
 * window exists, and the window is made when first asked for. The map has no lock, so calls belong
 * on one thread, the GUI thread once widgets are involved.
 */
#include "platform/trend/TrendRecorder.h"

#include <QApplication>
#include <QPointer>
#include <cstring>
#include <map>
#include <memory>

#include "platform/Clock.h"
#include "platform/trend/TrendWindow.h"

namespace {

struct Trend {
  Trend(std::uint32_t intervalMs, std::uint32_t samples, int analogCount, int digitalCount)
      : state(intervalMs, samples, analogCount, digitalCount) {}
  trend::TrendState state;
  // Turns null by itself when the widget is deleted elsewhere, so the next Window() call makes a
  // new one.
  QPointer<trend::CTrendWnd> window;
  int dialogs = 0;  // channel dialogs running on this trend
};

std::map<TrendHandle, std::unique_ptr<Trend>> g_trends;
// 0 marks failure, so handles start at 1 and creation is refused if the counter ever comes round
// to 0.
TrendHandle g_nextHandle = 1;

Trend* Find(TrendHandle handle) {
  const auto it = g_trends.find(handle);
  return it == g_trends.end() ? nullptr : it->second.get();
}

// A plain QCoreApplication does not count, since widgets need a QApplication.
bool HaveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// For example, 01:02:03.004 gives ((60 + 2) * 60 + 3) * 1000 + 4 = 3723004.
std::int64_t MsOfDayNow() {
  const plat::LocalTime t = plat::LocalNow();
  return ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000 + t.millisecond;
}

// Widgets only exist once there is an application object to own them.
trend::CTrendWnd* Window(TrendHandle handle, Trend& t) {
  if (!t.window && HaveWidgets()) t.window = new trend::CTrendWnd(handle);
  return t.window;
}

void Refresh(Trend& t) {
  if (t.window) t.window->Refresh();
}

}  // namespace

namespace trend {
// The pointer is borrowed and ends with VqTrendDestroy; look it up again after running an event
// loop.
TrendState* FindTrend(TrendHandle handle) {
  Trend* t = Find(handle);
  return t ? &t->state : nullptr;
}
}  // namespace trend

TrendHandle VqTrendCreate(std::uintptr_t, int, std::uint32_t intervalMs, std::uint32_t samples, std::uint32_t,
                          int analogCount, int digitalCount) {
  // Checked before the counter moves, so a refused call uses up no handle.
  if (!trend::CreationInBounds(intervalMs, samples, analogCount, digitalCount) || g_nextHandle == 0) return 0;
  const TrendHandle handle = g_nextHandle++;
  auto t = std::make_unique<Trend>(intervalMs, samples, analogCount, digitalCount);
  t->state.startMsOfDay = MsOfDayNow();
  g_trends.emplace(handle, std::move(t));
  return handle;
}

int VqTrendDestroy(TrendHandle handle) {
  Trend* t = Find(handle);
  if (t == nullptr) return 0;
  if (t->window) {
    // A channel dialog may still run inside the window's menu handling:
    // then the window goes once control is back in the event loop.
    t->window->hide();
    if (t->dialogs > 0) {
      t->window->deleteLater();
    } else {
      delete t->window.data();
    }
  }
  // The state goes at once, so FindTrend returns null for this handle even while the window still
  // awaits deletion.
  g_trends.erase(handle);
  return 1;
}

int VqTrendReset(TrendHandle handle) {
  Trend* t = Find(handle);
  if (t == nullptr) return 0;
  // Title, language and channel settings survive a reset.
  t->state.samples.Clear();
  t->state.startMsOfDay = MsOfDayNow();
  Refresh(*t);
  return 1;
}

int VqTrendSetTitle(TrendHandle handle, const char* utf8Title) {
  Trend* t = Find(handle);
  if (t == nullptr || utf8Title == nullptr) return 0;
  // Reads at most 256 bytes, so a longer title is cut there, counted in bytes rather than
  // characters.
  t->state.title.assign(utf8Title, strnlen(utf8Title, 256));
  Refresh(*t);
  return 1;
}

int VqTrendSetLanguage(TrendHandle handle, int language) {
  Trend* t = Find(handle);
  if (t == nullptr) return 0;
  // An unknown language such as 3 becomes 0, and the call still succeeds.
  t->state.language = language >= 0 && language <= 2 ? language : 0;
  Refresh(*t);
  return 1;
}

int VqTrendSetChannelConfig(TrendHandle handle, const TrendChannelConfig* config, const TrendViewConfig* view) {
  Trend* t = Find(handle);
  if (t == nullptr || config == nullptr || view == nullptr || config->Size() != TrendChannelConfig::kSize ||
      view->Size() != TrendViewConfig::kSize) {
    return 0;
  }
  // Only the channel settings are stored; the view is checked for its size and otherwise ignored.
  std::memmove(&t->state.config, config, sizeof *config);
  Refresh(*t);
  return 1;
}

int VqTrendGetChannelConfig(TrendHandle handle, TrendChannelConfig* config, TrendViewConfig* view) {
  Trend* t = Find(handle);
  if (t == nullptr || config == nullptr || view == nullptr || config->Size() != TrendChannelConfig::kSize ||
      view->Size() != TrendViewConfig::kSize) {
    return 0;
  }
  std::memmove(config, &t->state.config, sizeof *config);
  // No view settings are kept, so the caller gets zeros with the size stamped back in.
  std::memset(view, 0, sizeof *view);
  view->SetSize(TrendViewConfig::kSize);
  return 1;
}

int VqTrendCycle(TrendHandle handle, const float* analog, const std::uint8_t* digital, int) {
  Trend* t = Find(handle);
  // A null array is accepted when the trend has no channels of that kind.
  if (t == nullptr || (analog == nullptr && t->state.analogCount > 0) ||
      (digital == nullptr && t->state.digitalCount > 0)) {
    return 0;
  }
  t->state.samples.Append(analog, digital);
  // A hidden window is skipped, as VqTrendShowFrame refreshes it before showing.
  if (t->window && t->window->isVisible()) t->window->View()->update();
  return 1;
}

int VqTrendShowFrame(TrendHandle handle, int showCommand) {
  Trend* t = Find(handle);
  if (t == nullptr) return 0;
  // Hiding never creates a window and succeeds without one.
  if (showCommand == 0) {
    if (t->window) t->window->hide();
    return 1;
  }
  trend::CTrendWnd* w = Window(handle, *t);
  if (w == nullptr) return 0;
  w->Refresh();
  w->show();
  w->raise();
  return 1;
}

int VqTrendChannelConfigDialog(TrendHandle handle) {
  Trend* t = Find(handle);
  if (t == nullptr || !HaveWidgets()) return 0;
  trend::CTrendChannelDlg dialog(t->state);
  // Tells VqTrendDestroy to defer the window's deletion while exec() runs its nested event loop.
  ++t->dialogs;
  const int result = dialog.exec();
  // The host's step timer runs on during the dialog; it may have destroyed
  // the trend or changed its configuration. Only the user's edits apply.
  t = Find(handle);
  if (t == nullptr) return 0;
  // Lowered before the result is looked at, so a cancelled dialog is uncounted too.
  --t->dialogs;
  if (result != QDialog::Accepted) return 0;
  dialog.ApplyTo(t->state.config);
  Refresh(*t);
  return 1;
}

int VqTrendIsVisible(TrendHandle handle) {
  Trend* t = Find(handle);
  return t != nullptr && t->window && t->window->isVisible() ? 1 : 0;
}

const TrendRecorderApi& TrendRecorder() {
  // Entries are matched by position, so their order must follow the struct's members.
  static const TrendRecorderApi api{
      &VqTrendCreate,           &VqTrendDestroy,          &VqTrendReset, &VqTrendSetTitle,  &VqTrendSetLanguage,
      &VqTrendSetChannelConfig, &VqTrendGetChannelConfig, &VqTrendCycle, &VqTrendShowFrame, &VqTrendChannelConfigDialog,
      &VqTrendIsVisible};
  return api;
}

QWidget* VqTrendTestWindow(TrendHandle handle) {
  Trend* t = Find(handle);
  return t ? Window(handle, *t) : nullptr;
}
