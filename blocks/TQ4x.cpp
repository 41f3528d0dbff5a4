// TQ4x (type 59): one controller channel of a unit coupled by a C_TQ4x.
//
// Input "C x" carries the channel reference from one of the coupler's
// outputs "C 1".."C 16" (1000 x coupler + record word index); "W", "Yman",
// "a/m", "C off", "w/w2", "we/wi", "ostart" go to the remote channel,
// "X", "Y", "St1", "St2", "valid", "xfail" come from it. "et-err": the
// reference names no free channel record of a live coupler. No parameters.
//
// Private words: i16 coupler block, i16 record word index, u16 copy of the
// coupler state, u8 connected-inputs mask (bit 7 W, 6 Yman, 0..4 the digital
// inputs), u8 last change mask.
#include "blocks/BlockSupport.h"
#include "interfaces/FloatToInt.h"
#include "interfaces/LeBytes.h"
#include "runtime/can/CouplerChannel.h"

namespace {
constexpr int TYPE = 59;
enum : std::uint32_t { COUPLER = 0, INDEX = 2, STATE_COPY = 4, CONNECTED = 6, LAST_CHANGES = 7 };

constexpr char Texts[] = "TQ4x            ";
constexpr ParamDescriptor Descriptors{nullptr, nullptr, nullptr, nullptr};
constexpr BlockTemplate Template{.size = 55,
                                 .type = TYPE,
                                 .A = 4,
                                 .D = 3,
                                 .I = 3,
                                 .J = 5,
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
                                 .M = 4};
static_assert(TemplateSizeWords(Template) == Template.size);
static_assert(LAST_CHANGES + 1 == 2 * Template.M);

enum : std::uint8_t { ET_ERR = 1, VALID = 2, XFAIL = 3 };
enum : std::uint8_t { IN_CX = 1, IN_W = 2, IN_YMAN = 3 };

using Pins = BlockPins<Template>;

unsigned char* Record(const unsigned char* w) {
  return CouplerChannelRecord(le::LoadI16(w, COUPLER), le::LoadI16(w, INDEX));
}

void Exchange(const Pins& pins, unsigned char* w, unsigned char* ch) {
  pins.SetDigitalOutput(VALID, ch[CH_ALIVE]);
  pins.SetDigitalOutput(XFAIL, ch[CH_STATUS1] & 0x10);
  constexpr double tenth = 0.1f;
  pins.SetAnalogOutput(1, static_cast<float>(le::LoadI16(ch, CH_X) * tenth));
  pins.SetAnalogOutput(2, static_cast<float>(le::LoadI16(ch, CH_Y) * tenth));
  pins.SetAnalogOutput(3, ch[CH_STATUS1]);
  pins.SetAnalogOutput(4, ch[CH_STATUS2]);
  std::uint8_t changes = ch[CH_SEND_PENDING] ? ch[CH_CHANGES] : 0;
  std::uint8_t commands = ch[CH_COMMANDS];
  for (unsigned k = 0; k < 5; ++k) {
    const bool set = pins.DigitalInput(k + 1) != 0;
    if (set != (((commands >> k) & 1) != 0)) {
      commands = static_cast<std::uint8_t>(commands ^ (1u << k));
      changes = static_cast<std::uint8_t>(changes | (1u << k));
    }
  }
  ch[CH_COMMANDS] = commands;
  const std::uint16_t wTenths = fconv::TruncToUInt16Low(static_cast<double>(pins.AnalogInput(IN_W)) * 10.0);
  if (wTenths != le::LoadU16(ch, CH_W)) {
    le::StoreU16(ch, CH_W, wTenths);
    changes |= 0x80;
  }
  const std::uint16_t yTenths = fconv::TruncToUInt16Low(static_cast<double>(pins.AnalogInput(IN_YMAN)) * 10.0);
  if (yTenths != le::LoadU16(ch, CH_YMAN)) {
    le::StoreU16(ch, CH_YMAN, yTenths);
    changes |= 0x40;
  }
  if (le::LoadU16(w, STATE_COPY) != 7) changes = w[CONNECTED];
  if (changes != 0 || w[LAST_CHANGES] != 0) ch[CH_SEND_PENDING] = 1;
  ch[CH_CHANGES] = changes;
  w[LAST_CHANGES] = changes;
}
}  // namespace

void FbTq4xInit() {
  const auto pins = Pins::Of(CurrentBlock);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  pins.SetDigitalOutput(ET_ERR, 0);
  const std::uint16_t n = fconv::TruncToUInt16Low(pins.AnalogInput(IN_CX));
  le::StoreI16(w, COUPLER, static_cast<std::int16_t>(n / 1000));
  le::StoreI16(w, INDEX, static_cast<std::int16_t>(n % 1000));
  le::StoreU16(w, STATE_COPY, 0);
  // Only a free record of a live coupler is taken; anything else would
  // write into foreign data.
  unsigned char* ch = Record(w);
  if (ch != nullptr && ch[CH_CLAIMED] == 0) {
    ch[CH_CLAIMED] = 1;
  } else {
    pins.SetDigitalOutput(ET_ERR, 1);
  }
  for (unsigned k = 1; k <= 4; ++k) pins.SetAnalogOutput(k, 0.0f);
  pins.SetDigitalOutput(VALID, 0);
  pins.SetDigitalOutput(XFAIL, 0);
  w[LAST_CHANGES] = 0;
  std::uint8_t connected = 0;
  if (pins.AnalogSlotCell(IN_W) != UnconnectedAnalog) connected |= 0x80;
  if (pins.AnalogSlotCell(IN_YMAN) != UnconnectedAnalog) connected |= 0x40;
  for (unsigned k = 0; k < 5; ++k)
    if (pins.DigitalSlotCell(k + 1) != UnconnectedDigital) connected = static_cast<std::uint8_t>(connected | 1u << k);
  w[CONNECTED] = connected;
}

void FbTq4xCalc() {
  const auto pins = Pins::Of(CurrentBlock);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr || pins.DigitalOutput(ET_ERR) != 0) return;
  unsigned char* ch = Record(w);
  if (ch == nullptr) {
    pins.SetDigitalOutput(ET_ERR, 1);
    return;
  }
  const std::uint16_t state = le::LoadU16(w, STATE_COPY);
  if (state == 4 || state == 6 || state == 7) Exchange(pins, w, ch);
  le::StoreU16(w, STATE_COPY, ch[CH_STATE]);
}

std::uint8_t FbTq4xPara(ParamRequest* request, std::uint16_t* out) { return BlockNoParaStub(request, out); }

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbTq4xCalc,
                                                                    .init = FbTq4xInit,
                                                                    .para = FbTq4xPara,
                                                                    .descriptors = &Descriptors,
                                                                    .cost = 4,
                                                                    .group = 20}));
}  // namespace
