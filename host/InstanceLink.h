// The link between running instances: peers found through the registered
// messages, cross-communication records by WM_COPYDATA.
#pragma once

#include <cstddef>

#include "platform/WindowLink.h"

void AddPeer(plat::HWND peer);
void ReceivePeerRecord(plat::WPARAM sender, plat::LPARAM copyData);
void SendPeerRecord(const void* data, std::size_t size);
