/*
 * Lets two units take turns on the one device state of the process. Boot and Cycle go through
 * Activate, which keeps the saved copies, Shared, the host services and the active index in step.
 * Records sent by a unit wait in the other's inbox until that one is activated.
 */
#include "UnitPair.h"

#include "runtime/can/CrossComm.h"
#include "runtime/engine/SharedState.h"
#include "runtime/engine/DeviceState.h"

UnitPair::UnitPair() {
  units_[0] = std::make_unique<DeviceHarness>();
  units_[1] = std::make_unique<DeviceHarness>();
  // Both start from the zero state of a fresh process.
  for (auto& s : saved_) {
    s.resize(DeviceStateSize());
    SaveDeviceState(s.data(), s.size());
  }
  for (int u = 0; u < 2; ++u)
    units_[u]->HostFake().onSendToPeers = [this, u](const void* data, std::size_t size) {
      // Queued as a copy because the sender is still the loaded device; the record belongs in the
      // other unit's state.
      const auto* p = static_cast<const unsigned char*>(data);
      inbox_[1 - u].emplace_back(p, p + size);
    };
  // Makes Activate(0) see a change of unit, so it saves the present state for unit 1 and loads
  // that of unit 0.
  active_ = 1;
  Activate(0);
}

UnitPair::~UnitPair() {
  for (auto& unit : units_) unit->HostFake().onSendToPeers = nullptr;
  // The harnesses restore the process's SharedState and host in reverse order.
  Activate(1);
  units_[1].reset();
  units_[0].reset();
}

void UnitPair::Activate(int u) {
  if (u != active_) {
    SaveDeviceState(saved_[active_].data(), saved_[active_].size());
    RestoreDeviceState(saved_[u].data(), saved_[u].size());
    active_ = u;
  }
  Shared = &units_[u]->State();
  SetHostServices(&units_[u]->HostFake());
  // Runs after the swap, so that the records land in u's state. This happens even when u was
  // active already.
  for (const auto& record : inbox_[u]) StorePeerRecord(record.data(), record.size());
  inbox_[u].clear();
}

BuiltEngineering UnitPair::Boot(int u, const EngineeringBuilder& builder, const DeviceOptions& options) {
  Activate(u);
  return units_[u]->Boot(builder, options);
}

void UnitPair::Cycle() {
  for (int u = 0; u < 2; ++u) {
    // A's records reach B within the same round, B's reach A in the next.
    Activate(u);
    units_[u]->Cycle();
  }
}

void UnitPair::Cycles(int n) {
  for (int i = 0; i < n; ++i) Cycle();
}

EngineeringBuilder CrossCommFixtureA() {
  EngineeringBuilder b;
  b.Blocks("100 ADSU g1 f5=12.5; 21 CSEND g0 x1=100.1; 24 CRCV g0 k1=7").RunStop(2);
  return b;
}

EngineeringBuilder CrossCommFixtureB() {
  EngineeringBuilder b;
  b.Blocks("100 ADSU g1 f5=-4.5; 22 CRCV g0 k1=5; 23 CSEND g0 x1=100.1; 24 CRCV g0 k1=5; 26 CRCV g0 k1=6").RunStop(2);
  return b;
}

DeviceOptions CrossCommOptionsA() { return DeviceOptions{.tqx = 4, .canNode = 5}; }
DeviceOptions CrossCommOptionsB() { return DeviceOptions{.tqx = 4, .canNode = 7}; }
