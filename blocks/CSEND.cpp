// CSEND (type 57): offers nine analog and sixteen digital values to the CRCV
// blocks of other units, through five CAN transmit objects (CrossComm.h).
//
// Inputs "X 1".."X 9", "di 1".."di 16"; output "valid" (the own node is
// operational). Float parameter "delta": a value is sent again once it
// differs from the sent one by at least delta; changes are looked at every
// second calc. With nothing changed the sequence counter rises every 20
// calls. Block numbers 21, 23, 25, 27.
//
// Private words: u8 state (2 start, 3 off, 6 running), u8 unchanged-cycle
// counter, the references of CrossComm.h, an 8-byte scratch object for the
// objects whose inputs are all unconnected.
#include <cmath>
#include <cstring>

#include "blocks/BlockSupport.h"
#include "interfaces/LeBytes.h"
#include "runtime/can/CrossComm.h"

namespace {
constexpr int TYPE = 57;
constexpr std::uint32_t SCRATCH = XCOMM_REFS_END;  // 8 bytes

constexpr float FloatDefaults[1] = {0.1f};
constexpr FloatParamRow FloatRows[1] = {{0.0f, 999999.0f, nullptr, nullptr, 2}};
constexpr char Texts[] = "CSEND           ";
constexpr ParamDescriptor Descriptors{nullptr, FloatRows, nullptr, nullptr};
constexpr BlockNumberRange Numbers[] = {{21, 21}, {23, 23}, {25, 25}, {27, 27}, {0, 0}};
constexpr BlockTemplate Template{.size = 109,
                                 .type = TYPE,
                                 .A = 0,
                                 .D = 1,
                                 .I = 9,
                                 .J = 16,
                                 .F = 1,
                                 .floatParams = FloatDefaults,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = 0,
                                 .floatConfig = nullptr,
                                 .K = 0,
                                 .intConfig = nullptr,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 30};
static_assert(TemplateSizeWords(Template) == Template.size);
static_assert(SCRATCH + 8 <= 2 * Template.M);

enum : std::uint8_t { START = 2, OFF = 3, RUNNING = 6 };

using Pins = BlockPins<Template>;

CanRef Ref(const unsigned char* w, std::uint32_t offset) { return le::LoadU32(w, offset); }

// Status byte of eight digital inputs from `first`.
std::uint8_t StatusBits(const Pins& pins, unsigned first) {
  std::uint8_t bits = 0;
  for (unsigned k = 0; k < 8; ++k)
    if (pins.DigitalInput(first + k) != 0) bits = static_cast<std::uint8_t>(bits | 1u << k);
  return bits;
}

// Takes a status byte over when it changed; true when it did.
bool SendStatus(CanRef ref, std::uint8_t bits) {
  if (ref == 0 || CanLoadU8(ref) == bits) return false;
  CanStoreU8(ref, bits);
  return true;
}

void LookAtChanges(const Pins& pins, unsigned char* w) {
  const double delta = pins.FloatParam(1);
  std::uint8_t counter = w[XCOMM_COUNTER];
  for (std::uint32_t j = 1; j <= 9; ++j) {
    const CanRef ref = Ref(w, XCOMM_VALUE_REFS + 4 * (j - 1));
    const float x = pins.AnalogInput(j);
    const std::uint32_t sentBits = CanLoadU32(ref);
    float sent;
    std::memcpy(&sent, &sentBits, 4);
    if (std::fabs(static_cast<double>(x) - static_cast<double>(sent)) >= delta) {
      std::uint32_t bits;
      std::memcpy(&bits, &x, 4);
      CanStoreU32(ref, bits);
      counter = 0;
    }
  }
  if (SendStatus(Ref(w, XCOMM_STATUS_A_REF), StatusBits(pins, 1))) counter = 0;
  if (SendStatus(Ref(w, XCOMM_STATUS_B_REF), StatusBits(pins, 9))) counter = 0;
  w[XCOMM_COUNTER] = counter;
}
}  // namespace

void FbCsendInit() {
  const std::int16_t b = CurrentBlock;
  const auto pins = Pins::Of(b);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  std::memset(w, 0, 2 * Template.M);
  pins.SetDigitalOutput(1, 0);
  if (!CanInterfacePresent()) {
    w[XCOMM_STATE] = OFF;
    return;
  }
  w[XCOMM_STATE] = START;
  unsigned used = 1;
  for (unsigned k = 1; k <= 4; ++k)
    if (pins.AnalogSlotCell(2 * k) != UnconnectedAnalog || pins.AnalogSlotCell(2 * k + 1) != UnconnectedAnalog)
      used |= 1u << k;
  if (!RegisterCrossCommObjects(b, OwnCanNode(), true, used, CanPrivateRef(b, SCRATCH))) w[XCOMM_STATE] = OFF;
}

void FbCsendCalc() {
  const std::int16_t b = CurrentBlock;
  const auto pins = Pins::Of(b);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  ++w[XCOMM_COUNTER];
  switch (w[XCOMM_STATE]) {
    case START:
      w[XCOMM_COUNTER] = 1;
      w[XCOMM_STATE] = RUNNING;
      break;
    case RUNNING: {
      const CanNodeRow* own = CanRow(OwnCanNode());
      pins.SetDigitalOutput(1, own != nullptr && own->nmtState == 3 ? 1 : 0);
      if (w[XCOMM_COUNTER] % 2 == 0) LookAtChanges(pins, w);
      if (w[XCOMM_COUNTER] >= 20) {
        const CanRef seq = Ref(w, XCOMM_SEQUENCE_REF);
        CanStoreU16(seq, static_cast<std::uint16_t>(CanLoadU16(seq) + 1));
        w[XCOMM_COUNTER] = 0;
      }
      break;
    }
    default: pins.SetDigitalOutput(1, 0); break;
  }
  CommitStagedParams(pins, b);
}

// The standard para checks every value before it writes one, so a refused
// write-all keeps what an earlier write staged.
std::uint8_t FbCsendPara(ParamRequest* request, std::uint16_t* out) { return StandardBlockPara(TYPE, request, out); }

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbCsendCalc,
                                                                    .init = FbCsendInit,
                                                                    .para = FbCsendPara,
                                                                    .descriptors = &Descriptors,
                                                                    .allowed = Numbers,
                                                                    .key = 11,
                                                                    .cost = 8,
                                                                    .group = 20}));
}  // namespace
