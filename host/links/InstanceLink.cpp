#include "host/links/InstanceLink.h"

#include <cstring>

#include "host/links/HostMessages.h"

plat::HWND PeerTable[PEER_SLOTS] = {};

namespace {

plat::HWND g_own = 0;
PeerRecordSink g_sink = nullptr;
plat::UINT g_newMessage = 0;
plat::UINT g_notifyMessage = 0;
plat::UINT g_sendTimeout = 0;  // 0: the link's default

bool IsSimulationWindow(plat::HWND window) {
  char cls[sizeof SIM_WINDOW_CLASS + 1];
  return plat::GetClassName(window, cls, sizeof cls) == static_cast<int>(sizeof SIM_WINDOW_CLASS - 1) &&
         std::strcmp(cls, SIM_WINDOW_CLASS) == 0;
}

bool Listed(plat::HWND window) {
  for (plat::HWND h : PeerTable)
    if (h == window) return true;
  return false;
}

// One send with the peer time-out; false only when the peer did not answer
// in time.
bool SendInTime(plat::HWND window, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  plat::SetLastError(plat::ERROR_SUCCESS);
  if (g_sendTimeout == 0) {
    plat::SendMessage(window, msg, wParam, lParam);
    return plat::GetLastError() != plat::ERROR_TIMEOUT;
  }
  return plat::SendMessageTimeout(window, msg, wParam, lParam, plat::SMTO_NORMAL, g_sendTimeout, nullptr) ||
         plat::GetLastError() != plat::ERROR_TIMEOUT;
}

}  // namespace

bool OpenInstanceLink(plat::HWND own, PeerRecordSink sink) {
  CloseInstanceLink();
  if (own == 0) return false;
  const plat::UINT newMessage = plat::RegisterWindowMessage(WMR_EMU63_NEW);
  const plat::UINT notifyMessage = plat::RegisterWindowMessage(WMR_EMU63_NOTIFY);
  if (newMessage == 0 || notifyMessage == 0) return false;
  g_own = own;
  g_sink = sink;
  g_newMessage = newMessage;
  g_notifyMessage = notifyMessage;
  // Posted, as the answers are: a window that hangs (a program of another
  // kind) then holds up neither this instance nor the windows after it.
  plat::PostMessage(plat::HWND_BROADCAST, g_newMessage, 0, 0);
  return true;
}

void CloseInstanceLink() {
  g_own = 0;
  g_sink = nullptr;
  g_newMessage = g_notifyMessage = 0;
  for (plat::HWND& h : PeerTable) h = 0;
}

bool InstanceLinkMessage(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT* result) {
  if (g_own == 0) return false;
  plat::LRESULT r = 0;
  if (msg == plat::WM_COPYDATA) {
    ReceivePeerRecord(wParam, lParam);
    r = 1;
  } else if (msg == g_newMessage) {
    plat::PostMessage(plat::HWND_BROADCAST, g_notifyMessage, g_own, 0);
  } else if (msg == g_notifyMessage) {
    AddPeer(static_cast<plat::HWND>(wParam));
  } else {
    return false;
  }
  if (result != nullptr) *result = r;
  return true;
}

void AddPeer(plat::HWND window) {
  // Only a live simulation window of another instance: a foreign window
  // could hang every cycle's send.
  const bool candidate = window != 0 && window != g_own && IsSimulationWindow(window);
  for (plat::HWND& slot : PeerTable) {
    if (slot != 0 && plat::IsWindow(slot)) continue;
    slot = 0;
    if (candidate && !Listed(window)) {
      slot = window;
      return;
    }
  }
}

void SendPeerRecord(const void* data, std::size_t size) {
  if (g_own == 0 || (data == nullptr && size != 0) || size > plat::kMaxPayload) return;
  plat::COPYDATASTRUCT cds{0, static_cast<plat::DWORD>(size), data};
  for (plat::HWND& slot : PeerTable) {
    if (slot == 0 || !plat::IsWindow(slot)) continue;
    // A peer that did not answer in time is dropped, so that it costs one
    // time-out and not one per cycle.
    if (!SendInTime(slot, plat::WM_COPYDATA, g_own, reinterpret_cast<plat::LPARAM>(&cds))) slot = 0;
  }
}

void ReceivePeerRecord(plat::WPARAM sender, plat::LPARAM copyData) {
  const auto* cds = reinterpret_cast<const plat::COPYDATASTRUCT*>(copyData);
  const auto window = static_cast<plat::HWND>(sender);
  if (g_own == 0 || cds == nullptr || window == 0) return;
  if (!Listed(window)) {
    // A peer dropped after a time-out comes back with its next record; this
    // one is ignored as from any unlisted sender.
    AddPeer(window);
    return;
  }
  if (cds->cbData != 0 && cds->lpData == nullptr) return;
  if (g_sink != nullptr) g_sink(cds->lpData, cds->cbData);
}

void SetPeerSendTimeout(plat::UINT timeoutMs) { g_sendTimeout = timeoutMs; }
