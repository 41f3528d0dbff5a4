// The record through which the simulator host and the device exchange
// everything that changes at run time.
//
// One SharedState exists per process; the host allocates it (zeroed) at
// start-up and hands the device a pointer. A second record of the same type,
// PrevState, is the host's copy from the end of the previous step. The record
// is process-local: window handles and pointers are native, so nothing may
// depend on its byte size or on fixed offsets — compare fields by name.
//
// Device side: RunDeviceCycle and DeviceRestart read and write it in place
// through the pointer `Shared`; nothing else is shared and nothing is locked.
//
// Byte-exact parts: the two project image buffers (34816 bytes each, the
// device's non-volatile image is their first 32752 bytes) and the LCD row
// image (80 rows of 20 bytes, 8 pixels a byte, most significant bit leftmost,
// 1 = dark, then 80 row-changed flags).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "runtime/engine/HostServices.h"

constexpr std::size_t PROJECT_IMAGE_BYTES = 34816;
constexpr std::size_t LCD_ROWS = 80;
constexpr std::size_t LCD_ROW_BYTES = 20;

// A window of the window link: machine-wide, pointer-sized, 0 = none.
using WindowHandle = std::uintptr_t;

// One analog trend channel of the coupled controller.
struct ControllerTrendChannel {
  float scaleStart;
  float scaleEnd;
  float value;
};
static_assert(sizeof(ControllerTrendChannel) == 12);

struct SharedState {
  WindowHandle mainWindow;
  WindowHandle frontPanelWindow;
  WindowHandle inputsDialog;
  WindowHandle outputsDialog;
  WindowHandle plantDialog;
  WindowHandle commDialog;
  WindowHandle simWindow;
  HostInstanceHandle instance;
  char commandLine[256];  // lower-cased, one blank before and after; taken options blanked out
  std::uint16_t frontPanelCreated;

  // Device variant options.
  std::uint16_t optTqx;     // 2, 3 or 4
  std::uint16_t optPower;   // 0 or 1
  std::uint16_t optModB;    // interface (option B) variant
  std::uint16_t optModC;    // extension (option C): 0 none, else 2..5
  std::uint16_t optRelais;  // 2 or 4
  std::uint16_t optSwMwk;   // measured-value correction 0/1
  std::uint16_t optSwProg;  // program generators 0/1

  std::uint16_t ledState[4];  // LED 1..4, non-zero = on
  std::uint16_t keyBits;      // FrontKeyBits: bit 0 AH, 1 DN, 2 UP, 3 OK; 1 while held

  // Inputs dialog.
  char inputText[6][80];
  float inputValue[6];
  std::uint16_t inputFail[6];
  std::uint16_t inputGiven[6];
  std::uint16_t digitalInput[12];

  // Device outputs.
  float analogOutput[3];           // device output words x 0.01
  std::uint16_t outputDigital[5];  // switching states OUT1..OUT5; OUT3 never written
  std::uint16_t digitalOutput[6];

  // The emulated serial link: one request, one answer.
  std::uint8_t requestTelegram[500];
  std::uint8_t answerTelegram[500];
  std::uint16_t telegramPending;
  std::uint16_t answerReady;

  // Built-in plant model.
  float plantKp;
  float plantTu;
  float plantTg;
  char kpText[80];
  char tuText[80];
  char tgText[80];
  std::uint16_t modified;

  float simInput[6];  // analog inputs after the plant step, -999..9999
  char sim1Text[80];
  char sim6Text[80];
  std::uint8_t eepromWords[2048];
  char projectPath[260];

  // Requests from the host to the device.
  std::uint16_t restartRequest;
  std::uint16_t saveRequest;
  std::uint16_t quitRequest;
  std::uint16_t newEngineering;
  std::uint16_t optionsChanged;

  std::uint16_t viewIo;
  std::uint16_t viewComm;
  std::uint16_t language;  // 0 German, 1 English, 2 French
  std::uint16_t plantSecondInput;
  std::uint32_t cycleCounter;
  std::uint32_t pauseCounter;  // 0x7FFFFFFF while paused
  std::uint16_t turbo;
  std::uint16_t scriptRunning;
  std::uint16_t externalMode;

  ControllerTrendChannel controllerTrend[3];  // channels 1..3

  unsigned char* projectImage;       // PROJECT_IMAGE_BYTES
  unsigned char* savedProjectImage;  // PROJECT_IMAGE_BYTES

  // The display fields now installed, for the test recorder: null-ended lists
  // of the text buffers and of their attribute bytes, and the page just shown.
  union {
    unsigned char** displayLines;
    unsigned char** displayTexts;
  };
  union {
    unsigned char** displayAttributes;
  };
  union {
    std::uint16_t displayPage;
    std::uint16_t displayLayout;
  };

  std::uint16_t runSwitchCopy;  // 2 = run
  char softwareVersion[6];      // no terminator, e.g. "2.4.00"
  std::uint16_t silSwitch;
  std::uint16_t inputHash[6];
  std::uint16_t requestLength;  // bit 15: binary request
  std::uint16_t answerLength;   // bit 15: binary answer
  std::uint16_t deviceAddress;
  std::uint16_t controllerStatus;
  ControllerTrendChannel controllerTrend2[3];  // channels 4..6

  std::uint8_t lcdColour;  // 0 normal, 1 alternate colour
  std::uint8_t lcdRows[LCD_ROWS][LCD_ROW_BYTES];
  std::uint8_t lcdRowChanged[LCD_ROWS];

  // Set to 1 by the device when the coupled controller's scales change.
  std::uint16_t controllerScalesChanged;
  // Set to 1 by the device when a save the host requested failed, so that the
  // host never reports a failed save as success; the host clears it.
  std::uint16_t saveFailed;
  // Set to 1 by the device when the request field holds the engineering
  // tool's closing write (an engineering arrived); the host clears it.
  std::uint16_t engineeringArrived;
};

static_assert(std::is_trivially_copyable_v<SharedState>, "PrevState is a plain copy of SharedState");
static_assert(std::is_standard_layout_v<SharedState>);
static_assert(sizeof(SharedState::lcdRows) == 1600);

// The host's record, or nullptr while none is attached. Set by the host at
// start-up and by tests; not device state, so ResetDevice leaves it alone.
extern SharedState* Shared;

// SharedState.lcdColour := 0 (nothing when no record is attached).
void ClearLcdColour();
