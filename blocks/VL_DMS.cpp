// VL_DMS (type 22): a two-channel strain-gauge module of a remote-I/O node.
//
// Inputs "Slot x", then per channel c "set_t c", "res_t c", "zero_c" (tare,
// reset tare, zero on a rising edge to 1); outputs "AI 1", "AI 2", "et-err",
// "slotid", "valid" (VlModule.h), "fail 1", "fail 2", "ready". Float
// parameters per channel "x1in", "x1out", "x2in", "x2out"; float
// configuration per channel "Tf", "x0", "x100", "Cn"; integer configuration
// "MTyp" (only 0), "STyp 1", "Unit 1", "STyp 2", "Unit 2" (only 71 and 0),
// "Fail 1", "Fail 2".
//
// Private words: the common three; the correction factors a[2] and offsets
// b[2] (f32); a request list of twelve entries; the runtime request entry;
// u8 command index, u8 strain-gauge position, u8 pending[6], u8 last[6].
#include <cstring>

#include "blocks/VlModule.h"
#include "interfaces/FloatToInt.h"
#include "interfaces/LeBytes.h"

namespace {
// Reads two 32-bit strain-gauge values, corrects them along a line through two points and sends
// tare, reset-tare and zero commands to the node. Init queues six configuration requests per
// channel and derives the line's factor and offset. The cyclic exchange delivers the values and
// then serves the commands through a separate runtime entry, one at a time, with "ready" as the
// handshake. Accept supplies the two positions from which the sub-indexes of both kinds of request
// are formed. Committing parameters is given Derive, so that the stored line follows them.
constexpr int TYPE = 22;
// Two f32 factors and then two f32 offsets, one of each per channel.
constexpr std::uint32_t FACTOR = vlmod::OWN;
constexpr std::uint32_t OFFSET = FACTOR + 8;
constexpr std::uint32_t LIST = OFFSET + 8;
// The runtime entry lies outside the configuration list, so a command overwrites none of the
// twelve configuration requests.
constexpr std::uint32_t RUNTIME = LIST + vlmod::ListBytes(12);
constexpr std::uint32_t COMMAND_INDEX = RUNTIME + VL_ENTRY_BYTES;
constexpr std::uint32_t GAUGE_POSITION = COMMAND_INDEX + 1;
// PENDING and LAST hold one byte per command input: 0..2 for channel 1, 3..5 for channel 2.
constexpr std::uint32_t PENDING = GAUGE_POSITION + 1;
constexpr std::uint32_t LAST = PENDING + 6;
constexpr std::uint32_t PRIVATE_END = LAST + 6;

// The default points (0, 0) and (100, 100) give factor 1 and offset 0, which leaves the value
// unchanged.
constexpr float FloatParamDefaults[8] = {0.0f, 0.0f, 100.0f, 100.0f, 0.0f, 0.0f, 100.0f, 100.0f};
constexpr FloatParamRow FloatParamRows[8] = {USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW,
                                             USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW};
constexpr FloatParamRow FilterRow{0.0f, 999999.0f, nullptr, nullptr, 1};
// The upper limit 999999 fits in the 24 bits that Low24 keeps.
constexpr FloatParamRow RangeRow{0.0f, 999999.0f, nullptr, nullptr, 0};
// The upper limit 4 becomes 400000 after the scaling in Start, which also fits in 24 bits.
constexpr FloatParamRow NominalRow{0.0f, 4.0f, nullptr, nullptr, 3};
constexpr float FloatConfigDefaults[8] = {0.5f, 0.0f, 100000.0f, 1.0f, 0.5f, 0.0f, 100000.0f, 1.0f};
constexpr FloatParamRow FloatConfigRows[8] = {FilterRow, RangeRow, RangeRow, NominalRow,
                                              FilterRow, RangeRow, RangeRow, NominalRow};
// Equal limits pin a setting to one value, here 0 and in the next row 71.
constexpr IntParamRow Zero{0, 0, nullptr, nullptr, nullptr, nullptr};
constexpr IntParamRow Gauge{71, 71, nullptr, nullptr, nullptr, nullptr};
constexpr IntParamRow FailRow{0, 1, nullptr, nullptr, nullptr, nullptr};
constexpr std::int16_t IntConfigDefaults[7] = {0, 71, 0, 71, 0, 0, 0};
constexpr IntParamRow IntConfigRows[7] = {Zero, Gauge, Zero, Gauge, Zero, FailRow, FailRow};
constexpr ParamDescriptor Descriptors{nullptr, FloatParamRows, IntConfigRows, FloatConfigRows};
constexpr char Texts[] = "VL_DMS          ";
constexpr BlockTemplate Template{.size = 223,
                                 .type = TYPE,
                                 .A = 2,
                                 .D = 6,
                                 .I = 1,
                                 .J = 6,
                                 .F = 8,
                                 .floatParams = FloatParamDefaults,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = 8,
                                 .floatConfig = FloatConfigDefaults,
                                 .K = 7,
                                 .intConfig = IntConfigDefaults,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 97};
static_assert(TemplateSizeWords(Template) == Template.size);
// The private layout has to end at byte 194; the entry sizes and the two six-byte arrays count
// towards it.
static_assert(PRIVATE_END == 2 * Template.M);
}  // namespace

namespace {
constexpr std::uint8_t FIRST_FAIL = 4, READY = 6;  // "fail 1", "ready"
constexpr int COMMANDS = 6;                        // per channel: tare, reset tare, zero

// Configuration numbers of channel c (0, 1).
constexpr std::uint8_t STyp(int c) { return static_cast<std::uint8_t>(2 + 2 * c); }
// The failure settings follow the two type and unit pairs, so they are numbers 6 and 7.
constexpr std::uint8_t Fail(int c) { return static_cast<std::uint8_t>(6 + c); }
// The float settings come in groups of four: channel 0 has 1..4 and channel 1 has 5..8.
constexpr std::uint8_t Tf(int c) { return static_cast<std::uint8_t>(1 + 4 * c); }
constexpr std::uint8_t X0(int c) { return static_cast<std::uint8_t>(2 + 4 * c); }
constexpr std::uint8_t X100(int c) { return static_cast<std::uint8_t>(3 + 4 * c); }
constexpr std::uint8_t Cn(int c) { return static_cast<std::uint8_t>(4 + 4 * c); }

// The four-character command words of the node's tare, reset-tare and zero
// objects, little-endian as the entry's data bytes.
constexpr std::uint32_t CommandWord(char a, char b, char c, char d) {
  // The cast to unsigned char keeps a negative char from spreading sign bits over the other bytes.
  // "tare" becomes 0x65726174, which is stored as t, a, r, e.
  return static_cast<std::uint32_t>(static_cast<unsigned char>(a)) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(d)) << 24;
}
struct Command {
  std::uint16_t object;
  std::uint32_t word;
};
// The order has to match the inputs "set_t", "res_t", "zero" of a channel, because ServeCommands
// picks the row by k % 3.
constexpr Command COMMAND_OBJECTS[3] = {
    {0x6139, CommandWord('t', 'a', 'r', 'e')},  // tare
    {0x5139, CommandWord('r', 't', 'a', 'r')},  // reset tare
    {0x6125, CommandWord('z', 'e', 'r', 'o')},  // zero
};

// A float range end as the node takes it: truncated, low 24 bits.
std::uint32_t Low24(double v) { return static_cast<std::uint32_t>(fconv::TruncToInt32(v)) & 0xFFFFFFu; }

// Stores the line y = a * x + off per channel. The points (10, 0) and (20, 100) give a = 10 and
// off = -100, so a raw value of 15 yields 50.
void Derive(std::int16_t b) {
  const auto pins = BlockPins<Template>::Of(b);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  for (std::uint32_t c = 0; c < 2; ++c) {
    const std::uint8_t p = static_cast<std::uint8_t>(1 + 4 * c);
    const double x1 = pins.FloatParam(p), y1 = pins.FloatParam(p + 1);
    const double x2 = pins.FloatParam(p + 2), y2 = pins.FloatParam(p + 3);
    // Equal x values would divide by zero; factor 1 and offset 0 pass the raw value through
    // instead.
    const double a = x1 == x2 ? 1.0 : (y2 - y1) / (x2 - x1);
    const double off = x1 == x2 ? 0.0 : y1 - a * x1;
    le::StoreF32(w, FACTOR + 4 * c, static_cast<float>(a));
    le::StoreF32(w, OFFSET + 4 * c, static_cast<float>(off));
  }
}

// The block number isn't needed, as "MTyp" can only be 0.
bool Matches(std::int16_t, const unsigned char* record) {
  // Only a strain-gauge node (variant 20) carries the module.
  return record[VL_SLOT_MODULE_CODE] == 10 && record[VL_SLOT_VARIANT] >= 20;
}

// Relies on the order in which Start appends: six entries per channel, the first three addressed
// by the module position and the last three by the gauge position. With positions 2 and 5 the
// entries get 2, 2, 2, 5, 5, 5 and then 3, 3, 3, 6, 6, 6.
void Accept(std::int16_t, unsigned char* w, const unsigned char* record) {
  // Kept in the private words because ServeCommands needs it later and isn't given the record.
  w[GAUGE_POSITION] = record[VL_SLOT_STRAIN_POSITION];
  const int n = vlmod::EntryCount(w, LIST, 12);
  for (int i = 0; i < n; ++i) {
    const int c = i / 6;
    const std::uint8_t base = i % 6 < 3 ? record[VL_SLOT_POSITION] : w[GAUGE_POSITION];
    vlmod::Entry(w, LIST, i)[VL_ENTRY_SUB_INDEX] = static_cast<std::uint8_t>(base + c);
  }
}

// Raises pending commands on rising edges to exactly 1 and hands the next
// one, in cyclic order, to the coupler when none is in flight.
void ServeCommands(const BlockPins<Template>& pins, unsigned char* w) {
  for (int k = 0; k < COMMANDS; ++k) {
    const std::uint16_t now = pins.DigitalInput(static_cast<std::uint8_t>(1 + k));
    // The previous value must have been 0, so a change from 2 to 1 raises nothing. Edges are noted
    // even while a command is in flight; repeated edges of one input merge into a single pending
    // command.
    if (w[LAST + k] == 0 && now == 1) w[PENDING + k] = 1;
    // Saturating keeps a value such as 256 from being stored as 0, which would make a following 1
    // look like a rising edge.
    w[LAST + k] = static_cast<std::uint8_t>(now > 0xFF ? 0xFF : now);
  }
  unsigned char* entry = w + RUNTIME;
  // The done flag is cleared as it is consumed, so one completion raises "ready" once.
  if (entry[VL_ENTRY_DONE] == 1) {
    pins.SetDigitalOutput(READY, 1);
    entry[VL_ENTRY_DONE] = 0;
  }
  // While a command is in flight the entry must not be overwritten; the pending marks wait for a
  // later cycle.
  if (pins.DigitalOutput(READY) != 1) return;
  // The search starts after the command served last, so one input that keeps toggling can't hold
  // back the others. From 4 the order is 4, 5, 0, 1, 2, 3.
  const int first = w[COMMAND_INDEX] % COMMANDS;
  for (int step = 0; step < COMMANDS; ++step) {
    const int k = (first + step) % COMMANDS;
    if (w[PENDING + k] == 0) continue;
    const Command& cmd = COMMAND_OBJECTS[k % 3];
    // Clears the remains of the previous command, the done flag included, before the fields are
    // filled.
    std::memset(entry, 0, VL_ENTRY_BYTES);
    entry[VL_ENTRY_SEND] = 1;
    // Commands 3..5 belong to the second channel, whose sub-index is one higher.
    entry[VL_ENTRY_SUB_INDEX] = static_cast<std::uint8_t>(w[GAUGE_POSITION] + (k >= 3 ? 1 : 0));
    le::StoreU16(entry, VL_ENTRY_INDEX, cmd.object);
    le::StoreU16(entry, VL_ENTRY_SIZE, 4);
    le::StoreU32(entry, VL_ENTRY_DATA, cmd.word);
    // "ready" stays 0 until the done flag comes back, which blocks a second command.
    pins.SetDigitalOutput(READY, 0);
    w[PENDING + k] = 0;
    w[COMMAND_INDEX] = static_cast<std::uint8_t>((k + 1) % COMMANDS);
    // One command per call; further pending ones keep their marks.
    return;
  }
}

void Exchange(std::int16_t b, unsigned char* w, unsigned char* record) {
  const auto pins = BlockPins<Template>::Of(b);
  for (std::uint32_t c = 0; c < 2; ++c) {
    // The channels lie four bytes apart as signed 32-bit values.
    const std::int32_t raw = le::LoadI32(record, VL_SLOT_INPUTS + 4 * c);
    const bool failed = record[VL_SLOT_FAIL + c] != 0;
    pins.SetDigitalOutput(static_cast<std::uint8_t>(FIRST_FAIL + c), failed ? 1 : 0);
    // A failed channel passes its raw value on without the correction. Otherwise the sum is formed
    // in double, which holds a 32-bit integer exactly, and is narrowed to float at the output.
    const double y =
        failed ? raw : raw * static_cast<double>(le::LoadF32(w, FACTOR + 4 * c)) + le::LoadF32(w, OFFSET + 4 * c);
    pins.SetAnalogOutput(static_cast<std::uint8_t>(1 + c), static_cast<float>(y));
  }
  ServeCommands(pins, w);
}

// The capacity 12 is six requests for each of the two channels.
constexpr vlmod::ModuleType Module{TYPE, LIST, 12, false, Matches, Accept, Exchange};

void Start(std::int16_t b) {
  const auto pins = BlockPins<Template>::Of(b);
  unsigned char* record = vlmod::StartModule(Module, b);
  // Set before the early return, because ServeCommands sends nothing while "ready" is 0, and
  // without a sent command no done flag would raise it.
  pins.SetDigitalOutput(READY, 1);
  if (record == nullptr) return;
  unsigned char* w = pins.PrivateWords();
  // Links the runtime entry into the slot record, apart from the configuration list.
  le::StoreU32(record, VL_SLOT_RUNTIME_LIST, VlListRefOf(w + RUNTIME));
  for (int c = 0; c < 2; ++c) {
    // The failure setting goes into the high byte: sensor type 71 is 0x47, so with the setting at
    // 1 the word is 0x2047.
    const std::uint32_t downscale = pins.IntConfig(Fail(c)) == 1 ? 0x20u : 0u;
    const std::uint32_t code = static_cast<std::uint16_t>(pins.IntConfig(STyp(c))) & 0xFFu;
    vlmod::AppendEntry(w, LIST, 12, 0x6110, 2, code | downscale << 8);
    // The same fixed word is queued for both channels and depends on no setting. It is also the
    // second entry of its group, a place that Accept counts on.
    vlmod::AppendEntry(w, LIST, 12, 0x6131, 2, 0x702D);
    vlmod::AppendEntry(w, LIST, 12, 0x5100, 1, vlmod::FilterByte(pins.FloatConfig(Tf(c))));
    vlmod::AppendEntry(w, LIST, 12, 0x9121, 4, Low24(pins.FloatConfig(X0(c))));
    // The nominal value is sent in units of 1/100000: 1.0 becomes 100000 and 2.5 becomes 250000.
    vlmod::AppendEntry(w, LIST, 12, 0x9122, 4, Low24(static_cast<double>(pins.FloatConfig(Cn(c))) * 100000.0));
    vlmod::AppendEntry(w, LIST, 12, 0x9123, 4, Low24(pins.FloatConfig(X100(c))));
  }
}
}  // namespace

// Derive also runs when Start has left early; it checks for itself that the private words exist.
void FbVlDmsInit() {
  Start(CurrentBlock);
  Derive(CurrentBlock);
}

// Derive is passed along so that factor and offset can be recomputed from the committed points.
// The exchange of the current cycle still uses the old line.
void FbVlDmsCalc() {
  vlmod::RunModule<Template>(Module, CurrentBlock);
  CommitStagedParams(CurrentBlock, Derive);
}

std::uint8_t FbVlDmsPara(ParamRequest* request, std::uint16_t* out) { return vlmod::ModulePara(TYPE, request, out); }

namespace {
// Enters the type during static initialization, before main in an ordinary program.
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbVlDmsCalc,
                                                                    .init = FbVlDmsInit,
                                                                    .para = FbVlDmsPara,
                                                                    .descriptors = &Descriptors,
                                                                    .cost = 10,
                                                                    .group = 19}));
}  // namespace
