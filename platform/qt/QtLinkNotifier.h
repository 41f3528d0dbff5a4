// Joins the window link to a Qt event loop: messages sent or posted to this
// process's windows are handled on the Qt thread, between Qt's own events.
//
// Create one after the application object; it watches the link's event
// descriptor (LinkEventFd) with a socket notifier and runs PumpMessages(0)
// whenever it turns readable. Call Reattach() after CloseLink(), because the
// descriptor changes with a new link.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace plat {

class QtLinkNotifier : public QObject {
 public:
  explicit QtLinkNotifier(QObject* parent = nullptr);
  // False when the link could not be opened (GetLastErrorText says why).
  bool Attached() const { return notifier_ != nullptr; }
  bool Reattach();

 private:
  void Pump();
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace plat
