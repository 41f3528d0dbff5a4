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
#include "runtime/device/StatusBlock.h"
#include "runtime/device/SystemBlock.h"
#include "runtime/display/DisplayTypes.h"
#include "runtime/display/Lcd.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/engine/NvImage.h"
#include "runtime/io/AnalogInputs.h"
#include "runtime/protocols/FieldbusData.h"

DEVICE_STATE_ARRAY(std::uint8_t, DeviceLockFlags, 4);

namespace {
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
constexpr BlockNumberRange Numbers[] = {{98, 98}, {0, 0}};
// NvImage byte 33 bits of lock flags 1..4, and the substitute bit.
constexpr std::uint8_t LockBits[4] = {0x01, 0x02, 0x04, 0x10};
constexpr std::uint8_t SUBSTITUTE_BIT = 0x20;

bool HasClock() { return (NvImage[NV_OPTION_BITS] & OPTION_RTC) != 0; }
}  // namespace

int StatusTextSetSelector() { return TextSetSelector; }

void FbStatusInit() {
  const std::int16_t b = CurrentBlock;
  if (HasClock()) return;
  SetDigitalOutput(b, 11, 0);
  for (std::uint8_t n = 1; n <= 6; ++n) SetAnalogOutput(b, n, 0.0f);
}

void FbStatusCalc() {
  const std::int16_t b = CurrentBlock;
  const std::uint8_t locks = NvImage[NV_LOCKS];
  for (std::uint8_t n = 1; n <= 4; ++n) {
    const auto in = static_cast<std::uint8_t>(ReadDigitalInput(b, n) & 0xFF);
    DeviceLockFlags[n - 1] = in;
    SetDigitalOutput(b, n, ((locks & LockBits[n - 1]) != 0 || in != 0) ? 1 : 0);
  }
  if (ReadDigitalInput(b, 5) != 0) DeviceStartFlags = static_cast<std::uint8_t>(DeviceStartFlags | START_STATUS_SET);
  if (Shared != nullptr) Shared->lcdColour = ReadDigitalInput(b, 6) != 0 ? 1 : 0;
  if (ReadDigitalInput(b, 7) != 0) {
    SetDisplayInverse();
  } else {
    ClearDisplayInverse();
  }
  TextSetSelector = fconv::TruncToInt32(ReadAnalogInput(b, 1));
  SetDigitalOutput(b, 5, (DeviceIoImage.statusBits & 0x40) == 0 ? 1 : 0);
  SetDigitalOutput(b, 6, DeviceErrorSummary & 0x01);
  SetDigitalOutput(b, 7, (locks & SUBSTITUTE_BIT) != 0 ? 1 : 0);
  SetDigitalOutput(b, 8, (DeviceStartFlags & START_STATUS_SET) != 0 ? 1 : 0);
  SetDigitalOutput(b, 9, (DeviceStartFlags & START_IN_PROGRESS) != 0 ? 1 : 0);
  SetDigitalOutput(b, 10, (BusDiagnosticBytes()[0] & 0x0F) != 0 ? 1 : 0);
  SetDigitalOutput(b, 12, Display.keys.ahHoldCount != 0 ? 1 : 0);
  SetAnalogOutput(b, 7, static_cast<float>(SystemRecord[SR_SETTING + 5]));
  SetAnalogOutput(b, 8, static_cast<float>(Display.cycle.shownPageBlock));
  SetAnalogOutput(b, 9, 0.0f);
  if (!HasClock()) return;
  SetDigitalOutput(b, 11, 1);
  SetAnalogOutput(b, 1, static_cast<float>(SystemRecord[SR_MINUTE]));
  SetAnalogOutput(b, 2, static_cast<float>(SystemRecord[SR_HOUR]));
  SetAnalogOutput(b, 3, static_cast<float>(SystemRecord[SR_DAY]));
  SetAnalogOutput(b, 4, static_cast<float>(SystemRecord[SR_MONTH]));
  SetAnalogOutput(b, 5, static_cast<float>(SystemRecord[SR_YEAR] % 100));
  SetAnalogOutput(b, 6, static_cast<float>(SystemRecord[SR_SECOND]));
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
