/*
 * Turns readiness of the link's descriptor into PumpMessages calls on the Qt event loop.
 */
#include "platform/qt/QtLinkNotifier.h"

#include <QSocketNotifier>

#include "platform/WindowLink.h"

namespace plat {

QtLinkNotifier::QtLinkNotifier(QObject* parent) : QObject(parent) { Reattach(); }

bool QtLinkNotifier::Reattach() {
  // The old notifier goes first, so a failed reattach leaves Attached() false.
  delete notifier_;
  notifier_ = nullptr;
  int fd = LinkEventFd();
  if (fd < 0) return false;
  notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &QtLinkNotifier::Pump);
  return true;
}

void QtLinkNotifier::Pump() { PumpMessages(0); }

}  // namespace plat
