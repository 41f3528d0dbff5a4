// The device-wide status variables: the run state and run switch, the start
// and engineering flags, the error bytes, the service mode, the system
// block's change requests and the lock flags of the STATUS block.
//
// Many areas read and write them (the scheduler, the store, the linker, the
// protocols, the system block, the blocks), so they are declared here, apart
// from the code that acts on them: a file that needs one includes this header
// and nothing of its owner. Each is device state (DEVICE_STATE) and defined in
// DeviceStatus.cpp.
#pragma once

#include <cstdint>

#include "runtime/engine/Hook.h"

// RunState: where the engineering stands.
constexpr std::uint16_t RUN_STOPPED = 1;
constexpr std::uint16_t RUN_RUNNING = 2;
constexpr std::uint16_t RUN_START_PASS = 3;
constexpr std::uint16_t RUN_WAITING = 4;
constexpr std::uint16_t RUN_WARM_UP = 5;
constexpr std::uint16_t RUN_SERVICE = 6;
extern std::uint16_t RunState;

// RunSwitch: the run/stop switch (also image byte NV_RUN_STOP).
constexpr std::uint16_t SWITCH_STOP = 1;
constexpr std::uint16_t SWITCH_RUN = 2;
extern std::uint16_t RunSwitch;

// 1 while the engineering starts warm (outputs keep their values).
extern std::uint16_t WarmStart;

// EngineeringFlags bits.
extern std::uint8_t EngineeringFlags;
constexpr std::uint8_t ENG_LOADED = 0x01;
constexpr std::uint8_t ENG_LINKED = 0x02;
constexpr std::uint8_t ENG_STOPPED = 0x04;
constexpr std::uint8_t ENG_START_REQUESTED = 0x08;
constexpr std::uint8_t ENG_CHANGED = 0x10;
// The unit keeps one bit for two reasons, on purpose: a start request (the
// run state machine, the value editor) and a successful write over the
// interface (ISO 1745, Modbus tunnel, serial set-up) both set bit 3, and every
// reader takes it as one flag: the system block's status byte (its bit 5) and
// code 502 that clears it, the fieldbus status byte (its bit 3). The second
// name only says why a writer sets it; it must stay the same bit.
constexpr std::uint8_t ENG_WRITTEN_OVER_INTERFACE = ENG_START_REQUESTED;

// DeviceStartFlags bits.
extern std::uint8_t DeviceStartFlags;
constexpr std::uint8_t START_COLD = 0x01;
constexpr std::uint8_t START_STATUS_SET = 0x02;
constexpr std::uint8_t START_IN_PROGRESS = 0x04;

// The four device error bytes and their summary.
extern std::uint8_t DeviceErrorBytes[4];
extern std::uint8_t DeviceErrorSummary;
// The engineering error bit: bit 3 of DeviceErrorBytes[3].
constexpr std::uint8_t ENGINEERING_ERROR_BIT = 0x08;
void SetEngineeringError();
void ClearEngineeringError();

// SERVICE_MODE_OFF normal operation, SERVICE_MODE_ON the service protocol
// (image byte NV_MODE holds SERVICE_MODE_OFF on a normal unit).
constexpr std::uint16_t SERVICE_MODE_OFF = 1;
constexpr std::uint16_t SERVICE_MODE_ON = 2;
extern std::uint16_t ServiceMode;

// The run state the display shows (2 running, else 1), set once per cycle,
// and the display hold: while non-zero the display cycle leaves the LCD alone.
extern std::uint16_t DisplayRunState;
extern std::uint8_t DisplayHoldCounter;

// Start of the measuring side: cycles still to wait after a restart, and 1
// once the first measurement is in.
extern std::int16_t StartDelayCounter;
extern std::uint8_t FirstMeasurementFlag;

// The system block's pending requests (SystemBlock.h has the table): a stop
// or run request and the settings still to be stored.
extern std::uint32_t SystemChangeMask;
constexpr std::uint32_t SYSTEM_STOP_REQUEST = 0x1;
constexpr std::uint32_t SYSTEM_RUN_REQUEST = 0x2;
constexpr std::uint32_t SYSTEM_STORE_LOCKS = 0x4;
constexpr std::uint32_t SYSTEM_STORE_SIMULATION = 0x8;
constexpr std::uint32_t SYSTEM_STORE_SETTING9 = 0x10;
constexpr std::uint32_t SYSTEM_STORE_SETTING8 = 0x20;
constexpr std::uint32_t SYSTEM_STORE_SETTINGS67 = 0x40;
constexpr std::uint32_t SYSTEM_STORE_ADDRESS_LOCK = 0x80;
constexpr std::uint32_t SYSTEM_STORE_SETTING5 = 0x100;
constexpr std::uint32_t SYSTEM_STORE_SETTING1 = 0x200;
constexpr std::uint32_t SYSTEM_STORE_SETTING2 = 0x400;
constexpr std::uint32_t SYSTEM_STORE_SETTING3 = 0x800;
constexpr std::uint32_t SYSTEM_STORE_SETTING4 = 0x1000;
constexpr std::uint32_t SYSTEM_STORE_PASSWORD = 0x2000;
constexpr std::uint32_t SYSTEM_STORE_ACCESS = 0x4000;
constexpr std::uint32_t SYSTEM_STORE_RUN_STOP = 0x10000;

// The four device lock flags the STATUS block sets (1..4 at index 0..3):
// lock 1 parameters, 2 configuration, 3 user menu, 4 interface writes.
extern std::uint8_t DeviceLockFlags[4];

// The STATUS block's text-set selector, which picks the language of chained
// TEXT blocks; the block registers it (empty without the block: reads 0).
extern Hook<int (*)()> StatusTextSetSelectorHook;
