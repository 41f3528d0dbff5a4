// The STATUS block (blocks/STATUS.cpp): what its tests read of it.
//
// The rest of the device reaches the block without naming it: the lock flags
// live with the device status (DeviceLockFlags), and the block registers its
// text-set selector as StatusTextSetSelectorHook (DeviceStatus.h).
#pragma once

#include "runtime/engine/DeviceStatus.h"

// The STATUS block's text-set selector (its analog input 1 truncated toward
// zero at its last calc; 0 without the block).
int StatusTextSetSelector();
