// DPWRIT (type 103): values the fieldbus master wrote, put out.
//
// Reads its DpWriteRecord of FieldbusData (FieldbusRecords.h): "z 1".."z 16"
// from the two digital bytes; "Y 1".."Y 6" from the six f32 values when they
// lie in -29999..999999, else the output keeps its value and "valid" (digital
// output 21) is 0, and so is the block's invalid-value flag in the area.
// "b-err", "p-err", "c-err", "d-err" (digital outputs 17..20): the bus error
// bits. No codes of its own. Block numbers 11..14.
#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/protocols/FieldbusRecords.h"
#include "runtime/engine/DeviceStatus.h"

namespace {
constexpr int TYPE = 103;
constexpr std::uint8_t OUT_BUS_ERRORS = 17;
constexpr std::uint8_t OUT_VALID = 21;

constexpr char Texts[] = "DPWRIT          ";
constexpr ParamDescriptor Descriptors{nullptr, nullptr, nullptr, nullptr};
constexpr BlockNumberRange Numbers[] = {{11, 14}, {0, 0}};

constexpr BlockTemplate Template{.size = 57,
                                 .type = TYPE,
                                 .A = 6,
                                 .D = 21,
                                 .I = 0,
                                 .J = 0,
                                 .F = 0,
                                 .floatParams = nullptr,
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
                                 .M = 0};
static_assert(TemplateSizeWords(Template) == Template.size);

void DpwritStartHelper(std::int16_t block) {
  if (WarmStart == 1) return;
  const auto pins = BlockPins<Template>::Of(block);
  for (unsigned n = 1; n <= 21; ++n) pins.SetDigitalOutput(n, 0);
  for (unsigned n = 1; n <= 6; ++n) pins.SetAnalogOutput(n, 0.0f);
  if (unsigned char* flag = DpWriteInvalidFlag(block)) *flag = 0;
}
}  // namespace

void FbDpwritInit() { DpwritStartHelper(CurrentBlock); }

std::uint8_t FbDpwritPara(ParamRequest* request, std::uint16_t* out) { return BlockNoParaStub(request, out); }

void FbDpwritCalc() {
  const std::int16_t b = CurrentBlock;
  const unsigned char* w = DpWriteRecord(b);
  if (w == nullptr) return;
  const auto pins = BlockPins<Template>::Of(b);
  for (int byte = 0; byte < 2; ++byte)
    for (int k = 0; k < 8; ++k)
      pins.SetDigitalOutput(static_cast<unsigned>(8 * byte + k + 1), (w[DP_RECORD_DIGITAL + byte] >> k) & 1);
  std::uint16_t valid = 1;
  for (std::uint32_t n = 1; n <= 6; ++n) {
    const float v = le::LoadF32(w, DpRecordAnalog(n));
    if (v >= -29999.0f && v <= 999999.0f)
      pins.SetAnalogOutput(n, v);
    else
      valid = 0;  // NaN fails the test too
  }
  pins.SetDigitalOutput(OUT_VALID, valid);
  if (unsigned char* flag = DpWriteInvalidFlag(b)) *flag = valid ? 0 : 1;
  const std::uint8_t errors = BusErrorBits();
  for (unsigned k = 0; k < 4; ++k) pins.SetDigitalOutput(OUT_BUS_ERRORS + k, (errors >> k) & 1);
}

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbDpwritCalc,
                                                                    .init = FbDpwritInit,
                                                                    .para = FbDpwritPara,
                                                                    .descriptors = &Descriptors,
                                                                    .allowed = Numbers,
                                                                    .cost = 4,
                                                                    .group = 18}));
}  // namespace
