// libFuzzer target of the Emu63CommandLine entry (built with EMU63_LIBFUZZER and clang).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "SettingsFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string fault = FuzzEmu63CommandLine(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "fault: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
