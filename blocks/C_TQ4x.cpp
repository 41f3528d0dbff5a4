// C_TQ4x (type 58): couples a TQ400, TQ416 or ZRKD327 unit on the CAN bus.
//
// Integer configuration "NodeId" (2..42). The coupler waits for its node in
// the node table, registers the process-data objects, configures the remote
// node by twelve SDO writes, then exchanges one message per channel with it
// (CouplerChannel.h). Outputs "C 1".."C 16" are the channel references for
// the TQ4x blocks; "et-err", "id-err", "valid", "online", "fail 1".."fail 3",
// "di1".."di4". Block numbers 21..25.
//
// Process-data messages (8 bytes): received on node + 0x180 and + 0x280:
// channel, X x 10 (BE), unit status bits, status 2, status 1, Y x 10 (BE);
// sent on node + 0x200 and + 0x300: channel, W x 10 (BE), Yman x 10 (BE),
// commands, change mask, 0.
#include <cstring>

#include "blocks/BlockSupport.h"
#include "interfaces/LeBytes.h"
#include "runtime/can/CanManager.h"
#include "runtime/can/CouplerChannel.h"
#include "runtime/protocols/FrameBytes.h"

namespace {
constexpr int TYPE = COUPLER_TYPE;

// Private-word byte offsets.
enum : std::uint32_t {
  // Offsets count bytes from the start of the private words. Sixteen channel records of 18 bytes
  // fill 2..289, which puts the SDO record at 290. A field that is moved or widened shifts the
  // ones after it, and PRIVATE_END has to stay at 352, twice Template.M.
  STATE = 0,
  STEP = 1,
  RECORDS = 2,
  SDO = RECORDS + COUPLER_CHANNELS * CHANNEL_RECORD_BYTES,  // 290
  ROUND_ROBIN = SDO + SDO_RECORD_BYTES,                     // 322
  // Set by the first registration and kept by Reset, so a restart does not register the four
  // objects again; the memset in FbCTq4xInit clears it.
  REGISTERED = ROUND_ROBIN + 1,
  RX0 = ROUND_ROBIN + 2,
  RX1 = RX0 + 4,
  TX0 = RX1 + 4,
  TX1 = TX0 + 4,
  LAST_RX1 = TX1 + 4,
  CONFIG_STEP = LAST_RX1 + 8,
  CHANNEL_COUNT = CONFIG_STEP + 1,
  // While nonzero, Send treats a channel as pending even if its own flag is clear; it drops to 0
  // when the round robin wraps.
  SEND_ALL = CONFIG_STEP + 2,
  WAIT = CONFIG_STEP + 3,
  PRIVATE_END = CONFIG_STEP + 4,
};

constexpr std::int16_t IntConfigDefaults[1] = {2};
constexpr IntParamRow IntConfigRows[1] = {{2, 42, nullptr, nullptr, nullptr, nullptr}};
constexpr char Texts[] = "C_TQ4x          ";
constexpr ParamDescriptor Descriptors{nullptr, nullptr, IntConfigRows, nullptr};
constexpr BlockNumberRange Numbers[] = {{21, 25}, {0, 0}};
constexpr BlockTemplate Template{.size = 245,
                                 .type = TYPE,
                                 .A = 16,
                                 .D = 11,
                                 .I = 0,
                                 .J = 0,
                                 .F = 0,
                                 .floatParams = nullptr,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = 0,
                                 .floatConfig = nullptr,
                                 .K = 1,
                                 .intConfig = IntConfigDefaults,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 176};
static_assert(TemplateSizeWords(Template) == Template.size);
static_assert(PRIVATE_END == 2 * Template.M);

// The normal path is 1, 2, 4, 6, 7, with one state handled per calc. Reset leads back to 1 from
// configuration, readiness or running, whereas OFF is left only through FbCTq4xInit.
enum : std::uint8_t { WAIT_NODE = 1, REGISTER = 2, OFF = 3, CONFIGURE = 4, READY = 6, RUNNING = 7 };
enum : std::uint8_t { ET_ERR = 1, ID_ERR = 2, VALID = 3, ONLINE = 4 };

// One SDO write of the configuration: object, sub-index, size, value less
// the node (added for the identifiers).
struct ConfigWrite {
  std::uint16_t index;
  std::uint8_t sub;
  std::uint8_t size;
  std::uint16_t value;
  // With node 32, an entry of value 0x180 is sent as 0x1A0, the same identifier Register uses for
  // the first receive object.
  bool plusNode;
};
// CONFIG_STEP indexes this table, so the order here is the order on the bus. The identifiers
// mirror Register: what the node receives under 0x1400 and 0x1401 is what the coupler sends on
// node + 0x200 and + 0x300. Another entry also needs the end test in Configure changed.
constexpr ConfigWrite Configuration[12] = {
    {0x100E, 0, 2, 0x700, true}, {0x100C, 0, 2, 1000, false}, {0x100D, 0, 1, 3, false},    {0x1400, 1, 4, 0x200, true},
    {0x1400, 2, 1, 255, false},  {0x1401, 1, 4, 0x300, true}, {0x1401, 2, 1, 255, false},  {0x1800, 2, 1, 1, false},
    {0x1800, 1, 4, 0x180, true}, {0x1801, 2, 1, 255, false},  {0x1801, 3, 2, 1000, false}, {0x1801, 1, 4, 0x280, true},
};

using Pins = BlockPins<Template>;
// The channel records lie at a fixed word of every instance.
static_assert(Pins::Layout.mCount + 2 + RECORDS == 2 * FIRST_CHANNEL_WORD);

unsigned char* Channel(unsigned char* w, int k) {
  return w + RECORDS + CHANNEL_RECORD_BYTES * static_cast<std::uint32_t>(k);
}

// Copies the state into the records of the channels in use, so CHANNEL_COUNT must be set before
// the call; with a count of 0 no record is touched. Clearing STEP keeps attempts counted in one
// state out of the next.
void SetState(unsigned char* w, std::uint8_t state) {
  w[STATE] = state;
  for (int k = 0; k < w[CHANNEL_COUNT] && k < COUPLER_CHANNELS; ++k) Channel(w, k)[CH_STATE] = state;
  w[STEP] = 0;
}

// Returns to waiting for the node and marks the sixteen channels as not alive. CHANNEL_COUNT
// survives, so the old channels still see the state change.
void Reset(const Pins& pins, unsigned char* w) {
  SetState(w, WAIT_NODE);
  pins.SetDigitalOutput(ID_ERR, 1);
  pins.SetDigitalOutput(VALID, 0);
  w[ROUND_ROBIN] = 0;
  for (int k = 0; k < COUPLER_CHANNELS; ++k) Channel(w, k)[CH_ALIVE] = 0;
}

// A count above 16 reads as 0, which keeps the loops in Send and Receive from running at all and
// so also avoids the modulo by zero.
int Count(const unsigned char* w) { return w[CHANNEL_COUNT] <= COUPLER_CHANNELS ? w[CHANNEL_COUNT] : 0; }

void WaitForNode(const Pins& pins, unsigned char* w, CanNodeRow& row) {
  pins.SetDigitalOutput(VALID, 0);
  row.claimState = 1;
  if (row.nodeState == 3) {
    const std::uint8_t name = row.deviceNameIndex;
    if (name >= 1 && name <= 3) {
      pins.SetDigitalOutput(ID_ERR, 0);
      row.claimState = 2;
      // The count has to be stored before SetState, which uses it to decide how many channel
      // records get the new state.
      w[CHANNEL_COUNT] = name == 1 ? 8 : 16;
      SetState(w, REGISTER);
    } else {
      pins.SetDigitalOutput(ID_ERR, 1);
    }
  } else if (w[STEP] > 10) {
    pins.SetDigitalOutput(ID_ERR, 1);
  } else {
    // Eleven calls raise STEP from 0 to 11; from then on a node that has not reached nodeState 3
    // is reported as an identification error, but the waiting goes on.
    ++w[STEP];
  }
}

void Register(unsigned char* w, std::uint32_t node) {
  if (!w[REGISTERED]) {
    const CanRef refs[4] = {RegisterCanRxObject(node + 0x180), RegisterCanRxObject(node + 0x280),
                            RegisterCanTxObject(node + 0x200), RegisterCanTxObject(node + 0x300)};
    for (int i = 0; i < 4; ++i) le::StoreU32(w, RX0 + 4u * i, refs[i]);
    w[REGISTERED] = 1;
    // One zero reference is enough to switch the coupler off, because Send and Receive need both
    // objects of their direction.
    if (refs[0] == 0 || refs[1] == 0 || refs[2] == 0 || refs[3] == 0) SetState(w, OFF);
  }
  if (w[STATE] != OFF) {
    SetState(w, CONFIGURE);
    w[ROUND_ROBIN] = 0;
    w[CONFIG_STEP] = 0;
  }
}

// Handles one table entry at a time. STEP 0..9 counts refused attempts, 11..19 counts polls of an
// accepted request, and 10 and 20 are the two limits that cause a Reset. The record is cleared
// only below 10, when no accepted request is being polled.
void Configure(std::int16_t b, const Pins& pins, unsigned char* w, CanNodeRow& row, std::uint32_t node) {
  unsigned char* r = w + SDO;
  if (w[STEP] < 10) {
    std::memset(r, 0, SDO_RECORD_BYTES);
    r[SDO_NODE] = static_cast<std::uint8_t>(node);
    // CONFIG_STEP 12 means that the twelve entries 0..11 were confirmed. SEND_ALL with ROUND_ROBIN
    // 0 then makes the first pass of Send cover the channels from the first one on.
    if (w[CONFIG_STEP] > 11) {
      SetState(w, READY);
      row.claimState = 3;
      w[SEND_ALL] = 1;
      w[ROUND_ROBIN] = 0;
      return;
    }
    const ConfigWrite& c = Configuration[w[CONFIG_STEP]];
    le::StoreU16(r, SDO_INDEX, c.index);
    r[SDO_SUB_INDEX] = c.sub;
    le::StoreU16(r, SDO_SIZE, c.size);
    // Only two data bytes are stored; for entries of size 4 the upper two are zero thanks to the
    // memset above.
    le::StoreU16(r, SDO_DATA, static_cast<std::uint16_t>(c.value + (c.plusNode ? node : 0)));
    if (StartSdoRequest(CanPrivateRef(b, SDO)))
      w[STEP] = 11;
    else
      ++w[STEP];
  } else if (w[STEP] == 10 || w[STEP] == 20) {
    Reset(pins, w);
  } else {
    switch (le::LoadU32(r, SDO_STATE)) {
      case SDO_BUSY: ++w[STEP]; break;
      case SDO_DONE:
        // STEP 0 lets the next call issue the following entry, so confirming one write and
        // starting the next take separate calls.
        w[STEP] = 0;
        ++w[CONFIG_STEP];
        break;
      default: Reset(pins, w); break;
    }
  }
}

// Sends at most two messages per call, the first through TX0 and the second through TX1, and
// continues at the next channel in the following call. With 8 channels and SEND_ALL set, the calls
// send channels 1-2, 3-4, 5-6 and 7-8, and the fourth one wraps and clears SEND_ALL.
void Send(unsigned char* w) {
  const int count = Count(w);
  int sent = 0;
  for (int step = 0; step < count && sent < 2; ++step) {
    const int k = w[ROUND_ROBIN] % count;
    unsigned char* ch = Channel(w, k);
    if (ch[CH_SEND_PENDING] || w[SEND_ALL]) {
      ch[CH_SEND_PENDING] = 0;
      unsigned char m[8];
      m[0] = static_cast<unsigned char>(k + 1);
      PutBigEndianWord(m + 1, le::LoadU16(ch, CH_W));
      PutBigEndianWord(m + 3, le::LoadU16(ch, CH_YMAN));
      m[5] = ch[CH_COMMANDS];
      m[6] = ch[CH_CHANGES];
      m[7] = 0;
      if (unsigned char* object = CanRefBytes(le::LoadU32(w, sent == 0 ? TX0 : TX1), 8)) std::memcpy(object, m, 8);
      ++sent;
    }
    w[ROUND_ROBIN] = static_cast<std::uint8_t>((k + 1) % count);
    if (w[ROUND_ROBIN] == 0) w[SEND_ALL] = 0;
  }
}

// Spreads one received message over the channel record named by its first byte. Channel numbers
// start at 1, so 0 is ignored.
void Take(const Pins& pins, unsigned char* w, const unsigned char* m) {
  const int channel = m[0];
  if (channel == 0) return;
  // This withdraws the VALID that FbCTq4xCalc set earlier in the same call.
  if (channel > Count(w)) {
    pins.SetDigitalOutput(VALID, 0);
    return;
  }
  unsigned char* ch = Channel(w, channel - 1);
  le::StoreU16(ch, CH_X, GetBigEndianWord(m + 1));
  ch[CH_STATUS1] = m[5];
  ch[CH_STATUS2] = m[4];
  le::StoreU16(ch, CH_Y, GetBigEndianWord(m + 6));
  // The eight bits fill outputs 4..11; they belong to the unit, so the latest message wins
  // whichever channel it carries.
  for (unsigned bit = 0; bit < 8; ++bit) pins.SetDigitalOutput(ONLINE + bit, (m[3] >> bit) & 1);
  ch[CH_ALIVE] = 1;
  ch[CH_AGE] = 0;
}

void Receive(const Pins& pins, unsigned char* w) {
  const int count = Count(w);
  // Ageing comes before the messages are taken, so a channel heard in this call ends with age 0.
  // Stopping at 255 keeps an old age from wrapping round to a fresh one.
  for (int k = 0; k < count; ++k)
    if (Channel(w, k)[CH_AGE] < 255) ++Channel(w, k)[CH_AGE];
  // Taken in each call, changed or not, so the channel in this buffer keeps its age at 0.
  if (const unsigned char* m0 = CanRefBytes(le::LoadU32(w, RX0), 8)) Take(pins, w, m0);
  // Taken only when its bytes differ from the last ones taken; a repeated message leaves the ages
  // alone.
  if (const unsigned char* m1 = CanRefBytes(le::LoadU32(w, RX1), 8);
      m1 != nullptr && std::memcmp(m1, w + LAST_RX1, 8)) {
    std::memcpy(w + LAST_RX1, m1, 8);
    Take(pins, w, m1);
  }
  // With 8 channels the limit is 16, so the 17th call without a message clears CH_ALIVE.
  for (int k = 0; k < count; ++k)
    if (Channel(w, k)[CH_AGE] > 2 * count) Channel(w, k)[CH_ALIVE] = 0;
}
}  // namespace

unsigned char* CouplerChannelRecord(std::int32_t coupler, std::int32_t wordIndex) {
  if (coupler < 21 || coupler > 25) return nullptr;
  // A channel record is 9 words long, so only offsets 0, 9, 18 and so on up to 135 name a record;
  // offset 18 gives the third channel.
  const std::int32_t offset = wordIndex - static_cast<std::int32_t>(FIRST_CHANNEL_WORD);
  if (offset < 0 || offset % 9 != 0 || offset / 9 >= COUPLER_CHANNELS) return nullptr;
  unsigned char* w = Pins::Of(static_cast<std::int16_t>(coupler)).PrivateWords();
  return w != nullptr ? Channel(w, offset / 9) : nullptr;
}

void FbCTq4xInit() {
  const std::int16_t b = CurrentBlock;
  const auto pins = Pins::Of(b);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  TakeOverNewConfig(b);
  std::memset(w, 0, 2 * Template.M);
  for (unsigned n = 1; n <= Template.D; ++n) pins.SetDigitalOutput(n, 0);
  if (!CanInterfacePresent()) {
    pins.SetDigitalOutput(ET_ERR, 1);
    w[STATE] = OFF;
    return;
  }
  // One float carries both block and word: block 21 gives 21000 plus the word of the channel.
  for (int k = 1; k <= COUPLER_CHANNELS; ++k)
    pins.SetAnalogOutput(static_cast<unsigned>(k), static_cast<float>(1000 * b + static_cast<int>(ChannelWord(k))));
  const std::int16_t node = pins.IntConfig(1);
  CanNodeRow* row = node >= 2 && node <= 42 ? CanRow(static_cast<std::uint32_t>(node)) : nullptr;
  if (row == nullptr || node == OwnCanNode()) {
    pins.SetDigitalOutput(ID_ERR, 1);
    w[STATE] = OFF;
  } else if (row->claimState == 1) {
    pins.SetDigitalOutput(ET_ERR, 1);
    w[STATE] = OFF;
  } else {
    row->claimState = 1;
    w[STATE] = WAIT_NODE;
  }
}

void FbCTq4xCalc() {
  const std::int16_t b = CurrentBlock;
  const auto pins = Pins::Of(b);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  const std::int16_t node = pins.IntConfig(1);
  CanNodeRow* row = node >= 2 && node <= 42 ? CanRow(static_cast<std::uint32_t>(node)) : nullptr;
  // The cases below dereference row, so a missing row must switch the coupler off before the
  // switch.
  if (row == nullptr) w[STATE] = OFF;
  switch (w[STATE]) {
    case WAIT_NODE: WaitForNode(pins, w, *row); break;
    case REGISTER: Register(w, static_cast<std::uint32_t>(node)); break;
    case CONFIGURE: Configure(b, pins, w, *row, static_cast<std::uint32_t>(node)); break;
    case READY:
      if (row->nmtState == 3) {
        // Ages left from an earlier run would otherwise count against the channels as soon as
        // Receive runs.
        for (int k = 0; k < COUPLER_CHANNELS; ++k) Channel(w, k)[CH_AGE] = 0;
        SetState(w, RUNNING);
      } else if (row->nmtState != 1) {
        Reset(pins, w);
      }
      break;
    case RUNNING:
      if (row->nmtState == 1) {
        // Counts calls with nmtState 1. Starting from 0, 21 of them are tolerated and the 22nd
        // restarts the coupler; a call with nmtState 3 sets the count back.
        if (++w[WAIT] >= 22) Reset(pins, w);
      } else if (row->nmtState == 3) {
        // Must come before Receive, since Take clears VALID for a channel number above the count.
        pins.SetDigitalOutput(VALID, 1);
        w[WAIT] = 0;
        Send(w);
        Receive(pins, w);
      } else {
        Reset(pins, w);
        w[WAIT] = 0;
      }
      break;
    default: pins.SetDigitalOutput(ID_ERR, 1); break;
  }
}

// The standard para checks every value before it writes one, so a refused
// write-all keeps what an earlier write staged.
std::uint8_t FbCTq4xPara(ParamRequest* request, std::uint16_t* out) { return StandardBlockPara(TYPE, request, out); }

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbCTq4xCalc,
                                                                    .init = FbCTq4xInit,
                                                                    .para = FbCTq4xPara,
                                                                    .descriptors = &Descriptors,
                                                                    .allowed = Numbers,
                                                                    .key = 12,
                                                                    .cost = 20,
                                                                    .group = 20}));
}  // namespace
