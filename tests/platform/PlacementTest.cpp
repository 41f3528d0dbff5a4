#include "platform/Placement.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using plat::RECT;

// A screen holds coordinates of -32767..32767 and sizes of 1..32767: an
// edge or a size one past either end, an empty or inverted rectangle and
// one whose size overflows an int are no window's.
TEST(Placement, ScreenCouldHoldSizesOfOneToTheLimitWithEdgesInside) {
  const struct {
    RECT r;
    bool held;
  } cases[] = {
      {{10, 20, 410, 320}, true},
      {{-32767, -32767, 0, 0}, true},
      {{0, 0, 32767, 32767}, true},
      {{32766, -32767, 32767, -32766}, true},
      {{0, 0, 1, 1}, true},
      {{INT_MIN, 0, INT_MAX, 10}, false},
      {{0, INT_MIN, 10, INT_MAX}, false},
      {{-32767, 0, 1, 10}, false},       // 32768 wide
      {{0, -32767, 10, 1}, false},       // 32768 high
      {{-32768, 0, -32700, 10}, false},  // left edge
      {{0, -32768, 10, -32700}, false},  // top edge
      {{32700, 0, 32768, 10}, false},    // right edge
      {{0, 32700, 10, 32768}, false},    // bottom edge
      {{10, 20, 10, 320}, false},
      {{10, 20, 410, 20}, false},
      {{410, 20, 10, 320}, false},
      {{10, 320, 410, 20}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(plat::ScreenCouldHold(c.r), c.held)
        << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom;
}

}  // namespace
