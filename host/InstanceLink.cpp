// Stand-ins until the instance link is built: peers are not recorded and no
// record travels.
#include "host/InstanceLink.h"

void AddPeer(plat::HWND) {}
void ReceivePeerRecord(plat::WPARAM, plat::LPARAM) {}
void SendPeerRecord(const void*, std::size_t) {}
