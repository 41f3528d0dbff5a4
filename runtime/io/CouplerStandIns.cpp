// Stand-ins for the remote-I/O couplers until they land: no racks.
#include "runtime/device/LaterServices.h"

void ConfigureCouplers(HostInstanceHandle) {}
void ExchangeCouplers() {}
