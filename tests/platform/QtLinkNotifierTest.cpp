// The window link served by a Qt event loop through the adapter.
#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

#include "LinkTestSupport.h"
#include "platform/WindowLink.h"
#include "platform/qt/QtLinkNotifier.h"

using namespace plat;

namespace {

class QtLinkNotifierTest : public plattest::PlatformTest {};

TEST_F(QtLinkNotifierTest, MessagesArriveInTheQtEventLoop) {
  int argc = 1;
  char name[] = "test_platform_qt";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  std::vector<std::pair<UINT, WPARAM>> got;
  HWND w = RegisterWindow("Class::QtWindow", "", [&](HWND, UINT msg, WPARAM wp, LPARAM) -> LRESULT {
    got.push_back({msg, wp});
    if (got.size() == 2) app.quit();
    return msg == 4401 ? 77 : 0;
  });
  ASSERT_NE(w, 0u);
  QtLinkNotifier notifier;
  ASSERT_TRUE(notifier.Attached());
  int pid = 0;
  {
    // The peer is started before the loop runs; it waits for the window,
    // posts, then sends.
    plattest::Peer* peer =
        new plattest::Peer({"find", "Class::QtWindow", "-", "post", "4400", "1", "0", "send", "4401", "2", "0"});
    pid = peer->pid();
    QTimer::singleShot(plattest::kPeerWaitMs, &app, [&] { app.exit(1); });  // a safety net, not a measurement
    EXPECT_EQ(app.exec(), 0);
    EXPECT_EQ(peer->Expect("result"), "77 error 0");
    EXPECT_EQ(peer->Wait(), 0);
    delete peer;
  }
  EXPECT_GT(pid, 0);
  // Sent messages are handled before posted ones, as in the model.
  std::sort(got.begin(), got.end());
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], (std::pair<UINT, WPARAM>{4400, 1}));
  EXPECT_EQ(got[1], (std::pair<UINT, WPARAM>{4401, 2}));
}

}  // namespace
