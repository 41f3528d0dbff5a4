// What the device needs of its host.
//
// The device calls the simulator host only through these operations. The
// host (emu63) installs its implementation with SetHostServices at start-up;
// tests install a recording fake (tests/support/FakeHost.h). Until one is
// installed a null host answers: no plug-in, no peers, no simulator windows,
// a fixed clock of 2000-01-01 00:00:00, seed 1.
#pragma once

#include <cstddef>
#include <cstdint>

struct PlantDriveValues;
struct PlantResultValues;
struct PlantCoupling;

// The program's instance handle as the host hands it through SharedState.
using HostInstanceHandle = std::uintptr_t;

// The local date and time as the PC's clock gives it.
struct HostDateTime {
  std::uint16_t year;    // e.g. 2026
  std::uint8_t month;    // 1..12
  std::uint8_t day;      // 1..31
  std::uint8_t hour;     // 0..23
  std::uint8_t minute;   // 0..59
  std::uint8_t second;   // 0..59
  std::uint8_t weekday;  // 0 Sunday .. 6 Saturday
  std::uint16_t millisecond;
};

class HostServices {
 public:
  virtual ~HostServices() = default;

  // Plant plug-in: 1 when a plug-in ran the step and wrote the results; 0
  // when none is loaded and the caller runs the built-in model.
  virtual int RunPlantPlugin(PlantDriveValues* drive, PlantResultValues* result, PlantCoupling* coupling) = 0;

  // Block trend: rebuild the list of trend blocks; read the selected one.
  virtual void CollectTrendBlocks() = 0;
  virtual void ReadTrendBlockValues(float analog[7], std::uint8_t digital[12]) = 0;

  // Cross-communication: one record to every other running instance.
  virtual void SendToPeers(const void* data, std::size_t size) = 0;

  // Option C simulator window.
  virtual void StartOptionCSimulator(HostInstanceHandle instance) = 0;
  virtual void CloseOptionCSimulator() = 0;
  virtual std::int32_t ReadOptionCChannel(int position, int channel) = 0;
  virtual void WriteOptionCChannel(int position, int channel, std::int32_t value) = 0;

  // Remote-I/O rack simulator windows, one per coupler node.
  virtual void StartRackSimulators(HostInstanceHandle instance) = 0;
  virtual void CloseRackSimulators() = 0;
  virtual std::int32_t ReadRackChannel(std::int16_t coupler, std::int16_t slot, std::int16_t channel) = 0;
  virtual void WriteRackChannel(std::int16_t coupler, std::int16_t slot, std::int16_t channel, std::int32_t value) = 0;

  // The device's surroundings.
  virtual HostDateTime LocalDateTime() = 0;
  // The device cannot go on; it never calls exit() itself. The host reports
  // and ends; the call returns so that the device unwinds without harm.
  virtual void FatalStop(const char* reason) = 0;
  virtual std::uint32_t RandomSeed() = 0;
};

// Installs the host; nullptr restores the null host. Not owned.
void SetHostServices(HostServices* host);
HostServices& Host();

// The operations under the names the device code uses.
inline int RunPlantPlugin(PlantDriveValues* d, PlantResultValues* r, PlantCoupling* c) {
  return Host().RunPlantPlugin(d, r, c);
}
inline void CollectTrendBlocks() { Host().CollectTrendBlocks(); }
inline void ReadTrendBlockValues(float analog[7], std::uint8_t digital[12]) {
  Host().ReadTrendBlockValues(analog, digital);
}
inline void SendToPeers(const void* data, std::size_t size) { Host().SendToPeers(data, size); }
inline void StartOptionCSimulator(HostInstanceHandle h) { Host().StartOptionCSimulator(h); }
inline void CloseOptionCSimulator() { Host().CloseOptionCSimulator(); }
inline std::int32_t ReadOptionCChannel(int position, int channel) {
  return Host().ReadOptionCChannel(position, channel);
}
inline void WriteOptionCChannel(int position, int channel, std::int32_t v) {
  Host().WriteOptionCChannel(position, channel, v);
}
inline void StartRackSimulators(HostInstanceHandle h) { Host().StartRackSimulators(h); }
inline void CloseRackSimulators() { Host().CloseRackSimulators(); }
inline std::int32_t ReadRackChannel(std::int16_t c, std::int16_t s, std::int16_t ch) {
  return Host().ReadRackChannel(c, s, ch);
}
inline void WriteRackChannel(std::int16_t c, std::int16_t s, std::int16_t ch, std::int32_t v) {
  Host().WriteRackChannel(c, s, ch, v);
}
inline HostDateTime HostLocalDateTime() { return Host().LocalDateTime(); }
inline void HostFatalStop(const char* reason) { Host().FatalStop(reason); }
inline std::uint32_t HostRandomSeed() { return Host().RandomSeed(); }
