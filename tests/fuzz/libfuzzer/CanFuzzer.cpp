// libFuzzer target of the CAN entry (built with EMU63_LIBFUZZER and clang).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CanFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string fault = FuzzCan(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "CAN invariant broken: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
