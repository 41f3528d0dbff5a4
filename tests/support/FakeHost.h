// A recording host for device tests: every call is counted and its arguments
// kept; answers are set by the test. Install with ScopedFakeHost.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/engine/HostServices.h"
#include "runtime/io/RemoteIoRecords.h"

class FakeHost : public HostServices {
 public:
  // Calls by operation name ("RunPlantPlugin", "SendToPeers", ...).
  std::map<std::string, int> calls;
  int Calls(const std::string& name) const {
    auto it = calls.find(name);
    return it == calls.end() ? 0 : it->second;
  }

  // Answers.
  int plantPluginResult = 0;
  float trendAnalog[7] = {};
  std::uint8_t trendDigital[12] = {};
  std::map<std::pair<int, int>, std::int32_t> optionCInputs;     // (position, channel)
  std::map<std::tuple<int, int, int>, std::int32_t> rackInputs;  // (coupler, slot, channel)
  HostDateTime now{2026, 12, 17, 10, 30, 0, 4, 0};
  std::uint32_t seed = 12345;

  // Called inside SendToPeers after the record is kept: a test delivers
  // records from here, as a peer's arrival during the send would.
  std::function<void(const void* data, std::size_t size)> onSendToPeers;

  // Records.
  std::vector<std::vector<std::uint8_t>> sentToPeers;
  std::vector<std::tuple<int, int, std::int32_t>> optionCWrites;
  std::vector<std::tuple<int, int, int, std::int32_t>> rackWrites;
  std::vector<HostInstanceHandle> startedWith;
  std::vector<OptionCConfig> optionCStarts;  // OptionCConfigRecord at each StartOptionCSimulator
  // The rack records as each StartRackSimulators call found them.
  std::vector<std::vector<VlRackNode>> rackSnapshots;
  std::vector<std::string> fatalStops;
  // Forgets the calls and records; the answers stay (long runs that restore
  // a unit again and again).
  void ClearRecords();

  int RunPlantPlugin(PlantDriveValues*, PlantResultValues*, PlantCoupling*) override;
  void CollectTrendBlocks() override;
  void ReadTrendBlockValues(float analog[7], std::uint8_t digital[12]) override;
  void SendToPeers(const void* data, std::size_t size) override;
  void StartOptionCSimulator(HostInstanceHandle instance) override;
  void CloseOptionCSimulator() override;
  std::int32_t ReadOptionCChannel(int position, int channel) override;
  void WriteOptionCChannel(int position, int channel, std::int32_t value) override;
  void StartRackSimulators(HostInstanceHandle instance) override;
  void CloseRackSimulators() override;
  std::int32_t ReadRackChannel(std::int16_t coupler, std::int16_t slot, std::int16_t channel) override;
  void WriteRackChannel(std::int16_t coupler, std::int16_t slot, std::int16_t channel, std::int32_t value) override;
  HostDateTime LocalDateTime() override;
  void FatalStop(const char* reason) override;
  std::uint32_t RandomSeed() override;
};

// Installs a fake host for the lifetime of the object and restores the null
// host afterwards.
class ScopedFakeHost {
 public:
  ScopedFakeHost() { SetHostServices(&host); }
  ~ScopedFakeHost() { SetHostServices(nullptr); }
  ScopedFakeHost(const ScopedFakeHost&) = delete;
  ScopedFakeHost& operator=(const ScopedFakeHost&) = delete;
  FakeHost host;
};
