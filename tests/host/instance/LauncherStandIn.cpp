// A simulator instance reduced to its remote-I/O launcher, for tests that
// need two launchers at once: it starts the window of one rack node (one
// module) for the given instance number, prints "window <h>", serves its
// link for the given time and closes the window again ("closed").
//
//   launcher_standin INSTANCE SERVE_MS PROGRAM [ARGS...]
//
// PROGRAM with ARGS stands in for vl500 (the launcher appends the start
// title).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/links/RemoteIoControl.h"
#include "platform/Clock.h"
#include "platform/WindowLink.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/io/RemoteIoRecords.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: launcher_standin INSTANCE SERVE_MS PROGRAM [ARGS...]\n");
    return 2;
  }
  ResetDevice();
  SetVl500Program(argv[3], std::vector<std::string>(argv + 4, argv + argc));
  for (VlRackNode& n : VlRackNodes) n.moduleCount = -1;
  VlRackNode& node = VlRackNodes[0];
  std::snprintf(node.title, sizeof node.title, "VL500 - #1");
  node.couplerBlock = VL_FIRST_COUPLER_BLOCK;
  node.moduleCount = 1;
  node.moduleCode[0] = 4;
  node.moduleBlock[0] = 100;
  StartRackWindows(static_cast<HostInstanceHandle>(std::strtoul(argv[1], nullptr, 10)));
  std::printf("window %llu\n", static_cast<unsigned long long>(node.window));
  std::fflush(stdout);
  const std::uint64_t end = plat::TickMilliseconds() + std::strtoul(argv[2], nullptr, 10);
  while (plat::TickMilliseconds() < end) plat::PumpMessages(20);
  CloseRackWindows();
  std::printf("closed %llu\n", static_cast<unsigned long long>(node.window));
  std::fflush(stdout);
  plat::CloseLink();
  return 0;
}
