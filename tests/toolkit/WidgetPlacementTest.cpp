#include "platform/widgets/WidgetPlacement.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <climits>

using namespace plat;

namespace {

// A normal rectangle with a width and height of 1 up to an int's greatest
// value is set as given, wherever it lies; any other (empty, inverted, or
// one whose size an int cannot hold) leaves the window where it was.
TEST(WidgetPlacement, SetMovesOnlyToARectangleWithASizeAnIntHolds) {
  const QRect before(5, 6, 300, 200);
  const struct {
    RECT normal;
    QRect taken;  // null: the window stays
  } cases[] = {
      {{INT_MIN, 0, INT_MAX, 10}, {}},  // a width one beyond an int
      {{0, INT_MIN, 10, INT_MAX}, {}},  // a height one beyond an int
      {{-2, 0, INT_MAX, 10}, {}},       // a width just beyond an int
      {{10, 20, 10, 320}, {}},          // empty
      {{410, 20, 10, 320}, {}},         // inverted
      {{10, 320, 410, 20}, {}},         // inverted
      {{100000, -50000, 100400, -49700}, QRect(100000, -50000, 400, 300)},
      {{10, 20, 410, 320}, QRect(10, 20, 400, 300)},
  };
  for (const auto& c : cases) {
    const RECT& r = c.normal;
    QWidget window;
    window.setGeometry(before);
    WINDOWPLACEMENT wp;
    wp.showCmd = SW_SHOWNORMAL;
    wp.rcNormalPosition = r;
    SetWindowPlacement(&window, wp, false);
    EXPECT_EQ(window.geometry(), c.taken.isNull() ? before : c.taken)
        << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    EXPECT_FALSE(window.isVisible());
  }
  // The show command is followed all the same.
  QWidget window;
  window.setGeometry(before);
  WINDOWPLACEMENT wp;
  wp.showCmd = SW_SHOWMINIMIZED;
  wp.rcNormalPosition = {INT_MIN, 0, INT_MAX, 10};
  SetWindowPlacement(&window, wp, true);
  EXPECT_TRUE(window.isMinimized());
  EXPECT_EQ(GetWindowPlacement(&window).rcNormalPosition.right, 305);
}

}  // namespace
