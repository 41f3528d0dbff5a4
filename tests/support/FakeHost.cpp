/*
 * Stands in for the host by answering from fields the test fills and logging what the device asked
 * for. Each operation first bumps its own name in calls, then copies its arguments into a record
 * vector or returns a preset answer. Nothing is simulated: a value written to a channel does not
 * come back from a read, since writes go to vectors and reads come from separate input maps.
 */
#include "support/FakeHost.h"

#include <cstring>

int FakeHost::RunPlantPlugin(PlantDriveValues*, PlantResultValues*, PlantCoupling*) {
  ++calls["RunPlantPlugin"];
  return plantPluginResult;
}
void FakeHost::CollectTrendBlocks() { ++calls["CollectTrendBlocks"]; }
void FakeHost::ReadTrendBlockValues(float analog[7], std::uint8_t digital[12]) {
  ++calls["ReadTrendBlockValues"];
  // The sizes come from the member arrays; the parameters are plain pointers, so sizeof(analog)
  // would give a pointer's size instead of 7 floats.
  std::memcpy(analog, trendAnalog, sizeof(trendAnalog));
  std::memcpy(digital, trendDigital, sizeof(trendDigital));
}
void FakeHost::SendToPeers(const void* data, std::size_t size) {
  ++calls["SendToPeers"];
  const auto* p = static_cast<const std::uint8_t*>(data);
  sentToPeers.emplace_back(p, p + size);
  // The bytes are copied before the callback runs, so a send made from inside it is recorded after
  // this one.
  if (onSendToPeers) onSendToPeers(data, size);
}
void FakeHost::StartOptionCSimulator(HostInstanceHandle instance) {
  ++calls["StartOptionCSimulator"];
  startedWith.push_back(instance);
  // Copies the global record as it stands now, so later changes to it do not alter the entry.
  optionCStarts.push_back(OptionCConfigRecord);
}
void FakeHost::CloseOptionCSimulator() { ++calls["CloseOptionCSimulator"]; }
std::int32_t FakeHost::ReadOptionCChannel(int position, int channel) {
  ++calls["ReadOptionCChannel"];
  // find leaves the map unchanged; a channel the test never set reads 0.
  auto it = optionCInputs.find({position, channel});
  return it == optionCInputs.end() ? 0 : it->second;
}
void FakeHost::WriteOptionCChannel(int position, int channel, std::int32_t value) {
  ++calls["WriteOptionCChannel"];
  optionCWrites.emplace_back(position, channel, value);
}
void FakeHost::StartRackSimulators(HostInstanceHandle instance) {
  ++calls["StartRackSimulators"];
  startedWith.push_back(instance);
  rackSnapshots.emplace_back(VlRackNodes, VlRackNodes + VL_RACKS);
}
void FakeHost::CloseRackSimulators() { ++calls["CloseRackSimulators"]; }
std::int32_t FakeHost::ReadRackChannel(std::int16_t coupler, std::int16_t slot, std::int16_t channel) {
  ++calls["ReadRackChannel"];
  auto it = rackInputs.find({coupler, slot, channel});
  return it == rackInputs.end() ? 0 : it->second;
}
void FakeHost::WriteRackChannel(std::int16_t coupler, std::int16_t slot, std::int16_t channel, std::int32_t value) {
  ++calls["WriteRackChannel"];
  rackWrites.emplace_back(coupler, slot, channel, value);
}
HostDateTime FakeHost::LocalDateTime() {
  ++calls["LocalDateTime"];
  return now;
}
void FakeHost::FatalStop(const char* reason) {
  ++calls["FatalStop"];
  // Unlike a real stop this returns, so the caller's code runs on. A null reason is kept as an
  // empty string.
  fatalStops.emplace_back(reason ? reason : "");
}
std::uint32_t FakeHost::RandomSeed() {
  ++calls["RandomSeed"];
  return seed;
}

void FakeHost::ClearRecords() {
  calls.clear();
  sentToPeers.clear();
  optionCWrites.clear();
  rackWrites.clear();
  startedWith.clear();
  optionCStarts.clear();
  rackSnapshots.clear();
  fatalStops.clear();
}
