#include "runtime/engine/DeviceState.h"

#include <cstdio>
#include <cstdlib>

namespace {
constexpr int kMaxResets = 1024;

// Function-local so that registration from any translation unit's static
// initialisation finds the table ready.
struct ResetTable {
  DeviceResetFn fns[kMaxResets];
  int count;
};
ResetTable& Table() {
  static ResetTable table{};
  return table;
}
}  // namespace

int RegisterDeviceReset(DeviceResetFn fn) {
  ResetTable& t = Table();
  if (t.count >= kMaxResets) {
    std::fputs("EMU63: too many device state registrations\n", stderr);
    std::abort();
  }
  t.fns[t.count] = fn;
  return t.count++;
}

void ResetDevice() {
  ResetTable& t = Table();
  for (int i = 0; i < t.count; ++i) t.fns[i]();
}
