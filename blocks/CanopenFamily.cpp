#include "blocks/CanopenFamily.h"

#include <cstring>

#include "blocks/BlockSupport.h"
#include "interfaces/LeBytes.h"
#include "runtime/can/CanManager.h"

namespace canopen {
namespace {
std::int16_t MinIdentifier(std::int16_t) { return 385; }
enum : std::uint8_t { WAIT = 1, SHAKE = 2, OFF = 3, STARTABLE = 4, READY = 6, RUNNING = 7 };
enum : std::uint8_t { ID_ERR = 1, ET_ERR = 2, VALID = 3 };
constexpr std::uint32_t STATE = 0, COUNTER = 1;

bool Guarded(std::int16_t b) { return GetIntConfig(b, 2) == 1; }

CanNodeRow* Row(std::int16_t b) {
  const std::int16_t node = GetIntConfig(b, 1);
  return node >= 1 && node <= 42 ? CanRow(static_cast<std::uint32_t>(node)) : nullptr;
}

void Off(std::int16_t b, unsigned char* w, std::uint8_t output) {
  w[STATE] = OFF;
  SetDigitalOutput(b, output, 1);
}
}  // namespace

const std::int16_t IntConfigDefaults[4] = {2, 0, NO_VALUE, NO_VALUE};
const IntParamRow IntConfigRows[4] = {{1, 42, nullptr, nullptr, nullptr, nullptr},
                                      {0, 1, nullptr, nullptr, nullptr, nullptr},
                                      {NO_VALUE, 1320, &MinIdentifier, nullptr, nullptr, nullptr},
                                      {NO_VALUE, 1320, &MinIdentifier, nullptr, nullptr, nullptr}};
const BlockNumberRange Numbers[2] = {{21, 40}, {0, 0}};

std::uint32_t ByteRef(std::int16_t block, int o, int b) {
  const unsigned char* w = PrivateWordBytes(block);
  return w != nullptr ? le::LoadU32(w, BYTE_REFS + 32u * o + 4u * b) : 0;
}

void Start(std::int16_t b, bool transmit) {
  unsigned char* w = PrivateWordBytes(b);
  if (w == nullptr) return;
  TakeOverNewConfig(b);
  std::memset(w, 0, 2 * PRIVATE_WORDS);
  for (std::uint8_t n = 1; n <= 3; ++n) SetDigitalOutput(b, n, 0);
  if (!CanInterfacePresent()) return Off(b, w, ET_ERR);
  if (Guarded(b)) {
    CanNodeRow* row = Row(b);
    // A stored NodeId outside its limits names no node: no row is touched.
    if (row == nullptr || GetIntConfig(b, 1) == OwnCanNode()) return Off(b, w, ID_ERR);
    if (row->claimState == 1) return Off(b, w, ET_ERR);
    row->claimState = 1;
  }
  w[STATE] = WAIT;
  for (int o = 0; o < 2; ++o) {
    const std::int16_t id = GetIntConfig(b, static_cast<std::uint8_t>(3 + o));
    if (id == NO_VALUE) continue;
    const auto identifier = static_cast<std::uint32_t>(static_cast<std::uint16_t>(id));
    const CanRef object = transmit ? RegisterCanTxObject(identifier) : RegisterCanRxObject(identifier);
    if (object == 0) return Off(b, w, ID_ERR);
    for (int k = 0; k < 8; ++k) le::StoreU32(w, BYTE_REFS + 32u * o + 4u * k, object + static_cast<CanRef>(k));
  }
}

bool Handshake(std::int16_t b, bool start) {
  unsigned char* w = PrivateWordBytes(b);
  if (w == nullptr) return false;
  const bool guarded = Guarded(b);
  CanNodeRow* row = Row(b);
  if (guarded && row == nullptr) w[STATE] = OFF;
  switch (w[STATE]) {
    case WAIT:
      if (!guarded) {
        w[STATE] = SHAKE;
        w[COUNTER] = 0;
        break;
      }
      row->claimState = 1;
      if (row->nodeState == 3) {
        SetDigitalOutput(b, ID_ERR, 0);
        row->claimState = 2;
        w[STATE] = SHAKE;
        w[COUNTER] = 0;
      } else {
        if (w[COUNTER] < 21) ++w[COUNTER];
        if (w[COUNTER] > 20) SetDigitalOutput(b, ID_ERR, 1);
      }
      break;
    case SHAKE: w[STATE] = STARTABLE; break;
    case STARTABLE:
      if (start) {
        if (guarded) row->claimState = 3;
        w[STATE] = READY;
      }
      break;
    case READY:
    case RUNNING:
      if (guarded && row->nmtState != 3) {
        if (w[STATE] == RUNNING || row->nmtState != 1) {
          w[STATE] = WAIT;
          SetDigitalOutput(b, VALID, 0);
        }
        break;
      }
      w[STATE] = RUNNING;
      return true;
    default: SetDigitalOutput(b, VALID, 0); break;
  }
  return false;
}

std::uint8_t Para(int type, ParamRequest* request, std::uint16_t* out) {
  // The standard para checks every value before it writes one: a refused
  // write-all keeps the stored copies as they were.
  return StandardBlockPara(type, request, out);
}

}  // namespace canopen
