// The device's two entry points: DeviceRestart and RunDeviceCycle.
//
// The host calls DeviceRestart once when the simulation window is created,
// then RunDeviceCycle once for every 100 ms of device time. Everything else
// passes through SharedState (the pointer `Shared`, which must be set before
// either is called).
//
// RunDeviceCycle, in this order: the first SKIP_START_CYCLES calls do
// nothing; restart, save and quit requests; on a change of the run switch to
// run the plant coupling and the host's trend list; the coupling set-ups
// COUPLING_START_DELAY cycles later; the NV write queue freed; one request
// telegram to its protocol handler and the answer back; the plant step; the
// shell inputs; the run states with the block scheduling; the deferred jobs;
// outputs, LEDs and the coupled controller's trend values; couplers,
// cross-communication and option card. A request answered in the cycle that
// is the engineering tool's closing write "24,0,0=1" sets
// SharedState.engineeringArrived; the request field keeps the telegram as it
// was received.
//
// Telegram framing (answer, answerLength):
//
//   protocol      case                                   answer        length
//   service       refused (error flag, NAK pending)      NAK           1
//   service       transmit length below 3                ACK           1
//   service       otherwise                              ACK + bytes   (n + 1) | 0x8000
//   Modbus        transmit length below 3                none          0
//   Modbus        otherwise                              bytes         n | 0x8000
//   ISO 1745      a control character pending            the character 1
//   ISO 1745      transmit length below 3                none          0
//   ISO 1745      otherwise                              text          n
//
// answerTelegram holds 500 bytes and a 0 always follows the answer, so an
// answer longer than 499 bytes is not sent: NAK instead (Modbus: none). A
// request longer than 500 bytes reaches no handler: ISO 1745 NAK, service NAK
// (service error flag 1), Modbus no answer.
#pragma once

#include <cstdint>

#include "runtime/engine/DeviceStatus.h"

constexpr std::uint16_t SKIP_START_CYCLES = 10;
constexpr std::uint16_t COUPLING_START_DELAY = 49;
constexpr std::uint16_t TELEGRAM_BYTES = 500;
inline constexpr char OPTION_CODE_TEMPLATE[8] = "0xxx000";

extern std::uint16_t PreviousServiceMode;
extern std::uint16_t SkipCounter;
extern std::uint16_t PreviousRunSwitch;
extern std::uint16_t CouplingStartCounter;
extern std::uint8_t PlantCoupled;
extern std::uint8_t CouplersActive;
extern std::uint8_t OptionCardActive;
extern std::uint8_t FirstStartFlag;
// Set when the start-up found the image broken: the host has been told to
// stop, and the device does nothing more.
extern std::uint8_t DeviceHalted;

void DeviceRestart();
void RunDeviceCycle();
void DeviceStartup();
void ReceiveTelegram();
void SendTelegramAnswer();
void MarkColdStart();
