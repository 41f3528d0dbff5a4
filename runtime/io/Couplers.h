// The remote-I/O couplers: what the device cycle needs of them.
//
// The area is not built yet: CouplersStandIn.cpp stands in for it and
// behaves as a unit without racks. The real area deletes the stand-in file,
// keeps this header and provides everything below.
#pragma once

#include "runtime/device/HostServices.h"

// Set-up when the engineering starts, then one exchange per device cycle.
void ConfigureCouplers(HostInstanceHandle instance);
void ExchangeCouplers();
