// The launcher of the remote-I/O simulator: one vl500 process per option C
// card and per coupler node, configured, read and written by window messages
// (interfaces/Vl500Protocol.h).
//
// A window is started as "<emu63's directory>/vl500 VL500:<instance>", hidden;
// the launcher waits for a window with that start title (up to
// kVl500StartWaitMs, serving its own windows meanwhile; the wait ends early
// when the program could not be started or ended), retitles it at once (so
// the next start finds its own new window by the same start title), adds its
// module panels and shows it:
//
//   window     title                 VLM_ADD_MODULE (code, block) in order
//   option C   "Modulare Option C"   slots 0..3: (card type + 1000, card
//                                    block), or (65, -1) for an empty slot
//   node       VlRackNode.title      (64, coupler block), then slots 0..8:
//                                    (module code, module block) or (65, -1),
//                                    ending with the slot at which the modules
//                                    sent reach the node's module count
//
// A configuration equal to the one a live window was built with keeps that
// window (and the values the user entered in it); a changed one closes it
// (WM_SYSCOMMAND SC_CLOSE) and starts a new process; a node with a negative
// module count and an absent option C card close theirs.
//
// Channels: wParam = slot index * 256 + channel; a read returns the low 32
// bits of VL500's answer, 0 when there is no window; a write goes as lParam
// and is dropped when there is no window. Every message waits for VL500 at
// most kVl500SendTimeoutMs: a window that does not answer in time is treated
// as closed (forgotten, so it costs one time-out, and sent SC_CLOSE by a
// posted message); a window whose process ended is forgotten. The next
// configuration starts a new process for either.
//
// Started processes are collected as soon as they end, while the program
// serves its window link (its event loop does), else at the next launcher
// operation; the two close operations wait briefly for them.
//
// Activation: VL500 shows its window without taking the activation, so the
// simulator's active window keeps it; the shell gives it back after a start
// as well (best effort).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/PlatformTypes.h"
#include "platform/WindowLink.h"
#include "runtime/engine/HostServices.h"

constexpr plat::UINT kVl500StartWaitMs = 5000;
constexpr plat::UINT kVl500SendTimeoutMs = plat::kDefaultSendTimeoutMs;
inline constexpr char OPTION_C_WINDOW_TITLE[] = "Modulare Option C";

void StartOptionCWindow(HostInstanceHandle instance);
void CloseOptionCWindow();
std::int32_t ReadOptionCWindowChannel(int slot, int channel);
void WriteOptionCWindowChannel(int slot, int channel, std::int32_t value);
void StartRackWindows(HostInstanceHandle instance);
void CloseRackWindows();
std::int32_t ReadRackWindowChannel(std::int16_t node, std::int16_t slot, std::int16_t channel);
void WriteRackWindowChannel(std::int16_t node, std::int16_t slot, std::int16_t channel, std::int32_t value);

// The option C window, 0 when there is none.
plat::HWND OptionCWindow();

// For tests and benchmarks: the program started in place of vl500 and
// arguments put before the start title ("" restores vl500 beside the
// program), and the two time-outs (0 restores the defaults).
void SetVl500Program(const std::string& program, const std::vector<std::string>& leadingArgs = {});
void SetVl500Timeouts(plat::UINT startWaitMs, plat::UINT sendTimeoutMs);
