// Stand-in for the display set-up until the display provides it; delete this
// file and DisplayStandIns.cpp then.
#pragma once

void InitDisplay();
