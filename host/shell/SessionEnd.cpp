#include "host/shell/SessionEnd.h"

#include <QApplication>
#include <QSessionManager>

#include "host/shell/MainWindow.h"
#include "host/project/ShellState.h"
#include "platform/widgets/MessageBox.h"

int QueryEndSession(bool interactionAllowed) {
  if (MainWindow() == nullptr || Shared == nullptr) return 1;
  // Nobody may be asked: nothing is written without an answer.
  if (!interactionAllowed && !plat::DialogsUnattended()) return 1;
  return ConfirmSaveChanges(MainWindow());
}

namespace {

// The last session save answered (its key) and its answer: commit data and
// save state of one save come with one key, and the user is asked once.
QString g_answeredKey;
int g_answer = 1;

void OnSessionRequest(QSessionManager& manager) {
  const QString key = manager.sessionKey();
  if (key.isEmpty() || key != g_answeredKey) {
    g_answer = QueryEndSession(manager.allowsInteraction());
    g_answeredKey = key;
  }
  if (g_answer == 0) manager.cancel();
  manager.release();
}

// The session manager ends the program with a quit event, which would close
// the main window as the user does and ask again: once the session's
// request was answered, the program ends without a second prompt.
class SessionQuitFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != QCoreApplication::instance() || event->type() != QEvent::Quit) return false;
    if (g_answeredKey.isEmpty() || g_answer == 0 || MainWindow() == nullptr) return false;
    EndMainWindow();
    return true;
  }
};

}  // namespace

void InstallSessionEndHandler() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (app == nullptr) return;
#ifndef QT_NO_SESSIONMANAGER
  QObject::connect(app, &QGuiApplication::commitDataRequest, app, OnSessionRequest, Qt::DirectConnection);
  QObject::connect(app, &QGuiApplication::saveStateRequest, app, OnSessionRequest, Qt::DirectConnection);
  app->installEventFilter(new SessionQuitFilter(app));
#endif
  // The session manager ends the program through the event loop: end as
  // a program told to terminate does, while the main window still stands.
  QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] {
    if (MainWindow() != nullptr) EndMainWindow();
  });
}
