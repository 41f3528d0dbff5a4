// Stand-in for the simulator shell until its windows exist: says so and ends.
#include <cstdio>

int main() {
  std::puts("EMU63: the simulator shell is not built yet; the device and its tests are.");
  return 0;
}
