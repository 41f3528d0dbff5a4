// libFuzzer target of the window-link entry (built with EMU63_LIBFUZZER and clang).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "LinkFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string fault = FuzzWindowLink(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "window link: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
