// VL_AO (type 18): a four-channel analog output module of a remote-I/O node.
//
// Inputs "Slot x", "AO 1" .. "AO 4"; outputs "et-err", "slotid", "valid"
// (VlModule.h), "fail 1" .. "fail 4". Float configuration "x0 k", "x100 k";
// integer configuration "MTyp" (0 "VL 531-0", 1 "VL 531-1", 2 "VL 531-2"),
// "OTyp 1" .. "OTyp 4" (10 0..10 V, 11 -10..10 V, 20 0..20 mA, 21
// 4..20 mA), "Fail 1" .. "Fail 4" (0 off, 1 freeze). Private words: the
// common three, per channel the conversion factor and the raw base (f32),
// then a request list of four entries.
#include "blocks/AinpCommon.h"
#include "blocks/VlModule.h"
#include "interfaces/FloatToInt.h"
#include "interfaces/LeBytes.h"
#include "runtime/io/Couplers.h"

namespace {
// Scales four block inputs into the 16-bit output words of an analog output module and reports a
// failure flag per channel. Init turns the configuration into one request entry, a factor and a
// raw base per channel, kept in the private words. The cyclic Calc hands the Module descriptor to
// RunModule, whose callbacks match the slot record, number the request entries and exchange the
// values. Exchange depends on the factors and bases stored by Init. Para also keeps the output
// types consistent with the model, since the permitted types depend on it.
constexpr int TYPE = 18;
// Byte offsets into the private words: four f32 factors, then four f32 bases, so channel k has its
// pair at FACTOR + 4 * (k - 1) and BASE + 4 * (k - 1).
constexpr std::uint32_t FACTOR = vlmod::OWN;
constexpr std::uint32_t BASE = FACTOR + 16;
constexpr std::uint32_t LIST = BASE + 16;
constexpr std::uint32_t PRIVATE_END = LIST + vlmod::ListBytes(4);

// Configuration numbers count from 1, while the row tables count from 0.
constexpr std::uint8_t MTYP = 1;

// Allowed output types: channels 1 and 2 allow 0..10 V under models 0 and 1,
// channels 3 and 4 under model 0 only; the others allow -10..10 V instead.
constexpr std::int16_t Unipolar[] = {10, 20, 21};
// 20 and 21 stand in both tables, so a channel set to either keeps its type when the model
// changes.
constexpr std::int16_t Bipolar[] = {11, 20, 21};
// An out-of-range model counts as 0, so the choice of table is defined for whatever value the
// configuration holds.
int Model(std::int16_t mtyp) { return mtyp >= 0 && mtyp <= 2 ? mtyp : 0; }
bool UnipolarChannel(int model, int k) { return k <= 2 ? model <= 1 : model == 0; }
// The channel is a template argument because a parameter row stores plain function pointers that
// receive just the block and the value. The model comes from GetNewIntConfig, so the walk follows
// a newly entered MTyp.
template <int Channel>
std::int16_t OutputTypeNext(std::int16_t block, std::int16_t value) {
  return UnipolarChannel(Model(GetNewIntConfig(block, MTYP)), Channel) ? EnumWalkNext(Unipolar, 3, value)
                                                                       : EnumWalkNext(Bipolar, 3, value);
}
// This has to choose its table by the same test as OutputTypeNext, or stepping down would offer
// other types than stepping up.
template <int Channel>
std::int16_t OutputTypePrevious(std::int16_t block, std::int16_t value) {
  return UnipolarChannel(Model(GetNewIntConfig(block, MTYP)), Channel) ? EnumWalkPrevious(Unipolar, 3, value)
                                                                       : EnumWalkPrevious(Bipolar, 3, value);
}
// The walk functions go in as previous first, then next; swapping them would reverse the stepping.
template <int Channel>
constexpr IntParamRow OutputTypeRow{
    ENUM_LIMITS, 0, nullptr, nullptr, OutputTypePrevious<Channel>, OutputTypeNext<Channel>};

constexpr IntParamRow FailRow{0, 1, nullptr, nullptr, nullptr, nullptr};
// 20 is the default type because it is allowed for the four channels under each of the three
// models.
constexpr std::int16_t IntConfigDefaults[9] = {0, 20, 20, 20, 20, 0, 0, 0, 0};
// Row i describes configuration number i + 1. ReplaceOutputTypes relies on this when it looks up a
// row.
constexpr IntParamRow IntConfigRows[9] = {{0, 2, nullptr, nullptr, nullptr, nullptr},
                                          OutputTypeRow<1>,
                                          OutputTypeRow<2>,
                                          OutputTypeRow<3>,
                                          OutputTypeRow<4>,
                                          FailRow,
                                          FailRow,
                                          FailRow,
                                          FailRow};
// Pairs of x0 and x100 per channel, in the order that X0 and X100 compute.
constexpr float FloatConfigDefaults[8] = {0.0f, 100.0f, 0.0f, 100.0f, 0.0f, 100.0f, 0.0f, 100.0f};
constexpr FloatParamRow FloatConfigRows[8] = {USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW,
                                              USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW};
constexpr ParamDescriptor Descriptors{nullptr, nullptr, IntConfigRows, FloatConfigRows};
constexpr char Texts[] = "VL_AO           ";
constexpr BlockTemplate Template{.size = 135,
                                 .type = TYPE,
                                 .A = 0,
                                 .D = 7,
                                 .I = 5,
                                 .J = 0,
                                 .F = 0,
                                 .floatParams = nullptr,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = 8,
                                 .floatConfig = FloatConfigDefaults,
                                 .K = 9,
                                 .intConfig = IntConfigDefaults,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 44};
// A change to a count in the template fails here until the size is adapted too.
static_assert(TemplateSizeWords(Template) == Template.size);
// The private layout ends at byte 88; a new private field has to change both sides of this
// comparison.
static_assert(PRIVATE_END == 2 * Template.M);
}  // namespace

namespace {
// The digital outputs before it are "et-err", "slotid" and "valid".
constexpr std::uint8_t FIRST_FAIL = 4;  // "fail 1"
constexpr std::uint8_t OTyp(int k) { return static_cast<std::uint8_t>(1 + k); }
constexpr std::uint8_t Fail(int k) { return static_cast<std::uint8_t>(5 + k); }
constexpr std::uint8_t X0(int k) { return static_cast<std::uint8_t>(2 * k - 1); }
constexpr std::uint8_t X100(int k) { return static_cast<std::uint8_t>(2 * k); }

// The raw range of an output type: divisor and base (the word at x0), and
// the words the type allows.
struct OutputRange {
  // The divisor is the number of raw counts between x0 and x100, which Init divides by the
  // configured span.
  float divisor, base;
  bool clamped;
  // Both ends are allowed values, and they count only when clamped is set.
  double low, high;
};
OutputRange RangeOf(std::int16_t type) {
  switch (type) {
    case 10: return {10000.0f, 0.0f, true, 0.0, 10000.0};
    // With base -10000 and 20000 counts, x0 gives -10000, the middle of the span 0 and x100 10000.
    case 11: return {20000.0f, -10000.0f, true, -10000.0, 10000.0};
    case 20: return {20000.0f, 0.0f, true, 0.0, 20000.0};
    case 21: return {16000.0f, 0.0f, true, 0.0, 16000.0};
    // An unknown type scales the span to 0..1 and skips the clamp.
    default: return {1.0f, 0.0f, false, 0.0, 0.0};
  }
}

// The record holds a single byte, so the expected code is cut to its low byte before the
// comparison.
bool Matches(std::int16_t block, const unsigned char* record) {
  return record[VL_SLOT_MODULE_CODE] == (VlModuleCodeFor(TYPE, GetIntConfig(block, MTYP)) & 0xFFu);
}

// Declared early because Module takes its address before the definition.
void Accept(std::int16_t, unsigned char* priv, const unsigned char* record);

// With type 20, x0 = 0 and x100 = 100 the factor is 200, so an input of 50 gives the word 10000.
// Under type 11 an input of 25 gives 25 * 200 - 10000 = -5000.
void Exchange(std::int16_t b, unsigned char* w, unsigned char* record) {
  const auto pins = BlockPins<Template>::Of(b);
  for (int k = 1; k <= 4; ++k) {
    const std::uint32_t c = static_cast<std::uint32_t>(k - 1);
    const OutputRange r = RangeOf(pins.IntConfig(OTyp(k)));
    double x = (static_cast<double>(pins.AnalogInput(static_cast<std::uint8_t>(1 + k))) - pins.FloatConfig(X0(k))) *
                   le::LoadF32(w, FACTOR + 4 * c) +
               le::LoadF32(w, BASE + 4 * c);
    // Clamping comes before the integer conversion, so an input of 120 in the type 20 example
    // gives 20000 and not 24000.
    if (r.clamped) x = x < r.low ? r.low : (x > r.high ? r.high : x);
    const std::int16_t word = fconv::TruncToInt16Low(x);
    if (le::LoadI16(record, VL_SLOT_OUTPUTS + 2 * c) != word) le::StoreI16(record, VL_SLOT_OUTPUTS + 2 * c, word);
    // A nonzero failure byte of whatever value becomes exactly 1.
    pins.SetDigitalOutput(static_cast<std::uint8_t>(FIRST_FAIL + c), record[VL_SLOT_OUTPUT_FAIL + c] != 0 ? 1 : 0);
  }
}

// The capacity 4 has to agree with ListBytes(4) and with the limit passed to AppendEntry and
// EntryCount.
constexpr vlmod::ModuleType Module{TYPE, LIST, 4, true, Matches, Accept, Exchange};

// Entry i belongs to channel i + 1 because Init appends in channel order. A module at position 3
// gets the sub-indexes 3, 4, 5 and 6.
void Accept(std::int16_t, unsigned char* priv, const unsigned char* record) {
  const int n = vlmod::EntryCount(priv, LIST, 4);
  for (int i = 0; i < n; ++i) {
    unsigned char* e = vlmod::Entry(priv, LIST, i);
    e[VL_ENTRY_SUB_INDEX] = static_cast<std::uint8_t>(record[VL_SLOT_POSITION] + i);
    // The second data byte carries the freeze flag 0x80 from Init; a node of variant 0 gets it as
    // zero.
    if (record[VL_SLOT_VARIANT] == 0) e[VL_ENTRY_DATA + 1] = 0;
  }
}

// Puts 20 ("0...20mA") in place of every output type the new model does not
// allow.
void ReplaceOutputTypes(std::int16_t b) {
  for (int k = 1; k <= 4; ++k) {
    const std::int16_t t = GetNewIntConfig(b, OTyp(k));
    const IntParamRow& row = IntConfigRows[OTyp(k) - 1];
    // The row's walk functions judge the type against the new model. Going from model 0 to 2 turns
    // type 10 into 20 and leaves 21 alone.
    if (!CheckIntLimits(t, row, b)) SetNewIntConfig(b, OTyp(k), 20);
  }
}
}  // namespace

void FbVlAoInit() {
  const std::int16_t b = CurrentBlock;
  const auto pins = BlockPins<Template>::Of(b);
  // Without a slot record no entries, factors or bases are written.
  if (vlmod::StartModule(Module, b) == nullptr) return;
  unsigned char* w = pins.PrivateWords();
  for (int k = 1; k <= 4; ++k) {
    const std::int16_t type = pins.IntConfig(OTyp(k));
    const std::uint32_t freeze = pins.IntConfig(Fail(k)) == 1 ? 0x80u : 0u;
    // The type fills the low byte and the freeze flag the high one: type 21 with freeze gives
    // 0x8015.
    vlmod::AppendEntry(w, LIST, 4, 0x6310, 2, (static_cast<std::uint32_t>(type) & 0xFFu) | freeze << 8);
    const OutputRange r = RangeOf(type);
    // The span may be negative: x0 = 100 and x100 = 0 under type 20 give the factor -200, which
    // reverses the output.
    const double span = static_cast<double>(pins.FloatConfig(X100(k))) - pins.FloatConfig(X0(k));
    const std::uint32_t c = static_cast<std::uint32_t>(k - 1);
    // x0 = x100 gives an infinite factor on purpose: the clamp then puts
    // the word at the end of the range the value lies towards.
    le::StoreF32(w, FACTOR + 4 * c, static_cast<float>(r.divisor / span));
    le::StoreF32(w, BASE + 4 * c, r.base);
  }
}

// Staged parameters are committed after the module has run, so the exchange doesn't see them
// before the next cycle.
void FbVlAoCalc() {
  vlmod::RunModule<Template>(Module, CurrentBlock);
  CommitStagedParams(CurrentBlock);
}

// ModulePara comes first, so that the type check afterwards works on the model it has just taken
// over.
std::uint8_t FbVlAoPara(ParamRequest* request, std::uint16_t* out) {
  const std::uint8_t result = vlmod::ModulePara(TYPE, request, out);
  const std::int16_t code = request->code;
  const bool modelAccepted = code == CODE_INT_CONFIG && result == PARAM_OK;
  // Offsets 5 to 8 are "Fail 1" to "Fail 4". Here a rejected request counts too, unless there is
  // no such block.
  const bool failWrite = code >= CODE_INT_CONFIG + 5 && code <= CODE_INT_CONFIG + 8 && result != PARAM_NO_BLOCK;
  if (modelAccepted || failWrite) ReplaceOutputTypes(request->block);
  return result;
}

namespace {
// The constructor of this namespace-scope object enters the type during static initialization,
// with no explicit call.
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbVlAoCalc,
                                                                    .init = FbVlAoInit,
                                                                    .para = FbVlAoPara,
                                                                    .descriptors = &Descriptors,
                                                                    .cost = 13,
                                                                    .group = 19}));
}  // namespace
