// Admission checks of a block definition: may this type take this block
// number, this time group, this predecessor? Used when a block is defined over
// the interface and when a stored engineering is loaded.
#pragma once

#include <cstdint>

// True when lo <= block <= hi for one range of the type's allowed numbers;
// false for a type without a list or outside 0..127.
bool CheckBlockNumberAllowed(std::int16_t block, std::int16_t type);
// A fixed type (non-zero key) needs group 0, a chain type 1..15.
bool CheckTimeGroupAllowed(std::int16_t type, std::int16_t group);
// A fixed type needs 0; a chain type allows 0 (head) and 1..450 except 21..55
// and 61..99.
bool CheckPredecessorAllowed(std::int16_t type, std::int16_t predecessor);
