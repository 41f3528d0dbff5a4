// Key and LCD helpers for driving the operating menu of a whole device (no
// GoogleTest inside).
//
//   DeviceHarness dev;
//   dev.Boot(EngineeringBuilder().Blocks("100 ABSV g1"));
//   MenuDriver menu(dev);
//   menu.Press(KEY_DN);
//   menu.ShortOk();
//   EXPECT_EQ(menu.Title(), "Miscell. ...");
//
// Every cycle checks that the rows the device copied into the row image equal
// the conversion of the frame buffer (RowImageWatch); the first difference is
// kept in FrameError().
#pragma once

#include <cstdint>
#include <string>

#include "DeviceHarness.h"
#include "LcdHelpers.h"

class MenuDriver {
 public:
  explicit MenuDriver(DeviceHarness& dev) : dev_(dev) {}

  // One device cycle with the given keys held (AH 1, DN 2, UP 4, OK 8); the
  // row-changed flags are cleared afterwards, as the host does.
  void Cycle(std::uint16_t keys = 0);
  void Cycles(int n, std::uint16_t keys = 0);
  // A free cycle, then one cycle with the key held, then the release cycle.
  void Press(std::uint16_t key);
  // n cycles with the key held (no release).
  void Hold(std::uint16_t key, int n);
  // A free cycle, one OK cycle and the release: a short OK.
  void ShortOk();

  // The title and menu line texts (trailing blanks kept).
  static std::string Title();
  static std::string Line(int line);
  // The display line whose cells carry the cursor (attribute 5), or -1.
  static int CursorLine();
  // The first line whose text starts with prefix, or -1.
  static int FindLine(const std::string& prefix);
  // Selects the row whose line starts with prefix by DN presses (at most
  // `limit`); false when it never comes.
  bool SelectLine(const std::string& prefix, int limit = 60);

  const std::string& FrameError() const { return watch_.FrameError(); }

 private:
  DeviceHarness& dev_;
  RowImageWatch watch_;
};
