// STATUS (type 125, fixed block 98): device-wide signals in and out.
//
// Inputs: "lock" flags 1..4 (digital 1..4), the start-flag request (5), the
// LCD colour (6) and the inverse display (7); analog input 1 the text-set
// selector of chained TEXT blocks. Outputs: the lock states (1..4), the
// S.I.L. switch, a failed analog input, the substitute bit, the start flags,
// a fieldbus fault, the clock present and the AH key held (digital 5..12);
// the clock (analog 1..6), the language, the shown page block.
#include "blocks/BlockSupport.h"
#include "interfaces/FloatToInt.h"
#include "runtime/engine/SharedState.h"
#include "blocks/StatusBlock.h"
#include "runtime/device/SystemBlock.h"
#include "runtime/display/DisplayTypes.h"
#include "runtime/display/Lcd.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/engine/NvImage.h"
#include "runtime/io/AnalogInputs.h"
#include "runtime/protocols/FieldbusData.h"

namespace {
// Keeps the text-set selector between passes: FbStatusCalc writes it and StatusTextSetSelector
// hands it out.
DEVICE_STATE(int, TextSetSelector);

constexpr int TYPE = 125;
constexpr char Texts[] = "STATUS          ";
constexpr BlockTemplate Template{.size = 70,
                                 .type = TYPE,
                                 .A = 9,
                                 .D = 12,
                                 .I = 1,
                                 .J = 7,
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
// One block number only: the calc writes device-wide state, which a second instance would
// overwrite.
constexpr BlockNumberRange Numbers[] = {{98, 98}, {0, 0}};
// NvImage byte 33 bits of lock flags 1..4, and the substitute bit.
constexpr std::uint8_t LockBits[4] = {0x01, 0x02, 0x04, 0x10};
// Must equal the constant of the same name in SAFE, which reacts to this bit while STATUS only
// reports it.
constexpr std::uint8_t SUBSTITUTE_BIT = 0x20;

// Decides who owns digital output 11 and analog outputs 1..6: the calc when the option bit is set,
// otherwise the init alone.
bool HasClock() { return (NvImage[NV_OPTION_BITS] & OPTION_RTC) != 0; }
}  // namespace

int StatusTextSetSelector() { return TextSetSelector; }

namespace {
// Publishes the getter through a hook, so users of the selector need not call this block directly.
const HookRegistrar TextSetSelectorRegistrar(StatusTextSetSelectorHook, &StatusTextSetSelector);
}  // namespace

// Without a clock the calc returns before it reaches these outputs, so the zeros written here
// stay. With a clock nothing is preset, as each calc fills them.
void FbStatusInit() {
  const auto pins = BlockPins<Template>::Of(CurrentBlock);
  if (HasClock()) return;
  pins.SetDigitalOutput(11, 0);
  for (unsigned n = 1; n <= 6; ++n) pins.SetAnalogOutput(n, 0.0f);
}

void FbStatusCalc() {
  const auto pins = BlockPins<Template>::Of(CurrentBlock);
  // Read once, so the four lock outputs and the substitute output of a pass reflect the same byte.
  const std::uint8_t locks = NvImage[NV_LOCKS];
  for (unsigned n = 1; n <= 4; ++n) {
    // Only the low byte of the word counts, for the stored flag and for the output alike.
    const auto in = static_cast<std::uint8_t>(pins.DigitalInput(n) & 0xFF);
    DeviceLockFlags[n - 1] = in;
    // The output combines the stored lock bit with the input, whereas DeviceLockFlags receives the
    // input alone; an output can thus be 1 while its flag is 0. Flag 4 tests 0x10, not 0x08.
    pins.SetDigitalOutput(n, ((locks & LockBits[n - 1]) != 0 || in != 0) ? 1 : 0);
  }
  // The request only sets the bit; a zero input does not clear it here. Output 8 is formed further
  // down and so shows the request in the same pass.
  if (pins.DigitalInput(5) != 0) DeviceStartFlags = static_cast<std::uint8_t>(DeviceStartFlags | START_STATUS_SET);
  // Without the shared area the colour is skipped and the rest of the pass still runs.
  if (Shared != nullptr) Shared->lcdColour = pins.DigitalInput(6) != 0 ? 1 : 0;
  if (pins.DigitalInput(7) != 0) {
    SetDisplayInverse();
  } else {
    ClearDisplayInverse();
  }
  // The fraction is dropped, not rounded: 2.9 selects 2.
  TextSetSelector = fconv::TruncToInt32(pins.AnalogInput(1));
  // Inverted: the output is 1 while the status bit is clear.
  pins.SetDigitalOutput(5, (DeviceIoImage.statusBits & 0x40) == 0 ? 1 : 0);
  pins.SetDigitalOutput(6, DeviceErrorSummary & 0x01);
  pins.SetDigitalOutput(7, (locks & SUBSTITUTE_BIT) != 0 ? 1 : 0);
  pins.SetDigitalOutput(8, (DeviceStartFlags & START_STATUS_SET) != 0 ? 1 : 0);
  pins.SetDigitalOutput(9, (DeviceStartFlags & START_IN_PROGRESS) != 0 ? 1 : 0);
  // Any of the low four bits of the first diagnostic byte raises the fault; the high four are
  // ignored.
  pins.SetDigitalOutput(10, (BusDiagnosticBytes()[0] & 0x0F) != 0 ? 1 : 0);
  pins.SetDigitalOutput(12, Display.keys.ahHoldCount != 0 ? 1 : 0);
  pins.SetAnalogOutput(7, static_cast<float>(SystemRecord[SR_SETTING + 5]));
  pins.SetAnalogOutput(8, static_cast<float>(Display.cycle.shownPageBlock));
  // The template declares nine analog outputs; the last one is held at 0.
  pins.SetAnalogOutput(9, 0.0f);
  // Everything that does not depend on the clock must stand above this return, or devices without
  // one would never update it.
  if (!HasClock()) return;
  pins.SetDigitalOutput(11, 1);
  pins.SetAnalogOutput(1, static_cast<float>(SystemRecord[SR_MINUTE]));
  pins.SetAnalogOutput(2, static_cast<float>(SystemRecord[SR_HOUR]));
  pins.SetAnalogOutput(3, static_cast<float>(SystemRecord[SR_DAY]));
  pins.SetAnalogOutput(4, static_cast<float>(SystemRecord[SR_MONTH]));
  // Reduced to two digits: 2024 is put out as 24.
  pins.SetAnalogOutput(5, static_cast<float>(SystemRecord[SR_YEAR] % 100));
  pins.SetAnalogOutput(6, static_cast<float>(SystemRecord[SR_SECOND]));
}

std::uint8_t FbStatusPara(ParamRequest* request, std::uint16_t* out) { return BlockNoParaStub(request, out); }

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbStatusCalc,
                                                                    .init = FbStatusInit,
                                                                    .para = FbStatusPara,
                                                                    .allowed = Numbers,
                                                                    .key = 7,
                                                                    .cost = 2,
                                                                    .group = 104}));
}  // namespace
