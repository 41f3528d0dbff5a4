// A simulator instance reduced to its instance link, for tests across
// processes: the platform's poll loop, a "Class::Tq63SimWindow" window and
// the link. Each HM_RUN_CYCLE sends one record that holds the cycle number
// and the own window; arriving records are counted per sender.
//
//   instance_standin [send-timeout MS] [link-timeout MS] [announce-only 1]
//
// send-timeout is the instance link's time-out of record sends, link-timeout
// the window link's default time-out. Prints "hwnd <h>" once the link is
// open, then serves until its window is closed (120 s at most). With
// announce-only it ends instead once it has answered its own announcement,
// the last step of an instance's start-up on the link, and prints
// "announced <ms>", the milliseconds since it began. Its window answers,
// besides the link's messages:
//
//   message  wParam  result
//   2029     0       0: one cycle (HM_RUN_CYCLE)
//   2090     slot    PeerTable[slot]
//   2091     0       records that arrived in order (cycle = sender's last + 1)
//   2092     0       records that arrived at all
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "host/links/HostMessages.h"
#include "host/links/InstanceLink.h"
#include "platform/Clock.h"
#include "platform/WindowLink.h"

namespace {

constexpr plat::UINT kPeerSlot = 2090;
constexpr plat::UINT kInOrder = 2091;
constexpr plat::UINT kArrived = 2092;

plat::HWND g_window = 0;
std::uint32_t g_cycle = 0;
std::map<std::uint64_t, std::uint32_t> g_lastCycle;
long g_inOrder = 0;
long g_arrived = 0;

void Keep(const void* data, std::size_t size) {
  ++g_arrived;
  if (size != PEER_RECORD_SIZE) return;
  std::uint32_t cycle = 0;
  std::uint64_t sender = 0;
  std::memcpy(&cycle, data, 4);
  std::memcpy(&sender, static_cast<const unsigned char*>(data) + 4, 8);
  if (cycle == g_lastCycle[sender] + 1) ++g_inOrder;
  g_lastCycle[sender] = cycle;
}

plat::UINT g_newMessage = 0;
bool g_announced = false;

plat::LRESULT Proc(plat::HWND window, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  if (plat::LRESULT result = 0; InstanceLinkMessage(msg, wParam, lParam, &result)) {
    if (msg == g_newMessage) g_announced = true;
    return result;
  }
  switch (msg) {
    case HM_RUN_CYCLE: {
      unsigned char record[PEER_RECORD_SIZE] = {};
      ++g_cycle;
      const std::uint64_t own = window;
      std::memcpy(record, &g_cycle, 4);
      std::memcpy(record + 4, &own, 8);
      SendPeerRecord(record, sizeof record);
      return 0;
    }
    case kPeerSlot: return wParam < PEER_SLOTS ? static_cast<plat::LRESULT>(PeerTable[wParam]) : 0;
    case kInOrder: return g_inOrder;
    case kArrived: return g_arrived;
    case plat::WM_DESTROY: g_window = 0; return 0;
    default: return plat::DefWindowProc(window, msg, wParam, lParam);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t start = plat::TickMilliseconds();
  bool announceOnly = false;
  for (int i = 1; i + 1 < argc; i += 2) {
    const auto value = static_cast<plat::UINT>(std::strtoul(argv[i + 1], nullptr, 10));
    if (std::strcmp(argv[i], "send-timeout") == 0) SetPeerSendTimeout(value);
    if (std::strcmp(argv[i], "link-timeout") == 0) plat::SetDefaultSendTimeout(value);
    if (std::strcmp(argv[i], "announce-only") == 0) announceOnly = value != 0;
  }
  g_newMessage = plat::RegisterWindowMessage(WMR_EMU63_NEW);
  g_window = plat::RegisterWindow(SIM_WINDOW_CLASS, "", Proc);
  if (g_window == 0 || !OpenInstanceLink(g_window, Keep)) {
    std::fprintf(stderr, "instance_standin: %s\n", plat::GetLastErrorText());
    return 1;
  }
  std::printf("hwnd %llu\n", static_cast<unsigned long long>(g_window));
  std::fflush(stdout);
  const std::uint64_t end = plat::TickMilliseconds() + 120000;
  while (g_window != 0 && plat::TickMilliseconds() < end && !(announceOnly && g_announced)) plat::PumpMessages(100);
  if (announceOnly)
    std::printf("announced %llu\n", static_cast<unsigned long long>(plat::TickMilliseconds() - start));
  CloseInstanceLink();
  plat::CloseLink();
  return 0;
}
