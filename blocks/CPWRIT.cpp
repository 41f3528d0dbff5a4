// CPWRIT (type 89): sends "T1 1".."T1 8" and "T2 1".."T2 8", each truncated
// to its low byte, as the data bytes of two process-data objects. Input
// "start"; configuration and handshake in CanopenFamily.h. Block numbers
// 21..40.
#include "blocks/BlockSupport.h"
#include "blocks/CanopenFamily.h"
#include "interfaces/FloatToInt.h"
#include "runtime/can/CanManager.h"

namespace {
// Takes sixteen analog inputs, reduces each to a byte and stores it through the CAN byte
// references of two process-data objects. Init passes true to canopen::Start, the flag that sets
// this direction apart from the receiving block. The calc stores nothing until canopen::Handshake
// returns true, and it finds the references in the private words. It fills the data bytes and
// makes no send call of its own.
constexpr int TYPE = 89;
constexpr char Texts[] = "CPWRIT          ";
constexpr ParamDescriptor Descriptors{nullptr, nullptr, canopen::IntConfigRows, nullptr};
constexpr BlockTemplate Template{.size = 103,
                                 .type = TYPE,
                                 .A = 0,
                                 .D = 3,
                                 .I = 16,
                                 .J = 1,
                                 .F = 0,
                                 .floatParams = nullptr,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = 0,
                                 .floatConfig = nullptr,
                                 .K = 4,
                                 .intConfig = canopen::IntConfigDefaults,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = canopen::PRIVATE_WORDS};
static_assert(TemplateSizeWords(Template) == Template.size);
}  // namespace

void FbCpwritInit() {
  const std::int16_t b = CurrentBlock;
  canopen::Start(b, BlockPins<Template>::Of(b), true);
}

void FbCpwritCalc() {
  const auto pins = BlockPins<Template>::Of(CurrentBlock);
  // An unwired "start" counts as on, recognised by its slot's cell; a wired one must read exactly
  // 1, so a 2 does not start the block.
  const bool start = pins.DigitalSlotCell(1) == UnconnectedDigital || pins.DigitalInput(1) == 1;
  if (!canopen::Handshake(pins, start)) return;
  const unsigned char* w = pins.PrivateWords();
  for (int o = 0; o < 2; ++o)
    for (int k = 0; k < 8; ++k) {
      const CanRef ref = canopen::ByteRefIn(w, o, k);
      // Inputs 1..8 belong to the first object and 9..16 to the second: o = 1 and k = 0 give input
      // 9, "T2 1".
      const float x = pins.AnalogInput(static_cast<unsigned>(1 + 8 * o + k));
      // The fraction is dropped first and the low byte kept, so values wrap instead of saturating:
      // 300.7 becomes 44 and -1 becomes 255. A zero reference has no byte to store to and is
      // skipped.
      if (ref != 0) CanStoreU8(ref, static_cast<std::uint8_t>(fconv::TruncToInt32(x) & 0xFF));
    }
  // Raised after the stores, whether or not some references were zero.
  pins.SetDigitalOutput(canopen::VALID, 1);
}

std::uint8_t FbCpwritPara(ParamRequest* request, std::uint16_t* out) { return canopen::Para(TYPE, request, out); }

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbCpwritCalc,
                                                                    .init = FbCpwritInit,
                                                                    .para = FbCpwritPara,
                                                                    .descriptors = &Descriptors,
                                                                    .allowed = canopen::Numbers,
                                                                    .key = 14,
                                                                    .cost = 6,
                                                                    .group = 21}));
}  // namespace
