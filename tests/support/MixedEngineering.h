// The full mixed engineering the speed figures are taken on: every block
// number the catalogue allows is filled.
//
//   blocks     content
//   61..96     the unit's I/O: AINP1, AINP3..AINP6, OUT1..OUT5, DINPUT,
//              DIGOUT, LED (13 blocks)
//   1..10      L1WRIT, feeding the general blocks
//   11..20     L1READ, reading general blocks' outputs
//   100        CONTR coupled to the plant (OUT1 drives it)
//   101        CONTR+ as its slave (OUT2 drives it)
//   102..450   general blocks of 15 types in turn, each fed by the last block
//              before it with an analog (digital) output
//
// Grouped: every chain block in time group 1, so that every block runs in
// every cycle. Spread: the chain blocks over the 15 time groups in turn.
//
// With the larger blocks, 446..450 hold an APROGD and the APROG running it,
// a DPROGD and the DPROG running it (both run by digital input 1 through
// DINPUT) and a DUROV on the last general block's output, in place of
// general blocks.
#pragma once

#include <string>

enum class MixedGroups { AllInGroupOne, Spread };
enum class MixedContent { GeneralOnly, WithLargerBlocks };

// The engineering in the EngineeringBuilder's description form.
std::string MixedEngineering(MixedGroups groups, MixedContent content = MixedContent::GeneralOnly);

// The general types of blocks 102..450, in the order they take turns.
extern const char* const MIXED_GENERAL_TYPES[15];
