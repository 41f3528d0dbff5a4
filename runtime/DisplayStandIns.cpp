// Neutral stand-ins for the display; see DisplayStandIns.h.
#include "runtime/DisplayStandIns.h"

#include "runtime/DeviceState.h"

DEVICE_STATE(DisplayLine, Layout7Title);
DEVICE_STATE_ARRAY(DisplayLine, Layout7Lines, LAYOUT7_LINES);

void ShowBootBitmap() {}
void InitDisplay() {}
int SelectDisplayLayout(int, int) { return 0; }
int RedrawDisplayFields(int full) { return full; }
