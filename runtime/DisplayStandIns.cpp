// Neutral stand-in for the display set-up; see DisplayStandIns.h.
#include "runtime/DisplayStandIns.h"

#include "runtime/DeviceTexts.h"

// The real set-up also selects the text table of the language.
void InitDisplay() { SelectTextLanguage(); }
