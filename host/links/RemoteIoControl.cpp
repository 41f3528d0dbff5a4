/*
 * Starts simulator processes, finds their windows and drives them by messages. The two start
 * functions compare the wanted configuration with the one last built, and either keep the window
 * or close it, launch another and fill it with modules. Reads, writes and set-up all pass through
 * SendToWindow, which clears the owner's handle when the window is lost; a zero handle therefore
 * means "no window" everywhere. The list of children is separate from those handles, so a process
 * can still be collected after its window was forgotten.
 */
#include "host/links/RemoteIoControl.h"

#include <algorithm>
#include <cstring>

#include "interfaces/Vl500Protocol.h"
#include "platform/Clock.h"
#include "platform/ModulePath.h"
#include "platform/Process.h"
#include "platform/WindowLink.h"
#include "runtime/io/RemoteIoRecords.h"

namespace {

constexpr plat::UINT kCloseWaitMs = 2000;

// The window stays 0 until Launch has found it. It is kept after the owner's handle is cleared,
// since AwaitClosed matches processes by it.
struct Child {
  int pid;
  plat::HWND window;
};

plat::HWND g_optionC = 0;
std::vector<Child> g_children;
std::string g_program;
std::vector<std::string> g_leadingArgs;
plat::UINT g_startWaitMs = kVl500StartWaitMs;
plat::UINT g_sendTimeoutMs = kVl500SendTimeoutMs;

// Collects every started process that has ended.
void ReapChildren() {
  // A wait of 0 ms only polls, so processes still running stay in the list and cause no delay.
  std::erase_if(g_children, [](const Child& c) {
    int code = 0;
    return plat::WaitForProcess(c.pid, 0, &code) != 0;
  });
}

// Waits a little for the processes of closed windows to end, serving this
// process's windows meanwhile.
void AwaitClosed(const std::vector<plat::HWND>& closed) {
  if (closed.empty()) return;
  const std::uint64_t end = plat::TickMilliseconds() + kCloseWaitMs;
  for (;;) {
    ReapChildren();
    const bool running = std::any_of(g_children.begin(), g_children.end(), [&](const Child& c) {
      return std::find(closed.begin(), closed.end(), c.window) != closed.end();
    });
    // Whatever still runs after 2000 ms stays in g_children for a later ReapChildren.
    if (!running || plat::TickMilliseconds() >= end) return;
    plat::PumpMessages(5);
  }
}

// One message to a simulator window. A window that does not answer in time
// is treated as closed: forgotten and told to close once it wakes up; a
// window whose process ended is forgotten. 0 then.
plat::LRESULT SendToWindow(plat::HWND& window, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  // The handle is the owner's own variable: once a send has cleared it, the remaining sends of a
  // set-up return here at once instead of costing a time-out each.
  if (window == 0) return 0;
  plat::LRESULT result = 0;
  if (plat::SendMessageTimeout(window, msg, wParam, lParam, plat::SMTO_NORMAL, g_sendTimeoutMs, &result)) return result;
  const plat::DWORD error = plat::GetLastError();
  if (error == plat::ERROR_TIMEOUT) plat::PostMessage(window, plat::WM_SYSCOMMAND, plat::SC_CLOSE, 0);
  // Other errors leave the handle set, so the next message tries the same window again.
  if (error == plat::ERROR_TIMEOUT || error == plat::ERROR_INVALID_WINDOW_HANDLE) window = 0;
  return 0;
}

// Closes the window, if any; true when it took the close (its process is
// then expected to end).
bool CloseWindow(plat::HWND& window) {
  if (window == 0) return false;
  SendToWindow(window, plat::WM_SYSCOMMAND, plat::SC_CLOSE, 0);
  // SendToWindow clears the handle on a time-out or a dead window; one still set means neither
  // happened, so waiting for the process makes sense.
  const bool taken = window != 0;
  window = 0;
  return taken;
}

std::string StartTitle(HostInstanceHandle instance) { return "VL500:" + std::to_string(static_cast<long>(instance)); }

// Starts a simulator hidden and waits for its window by the start title.
plat::HWND Launch(const std::string& startTitle) {
  ReapChildren();
  std::vector<std::string> args = g_leadingArgs;
  args.push_back(startTitle);
  const std::string program = g_program.empty() ? plat::ProgramDirectory() + "/vl500" : g_program;
  const int pid = plat::CreateProcess(program, args, plat::SW_HIDE);
  if (pid == 0) return 0;
  // Collected as soon as it ends, not at the next launcher call.
  plat::CollectWhenEnded(pid);
  // Listed before the window is known, so that the process is tracked during the wait below.
  g_children.push_back({pid, 0});
  const std::uint64_t end = plat::TickMilliseconds() + g_startWaitMs;
  for (;;) {
    if (const plat::HWND window = plat::FindWindow(nullptr, startTitle.c_str()); window != 0) {
      for (Child& c : g_children)
        if (c.pid == pid) c.window = window;
      return window;
    }
    int code = 0;
    // The process ended without showing a window, so waiting out the rest of the start time would
    // be pointless.
    if (plat::WaitForProcess(pid, 0, &code)) {
      std::erase_if(g_children, [pid](const Child& c) { return c.pid == pid; });
      return 0;
    }
    if (plat::TickMilliseconds() >= end) return 0;
    plat::PumpMessages(10);
  }
}

void AddModule(plat::HWND& window, int code, int block) {
  // The cut to 16 bits keeps a negative code from filling the upper bits of wParam.
  SendToWindow(window, VLM_ADD_MODULE, static_cast<plat::WPARAM>(static_cast<std::uint16_t>(code)),
               static_cast<plat::LPARAM>(block));
}

void SetTitle(plat::HWND& window, const std::string& title) {
  SendToWindow(window, plat::WM_SETTEXT, 0, reinterpret_cast<plat::LPARAM>(title.c_str()));
}

void Show(plat::HWND& window) { SendToWindow(window, plat::WM_SHOWWINDOW, plat::SW_SHOW, 0); }

std::int32_t ReadChannel(plat::HWND& window, int slot, int channel) {
  if (window == 0) return 0;
  // Slot 2, channel 3 gives 2 * 256 + 3 = 515.
  const plat::LRESULT r = SendToWindow(window, VLM_READ_INPUT, static_cast<plat::WPARAM>(slot * 256 + channel), 0);
  // Going through the unsigned type keeps the low 32 bits as they are: 0xFFFFFFFF comes back as
  // -1.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(r));
}

void WriteChannel(plat::HWND& window, int slot, int channel, std::int32_t value) {
  if (window == 0) return;
  SendToWindow(window, VLM_WRITE_OUTPUT, static_cast<plat::WPARAM>(slot * 256 + channel),
               static_cast<plat::LPARAM>(value));
}

// Compares with the copies StartRackWindows takes at the end of each node's pass.
bool UnchangedRack(const VlRackNode& n) {
  return std::memcmp(n.moduleCode, n.prevModuleCode, sizeof n.moduleCode) == 0 &&
         std::memcmp(n.moduleBlock, n.prevModuleBlock, sizeof n.moduleBlock) == 0;
}

void BuildRack(VlRackNode& n, const std::string& title) {
  SetTitle(n.window, title);
  AddModule(n.window, VL_MODULE_HEAD, n.couplerBlock);
  int sent = 0;
  for (int s = 0; s < VL_RACK_SLOTS; ++s) {
    if (n.moduleCode[s] != 0) {
      AddModule(n.window, n.moduleCode[s], n.moduleBlock[s]);
      ++sent;
    } else {
      AddModule(n.window, VL_MODULE_EMPTY, -1);
    }
    // With a count of 2 and modules in slots 0 and 2, this sends slot 0, an empty panel for slot
    // 1, then slot 2, and stops. The test comes after the send, so slot 0 gets its panel even when
    // the count is 0.
    if (sent >= n.moduleCount) break;
  }
  Show(n.window);
}

}  // namespace

void StartOptionCWindow(HostInstanceHandle instance) {
  ReapChildren();
  OptionCConfig& c = OptionCConfigRecord;
  if (g_optionC != 0 && plat::IsWindow(g_optionC) && std::memcmp(c.cardType, c.windowCardType, sizeof c.cardType) == 0)
    return;
  CloseWindow(g_optionC);
  g_optionC = Launch(StartTitle(instance));
  if (g_optionC != 0) {
    SetTitle(g_optionC, OPTION_C_WINDOW_TITLE);
    for (int s = 0; s < OPTION_C_SLOTS; ++s) {
      if (c.cardType[s] != 0)
        AddModule(g_optionC, VL_OPTION_C_BASE + c.cardType[s], c.cardBlock[s]);
      else
        AddModule(g_optionC, VL_MODULE_EMPTY, -1);
    }
    Show(g_optionC);
  }
  // Copied even when the launch failed; the next call still tries again, because a zero g_optionC
  // fails the test for keeping the window.
  std::memcpy(c.windowCardType, c.cardType, sizeof c.cardType);
  ReapChildren();
}

void CloseOptionCWindow() {
  ReapChildren();
  // CloseWindow clears the handle, so it is saved first for the wait.
  const plat::HWND old = g_optionC;
  if (CloseWindow(g_optionC)) AwaitClosed({old});
}

std::int32_t ReadOptionCWindowChannel(int slot, int channel) { return ReadChannel(g_optionC, slot, channel); }

void WriteOptionCWindowChannel(int slot, int channel, std::int32_t value) {
  WriteChannel(g_optionC, slot, channel, value);
}

void StartRackWindows(HostInstanceHandle instance) {
  ReapChildren();
  for (VlRackNode& n : VlRackNodes) {
    // The bounded length allows for a title that fills its field without a terminator.
    const std::string title(n.title, strnlen(n.title, sizeof n.title));
    if (n.moduleCount < 0) {
      CloseWindow(n.window);
    } else if (n.window != 0 && plat::IsWindow(n.window) && UnchangedRack(n)) {
      // The title is not part of the comparison, so a kept window is given the current one each
      // time.
      SetTitle(n.window, title);
    } else {
      CloseWindow(n.window);
      n.window = Launch(StartTitle(instance));
      if (n.window != 0) BuildRack(n, title);
    }
    // Done in every branch. A node closed by a negative count still gets a new window later with
    // the same modules, since its handle is 0 by then.
    std::memcpy(n.prevModuleCode, n.moduleCode, sizeof n.moduleCode);
    std::memcpy(n.prevModuleBlock, n.moduleBlock, sizeof n.moduleBlock);
  }
  ReapChildren();
}

void CloseRackWindows() {
  ReapChildren();
  std::vector<plat::HWND> closed;
  // The old handle is read before CloseWindow clears it. All windows are told to close first and
  // waited for together, so the 2000 ms limit of the wait covers the whole set and not each rack.
  for (VlRackNode& n : VlRackNodes)
    if (const plat::HWND old = n.window; CloseWindow(n.window)) closed.push_back(old);
  AwaitClosed(closed);
}

std::int32_t ReadRackWindowChannel(std::int16_t node, std::int16_t slot, std::int16_t channel) {
  // The node number indexes VlRackNodes directly, so one out of range reads as 0, just as a
  // missing window does.
  if (node < 0 || node >= VL_RACKS) return 0;
  return ReadChannel(VlRackNodes[node].window, slot, channel);
}

void WriteRackWindowChannel(std::int16_t node, std::int16_t slot, std::int16_t channel, std::int32_t value) {
  if (node < 0 || node >= VL_RACKS) return;
  WriteChannel(VlRackNodes[node].window, slot, channel, value);
}

plat::HWND OptionCWindow() { return g_optionC; }

void SetVl500Program(const std::string& program, const std::vector<std::string>& leadingArgs) {
  g_program = program;
  g_leadingArgs = leadingArgs;
}

void SetVl500Timeouts(plat::UINT startWaitMs, plat::UINT sendTimeoutMs) {
  g_startWaitMs = startWaitMs != 0 ? startWaitMs : kVl500StartWaitMs;
  g_sendTimeoutMs = sendTimeoutMs != 0 ? sendTimeoutMs : kVl500SendTimeoutMs;
}
