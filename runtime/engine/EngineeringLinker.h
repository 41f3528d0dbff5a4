// Placement and linking of block instances.
//
// CreateBlockInstance places a new block from its type's template at the fill
// positions of BlockDataPool and BlockWiringPool. LinkEngineering points every
// input slot at its source output (ResolveAllInputs) and hooks every chain
// block into the chain of its time group (BuildBlockChains), building the
// lists of program generators, controllers and L1WRIT blocks on the way.
//
// Results:
//   CreateBlockInstance   0 placed, 131 (POOL_FULL) a pool would overflow
//   ResolveBlockInputs    0 resolved, 1 bad reference, 2 no instance,
//                         8 no template for its type
//   ResolveAllInputs      0, or the number of the first block with a bad reference
//   BuildBlockChains      0, or the last error met:
//                           2 predecessor does not exist
//                           3 predecessor already has a successor
//                           4 a group has successors but no head, or a loop
//                           5 predecessor lies in another time group
//                           6 second head in the same time group
//                           7 time group outside 1..15
//   LinkEngineering       0 linked, 1 failed
#pragma once

#include <cstdint>
#include <iterator>

#include "runtime/engine/BlockTypes.h"

constexpr int PROGRAM_GENERATOR_LIST_SIZE = 40;
constexpr int CONTROLLER_LIST_SIZE = 30;
constexpr int L1WRIT_FLAG_COUNT = 20;
constexpr std::uint16_t LIST_UNUSED = 0xFFFF;
constexpr int TIME_GROUPS = 16;  // 0 (fixed blocks) and 1..15

// The first block of each time group's chain (index 1..15), 0 = none; the
// scheduler runs the chains from here.
extern std::uint16_t ChainHeads[TIME_GROUPS];

// The chains as the scheduler runs them: built by BuildBlockChains when every
// chain is sound, one step per block in chain order, with the block's
// operations and instance taken once, so that a walk costs a few instructions
// per block. Steps of group g are step[first[g]] .. step[first[g + 1] - 1].
// built is 0 while no sound link stands for the present blocks (before a
// link, after a failed one, after anything that places, clears or relinks
// blocks or replaces a type's row): the scheduler then follows the links.
struct ChainStep {
  RunningInstance running;  // the block's key and instance, as CurrentInstance takes them
  BlockCalcFn calc;         // never nullptr: a type without one gets a step that does nothing
  BlockInitFn init;
  std::int16_t block;
};
// The fixed-number blocks run in four phases of the cycle, each over its
// numbers in this order; their steps follow the chains' in the same table,
// phase p at step[fixedFirst[p]] .. step[fixedFirst[p + 1] - 1], one for each
// number whose block exists.
enum FixedPhase : std::uint8_t { FIXED_INPUT, FIXED_BUS, FIXED_SIGNAL, FIXED_OUTPUT, FIXED_PHASES };
inline constexpr std::int16_t FIXED_INPUT_NUMBERS[] = {61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 91};
inline constexpr std::int16_t FIXED_BUS_NUMBERS[] = {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
                                                     33, 34, 35, 36, 37, 38, 39, 40, 51, 98, 99};
inline constexpr std::int16_t FIXED_SIGNAL_NUMBERS[] = {41, 42, 43, 44, 45, 46, 90, 96, 97};
inline constexpr std::int16_t FIXED_OUTPUT_NUMBERS[] = {81, 82, 83, 84, 85, 95};
struct FixedPhaseNumbers {
  const std::int16_t* numbers;
  std::uint16_t count;
};
inline constexpr FixedPhaseNumbers FIXED_PHASE_NUMBERS[FIXED_PHASES] = {
    {FIXED_INPUT_NUMBERS, std::size(FIXED_INPUT_NUMBERS)},
    {FIXED_BUS_NUMBERS, std::size(FIXED_BUS_NUMBERS)},
    {FIXED_SIGNAL_NUMBERS, std::size(FIXED_SIGNAL_NUMBERS)},
    {FIXED_OUTPUT_NUMBERS, std::size(FIXED_OUTPUT_NUMBERS)}};

struct ChainStepTable {
  std::uint16_t built;
  std::uint16_t first[TIME_GROUPS + 1];
  std::uint16_t fixedFirst[FIXED_PHASES + 1];
  ChainStep step[MAX_BLOCK];  // chain and fixed numbers are apart: at most one step a block
};
extern ChainStepTable ChainSteps;
// The operation of a step whose type has none.
void NoBlockOperation();
// Marks the steps stale (the scheduler follows the links until the next
// sound link).
inline void ForgetChainSteps() { ChainSteps.built = 0; }

extern std::uint16_t ProgramGeneratorList[PROGRAM_GENERATOR_LIST_SIZE];
extern std::uint16_t ControllerList[CONTROLLER_LIST_SIZE];
extern std::uint16_t L1WritFlags[L1WRIT_FLAG_COUNT];

// True for 1..20, 56..60 and 100..450.
bool IsChainBlockNumber(std::int32_t block);

std::uint16_t CreateBlockInstance(std::int16_t type, std::int16_t block);
std::uint16_t LinkEngineering();
std::uint16_t ResolveAllInputs();
std::uint16_t ResolveBlockInputs(std::int16_t block);
std::uint16_t BuildBlockChains();
// The three lists in their empty state.
void ClearBlockLists();

// Test hook: replaces a type's row and returns the old one, to be put back
// with the same call. The chain steps built from the old row are forgotten. A
// probe row stands in for the type whose number it takes: it keeps that
// type's role, so the linker lists its blocks as it lists the type's.
BlockTypeRow InstallBlockTypeForTest(int type, const BlockTypeRow& row);
