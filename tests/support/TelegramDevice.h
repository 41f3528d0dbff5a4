// A whole simulated device driven through SharedState's telegram fields, as
// the host drives it: boot a built engineering through a host restart, let it
// run, then exchange telegrams one device cycle each. No GoogleTest inside.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engineering/EngineeringBuilder.h"
#include "support/FakeHost.h"
#include "support/TelegramClient.h"
#include "support/UnitSnapshot.h"
#include "runtime/engine/SharedState.h"

class TelegramDevice {
 public:
  TelegramDevice();
  ~TelegramDevice();
  TelegramDevice(const TelegramDevice&) = delete;
  TelegramDevice& operator=(const TelegramDevice&) = delete;

  // Boots the engineering with protocol (0 ISO 1745, 3 Modbus); tweak may
  // change the project image first. With run, cycles until the engineering
  // runs. Returns false when it does not boot (or run).
  bool Boot(const EngineeringBuilder& builder, std::uint8_t protocol = 0, bool run = true,
            const std::function<void(unsigned char*)>& tweak = {});

  // One request, one device cycle; the answer as the host gets it (the first
  // answerLength & 0x7FFF bytes).
  Bytes Exchange(const Bytes& request, bool binary);
  Bytes Iso(const Bytes& request) { return Exchange(request, false); }
  Bytes Binary(const Bytes& request) { return Exchange(request, true); }
  // A request with this length word, whatever the bytes.
  Bytes ExchangeRaw(const Bytes& bytes, std::uint16_t lengthWord);
  void Cycles(int n);

  // The ISO 1745 handshake into service mode (protocol 0 only).
  bool EnterServiceMode();

  // The whole unit as it stands, so that a driver starts many runs from one
  // boot.
  using Snapshot = UnitSnapshot;
  Snapshot Save() const;
  void Restore(const Snapshot& snapshot);

  SharedState state{};
  std::uint16_t lastAnswerLength = 0;
  FakeHost& HostFake() { return host_->host; }

 private:
  std::unique_ptr<ScopedFakeHost> host_;
  std::vector<unsigned char> project_;
  std::vector<unsigned char> saved_;
};
