// The STATUS block (blocks/STATUS.cpp): what the rest of the device needs of
// it.
//
// STATUS owns DeviceLockFlags (declared with the device status): flags 1..3
// restrict the operating menus, flag 4 refuses interface writes. It also sets
// the text-set selector that picks the language of chained TEXT blocks.
#pragma once

#include "runtime/engine/DeviceStatus.h"

// The STATUS block's text-set selector (its analog input 1 truncated toward
// zero at its last calc; 0 without the block).
int StatusTextSetSelector();
