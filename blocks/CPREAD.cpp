// CPREAD (type 88): receives two process-data objects of a CANopen node and
// puts their sixteen bytes on "R1 1".."R1 8" and "R2 1".."R2 8" (0..255).
// Input "start"; configuration and handshake in CanopenFamily.h. Block
// numbers 21..40.
#include "blocks/BlockSupport.h"
#include "blocks/CanopenFamily.h"
#include "runtime/can/CanManager.h"

namespace {
// Copies the sixteen bytes of two received process-data objects to the analog outputs as whole
// numbers. Init clears the outputs and lets canopen::Start prepare the block; from then on the
// calc touches them only when canopen::Handshake returns true. The byte references it follows are
// kept in the private words, which ties the calc to what the canopen helpers store there.
constexpr int TYPE = 88;
constexpr char Texts[] = "CPREAD          ";
constexpr ParamDescriptor Descriptors{nullptr, nullptr, canopen::IntConfigRows, nullptr};
constexpr BlockTemplate Template{.size = 103,
                                 .type = TYPE,
                                 .A = 16,
                                 .D = 3,
                                 .I = 0,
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

void FbCpreadInit() {
  const std::int16_t b = CurrentBlock;
  const auto pins = BlockPins<Template>::Of(b);
  for (unsigned n = 1; n <= Template.A; ++n) pins.SetAnalogOutput(n, 0.0f);
  canopen::Start(b, pins, false);
}

void FbCpreadCalc() {
  const auto pins = BlockPins<Template>::Of(CurrentBlock);
  // An unwired "start" counts as on. The slot's cell is compared because the input value alone
  // cannot tell an unwired input from a wired one; a wired input has to read exactly 1.
  const bool start = pins.DigitalSlotCell(1) == UnconnectedDigital || pins.DigitalInput(1) == 1;
  // Until the handshake succeeds, this function leaves the last received values standing.
  if (!canopen::Handshake(pins, start)) return;
  const unsigned char* w = pins.PrivateWords();
  for (int o = 0; o < 2; ++o) {
    for (int k = 0; k < 8; ++k) {
      const CanRef ref = canopen::ByteRefIn(w, o, k);
      // A zero reference stands for no byte, so its output keeps the value it has.
      if (ref == 0) continue;
      // Object o and byte k map to outputs 1..16: o = 1 and k = 2 give 11, which is "R2 3".
      const auto out = static_cast<unsigned>(1 + 8 * o + k);
      const float v = CanLoadU8(ref);
      if (pins.AnalogOutput(out) != v) pins.SetAnalogOutput(out, v);
    }
  }
  // Set after the copy, and also when no byte has changed.
  pins.SetDigitalOutput(canopen::VALID, 1);
}

std::uint8_t FbCpreadPara(ParamRequest* request, std::uint16_t* out) { return canopen::Para(TYPE, request, out); }

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbCpreadCalc,
                                                                    .init = FbCpreadInit,
                                                                    .para = FbCpreadPara,
                                                                    .descriptors = &Descriptors,
                                                                    .allowed = canopen::Numbers,
                                                                    .key = 13,
                                                                    .cost = 6,
                                                                    .group = 21}));
}  // namespace
