#include "runtime/display/BlockDisplayArea.h"

#include "runtime/engine/BlockTypes.h"

FunctionTable<EnumStepFn, 128>& EnumStepFunctions() {
  // Indices must stay valid for the life of the process, so the table is not
  // device state and survives ResetDevice.
  static FunctionTable<EnumStepFn, 128> table;
  return table;
}

unsigned char* BlockDisplayAreaOf(std::int16_t block) {
  if (block < 0 || block > MAX_BLOCK || !BlockExists(block)) return nullptr;
  return BlockInstanceTable[block].displayArea;
}
