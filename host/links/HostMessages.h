// The simulator's private window messages and how they travel.
//
// Inside emu63 the simulation window, the main window and the dialogs are
// plain objects on one thread. A message between them is a direct call of the
// target's procedure through one dispatcher keyed by target and number:
// SendHostMessage runs it at once and returns its result, PostHostMessage
// queues it for the event loop. Only the simulation window is also a window of
// the window link (platform/WindowLink.h), where other programs reach it with
// HM_RUN_CYCLE, WM_COPYDATA and the two registered instance messages.
//
//   number  name                     to          wParam, lParam  result
//   2028    HM_GET_STATE             main        0, 0            SharedState pointer
//   2029    HM_RUN_CYCLE             simulation  0, 0            0: one device cycle alone
//   2030    HM_CYCLE_BEGIN           main        0, 0            SharedState pointer
//   2031    HM_CYCLE_END             main        0, 0            SharedState pointer
//   2032    HM_INFO_START            info dialog
//   2033    HM_INFO_CLOSE            info dialog
//   2034    HM_SHOW_INFO             main        0, 0 (posted)
//   2035    HM_REFRESH_INPUTS        inputs      0, 0
//   2036    HM_REFRESH_OUTPUTS       outputs     0, 0
//   2037    HM_REFRESH_PLANT         plant       0, 0
//   2038    HM_RELOAD_PLANT          plant       0, 0
//   2039    HM_SEND_TELEGRAM         comm        0, 0
//   2042    HM_ENGINEERING_RECEIVED  main        1, 2            0
#pragma once

#include <functional>

#include "platform/PlatformTypes.h"

using plat::LPARAM;
using plat::LRESULT;
using plat::UINT;
using plat::WPARAM;

constexpr UINT HM_GET_STATE = 2028;
constexpr UINT HM_RUN_CYCLE = 2029;
constexpr UINT HM_CYCLE_BEGIN = 2030;
constexpr UINT HM_CYCLE_END = 2031;
constexpr UINT HM_INFO_START = 2032;
constexpr UINT HM_INFO_CLOSE = 2033;
constexpr UINT HM_SHOW_INFO = 2034;
constexpr UINT HM_REFRESH_INPUTS = 2035;
constexpr UINT HM_REFRESH_OUTPUTS = 2036;
constexpr UINT HM_REFRESH_PLANT = 2037;
constexpr UINT HM_RELOAD_PLANT = 2038;
constexpr UINT HM_SEND_TELEGRAM = 2039;
constexpr UINT HM_ENGINEERING_RECEIVED = 2042;

// The names other instances register.
inline constexpr char WMR_EMU63_NEW[] = "WMR_EMU63_NEW";
inline constexpr char WMR_EMU63_NOTIFY[] = "WMR_EMU63_NOTIFY";
inline constexpr char SIM_WINDOW_CLASS[] = "Class::Tq63SimWindow";

// The host's windows as message targets.
enum class HostTarget { Main, Simulation, Inputs, Outputs, Plant, Comm, Count };

// A target's procedure: (message, wParam, lParam) -> result.
using HostProc = std::function<LRESULT(UINT, WPARAM, LPARAM)>;

// Installs (or with an empty procedure removes) a target's procedure.
void SetHostProc(HostTarget target, HostProc proc);
// Runs the target's procedure now; 0 when the target has none.
LRESULT SendHostMessage(HostTarget target, UINT msg, WPARAM wParam, LPARAM lParam);
// Runs it from the event loop after the current work; dropped when the target
// has no procedure by then.
void PostHostMessage(HostTarget target, UINT msg, WPARAM wParam, LPARAM lParam);
