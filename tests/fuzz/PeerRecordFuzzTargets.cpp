/*
 * Sends one fuzzed record through the real message path and compares the link's global state with
 * a small model. Setup builds the windows once, and each input then resets the peer table and the
 * received record, sends WM_COPYDATA to the own window, whose procedure hands it to the link, and
 * inspects both globals. They outlive an input, so the reset must come before the send.
 */
#include "PeerRecordFuzzTargets.h"

#include "FuzzFiles.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/links/HostMessages.h"
#include "host/links/InstanceLink.h"
#include "platform/WindowLink.h"
#include "runtime/can/CrossComm.h"

namespace {

struct Windows {
  plat::HWND own = 0;
  plat::HWND listed = 0;
  plat::HWND unlisted = 0;
  plat::HWND foreign = 0;
};

plat::LRESULT OwnProc(plat::HWND w, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  // A handled message returns r even when it is 0; only unhandled ones reach the default
  // procedure.
  if (plat::LRESULT r = 0; InstanceLinkMessage(msg, wParam, lParam, &r)) return r;
  return plat::DefWindowProc(w, msg, wParam, lParam);
}

// A link directory of this process's own and the four windows, set up once.
const Windows& Setup() {
  static const Windows windows = [] {
    const std::string dir = fuzzfiles::MakeWorkDirectory("emu63-peerfuzz", {"/link"});
    // Must precede the first RegisterWindow, so that the windows register in the private
    // directory.
    setenv("EMU63_LINK_DIR", (dir + "/link").c_str(), 1);
    Windows w;
    w.own = plat::RegisterWindow(SIM_WINDOW_CLASS, "", OwnProc);
    w.listed = plat::RegisterWindow(SIM_WINDOW_CLASS, "", nullptr);
    w.unlisted = plat::RegisterWindow(SIM_WINDOW_CLASS, "", nullptr);
    w.foreign = plat::RegisterWindow("Class::Tq63MainWindow", "", nullptr);
    OpenInstanceLink(w.own, StorePeerRecord);
    return w;
  }();
  return windows;
}

}  // namespace

std::string FuzzPeerRecord(const std::uint8_t* data, std::size_t size) {
  const Windows& w = Setup();
  if (w.own == 0 || w.listed == 0 || w.unlisted == 0 || w.foreign == 0) return "the link could not be set up";
  if (size == 0) return {};
  const plat::HWND senders[] = {w.listed, w.unlisted, w.foreign, 0};
  const plat::HWND sender = senders[data[0] & 3];
  const std::vector<std::uint8_t> record(data + 1, data + size);

  for (plat::HWND& slot : PeerTable) slot = 0;
  PeerTable[0] = w.listed;
  // A fill other than zero tells an untouched record from one that was cleared.
  std::memset(ReceivedPeerRecord, 0xA5, PEER_RECORD_BYTES);
  plat::COPYDATASTRUCT cds{0, static_cast<plat::DWORD>(record.size()), record.data()};
  // The answer must be 1 for ignored senders too; only the buffer shows whether a record was kept.
  if (plat::SendMessage(w.own, plat::WM_COPYDATA, sender, reinterpret_cast<plat::LPARAM>(&cds)) != 1)
    return "the record was not taken";

  std::vector<std::uint8_t> expected(PEER_RECORD_BYTES, 0xA5);
  // For a listed sender, 202 bytes are expected verbatim, while 201 or 203 give 202 zeros, not a
  // cut or padded copy.
  if (sender == w.listed)
    expected = record.size() == PEER_RECORD_BYTES ? record : std::vector<std::uint8_t>(PEER_RECORD_BYTES, 0);
  if (std::memcmp(ReceivedPeerRecord, expected.data(), PEER_RECORD_BYTES) != 0)
    return sender == w.listed ? "a listed sender's record was not kept as the size says"
                              : "a record from an unlisted sender changed the received record";

  for (int i = 0; i < PEER_SLOTS; ++i) {
    const plat::HWND h = PeerTable[i];
    if (h == 0) continue;
    // The unlisted window may appear here, as its message can add it to the table.
    if (h == w.own || h == w.foreign || (h != w.listed && h != w.unlisted))
      return "a window that is no peer was listed";
    for (int k = i + 1; k < PEER_SLOTS; ++k)
      if (PeerTable[k] == h) return "a peer was listed twice";
  }
  return {};
}
