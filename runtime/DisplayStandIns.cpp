// Neutral stand-ins for the display; see DisplayStandIns.h.
#include "runtime/DisplayStandIns.h"

#include "runtime/DeviceState.h"
#include "runtime/DeviceTexts.h"

namespace {
DEVICE_STATE(DisplayLine, Layout7Title);
DEVICE_STATE_ARRAY(DisplayLine, Layout7Lines, LAYOUT7_LINES);
}  // namespace

DisplayLine* Layout7TitleBuffer() { return &Layout7Title; }
DisplayLine* Layout7LineBuffers() { return Layout7Lines; }

void ShowBootBitmap() {}
// The real set-up also selects the text table of the language.
void InitDisplay() { SelectTextLanguage(); }
int SelectDisplayLayout(int, int) { return 0; }
int RedrawDisplayFields(int full) { return full; }
