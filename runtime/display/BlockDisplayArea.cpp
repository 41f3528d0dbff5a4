#include "runtime/display/BlockDisplayArea.h"

FunctionTable<EnumStepFn, 128>& EnumStepFunctions() {
  // Indices must stay valid for the life of the process, so the table is not
  // device state and survives ResetDevice.
  static FunctionTable<EnumStepFn, 128> table;
  return table;
}
