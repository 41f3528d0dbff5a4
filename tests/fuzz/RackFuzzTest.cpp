// The bounded fuzz driver of the values VL500 returns to the device: values
// as the rack's panels send them (numbers, marked and failed channels, bit
// patterns), then seeded mutations of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FuzzDriver.h"
#include "RackFuzzTargets.h"
#include "interfaces/Vl500Protocol.h"

namespace {

using namespace fuzzdrive;

// One cycle's answers: every channel of every slot the same value.
File Cycle(std::uint32_t value) {
  File f;
  for (int i = 0; i < 9 * 4; ++i)
    for (int k = 0; k < 4; ++k) f.push_back(static_cast<char>(value >> (8 * k)));
  return f;
}

TEST(RackFuzz, Vl500Values) {
  const std::vector<File> seeds = {
      Cycle(VL_VALUE_MARKED | 12000) + Cycle(VlEncodeAnalog(12.5f, false, false)),
      Cycle(VlEncodeAnalog(-3.0f, true, false)) + Cycle(0xA5),
      Cycle(VlEncodeAnalog(100000.0f, false, true)) + Cycle(0xFFFFFFFFu) + Cycle(0x80000000u),
  };
  const std::vector<File> once = {"", Cycle(0).substr(0, 5),
                                  Cycle(0x7FFFFFFF) + Cycle(1) + Cycle(2) + Cycle(3) + Cycle(4)};
  Drive(FuzzVl500Values, seeds, once, {std::string(4, '\0'), std::string(4, '\xFF'), "\x00\x00\x00\x80", "\xE0\x2E"},
        61, 1000);
}

}  // namespace
