// libFuzzer target of the PlantTexts entry (built with EMU63_LIBFUZZER and clang).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "PluginFuzzTargets.h"
#include "plantplugin/PlantTexts.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kvx::SetTextDirectory(KVX_TEXT_DIR);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string fault = FuzzPlantTexts(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "fault: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
