// defaultproject FILE: writes the default project (36300 bytes).
//
// Analog input 1 (61) carries the plant's process value, 0..100; the CONTR
// block 100 (continuous, inverse action, range 0..100, Xp 50 %, Tn 40 s,
// Tv 0, setpoint 50) drives OUT1 (81, analog 0..20 mA) and OUT3 (83); the
// built-in plant (Kp 1.0, Tu 5 s, Tg 50 s) closes the loop. The file is
// written from fixed data only, so two runs give the same bytes.
#include <cstdio>
#include <string>

#include "engineering/ProjectWriter.h"

namespace {

constexpr char kEngineering[] =
    "61 AINP1 k1=31 c1=0 c2=100\n"
    // Setpoint 50.0 in the retained words (bytes 10..13: 0x42480000).
    "100 CONTR g1 x1=61.1 f23=50 f25=40 f26=0 w6=0 w7=16968\n"
    "81 OUT1 k1=1 k3=1 x1=100.3\n"
    "83 OUT3 k1=1 x1=100.3";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: defaultproject FILE\n");
    return 2;
  }
  // The settings' default options; the plant Kp 1, Tu 5 s, Tg 50 s.
  DeviceOptions options;
  options.modB = 2;
  options.modC = 2;
  options.language = 0;
  std::string error;
  if (!WriteEngineeringProject(argv[1], EngineeringBuilder().RunStop(2).Blocks(kEngineering), options, &error)) {
    std::fprintf(stderr, "defaultproject: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
