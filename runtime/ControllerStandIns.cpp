// Stand-in for the controller blocks' status-byte accessor until the
// controllers land: no status bytes, no kind byte.
#include "runtime/LaterServices.h"

bool ControllerStatusByteOffsets(std::int16_t, std::uint32_t*) { return false; }
bool ControllerKindByteOffset(std::int16_t, std::uint32_t*) { return false; }
