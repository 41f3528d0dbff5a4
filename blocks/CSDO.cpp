// CSDO (type 92): reads or writes one object of a CANopen node by SDO on a
// rising edge of "trig".
//
// Inputs "Node", "D-Type", "SubInd", "Index", "X1writ", "r/w", "trig"; an
// unconnected one reads the block's own parameter ("r/w" the integer
// "Access", "Node", "D-Type" and "SubInd" private float copies of the integer
// parameters, "Index" and "X1writ" the float parameters "Index" and
// "Value"). Outputs "Y1read" (the decoded value of a read), "err", "ready".
// Block number 51.
//
// D-Type: 0 Uint8, 1 Int8, 2 Uint16, 3 Int16, 4 Uint32, 5 Int32, 6 Float;
// data little-endian.
//
// Private words: u8 state (1, 2, 3, 6, 7), u8 step counter, u8 last trigger
// value, a pad byte, f32 copies of NodeId, D-Type and SubInd, then the
// block's SdoRequestRecord (32 bytes).
#include <cmath>
#include <cstring>

#include "blocks/BlockSupport.h"
#include "interfaces/FloatToInt.h"
#include "interfaces/LeBytes.h"
#include "runtime/can/CanManager.h"
#include "runtime/engine/CellSpace.h"

namespace {
// Performs one SDO transfer per accepted trigger edge as a state machine advanced by the calc.
// Init either switches the block off or points unconnected inputs at the block's own parameters.
// In IDLE a rising edge fills the request record in the private words and hands it to the CAN
// layer. TRANSFER then repeats the hand-over if it was refused, or polls the record's state until
// it is done, has failed or has taken too many calcs. Finish sets the outputs and returns to IDLE.
constexpr int TYPE = 92;
// Byte offsets: three 4-byte copies fill 4..15, so the record starts at 16 and ends at 48. The
// copies must start at an even offset, since CellOf counts in 16-bit words.
constexpr std::uint32_t STATE = 0, STEP = 1, LAST_TRIG = 2, COPIES = 4, RECORD = 16, PRIVATE_END = RECORD + 32;

constexpr float FloatDefaults[2] = {4096.0f, 0.0f};
constexpr std::int16_t IntDefaults[4] = {0, 2, 4, 0};
constexpr FloatParamRow FloatRows[2] = {{1.0f, 65535.0f, nullptr, nullptr, 0}, USUAL_FLOAT_ROW};
// In parameter order: "Access", "NodeId", "D-Type", "SubInd". BuildRequest checks the inputs
// against the same rows by index, so the order matters there too.
constexpr IntParamRow IntRows[4] = {{0, 1, nullptr, nullptr, nullptr, nullptr},
                                    {1, 42, nullptr, nullptr, nullptr, nullptr},
                                    {0, 6, nullptr, nullptr, nullptr, nullptr},
                                    {0, 255, nullptr, nullptr, nullptr, nullptr}};
constexpr char Texts[] = "CSDO            ";
constexpr ParamDescriptor Descriptors{IntRows, FloatRows, nullptr, nullptr};
constexpr BlockNumberRange Numbers[] = {{51, 51}, {0, 0}};
constexpr BlockTemplate Template{.size = 82,
                                 .type = TYPE,
                                 .A = 1,
                                 .D = 2,
                                 .I = 5,
                                 .J = 2,
                                 .F = 2,
                                 .floatParams = FloatDefaults,
                                 .P = 4,
                                 .intParams = IntDefaults,
                                 .C = 0,
                                 .floatConfig = nullptr,
                                 .K = 0,
                                 .intConfig = nullptr,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 24};
static_assert(TemplateSizeWords(Template) == Template.size);
static_assert(PRIVATE_END == 2 * Template.M);

enum : std::uint8_t { START = 1, STARTED = 2, OFF = 3, IDLE = 6, TRANSFER = 7 };
enum : std::uint8_t { IN_NODE = 1, IN_TYPE = 2, IN_SUB = 3, IN_INDEX = 4, IN_VALUE = 5 };
enum : std::uint8_t { IN_RW = 1, IN_TRIG = 2 };
enum : std::uint8_t { ERR = 1, READY = 2 };

using Pins = BlockPins<Template>;

// Turns a pointer into the block data pool into a cell: the byte distance from the pool's start is
// halved to a word number, so byte 10 is word 5. The pointer must lie in that pool.
std::uint32_t CellOf(const unsigned char* p) {
  return PoolCell(static_cast<std::uint32_t>(p - reinterpret_cast<const unsigned char*>(BlockDataPool)) / 2);
}

// The analog inputs read floats while these parameters are integers, so unconnected inputs are
// pointed at these copies. They have to be refreshed before the inputs are read.
void RefreshCopies(const Pins& pins, unsigned char* w) {
  le::StoreF32(w, COPIES, pins.IntParam(2));
  le::StoreF32(w, COPIES + 4, pins.IntParam(3));
  le::StoreF32(w, COPIES + 8, pins.IntParam(4));
}

bool InRow(std::int32_t v, const IntParamRow& row) { return v >= row.min && v <= row.max; }

std::uint16_t SizeOf(std::int32_t type) {
  if (type == 0 || type == 1) return 1;
  if (type == 2 || type == 3) return 2;
  if (type >= 4 && type <= 6) return 4;
  return 0;
}

// The bytes FE FF read as 254 for type 0, -2 for type 1, 65534 for type 2 and -2 for type 3. The
// 32-bit integers are rounded to float precision, so 16777217 becomes 16777216.
float Decode(std::int32_t type, const unsigned char* d) {
  switch (type) {
    case 0: return d[0];
    case 1: return static_cast<std::int8_t>(d[0]);
    case 2: return le::LoadU16(d, 0);
    case 3: return le::LoadI16(d, 0);
    case 4: return static_cast<float>(le::LoadU32(d, 0));
    case 5: return static_cast<float>(le::LoadI32(d, 0));
    case 6: return le::LoadF32(d, 0);
    default: return 0.0f;
  }
}

bool Write(const Pins& pins) { return pins.DigitalInput(IN_RW) != 0; }

// Fills the request record from the inputs; false when they are refused.
bool BuildRequest(const Pins& pins, unsigned char* w) {
  // Must come before the inputs are read, as unconnected ones read these copies and would
  // otherwise see parameters from before the last commit.
  RefreshCopies(pins, w);
  const std::int32_t node = fconv::TruncToInt32(pins.AnalogInput(IN_NODE));
  const std::int32_t type = fconv::TruncToInt32(pins.AnalogInput(IN_TYPE));
  const std::int32_t sub = fconv::TruncToInt32(pins.AnalogInput(IN_SUB));
  const float index = pins.AnalogInput(IN_INDEX);
  // The block's own node is refused as a partner. "Index" is compared as a float before its
  // conversion, so NaN and values too large for 16 bits are turned away.
  if (node == OwnCanNode() || !InRow(pins.DigitalInput(IN_RW), IntRows[0]) || !InRow(node, IntRows[1]) ||
      !InRow(type, IntRows[2]) || !InRow(sub, IntRows[3]) || !(index >= FloatRows[0].min && index <= FloatRows[0].max))
    return false;
  unsigned char* r = w + RECORD;
  // Removes the previous request, including the data field, which a read does not fill.
  std::memset(r, 0, SDO_RECORD_BYTES);
  r[SDO_NODE] = static_cast<std::uint8_t>(node);
  r[SDO_SUB_INDEX] = static_cast<std::uint8_t>(sub);
  le::StoreU16(r, SDO_INDEX, fconv::TruncToUInt16Low(index));
  le::StoreU16(r, SDO_SIZE, SizeOf(type));
  if (Write(pins)) {
    const float x = pins.AnalogInput(IN_VALUE);
    std::uint32_t value;
    // A float is sent as its bit pattern, so 1.0 becomes 0x3F800000. Integer types send the whole
    // part as 32 bits, with the record's size field set from the type: -1 as Int8 is 0xFFFFFFFF
    // with size 1.
    if (pins.AnalogInput(IN_TYPE) == 6.0f)
      std::memcpy(&value, &x, 4);
    else
      value = static_cast<std::uint32_t>(fconv::TruncToInt32(x));
    le::StoreU32(r, SDO_DATA, value);
  }
  return true;
}

// A nonzero result means the record was taken, and step 11 starts the polling. Otherwise the step
// goes up by one: starting from 0, ten refusals lead to step 10, where the calc gives up.
void StartRequest(std::int16_t b, const Pins& pins, unsigned char* w) {
  const CanRef record = CanPrivateRef(b, RECORD);
  if ((Write(pins) ? StartSdoRequest(record) : QueueCanMessage(record)) != 0) {
    w[STEP] = 11;
  } else {
    // Puts the record back to idle so that the next calc can offer it again.
    le::StoreU32(w, RECORD + SDO_STATE, SDO_IDLE);
    ++w[STEP];
  }
}

void Finish(const Pins& pins, unsigned char* w, float y, bool failed) {
  pins.SetAnalogOutput(1, y);
  pins.SetDigitalOutput(ERR, failed ? 1 : 0);
  pins.SetDigitalOutput(READY, 1);
  w[STATE] = IDLE;
}

// Capped because a plain cast would turn 256 into 0, and the next 1 would then pass for a rising
// edge.
std::uint8_t LastTrig(std::uint16_t trig) { return static_cast<std::uint8_t>(trig > 255 ? 255 : trig); }
}  // namespace

void FbCsdoInit() {
  const std::int16_t b = CurrentBlock;
  const auto pins = Pins::Of(b);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  // The last trigger value starts at 0 and is not updated before IDLE, so a "trig" already at 1
  // starts a request in the third calc.
  std::memset(w, 0, 2 * Template.M);
  pins.SetAnalogOutput(1, 0.0f);
  pins.SetDigitalOutput(ERR, 0);
  pins.SetDigitalOutput(READY, 1);
  // Without a CAN interface or a wired "trig" the block stays in OFF with "err" set, since the
  // calc has no way out of that state.
  if (!CanInterfacePresent() || pins.DigitalSlotCell(IN_TRIG) == UnconnectedDigital) {
    pins.SetDigitalOutput(ERR, 1);
    w[STATE] = OFF;
    return;
  }
  RefreshCopies(pins, w);
  static_assert(Template.P >= 1 && Template.F >= 2);  // the elements below exist with the instance
  // "r/w" can read its integer parameter in place, whereas the three analog inputs below need the
  // float copies, laid out in the order Node, D-Type, SubInd.
  RepointUnconnectedDigital(b, IN_RW, CellOf(pins.Element(AREA_INT_PARAM, 1)));
  for (std::uint8_t k = 0; k < 3; ++k)
    RepointUnconnectedAnalog(b, static_cast<std::uint8_t>(IN_NODE + k), CellOf(w + COPIES + 4 * k));
  RepointUnconnectedAnalog(b, IN_INDEX, CellOf(pins.Element(AREA_FLOAT_PARAM, 1)));
  RepointUnconnectedAnalog(b, IN_VALUE, CellOf(pins.Element(AREA_FLOAT_PARAM, 2)));
  w[STATE] = START;
}

void FbCsdoCalc() {
  const std::int16_t b = CurrentBlock;
  const auto pins = Pins::Of(b);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  const std::uint16_t trig = pins.DigitalInput(IN_TRIG);
  switch (w[STATE]) {
    case START: w[STATE] = STARTED; break;
    case STARTED: w[STATE] = IDLE; break;
    case IDLE:
      // The edge needs exactly 1 after a stored 0; going from 2 to 1 starts nothing.
      if (trig == 1 && w[LAST_TRIG] == 0) {
        if (!BuildRequest(pins, w)) {
          // A refused request stays in IDLE and leaves "Y1read" as it was; the next attempt needs
          // a new edge.
          pins.SetDigitalOutput(ERR, 1);
          pins.SetDigitalOutput(READY, 1);
        } else {
          // Cleared before StartRequest, which counts up from it or replaces it with 11.
          w[STEP] = 0;
          StartRequest(b, pins, w);
          pins.SetDigitalOutput(ERR, 0);
          pins.SetDigitalOutput(READY, 0);
          w[STATE] = TRANSFER;
        }
      }
      w[LAST_TRIG] = LastTrig(trig);
      break;
    case TRANSFER: {
      // Edges during a transfer are noted but not queued, so a "trig" still at 1 at the end does
      // not start another request.
      w[LAST_TRIG] = LastTrig(trig);
      const unsigned char* r = w + RECORD;
      // Steps 0..9 repeat the hand-over, and 10 means it was refused too often. From 11 each busy
      // poll adds one, so nine of them reach 20 and the transfer ends as failed.
      if (w[STEP] < 10) {
        StartRequest(b, pins, w);
      } else if (w[STEP] == 10 || w[STEP] == 20) {
        Finish(pins, w, 0.0f, true);
      } else {
        const std::uint32_t state = le::LoadU32(r, SDO_STATE);
        if (state == SDO_BUSY) {
          ++w[STEP];
        } else if (state == SDO_DONE) {
          // "r/w" and "D-Type" are read again here, so the decoding follows their present values,
          // not those at the trigger.
          const float y = Write(pins) ? 0.0f : Decode(fconv::TruncToInt32(pins.AnalogInput(IN_TYPE)), r + SDO_DATA);
          Finish(pins, w, y, false);
        } else {
          Finish(pins, w, 0.0f, true);
        }
      }
      break;
    }
    default: break;
  }
  // Runs in every state, OFF included, and after the switch, so a request built in this calc used
  // the parameters from before the commit.
  CommitStagedParams(pins, b);
}

// The standard para checks every value before it writes one, so a refused
// write-all keeps what an earlier write staged.
std::uint8_t FbCsdoPara(ParamRequest* request, std::uint16_t* out) { return StandardBlockPara(TYPE, request, out); }

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbCsdoCalc,
                                                                    .init = FbCsdoInit,
                                                                    .para = FbCsdoPara,
                                                                    .descriptors = &Descriptors,
                                                                    .allowed = Numbers,
                                                                    .key = 15,
                                                                    .cost = 6,
                                                                    .group = 21}));
}  // namespace
