// The host's clock: the local time the device's real-time clock and the
// recording's header read. It is the system's wall clock, or, with the test
// hook EMU63_FAKE_CLOCK (TestHooks.h), a clock that stands at the hook's
// instant and moves on only as device cycles run:
//
//   clock     local time
//   system    the system's local time (plat::LocalNow)
//   fake      the hook's instant + 100 ms per device cycle counted since the
//             hooks were last read (weekday and milliseconds follow)
#pragma once

#include "runtime/engine/HostServices.h"

// One device cycle ran: the fake clock moves on by 100 ms. The simulation
// window counts each cycle it runs.
void CountDeviceCycle();
// The local time: the fake clock when set, else the system's.
HostDateTime HostLocalNow();
// The cycles counted so far are forgotten: the fake clock stands at its
// instant again. The simulation window calls it at its creation.
void ResetDeviceCycles();
