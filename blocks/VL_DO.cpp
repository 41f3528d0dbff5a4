// VL_DO (type 16): a digital output module of a remote-I/O node.
//
// Inputs "Slot x", "do 1" .. "do 8"; outputs "et-err", "slotid", "valid"
// (VlModule.h), then "fail 1" .. "fail 8". Integer configuration "MTyp"
// (0 "VL 551", 1 "VL 552"), then per output k "Inv k", "FMode k" (take the
// fail state on a bus failure) and "FStat k" (the fail state). Private
// words: the common three, then a request list of three entries.
#include "blocks/VlModule.h"
#include "interfaces/LeBytes.h"
#include "runtime/io/Couplers.h"

namespace {
constexpr int TYPE = 16;
constexpr std::uint32_t LIST = vlmod::OWN;
constexpr std::uint32_t PRIVATE_END = LIST + vlmod::ListBytes(3);

constexpr std::int16_t IntConfigDefaults[25] = {};
constexpr IntParamRow OnOff{0, 1, nullptr, nullptr, nullptr, nullptr};
constexpr IntParamRow IntConfigRows[25] = {OnOff, OnOff, OnOff, OnOff, OnOff, OnOff, OnOff, OnOff, OnOff,
                                           OnOff, OnOff, OnOff, OnOff, OnOff, OnOff, OnOff, OnOff, OnOff,
                                           OnOff, OnOff, OnOff, OnOff, OnOff, OnOff, OnOff};
constexpr ParamDescriptor Descriptors{nullptr, nullptr, IntConfigRows, nullptr};
constexpr char Texts[] = "VL_DO           ";
constexpr BlockTemplate Template{.size = 125,
                                 .type = TYPE,
                                 .A = 0,
                                 .D = 11,
                                 .I = 1,
                                 .J = 8,
                                 .F = 0,
                                 .floatParams = nullptr,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = 0,
                                 .floatConfig = nullptr,
                                 .K = 25,
                                 .intConfig = IntConfigDefaults,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 22};
static_assert(TemplateSizeWords(Template) == Template.size);
static_assert(PRIVATE_END == 2 * Template.M);
}  // namespace

namespace {
constexpr std::uint8_t MTYP = 1;
constexpr std::uint8_t FIRST_FAIL = 4;   // "fail 1"
constexpr std::uint8_t FIRST_INPUT = 1;  // "do 1" among the digital inputs

// "VL 551" serves two outputs per status word, "VL 552" one; a stored
// model outside them acts as the first.
bool TwoPerWord(const BlockPins<Template>& pins) { return pins.IntConfig(MTYP) != 1; }

bool Matches(std::int16_t block, const unsigned char* record) {
  return record[VL_SLOT_MODULE_CODE] == VlModuleCodeFor(TYPE, GetIntConfig(block, MTYP));
}

void Accept(std::int16_t, unsigned char* priv, const unsigned char* record);

void Exchange(std::int16_t block, unsigned char*, unsigned char* record) {
  const auto pins = BlockPins<Template>::Of(block);
  // The status words come only from status queries, which no module
  // requests; the failure outputs read them as the node would fill them.
  for (std::uint8_t k = 0; k < 8; ++k) {
    const std::uint32_t word = TwoPerWord(pins) ? k / 2u : k;
    const bool failed = word < 4 && le::LoadU16(record, VL_SLOT_STATUS + 2u * word) != 0;
    pins.SetDigitalOutput(static_cast<std::uint8_t>(FIRST_FAIL + k), failed ? 1 : 0);
  }
  std::uint8_t bits = 0;
  for (std::uint8_t k = 0; k < 8; ++k)
    if (pins.DigitalInput(static_cast<std::uint8_t>(FIRST_INPUT + k)) != 0)
      bits = static_cast<std::uint8_t>(bits | 1u << k);
  if (record[VL_SLOT_OUTPUTS] != bits) record[VL_SLOT_OUTPUTS] = bits;
}

constexpr vlmod::ModuleType Module{TYPE, LIST, 3, true, Matches, Accept, Exchange};

void Accept(std::int16_t, unsigned char* priv, const unsigned char* record) {
  vlmod::SetAllSubIndexes(priv, Module, record[VL_SLOT_POSITION]);
}

// The eight bits of one per-output setting: configuration datum first +
// 3(k - 1) of output k.
std::uint32_t SettingBits(std::int16_t block, std::uint8_t first) {
  std::uint32_t bits = 0;
  for (std::uint8_t k = 0; k < 8; ++k)
    if (GetIntConfig(block, static_cast<std::uint8_t>(first + 3 * k)) != 0) bits |= 1u << k;
  return bits;
}
}  // namespace

void FbVlDoInit() {
  const std::int16_t b = CurrentBlock;
  const auto pins = BlockPins<Template>::Of(b);
  if (vlmod::StartModule(Module, b) == nullptr) return;
  unsigned char* w = pins.PrivateWords();
  vlmod::AppendEntry(w, LIST, 3, 0x6202, 1, SettingBits(b, 2));  // polarity: "Inv"
  vlmod::AppendEntry(w, LIST, 3, 0x6206, 1, SettingBits(b, 3));  // error mode: "FMode"
  vlmod::AppendEntry(w, LIST, 3, 0x6207, 1, SettingBits(b, 4));  // error value: "FStat"
}

void FbVlDoCalc() {
  vlmod::RunModule<Template>(Module, CurrentBlock);
  CommitStagedParams(CurrentBlock);
}

std::uint8_t FbVlDoPara(ParamRequest* request, std::uint16_t* out) { return vlmod::ModulePara(TYPE, request, out); }

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbVlDoCalc,
                                                                    .init = FbVlDoInit,
                                                                    .para = FbVlDoPara,
                                                                    .descriptors = &Descriptors,
                                                                    .cost = 2,
                                                                    .group = 19}));
}  // namespace
