// The link between running instances: how simulator instances on one machine
// find each other and hand each other one cross-communication record per
// device cycle.
//
// Every instance owns one simulation window of class "Class::Tq63SimWindow"
// on the window link. Discovery needs no central list:
//
//   message             wParam                 handling
//   "WMR_EMU63_NEW"     0                      broadcast "WMR_EMU63_NOTIFY"
//                                              with the own window
//   "WMR_EMU63_NOTIFY"  the announcing window  AddPeer (never the own)
//   WM_COPYDATA         the sender's window    ReceivePeerRecord
//
// An instance opens the link by recording its own window and then
// broadcasting "WMR_EMU63_NEW" to every window (both parameters 0); every
// instance, the new one included, answers with a NOTIFY broadcast, so once
// each has served its messages each pair knows the other. Both broadcasts
// are posted, not sent: every window of the user gets them, and one that
// hangs (a program of another kind) would otherwise hold up the instance and
// every window after it for a send time-out. The own window is recorded
// before the broadcast, so that the own NOTIFY names it and is recognised as
// the own.
//
// Records travel as WM_COPYDATA, data tag 0, the own window as wParam; they
// are opaque here (the device's cross-communication lays them out). Each send
// waits for the receiver; meanwhile this process serves messages sent to it,
// so two instances sending to each other at the same moment both go on.
//
// PeerTable holds at most six other instances; 0 is a free slot. Only live
// windows of the simulation window class are entered, never the own, never
// twice. A slot whose window ended is cleared by the next AddPeer walk and
// skipped by sends meanwhile. A peer that does not answer within the send
// time-out is cleared at once (it costs one time-out, not one per cycle);
// it is listed again by its next NOTIFY or by its next record (which is
// still ignored, as it came from an unlisted sender).
//
// A record from a listed sender goes to the sink as it came, whatever its
// size (the device's StorePeerRecord keeps a record of PEER_RECORD_SIZE bytes
// and clears its own for any other size); a record from an unlisted sender
// never reaches the sink.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/WindowLink.h"

constexpr int PEER_SLOTS = 6;
constexpr std::size_t PEER_RECORD_SIZE = 202;

extern plat::HWND PeerTable[PEER_SLOTS];

// Where an accepted record goes: its bytes and size as they came.
using PeerRecordSink = void (*)(const void* data, std::size_t size);

// Records the own window, registers the two messages and announces the
// instance. false when the messages cannot be registered (the link then
// stays closed: nothing is sent or received).
bool OpenInstanceLink(plat::HWND own, PeerRecordSink sink);
// Forgets the own window and every peer; nothing more is handled.
void CloseInstanceLink();

// The simulation window's procedure hands every message here first: true
// when it was one of the link's three (its result in *result).
bool InstanceLinkMessage(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT* result);

// Enters another instance's simulation window into PeerTable.
void AddPeer(plat::HWND window);
// One record to every listed live peer, slots 0..5 in order.
void SendPeerRecord(const void* data, std::size_t size);
// An arriving WM_COPYDATA (lParam points to its COPYDATASTRUCT).
void ReceivePeerRecord(plat::WPARAM sender, plat::LPARAM copyData);

// How long a send to a peer may take; the link's default time-out unless set
// (0 restores it).
void SetPeerSendTimeout(plat::UINT timeoutMs);
