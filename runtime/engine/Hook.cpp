#include "runtime/engine/Hook.h"

#include <cstdio>
#include <cstdlib>

void HookRegisteredTwice() {
  std::fprintf(stderr, "EMU63: a hook registered twice\n");
  std::abort();
}
