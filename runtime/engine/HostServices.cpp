/*
 * Routes every Host() call to one current implementation, which is a do-nothing host until
 * SetHostServices puts another in its place.
 */
#include "runtime/engine/HostServices.h"

namespace {
class NullHost final : public HostServices {
 public:
  int RunPlantPlugin(PlantDriveValues*, PlantResultValues*, PlantCoupling*) override { return 0; }
  void CollectTrendBlocks() override {}
  void ReadTrendBlockValues(float analog[7], std::uint8_t digital[12]) override {
    // Both arrays are filled completely, so a caller that passes uninitialised buffers still reads
    // zeros.
    for (int i = 0; i < 7; ++i) analog[i] = 0.0f;
    for (int i = 0; i < 12; ++i) digital[i] = 0;
  }
  void SendToPeers(const void*, std::size_t) override {}
  void StartOptionCSimulator(HostInstanceHandle) override {}
  void CloseOptionCSimulator() override {}
  std::int32_t ReadOptionCChannel(int, int) override { return 0; }
  void WriteOptionCChannel(int, int, std::int32_t) override {}
  void StartRackSimulators(HostInstanceHandle) override {}
  void CloseRackSimulators() override {}
  std::int32_t ReadRackChannel(std::int16_t, std::int16_t, std::int16_t) override { return 0; }
  void WriteRackChannel(std::int16_t, std::int16_t, std::int16_t, std::int32_t) override {}
  // Weekday 6 is Saturday, which matches 1 January 2000.
  HostDateTime LocalDateTime() override { return HostDateTime{2000, 1, 1, 0, 0, 0, 6, 0}; }
  void FatalStop(const char*) override {}
  std::uint32_t RandomSeed() override { return 1; }
};

NullHost nullHost;
// Initialised with a constant address, so Host() has an object to return even when another file's
// static initialiser calls it.
HostServices* current = &nullHost;
}  // namespace

void SetHostServices(HostServices* host) { current = host ? host : &nullHost; }
HostServices& Host() { return *current; }
