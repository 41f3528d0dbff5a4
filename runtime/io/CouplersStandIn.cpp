// Stands in for the remote-I/O couplers until they are built: no racks.
#include "runtime/io/Couplers.h"

#include "runtime/engine/DeviceState.h"
#include "runtime/io/RemoteIoRecords.h"

void ConfigureCouplers(HostInstanceHandle) {}
void ExchangeCouplers() {}

DEVICE_STATE_ARRAY(VlRackNode, VlRackNodes, VL_RACKS);
