// Stand-in for the fieldbus data blocks until they are built.
#include "runtime/PendingServices.h"

void ClearFieldbusDataRecords() {}
