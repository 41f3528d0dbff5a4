#include "runtime/device/DeviceCycle.h"

#include <cstdio>
#include <cstring>

#include "interfaces/Crc32.h"
#include "interfaces/LeBytes.h"
#include "runtime/system/AccessLevels.h"
#include "runtime/io/AnalogInputs.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/engine/CellSpace.h"
#include "runtime/engine/DeviceIdentity.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/display/DisplayCycle.h"
#include "runtime/display/DisplayLayouts.h"
#include "runtime/display/DisplayTypes.h"
#include "runtime/display/Lcd.h"
#include "runtime/engine/EngineeringStore.h"
#include "runtime/engine/HostServices.h"
#include "runtime/engine/JobQueue.h"
#include "runtime/can/CanManager.h"
#include "runtime/io/Couplers.h"
#include "runtime/io/OptionCard.h"
#include "runtime/engine/DeviceStatus.h"
#include "runtime/engine/NvImage.h"
#include "runtime/device/PlantCoupling.h"
#include "runtime/device/DeviceRunStates.h"
#include "runtime/protocols/Iso1745.h"
#include "runtime/protocols/Modbus.h"
#include "runtime/protocols/SerialInterface.h"
#include "runtime/protocols/ServiceProtocol.h"
#include "runtime/engine/SharedState.h"
#include "runtime/device/SystemBlock.h"

DEVICE_STATE(std::uint16_t, PreviousServiceMode);
DEVICE_STATE(std::uint16_t, SkipCounter);
DEVICE_STATE(std::uint16_t, PreviousRunSwitch);
DEVICE_STATE(std::uint16_t, CouplingStartCounter);
DEVICE_STATE(std::uint8_t, PlantCoupled);
DEVICE_STATE(std::uint8_t, CouplersActive);
DEVICE_STATE(std::uint8_t, OptionCardActive);
DEVICE_STATE(std::uint8_t, FirstStartFlag);
DEVICE_STATE(std::uint8_t, DeviceHalted);

namespace {
// Zero after a reset like all device state; the first entry then sets the
// values the unit has at power on.
DEVICE_STATE(std::uint8_t, PoweredOn);
// The pending request was longer than the receive buffer.
DEVICE_STATE(std::uint8_t, RequestTooLong);

constexpr std::uint16_t kBinary = 0x8000;
constexpr std::uint16_t kMaxAnswer = TELEGRAM_BYTES - 1;  // a 0 always follows
constexpr std::uint8_t kModbus = 3;

void PowerOn() {
  if (PoweredOn) return;
  PoweredOn = 1;
  SkipCounter = SKIP_START_CYCLES;
  PreviousRunSwitch = 255;
  FirstStartFlag = 1;
}

bool ModbusSelected() { return NvImage[NV_PROTOCOL] == kModbus; }

void CopyImageOut(unsigned char* image) {
  if (image) std::memcpy(image, NvImage, NV_IMAGE_BYTES);
}

// A stored engineering that the start-up refused (another device's
// identification, a record out of its limits) never became the device's, and
// the refused boot has cleared or half built it. Until the device holds an
// engineering of its own, a save must not put that in place of the project's:
// the project image keeps its engineering area, and only the settings around
// it are copied out. Anything built, cleared or changed since the start shows
// in the pools' checksum and ends this.
DEVICE_STATE(std::uint8_t, RefusedEngineeringKept);
DEVICE_STATE(std::uint32_t, RefusedEngineeringPools);

std::uint32_t PoolsChecksum() {
  std::uint32_t crc = Crc32(reinterpret_cast<const unsigned char*>(BlockDataPool), sizeof(BlockDataPool));
  return Crc32Update(crc, reinterpret_cast<const unsigned char*>(BlockWiringPool), sizeof(BlockWiringPool));
}

void NoteBootResult(bool tagged) {
  RefusedEngineeringKept = tagged && (EngineeringFlags & ENG_LOADED) == 0 ? 1 : 0;
  if (RefusedEngineeringKept) RefusedEngineeringPools = PoolsChecksum();
}

bool KeepsRefusedEngineering() {
  if (RefusedEngineeringKept &&
      ((EngineeringFlags & (ENG_LOADED | ENG_LINKED)) != 0 || PoolsChecksum() != RefusedEngineeringPools))
    RefusedEngineeringKept = 0;
  return RefusedEngineeringKept != 0;
}

// The save request: the running engineering into the image and the image out
// to the project. 0 when saved.
std::uint8_t SaveIntoProject(unsigned char* project) {
  if (project == nullptr) return SaveEngineering();
  if (!KeepsRefusedEngineering()) {
    if (SaveEngineering() != 0) return 1;
    CopyImageOut(project);
    return 0;
  }
  std::memcpy(project, NvImage, NV_SYSTEM_TEXT_LINK);
  std::memcpy(project + NV_PATTERN_BASE, NvImage + NV_PATTERN_BASE, NV_IMAGE_BYTES - NV_PATTERN_BASE);
  return 0;
}

// The variant options as the option code and capability bytes record them.
void ReadOptionsBack() {
  SharedState& s = *Shared;
  const unsigned char* o = NvImage + NV_OPTION_CODE;
  s.optTqx = o[0] == '1' ? 3 : o[0] == '2' ? 4 : 2;
  s.optRelais = (o[1] == '0' || o[1] == '1') ? 4 : 2;
  s.optPower = (o[1] == '0' || o[1] == '4') ? 0 : 1;
  const unsigned char caps = NvImage[NV_OPTION_BITS];
  s.optModB = (caps & 0x02) ? 1 : (caps & 0x04) ? 2 : (caps & 0x08) ? 3 : (caps & 0x10) ? 4 : 0;
  s.optModC = (o[3] >= '1' && o[3] <= '4') ? static_cast<std::uint16_t>(o[3] - '1' + 2) : 0;
  s.optSwMwk = 0;
  s.optSwProg = 0;
}

void WriteOptionBytes() {
  const SharedState& s = *Shared;
  unsigned char* img = NvImage;
  std::memcpy(img + NV_OPTION_CODE, OPTION_CODE_TEMPLATE, NV_OPTION_CODE_BYTES);
  img[NV_OPTION_TRANSMITTER] = s.optTqx == 3 ? '1' : s.optTqx == 4 ? '2' : '0';
  img[NV_OPTION_OUTPUTS] = static_cast<unsigned char>((s.optRelais == 4 ? '0' : '4') + (s.optPower != 0 ? 1 : 0));
  img[NV_OPTION_MODULE_B] = static_cast<unsigned char>('0' + s.optModB);
  img[NV_OPTION_MODULE_C] = (s.optModC >= 2 && s.optModC <= 5) ? static_cast<unsigned char>('1' + s.optModC - 2) : '0';

  img[NV_ANALOG_INPUT_EQUIPMENT] = '1';
  img[NV_DIGITAL_INPUTS_1_TO_6] = 3;
  img[NV_DIGITAL_INPUTS_7_TO_12] = 0;
  img[NV_OUTPUT_EQUIPMENT] = 0x1B;
  img[NV_FURTHER_EQUIPMENT] = 0;
  img[NV_OPTION_BITS] = 1;
  img[NV_BOARD_OPTIONS] = img[NV_OPTION_TRANSMITTER] == '2' ? BOARD_CAN : 0;
  if (s.optModB != 0) {
    img[NV_DIGITAL_INPUTS_1_TO_6] = 0x3F;
    img[NV_DIGITAL_INPUTS_7_TO_12] = 1;
    img[NV_FURTHER_EQUIPMENT] = 0x0F;
    switch (s.optModB) {
      case 1: img[NV_OPTION_BITS] = 3; break;
      case 2: img[NV_OPTION_BITS] = 0x25; break;
      case 3: img[NV_OPTION_BITS] = 9; break;
      case 4: img[NV_OPTION_BITS] = 0x11; break;
      default: break;
    }
  }
  if (s.optModC == 2 || s.optModC == 3) {
    img[NV_ANALOG_INPUT_EQUIPMENT] = '=';
    img[NV_DIGITAL_INPUTS_7_TO_12] |= 0x3E;
    img[NV_OUTPUT_EQUIPMENT] = 0x1F;
    img[NV_FURTHER_EQUIPMENT] |= 0x30;
  }
  if (s.optModC == 4 || s.optModC == 5) img[NV_BOARD_OPTIONS] |= BOARD_OPTION_C;
}

void SetTrend(ControllerTrendChannel& c, float start, float end) {
  c.scaleStart = start;
  c.scaleEnd = end;
  c.value = 0.0f;
}

void CouplePlant() {
  SharedState& s = *Shared;
  if (!FindPlantController(&PlantControllerLink)) {
    s.controllerScalesChanged = 1;
    for (auto& c : s.controllerTrend) SetTrend(c, 0.0f, 100.0f);
    for (auto& c : s.controllerTrend2) SetTrend(c, 0.0f, 100.0f);
    return;
  }
  float gain[3], offset[3];
  GetPlantDriveScaling(gain, offset);
  const float start = PlantLinkFloat(LINK_RANGE_START);
  const float end = PlantLinkFloat(LINK_RANGE_END);
  const std::uint8_t kind = PlantLinkByte(LINK_KIND);
  SetUpPlant(s.plantKp, s.plantTu, s.plantTg, PlantLinkFloat(LINK_TRAVEL_TIME), start, end, kind,
             PlantLinkByte(LINK_DIRECTION), 0, gain, offset);
  PlantCoupled = 1;
  s.plantSecondInput = (kind == 8 || kind == 11) ? 1 : 0;
  s.controllerScalesChanged = 1;
  SetTrend(s.controllerTrend[0], start, end);
  SetTrend(s.controllerTrend[1], start, end);
  SetTrend(s.controllerTrend[2], PlantLinkFloat(LINK_RANGE2_START), PlantLinkFloat(LINK_RANGE2_END));
  const float span = end - start;
  SetTrend(s.controllerTrend2[0], span * -0.1f, span * 0.1f);
  SetTrend(s.controllerTrend2[1], 0.0f, 100.0f);
  SetTrend(s.controllerTrend2[2], 0.0f, 100.0f);
}

void PublishControllerTrend() {
  SharedState& s = *Shared;
  if (!PlantCoupled) {
    for (auto& c : s.controllerTrend) c.value = 0.0f;
    return;
  }
  s.controllerTrend[0].value = PlantLinkFloat(LINK_OUTPUT1);
  s.controllerTrend[1].value = PlantLinkFloat(LINK_OUTPUT2);
  s.controllerTrend[2].value = PlantLinkFloat(LINK_OUTPUT3);
  const float r2s = PlantLinkFloat(LINK_RANGE2_START);
  const float r2e = PlantLinkFloat(LINK_RANGE2_END);
  if (s.controllerTrend[2].scaleStart != r2s || s.controllerTrend[2].scaleEnd != r2e) {
    s.controllerScalesChanged = 1;
    s.controllerTrend[2].scaleStart = r2s;
    s.controllerTrend[2].scaleEnd = r2e;
  }
  const float span = PlantLinkFloat(LINK_RANGE_END) - PlantLinkFloat(LINK_RANGE_START);
  s.controllerTrend2[0].scaleStart = span * -0.1f;
  s.controllerTrend2[0].scaleEnd = span * 0.1f;
  std::uint16_t status = 0;
  if (PlantLinkByte(LINK_STATUS1) != 0) status |= 0x01;
  if (PlantLinkByte(LINK_STATUS1 + 1) == 0) status |= 0x02;
  if (PlantLinkByte(LINK_STATUS1 + 2) != 0) status |= 0x04;
  if (PlantLinkByte(LINK_STATUS1 + 3) != 0) status |= 0x08;
  if (PlantLinkByte(LINK_STATUS1 + 4) != 0) status |= 0x10;
  s.controllerStatus = status;
}

// The engineering tool closes a transfer with the write "24,0,0=1"; the
// host is told by a flag once the device has answered it. The request field
// keeps the telegram as it was received (the recorder writes it after the
// cycle): the host takes the pending mark away with the answer, so one
// transfer is noted once.
void NoteEngineeringArrival(SharedState& s) {
  if (std::memcmp(s.requestTelegram + 4, "24,0,0=1", 8) == 0) s.engineeringArrived = 1;
}

void HandleTelegram() {
  ReceiveTelegram();
  if (RequestTooLong) {
    // Too long for the receive buffer: no handler sees it.
    SerialTxLength = 0;
    if (ServiceMode == SERVICE_MODE_ON)
      ServiceErrorFlags |= 1;
    else if (!ModbusSelected())
      ControlAnswer = CHAR_NAK;
  } else if (ServiceMode == SERVICE_MODE_ON) {
    ServiceFrame();
  } else if (ModbusSelected()) {
    HandleModbusFrame(SerialRxBuffer[0] != 0 ? 1 : 2);
  } else {
    HandleIso1745Telegram(SerialRxLength >= 3 && SerialRxBuffer[1] == '0' && SerialRxBuffer[2] == '0' ? 2 : 1);
  }
  SendTelegramAnswer();
  NoteEngineeringArrival(*Shared);
}

float ClampSimInput(float v) {
  if (!(v >= -999.0f)) return -999.0f;
  return v > 9999.0f ? 9999.0f : v;
}
}  // namespace

void MarkColdStart() {
  WarmStart = 0;
  DeviceStartFlags |= START_COLD;
}

void DeviceStartup() {
  // A restart always starts cold: the engineering is built anew from the
  // image into empty pools, so nothing of the previous run survives in them.
  MarkColdStart();
  std::memset(BlockDataPool, 0, sizeof(BlockDataPool));
  std::memset(BlockWiringPool, 0, sizeof(BlockWiringPool));
  ResetDeviceInputs();
  ResetDeviceOutputs();
  DeviceIoImage.ledByte |= 0x01;
  DeviceIoImage.ledByte |= 0x02;
  const bool tagged = std::memcmp(NvImage + NV_TAG, NV_PRODUCT_TAG, 4) == 0;
  const std::uint8_t r = BootEngineering();
  NoteBootResult(tagged);
  if (r != 0 && r != 1) {
    // The image test failed: the unit stops for good. The host reports it
    // and ends the program; the device does nothing more.
    DeviceErrorBytes[1] |= 3;
    DeviceHalted = 1;
    HostFatalStop("the non-volatile image failed its address-line test");
    return;
  }
  ShowBootBitmap();
  DeviceIoImage.ledByte |= 0x04;
  ServiceMode = NvImage[NV_MODE] == SERVICE_MODE_OFF ? SERVICE_MODE_OFF : SERVICE_MODE_ON;
  AccessLevelSetup();
  InitSerialInterface();
  DeviceIoImage.ledByte |= 0x08;
  InitDisplay();
  SystemBlockInit();
}

void DeviceRestart() {
  PowerOn();
  if (DeviceHalted || Shared == nullptr) return;
  SharedState& s = *Shared;

  ClearNvWriteQueue();
  // A job queued for the previous engineering must not run on a reused block.
  ClearJobQueue();
  RunSwitch = SWITCH_STOP;
  NvImage[NV_RUN_STOP] = SWITCH_STOP;

  // A restart that takes the project image over rewrites some of its bytes
  // (language, options, calibrations, address pattern): the image as taken
  // over is the one the project now holds unchanged, as at the first start.
  bool tookProject = FirstStartFlag != 0;
  if (s.restartRequest) {
    s.restartRequest = 0;
    tookProject = true;
    for (std::uint8_t& f : DeviceLockFlags) f = 0;
    if (s.projectPath[0] != 0) {
      if (s.projectImage) std::memcpy(NvImage, s.projectImage, NV_IMAGE_BYTES);
      NvImage[NV_LANGUAGE] = static_cast<unsigned char>(s.language);
    }
    if (!FirstStartFlag) ReadOptionsBack();
  }

  WriteAddressPattern();
  le::StoreF32(NvImage, NV_OUT3_CALIBRATION, 100.0f);
  le::StoreF32(NvImage, NV_OUT1_CALIBRATION, 100.0f);
  le::StoreF32(NvImage, NV_OUT2_CALIBRATION, 100.0f);
  NvImage[NV_MODE] = SERVICE_MODE_OFF;
  WriteOptionBytes();

  std::memcpy(s.softwareVersion, DEVICE_IDENTIFICATION_FULL + 6, sizeof(s.softwareVersion));

  FirstStartFlag = 0;
  if (tookProject) {
    CopyImageOut(s.projectImage);
    CopyImageOut(s.savedProjectImage);
  }

  DeviceStartup();
  if (DeviceHalted) return;
  ResetRunState();

  s.telegramPending = 0;
  s.answerReady = 0;
  PlantCoupled = 0;
  CouplersActive = 0;
  OptionCardActive = 0;
  PreviousServiceMode = 0;
  s.newEngineering = 0;
  s.optionsChanged = 0;
}

namespace {

// One cycle's work; returns early while the unit idles or is halted.
void RunCycleWork() {
  PowerOn();
  if (DeviceHalted || Shared == nullptr) return;
  SharedState& s = *Shared;

  // The unit idles for its first cycles.
  if (SkipCounter != 0) {
    --SkipCounter;
    return;
  }

  // Restart requested by the host.
  if (s.restartRequest || s.newEngineering || s.optionsChanged) {
    NvImage[NV_LANGUAGE] = static_cast<unsigned char>(s.language);
    DeviceRestart();
    if (DeviceHalted) return;
    CouplingStartCounter = 0;
    CanManagerInit();
    // Only an engineering that loaded and linked is switched to run; a failed
    // load stays stopped.
    if (EngineeringFlags & ENG_LINKED) {
      EngineeringFlags &= static_cast<std::uint8_t>(~ENG_STOPPED);
      RunSwitch = SWITCH_RUN;
      NvImage[NV_RUN_STOP] = SWITCH_RUN;
      QueueNvWrite(NV_RUN_STOP, NV_RUN_STOP, 1);
    }
    PreviousRunSwitch = SWITCH_STOP;
  }

  // Save: a failed save keeps the project image as it was and tells the
  // host.
  if (s.saveRequest) {
    s.saveRequest = 0;
    s.saveFailed = SaveIntoProject(s.projectImage) == 0 ? 0 : 1;
  }

  // Quit: the request stays set; the host ends the program.
  if (s.quitRequest) {
    CloseRackSimulators();
    CloseOptionCSimulator();
  }

  // Run switch change.
  if (RunSwitch != PreviousRunSwitch) {
    s.runSwitchCopy = RunSwitch;
    CouplersActive = 0;
    OptionCardActive = 0;
    PlantCoupled = 0;
    if (RunSwitch == SWITCH_RUN) {
      s.controllerStatus = 0;
      CouplePlant();
      CollectTrendBlocks();
    }
    PreviousRunSwitch = RunSwitch;
  }

  // Coupling start.
  if (RunSwitch == SWITCH_RUN) {
    if (CouplingStartCounter < 50) {
      ++CouplingStartCounter;
      if (CouplingStartCounter == COUPLING_START_DELAY) {
        CollectCsendBlocks();
        CollectCrcvBlocks();
        ConfigureCouplers(s.instance);
        ConfigureOptionCard(s.instance);
        CouplersActive = 1;
        OptionCardActive = 1;
      }
    } else {
      FirstMeasurementFlag = 1;
    }
  } else {
    CouplingStartCounter = 0;
    FirstMeasurementFlag = 0;
  }

  // The write queue is freed: the RAM image already holds the data.
  ClearNvWriteQueue();

  // One request telegram; telegramPending is the host's to clear.
  if (s.telegramPending) HandleTelegram();

  // Plant step.
  if (PlantCoupled) {
    RunPlantModel();
    for (int i = 0; i < 6; ++i) s.simInput[i] = ClampSimInput(AnalogInputValue[i]);
  }

  // Shell inputs: a given value wins over the plant's.
  for (int i = 0; i < 6; ++i) {
    AnalogInputFail[i] = static_cast<std::uint8_t>(s.inputFail[i]);
    if (s.inputGiven[i]) {
      AnalogInputValue[i] = ScaleShellInput(i);
    } else if (PlantCoupled && (i == 0 || (i == 5 && s.plantSecondInput))) {
      // the plant step's value stays
    } else {
      AnalogInputValue[i] = 0.0f;
    }
  }

  // Digital inputs and the S.I.L. switch.
  for (int i = 0; i < 12; ++i) DeviceIoImage.digitalInput[i] = static_cast<std::uint8_t>(s.digitalInput[i]);
  if (s.silSwitch == 0)
    DeviceIoImage.statusBits |= 0x40;
  else
    DeviceIoImage.statusBits &= static_cast<std::uint8_t>(~0x40);

  // Run states with the block scheduling, then the deferred jobs.
  DeviceRunStates();
  RunQueuedJobs();

  // Outputs and LEDs.
  for (int i = 0; i < 6; ++i) s.digitalOutput[i] = DeviceIoImage.digitalOutput[i];
  s.outputDigital[0] = DeviceIoImage.switchingOutput[0];
  s.outputDigital[1] = DeviceIoImage.switchingOutput[1];
  s.outputDigital[3] = DeviceIoImage.switchingOutput[2];
  s.outputDigital[4] = DeviceIoImage.switchingOutput[3];
  for (int i = 0; i < 3; ++i) s.analogOutput[i] = static_cast<float>(DeviceIoImage.analogOutputWord[i]) * 0.01f;
  for (int i = 0; i < 4; ++i) s.ledState[i] = (DeviceIoImage.ledByte >> i) & 1u;

  // The coupled controller's trend values, the bus address and the service
  // mode for the host.
  PublishControllerTrend();
  s.deviceAddress = NvImage[NV_BUS_ADDRESS];
  PreviousServiceMode = ServiceMode;

  // Couplers, cross-communication and option card.
  if (CouplersActive) {
    ExchangeCouplers();
    SendCrossComm();
    ReceiveCrossComm();
  }
  if (OptionCardActive) ExchangeOptionCard();
}

}  // namespace

void RunDeviceCycle() { RunCycleWork(); }

void ReceiveTelegram() {
  const SharedState& s = *Shared;
  const std::uint16_t n = s.requestLength & 0x7FFF;
  RequestTooLong = n > SERIAL_RX_BYTES ? 1 : 0;
  std::memset(SerialRxBuffer, 0, sizeof(SerialRxBuffer));
  std::uint16_t count = 0;
  if (ServiceMode == SERVICE_MODE_ON || ModbusSelected()) {
    count = n > SERIAL_RX_BYTES ? SERIAL_RX_BYTES : n;
    std::memcpy(SerialRxBuffer, s.requestTelegram, count);
  } else {
    while (count < SERIAL_RX_BYTES && s.requestTelegram[count] != 0) {
      SerialRxBuffer[count] = s.requestTelegram[count];
      ++count;
    }
    ControlAnswer = 0;
  }
  SerialRxLength = count;
}

void SendTelegramAnswer() {
  SharedState& s = *Shared;
  std::uint8_t* a = s.answerTelegram;
  const std::uint16_t n = SerialTxLength > SERIAL_TX_BYTES ? SERIAL_TX_BYTES : SerialTxLength;
  std::uint16_t length = 0;
  if (PreviousServiceMode == SERVICE_MODE_ON) {
    if (ServiceErrorFlags != 0 || ControlAnswer == CHAR_NAK || n + 1 > kMaxAnswer) {
      a[0] = CHAR_NAK;
      length = 1;
      ControlAnswer = CHAR_NAK;
    } else if (n < 3) {
      a[0] = CHAR_ACK;
      length = 1;
      ControlAnswer = CHAR_ACK;
    } else {
      a[0] = CHAR_ACK;
      std::memcpy(a + 1, SerialTxBuffer, n);
      length = static_cast<std::uint16_t>((n + 1) | kBinary);
    }
  } else if (ModbusSelected()) {
    if (n >= 3 && n <= kMaxAnswer) {
      std::memcpy(a, SerialTxBuffer, n);
      length = static_cast<std::uint16_t>(n | kBinary);
    }
  } else if (ControlAnswer != 0) {
    a[0] = ControlAnswer;
    length = 1;
  } else if (n > kMaxAnswer) {
    a[0] = CHAR_NAK;
    length = 1;
  } else if (n >= 3) {
    std::memcpy(a, SerialTxBuffer, n);
    length = n;
  }
  s.answerLength = length;
  s.answerReady = 1;
  a[length & 0x7FFF] = 0;
}
