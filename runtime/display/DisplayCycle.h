// The device's display cycle: the display initialisation at start-up and the
// cycle that runs the shown page, follows the run state, the engineering and
// the language, and redraws the changed fields.
#pragma once

void InitDisplay();
void DisplayCycle();
