// Two simulated units in one process, run alternately: each has its own
// SharedState, host fake and whole device state, which is saved and restored
// by the device-state snapshot when the other unit takes its turn. The
// records one unit sends to its peers are carried into the other's
// ReceivedPeerRecord before its next cycle (no GoogleTest inside).
//
//   UnitPair pair;
//   pair.Boot(0, CrossCommFixtureA(), CrossCommOptionsA());
//   pair.Boot(1, CrossCommFixtureB(), CrossCommOptionsB());
//   pair.Cycles(60);            // A, then B, sixty times
//   pair.Activate(1);           // B's state is the device's now
#pragma once

#include <memory>
#include <vector>

#include "DeviceHarness.h"

class UnitPair {
 public:
  UnitPair();
  ~UnitPair();
  UnitPair(const UnitPair&) = delete;
  UnitPair& operator=(const UnitPair&) = delete;

  // Makes unit u (0 or 1) the device: saves the other's state, restores u's,
  // installs its SharedState and host, then stores the records that reached
  // it meanwhile.
  void Activate(int u);
  int Active() const { return active_; }
  DeviceHarness& Unit(int u) { return *units_[u]; }

  BuiltEngineering Boot(int u, const EngineeringBuilder& builder, const DeviceOptions& options);
  // One device cycle of each unit, A first.
  void Cycle();
  void Cycles(int n);

 private:
  std::unique_ptr<DeviceHarness> units_[2];
  std::vector<unsigned char> saved_[2];
  std::vector<std::vector<unsigned char>> inbox_[2];
  int active_ = 1;
};

// The unit pair of the cross-communication fixtures: A is node 5 with CSEND
// 21 (X 1 from an ADSU whose y0 is 12.5) and CRCV 24 naming node 7; B is node
// 7 with CRCV 22 and 24 naming node 5, CRCV 26 naming node 6 and CSEND 23 (X 1
// from an ADSU whose y0 is -4.5).
EngineeringBuilder CrossCommFixtureA();
EngineeringBuilder CrossCommFixtureB();
DeviceOptions CrossCommOptionsA();
DeviceOptions CrossCommOptionsB();
