/*
 * Answers three yes-or-no questions about a block definition from the row of its type; a type
 * without a row is refused in all of them, and a non-zero fixedKey separates fixed types from
 * chain types.
 */
#include "runtime/engine/BlockAdmission.h"

#include "runtime/engine/BlockTypes.h"

bool CheckBlockNumberAllowed(std::int16_t block, std::int16_t type) {
  const BlockTypeRow* row = TypeRow(type);
  if (row == nullptr || row->allowed == nullptr) return false;
  // A list holds a few ranges; the bound only guards a list without its end.
  for (int i = 0; i < 64 && row->allowed[i].lo != 0; ++i)
    if (block >= row->allowed[i].lo && block <= row->allowed[i].hi) return true;
  return false;
}

bool CheckTimeGroupAllowed(std::int16_t type, std::int16_t group) {
  const BlockTypeRow* row = TypeRow(type);
  if (row == nullptr) return false;
  if (row->fixedKey != 0) return group == 0;
  return group >= 1 && group <= 15;
}

bool CheckPredecessorAllowed(std::int16_t type, std::int16_t predecessor) {
  const BlockTypeRow* row = TypeRow(type);
  if (row == nullptr) return false;
  if (row->fixedKey != 0) return predecessor == 0;
  if (predecessor == 0) return true;
  if (predecessor < 1 || predecessor > MAX_BLOCK) return false;
  // Tests the number alone, not whether such a block exists: 20, 56, 60 and 100 pass, 21 and 99 do
  // not.
  return !(predecessor >= 21 && predecessor <= 55) && !(predecessor >= 61 && predecessor <= 99);
}
