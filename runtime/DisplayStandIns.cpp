// Neutral stand-ins for the display; see DisplayStandIns.h.
#include "runtime/DisplayStandIns.h"

#include "runtime/DeviceState.h"
#include "runtime/DeviceTexts.h"

DEVICE_STATE(DisplayLine, Layout7Title);
DEVICE_STATE_ARRAY(DisplayLine, Layout7Lines, LAYOUT7_LINES);

void ShowBootBitmap() {}
// The real set-up also selects the text table of the language.
void InitDisplay() { SelectTextLanguage(); }
int SelectDisplayLayout(int, int) { return 0; }
int RedrawDisplayFields(int full) { return full; }
