// CPREAD (type 88): receives two process-data objects of a CANopen node and
// puts their sixteen bytes on "R1 1".."R1 8" and "R2 1".."R2 8" (0..255).
// Input "start"; configuration and handshake in CanopenFamily.h. Block
// numbers 21..40.
#include <cstring>

#include "blocks/BlockSupport.h"
#include "blocks/CanopenFamily.h"
#include "runtime/can/CanManager.h"

namespace {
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
  for (std::uint8_t n = 1; n <= Template.A; ++n) SetAnalogOutput(b, n, 0.0f);
  canopen::Start(b, false);
}

void FbCpreadCalc() {
  const std::int16_t b = CurrentBlock;
  const bool start = !DigitalInputConnected(b, 1) || ReadDigitalInput(b, 1) == 1;
  if (!canopen::Handshake(b, start)) return;
  for (int o = 0; o < 2; ++o) {
    for (int k = 0; k < 8; ++k) {
      const CanRef ref = canopen::ByteRef(b, o, k);
      if (ref == 0) continue;
      const auto out = static_cast<std::uint8_t>(1 + 8 * o + k);
      const float v = CanLoadU8(ref);
      if (GetAnalogOutput(b, out) != v) SetAnalogOutput(b, out, v);
    }
  }
  SetDigitalOutput(b, 3, 1);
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
