/*
 * Turns one fuzz input into work for a single booted unit and returns text for the first rule that
 * breaks. Unit boots the device on first use and keeps a snapshot of its state; FuzzCan puts that
 * state back, then walks the items and applies each to the scripted stack or the runtime. Because
 * the items act on the same global state, the limits are checked after each one, not just at the
 * end.
 */
#include "CanFuzzTargets.h"

#include <cstring>
#include <vector>

#include "runtime/can/CrossComm.h"
#include "runtime/device/DeviceCycle.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/device/DeviceRunStates.h"
#include "runtime/protocols/ParamDispatch.h"
#include "support/DeviceHarness.h"
#include "support/ScriptedCanStack.h"

namespace {

const char* const kEngineering =
    "100 ADSU g1 f5=12.5; 21 C_TQ4x g0 k1=3; 22 CRCV g0 k1=9; 23 CSEND g0 x1=100.1; 25 CPREAD g0 k3=385; "
    "26 CPWRIT g0 k2=1 k1=4 k3=390 x1=100.1; 27 CSEND g0; 51 CSDO g0 d2=102.1; 101 TQ4x g1 p100 x1=21.1; "
    "102 NOT g1 p101";

struct BootedUnit {
  DeviceHarness dev;
  std::vector<unsigned char> snapshot;
  BootedUnit() {
    dev.Boot(EngineeringBuilder().Blocks(kEngineering).RunStop(2), {.tqx = 4, .canNode = 5});
    // The bound of 200 cycles ends the wait even if the unit never reaches both conditions.
    for (int i = 0; i < 200 && !(CouplersActive && RunState == RUN_RUNNING); ++i) dev.Cycle();
    dev.Cycles(5);
    snapshot.resize(DeviceStateSize());
    SaveDeviceState(snapshot.data(), snapshot.size());
  }
};

BootedUnit& Unit() {
  static BootedUnit unit;
  return unit;
}

bool AllZero(const unsigned char* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

std::string CheckInvariants() {
  if (CanPendingRequests > CAN_MAX_PENDING) return "more requests in progress than allowed";
  if (CanMasterState > 7) return "manager state out of range";
  // Zero passes as well as 2..42, so 1 is the one low value refused.
  if (CanResetNode != 0 && (CanResetNode < 2 || CanResetNode > 42)) return "reset node outside 2..42";
  return {};
}

}  // namespace

std::string FuzzCan(const std::uint8_t* data, std::size_t size) {
  BootedUnit& u = Unit();
  RestoreDeviceState(u.snapshot.data(), u.snapshot.size());
  Shared = &u.dev.State();
  SetHostServices(&u.dev.HostFake());
  // Emptied for each input, so that the size check at the end sees this input's records alone.
  u.dev.HostFake().sentToPeers.clear();
  ScopedCanStack scripted;
  // The first byte is also the first item's control byte. 0x80 is a multiple of 4, so this bit
  // does not alter which item it selects.
  scripted.stack.answerTransfers = (size > 0 && (data[0] & 0x80) != 0);

  std::size_t pos = 0;
  while (pos + 2 <= size) {
    const std::uint8_t control = data[pos];
    std::size_t n = data[pos + 1];
    pos += 2;
    // A length past the end is clipped: for the input {0, 200}, pos is 2 and n becomes 0.
    if (n > size - pos) n = size - pos;
    const std::uint8_t* item = data + pos;
    pos += n;
    switch (control % 4) {
      case 0: {
        CanMessage e;
        e.fill(0xFF);
        for (std::size_t i = 0; i < n && i < CAN_MESSAGE_BYTES; ++i) e[i] = item[i];
        scripted.stack.events.push_back(e);
        break;
      }
      case 1: {
        StorePeerRecord(item, n);
        // A record of the wrong size must also clear what an earlier good record left here.
        if (n != PEER_RECORD_BYTES && !AllZero(ReceivedPeerRecord, PEER_RECORD_BYTES))
          return "a record of another size was kept";
        break;
      }
      case 2: {
        if (n < 4) break;
        const std::uint16_t index = static_cast<std::uint16_t>(item[0] | item[1] << 8);
        const std::uint8_t last = LastWriteResult;
        const std::uint16_t lastIndex = LastErrorIndex;
        if (item[3] & 1) {
          SdoServerWrite(index, item[2], item + 4, static_cast<std::uint32_t>(n - 4));
        } else {
          unsigned char out[4];
          const std::uint32_t length = SdoServerRead(index, item[2], out);
          if (length != 0 && length != 1 && length != 2 && length != 4) return "read answer of a bad length";
        }
        // Holds for reads and writes alike, whether or not the access succeeded.
        if (LastWriteResult != last || LastErrorIndex != lastIndex)
          return "an SDO access changed the last write result";
        break;
      }
      default: u.dev.Cycle(); break;
    }
    if (std::string e = CheckInvariants(); !e.empty()) return e;
  }
  u.dev.Cycle();
  // An empty answer fails here, while a direct read above may return length 0.
  for (const auto& answer : scripted.stack.readAnswers)
    if (answer.size() != 1 && answer.size() != 2 && answer.size() != 4) return "read answer of a bad length";
  for (const auto& record : u.dev.HostFake().sentToPeers)
    if (record.size() != PEER_RECORD_BYTES) return "peer record of a bad size";
  return CheckInvariants();
}
