// libFuzzer target of the Service entry (built with EMU63_LIBFUZZER and clang).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string fault = FuzzService(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "malformed answer: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
