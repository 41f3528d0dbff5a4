/*
 * Advances the title by one step per 50 calls, with its position kept in Display.cycle between
 * calls. A step searches onward for the next set trigger and writes that text, or returns to the
 * saved title when none is left.
 */
#include "runtime/display/InfoTitle.h"

#include <cstring>

#include "runtime/display/BlockDisplayArea.h"
#include "runtime/display/DisplayTypes.h"

namespace {

constexpr int INFO_BLOCK = 97;
constexpr int INFO_TRIGGERS = 22;  // u8[12] after the display-area head
constexpr int INFO_TEXTS = 34;     // char[12][16]
constexpr int INFO_COUNT = 12;

}  // namespace

void RotateInfoTitle() {
  unsigned char* area = BlockDisplayAreaOf(INFO_BLOCK);
  if (area == nullptr) return;
  DisplayCycleState& c = Display.cycle;
  if (++c.rotationCounter < 50) return;
  c.rotationCounter = 0;
  // Texts count from 1, and 0 means the saved title. From 3, with trigger 4 clear and 5 set, text
  // 5 comes next.
  int index = c.rotationIndex + 1;
  while (index <= INFO_COUNT && area[INFO_TRIGGERS + index - 1] == 0) ++index;
  if (index <= INFO_COUNT && area[0] == 0) {
    c.rotationIndex = static_cast<std::uint16_t>(index);
    unsigned char* title = Layout7Title.text;
    std::memset(title, 0, DISPLAY_LINE_CHARS);
    std::memset(title, GLYPH_MARKER, 4);
    title[4] = ' ';
    const unsigned char* text = area + INFO_TEXTS + 16 * (index - 1);
    for (int i = 0; i < 16; ++i) title[5 + i] = text[i] != 0 ? text[i] : ' ';
  } else {
    c.rotationIndex = 0;
    std::memcpy(Layout7Title.text, Display.menu.savedTitle, DISPLAY_LINE_CHARS);
    Layout7Title.text[DISPLAY_LINE_CHARS - 1] = 0;
  }
  Layout7Title.changed = 1;
}
