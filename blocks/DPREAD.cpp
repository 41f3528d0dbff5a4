// DPREAD (type 102): values sent to the fieldbus master.
//
// Copies its inputs into its DpReadRecord of FieldbusData (FieldbusRecords.h):
// "d 1".."d 16" as bits (1 when the designated word is not 0), "X 1".."X 6"
// as f32, unchanged. Outputs "b-err", "p-err", "c-err", "d-err": the bus
// error bits 0..3 of diagnostic byte 1. No codes of its own. Block numbers
// 1..4.
#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/protocols/FieldbusRecords.h"
#include "runtime/engine/DeviceStatus.h"

namespace {
constexpr int TYPE = 102;

constexpr char Texts[] = "DPREAD          ";
constexpr ParamDescriptor Descriptors{nullptr, nullptr, nullptr, nullptr};
// The calc quietly does nothing for a block without a record, so this range has to agree with the
// blocks DpReadRecord serves.
constexpr BlockNumberRange Numbers[] = {{1, 4}, {0, 0}};

// The pin loops below use literal counts that must match these: D = 4 error outputs, I = 6 analog
// inputs, J = 16 digital inputs.
constexpr BlockTemplate Template{.size = 72,
                                 .type = TYPE,
                                 .A = 0,
                                 .D = 4,
                                 .I = 6,
                                 .J = 16,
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
// The size is typed by hand, so a changed pin count stops the build here until .size is adapted.
static_assert(TemplateSizeWords(Template) == Template.size);

void DpreadStartHelper(const BlockPins<Template>& pins) {
  // A warm start leaves the four error outputs as they were; every other start shows no error
  // until the first calc.
  if (WarmStart == 1) return;
  for (unsigned n = 1; n <= 4; ++n) pins.SetDigitalOutput(n, 0);
}
}  // namespace

void FbDpreadInit() { DpreadStartHelper(BlockPins<Template>::Of(CurrentBlock)); }

std::uint8_t FbDpreadPara(ParamRequest* request, std::uint16_t* out) { return BlockNoParaStub(request, out); }

void FbDpreadCalc() {
  const std::int16_t b = CurrentBlock;
  unsigned char* r = DpReadRecord(b);
  // Without a record the cycle ends before any pin is written, so the error outputs also keep
  // their last values.
  if (r == nullptr) return;
  const auto pins = BlockPins<Template>::Of(b);
  // Input 8 * byte + k + 1 lands in bit k of its byte. Input 11, for example, is byte 1, k = 2,
  // and sets mask 0x04.
  for (int byte = 0; byte < 2; ++byte) {
    std::uint8_t bits = 0;
    for (int k = 0; k < 8; ++k)
      if (pins.DigitalInput(static_cast<unsigned>(8 * byte + k + 1)) != 0)
        bits = static_cast<std::uint8_t>(bits | (1u << k));
    // The byte is gathered in a local first, so the record changes from old to new in one store
    // and never holds a half-built byte.
    r[DP_RECORD_DIGITAL + byte] = bits;
  }
  for (std::uint32_t n = 1; n <= 6; ++n) le::StoreF32(r, DpRecordAnalog(n), pins.AnalogInput(n));
  // One read serves all four outputs, so they show the same moment. With errors = 5, outputs 1 and
  // 3 become 1, and 2 and 4 become 0.
  const std::uint8_t errors = BusErrorBits();
  for (unsigned k = 0; k < 4; ++k) pins.SetDigitalOutput(k + 1, (errors >> k) & 1);
}

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbDpreadCalc,
                                                                    .init = FbDpreadInit,
                                                                    .para = FbDpreadPara,
                                                                    .descriptors = &Descriptors,
                                                                    .allowed = Numbers,
                                                                    .cost = 2,
                                                                    .group = 18}));
}  // namespace
