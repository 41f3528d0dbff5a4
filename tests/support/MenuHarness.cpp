/*
 * Drives a device by setting key bits in the shared state and running cycles, and reads the menu
 * back from the global layout 7 texts. Key helpers all end in Cycle, so the row image is checked
 * after every cycle they run.
 */
#include "MenuHarness.h"

#include "LcdHelpers.h"
#include "runtime/device/DeviceCycle.h"
#include "runtime/display/DisplayTypes.h"

void MenuDriver::Cycle(std::uint16_t keys) {
  SharedState& s = dev_.State();
  s.keyBits = keys;
  RunDeviceCycle();
  // Must follow the device cycle: it compares the rows just flagged, then clears the flags.
  watch_.Check(s);
}

void MenuDriver::Cycles(int n, std::uint16_t keys) {
  for (int i = 0; i < n; ++i) Cycle(keys);
}

void MenuDriver::Press(std::uint16_t key) {
  Cycle(0);
  Cycle(key);
  Cycle(0);
}

void MenuDriver::Hold(std::uint16_t key, int n) { Cycles(n, key); }

void MenuDriver::ShortOk() { Press(KEY_OK); }

std::string MenuDriver::Title() { return reinterpret_cast<const char*>(Layout7Title.text); }

std::string MenuDriver::Line(int line) {
  if (line < 0 || line >= LAYOUT7_LINES) return "";
  return reinterpret_cast<const char*>(Layout7Lines[line].text);
}

int MenuDriver::CursorLine() {
  for (int i = 0; i < LAYOUT7_LINES; ++i)
    if (Layout7Lines[i].attribute[0] == ATTR_SELECTED) return i;
  return -1;
}

int MenuDriver::FindLine(const std::string& prefix) {
  for (int i = 0; i < LAYOUT7_LINES; ++i)
    if (Line(i).rfind(prefix, 0) == 0) return i;
  return -1;
}

bool MenuDriver::SelectLine(const std::string& prefix, int limit) {
  // Tests before pressing, so a row already selected costs no key.
  for (int i = 0; i <= limit; ++i) {
    const int c = CursorLine();
    if (c >= 0 && Line(c).rfind(prefix, 0) == 0) return true;
    Press(KEY_DN);
  }
  return false;
}
