// Stands in for the remote-I/O couplers until they are built: no racks.
#include "runtime/io/Couplers.h"

void ConfigureCouplers(HostInstanceHandle) {}
void ExchangeCouplers() {}
