/*
 * Reports a bad start-up registration on stderr and aborts, so the caller never goes on to
 * overwrite the earlier entry.
 */
#include "runtime/engine/Hook.h"

#include <cstdio>
#include <cstdlib>

void HookRegisteredTwice() {
  std::fprintf(stderr, "EMU63: a hook registered twice\n");
  std::abort();
}

void RowRegisteredTwice(const char* what, int type) {
  std::fprintf(stderr, "EMU63: %s of type %d registered twice or out of range\n", what, type);
  std::abort();
}
