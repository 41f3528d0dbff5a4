// VL_DI (type 15): a digital input module of a remote-I/O node.
//
// Outputs "et-err", "slotid", "valid" (VlModule.h), then "di 1" .. "di 8",
// the module's eight inputs. Integer configuration "MTyp" (0 "VL 541",
// 1 "VL 542", 2 "VL 543") and "Inv 1" .. "Inv 8" (input inverted in the
// node). Private words: the common three, then a request list of one entry.
#include "blocks/VlModule.h"
#include "runtime/io/Couplers.h"

namespace {
// Copies the eight input bits of a digital input module to eight block outputs. Init packs the
// inversion settings into one byte and queues it as the single request entry, so the inversion
// itself happens in the node. The cyclic Calc runs the Module callbacks, which check the module
// code, fill in the module's position in the request and unpack the input byte, and then commits
// staged parameters.
constexpr int TYPE = 15;
// The block keeps no values of its own, so the request list follows the common words directly.
constexpr std::uint32_t LIST = vlmod::OWN;
constexpr std::uint32_t PRIVATE_END = LIST + vlmod::ListBytes(1);

// Zeros select model 0 with no input inverted.
constexpr std::int16_t IntConfigDefaults[9] = {};
constexpr IntParamRow OnOff{0, 1, nullptr, nullptr, nullptr, nullptr};
// The model row comes first, so "Inv k" is configuration number 1 + k.
constexpr IntParamRow IntConfigRows[9] = {
    {0, 2, nullptr, nullptr, nullptr, nullptr}, OnOff, OnOff, OnOff, OnOff, OnOff, OnOff, OnOff, OnOff};
constexpr ParamDescriptor Descriptors{nullptr, nullptr, IntConfigRows, nullptr};
constexpr char Texts[] = "VL_DI           ";
constexpr BlockTemplate Template{.size = 65,
                                 .type = TYPE,
                                 .A = 0,
                                 .D = 11,
                                 .I = 1,
                                 .J = 0,
                                 .F = 0,
                                 .floatParams = nullptr,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = 0,
                                 .floatConfig = nullptr,
                                 .K = 9,
                                 .intConfig = IntConfigDefaults,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 10};
static_assert(TemplateSizeWords(Template) == Template.size);
// The private layout has to end at byte 20.
static_assert(PRIVATE_END == 2 * Template.M);
}  // namespace

namespace {
constexpr std::uint8_t MTYP = 1;
constexpr std::uint8_t FIRST_INPUT = 4;  // "di 1"

bool Matches(std::int16_t block, const unsigned char* record) {
  return record[VL_SLOT_MODULE_CODE] == VlModuleCodeFor(TYPE, GetIntConfig(block, MTYP));
}

// Module needs the address of Accept, and Accept uses Module, so one of them has to be declared
// ahead.
void Accept(std::int16_t, unsigned char* priv, const unsigned char* record);

void Exchange(std::int16_t block, unsigned char*, unsigned char* record) {
  const auto pins = BlockPins<Template>::Of(block);
  // The byte is read once, so the eight outputs come from the same sample.
  const std::uint8_t bits = record[VL_SLOT_INPUTS];
  // Bit k goes to output 4 + k: 0x05 sets "di 1" and "di 3" and clears the other six. Inverting
  // here as well would undo the node's inversion.
  for (std::uint8_t k = 0; k < 8; ++k)
    pins.SetDigitalOutput(static_cast<std::uint8_t>(FIRST_INPUT + k), (bits >> k) & 1u);
}

// The capacity 1 matches ListBytes(1) and the limit given to AppendEntry.
constexpr vlmod::ModuleType Module{TYPE, LIST, 1, false, Matches, Accept, Exchange};

void Accept(std::int16_t, unsigned char* priv, const unsigned char* record) {
  vlmod::SetAllSubIndexes(priv, Module, record[VL_SLOT_POSITION]);
}
}  // namespace

void FbVlDiInit() {
  const std::int16_t b = CurrentBlock;
  const auto pins = BlockPins<Template>::Of(b);
  // With no slot record there is no request to build.
  if (vlmod::StartModule(Module, b) == nullptr) return;
  // Object 0x6002: polarity of the eight inputs, bit k - 1 for "Inv k".
  std::uint32_t inverted = 0;
  // "Inv 1" and "Inv 8" together give 0x81.
  for (std::uint8_t k = 1; k <= 8; ++k)
    if (pins.IntConfig(static_cast<std::uint8_t>(1 + k)) != 0) inverted |= 1u << (k - 1);
  // The entry is queued even when the mask is 0, so the request also covers the case of no
  // inversion. Its sub-index is set later, in Accept.
  vlmod::AppendEntry(pins.PrivateWords(), LIST, 1, 0x6002, 1, inverted);
}

// Parameters staged during a cycle take effect after its exchange.
void FbVlDiCalc() {
  vlmod::RunModule<Template>(Module, CurrentBlock);
  CommitStagedParams(CurrentBlock);
}

std::uint8_t FbVlDiPara(ParamRequest* request, std::uint16_t* out) { return vlmod::ModulePara(TYPE, request, out); }

namespace {
// Enters the type during static initialization.
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbVlDiCalc,
                                                                    .init = FbVlDiInit,
                                                                    .para = FbVlDiPara,
                                                                    .descriptors = &Descriptors,
                                                                    .cost = 2,
                                                                    .group = 19}));
}  // namespace
