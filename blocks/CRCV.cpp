// CRCV (type 56): receives the values of one CSEND of another unit through
// five CAN receive objects (CrossComm.h).
//
// Integer configuration "NodeId" (1..24): the partner's node. Outputs "Y 1"
// .."Y 9", "id-err" (no partner, or a NodeId that cannot be one), "valid"
// (something arrived in the last 21 calcs), "do 1".."do 16". The block
// follows the partner's row of the node table: 1 wait for it, 2 and 4
// hand-shake, 6 and 7 receive; 3 is the dead end of an error. Block numbers
// 22, 24, 26, 28.
//
// Private words: u8 state, u8 partner-wait counter, the references of
// CrossComm.h, u8 last status byte A, u8 last status byte B, u8 silence
// counter (saturating at 21), a pad byte, u16 last sequence counter.
#include <cstring>

#include "blocks/BlockSupport.h"
#include "interfaces/LeBytes.h"
#include "runtime/can/CrossComm.h"

namespace {
constexpr int TYPE = 56;
enum : std::uint32_t { LAST_A = XCOMM_REFS_END, LAST_B = LAST_A + 1, SILENCE = LAST_A + 2, LAST_SEQUENCE = LAST_A + 4 };

constexpr std::int16_t IntConfigDefaults[1] = {1};
constexpr IntParamRow IntConfigRows[1] = {{1, 24, nullptr, nullptr, nullptr, nullptr}};
constexpr char Texts[] = "CRCV            ";
constexpr ParamDescriptor Descriptors{nullptr, nullptr, IntConfigRows, nullptr};
constexpr BlockNumberRange Numbers[] = {{22, 22}, {24, 24}, {26, 26}, {28, 28}, {0, 0}};
constexpr BlockTemplate Template{.size = 90,
                                 .type = TYPE,
                                 .A = 9,
                                 .D = 18,
                                 .I = 0,
                                 .J = 0,
                                 .F = 0,
                                 .floatParams = nullptr,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = 0,
                                 .floatConfig = nullptr,
                                 .K = 1,
                                 .intConfig = IntConfigDefaults,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 28};
static_assert(TemplateSizeWords(Template) == Template.size);
static_assert(LAST_SEQUENCE + 2 == 2 * Template.M);

enum : std::uint8_t { WAIT = 1, SHAKE = 2, OFF = 3, CLAIM = 4, READY = 6, RECEIVING = 7 };
enum : std::uint8_t { ID_ERR = 1, VALID = 2, DO_1 = 3 };

using Pins = BlockPins<Template>;

CanRef Ref(const unsigned char* w, std::uint32_t offset) { return le::LoadU32(w, offset); }

// Takes a status byte over when it changed; true when it did.
bool ReceiveStatus(const Pins& pins, unsigned char* w, CanRef ref, std::uint32_t last, unsigned firstOutput) {
  const std::uint8_t bits = CanLoadU8(ref);
  if (bits == w[last]) return false;
  w[last] = bits;
  for (unsigned k = 0; k < 8; ++k) pins.SetDigitalOutput(firstOutput + k, (bits >> k) & 1);
  return true;
}

void Receive(const Pins& pins, unsigned char* w) {
  bool changed = false;
  for (unsigned j = 1; j <= 9; ++j) {
    const CanRef ref = Ref(w, XCOMM_VALUE_REFS + 4u * (j - 1));
    if (ref == 0) continue;
    unsigned char* y = pins.Element(AREA_ANALOG_OUT, j);
    if (y == nullptr) continue;
    const std::uint32_t bits = CanLoadU32(ref);
    if (le::LoadU32(y, 0) != bits) {
      le::StoreU32(y, 0, bits);  // bit for bit
      changed = true;
    }
  }
  if (ReceiveStatus(pins, w, Ref(w, XCOMM_STATUS_A_REF), LAST_A, DO_1)) changed = true;
  if (ReceiveStatus(pins, w, Ref(w, XCOMM_STATUS_B_REF), LAST_B, DO_1 + 8)) changed = true;
  const std::uint16_t seq = CanLoadU16(Ref(w, XCOMM_SEQUENCE_REF));
  if (seq != le::LoadU16(w, LAST_SEQUENCE)) {
    le::StoreU16(w, LAST_SEQUENCE, seq);
    changed = true;
  }
  if (changed) w[SILENCE] = 0;
  pins.SetDigitalOutput(VALID, w[SILENCE] <= 20 ? 1 : 0);
}

void Off(const Pins& pins, unsigned char* w) {
  w[XCOMM_STATE] = OFF;
  pins.SetDigitalOutput(ID_ERR, 1);
}
}  // namespace

void FbCrcvInit() {
  const std::int16_t b = CurrentBlock;
  const auto pins = Pins::Of(b);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  TakeOverNewConfig(b);
  std::memset(w, 0, 2 * Template.M);
  for (unsigned n = 1; n <= Template.D; ++n) pins.SetDigitalOutput(n, 0);
  for (unsigned n = 1; n <= Template.A; ++n) pins.SetAnalogOutput(n, 0.0f);
  const std::int16_t node = pins.IntConfig(1);
  // A stored NodeId outside its limits names no partner: no row is touched.
  if (node < 1 || node > 24 || node == OwnCanNode() || !CanInterfacePresent()) {
    Off(pins, w);
    return;
  }
  CanNodeRow& row = *CanRow(static_cast<std::uint32_t>(node));
  row.claimState = 1;
  row.claimKind = CAN_CLAIM_CROSS_COMM;
  w[XCOMM_STATE] = WAIT;
  if (!RegisterCrossCommObjects(b, static_cast<std::uint32_t>(node), false, 0x1F, 0)) Off(pins, w);
}

void FbCrcvCalc() {
  const auto pins = Pins::Of(CurrentBlock);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  if (w[SILENCE] <= 20) ++w[SILENCE];
  const std::int16_t node = pins.IntConfig(1);
  CanNodeRow* row = node >= 1 && node <= 24 ? CanRow(static_cast<std::uint32_t>(node)) : nullptr;
  if (row == nullptr) w[XCOMM_STATE] = OFF;
  switch (w[XCOMM_STATE]) {
    case WAIT:
      row->claimState = 1;
      row->claimKind = CAN_CLAIM_CROSS_COMM;
      if (row->nodeState == 3) {
        w[XCOMM_COUNTER] = 0;
        if (row->deviceNameIndex == CAN_NAME_OWN_FAMILY) {
          pins.SetDigitalOutput(ID_ERR, 0);
          row->claimState = 2;
          w[XCOMM_STATE] = SHAKE;
        } else {
          pins.SetDigitalOutput(ID_ERR, 1);
        }
      } else if (w[XCOMM_COUNTER] > 20) {
        pins.SetDigitalOutput(ID_ERR, 1);
      } else {
        ++w[XCOMM_COUNTER];
      }
      break;
    case SHAKE:
      w[XCOMM_STATE] = CLAIM;
      w[SILENCE] = 0;
      break;
    case CLAIM:
      row->claimState = 3;
      w[XCOMM_STATE] = READY;
      break;
    case READY:
      if (row->nmtState == 3) {
        Receive(pins, w);
        w[XCOMM_STATE] = RECEIVING;
      } else if (row->nmtState != 1) {
        w[XCOMM_STATE] = WAIT;
        pins.SetDigitalOutput(VALID, 0);
      }
      break;
    case RECEIVING:
      if (row->nmtState != 3) {
        w[XCOMM_STATE] = WAIT;
        pins.SetDigitalOutput(VALID, 0);
      } else {
        Receive(pins, w);
      }
      break;
    default: pins.SetDigitalOutput(ID_ERR, 1); break;
  }
}

// The standard para checks every value before it writes one, so a refused
// write-all keeps what an earlier write staged.
std::uint8_t FbCrcvPara(ParamRequest* request, std::uint16_t* out) { return StandardBlockPara(TYPE, request, out); }

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbCrcvCalc,
                                                                    .init = FbCrcvInit,
                                                                    .para = FbCrcvPara,
                                                                    .descriptors = &Descriptors,
                                                                    .allowed = Numbers,
                                                                    .key = 10,
                                                                    .cost = 8,
                                                                    .group = 20}));
}  // namespace
