// Fuzz entries of what the window link reads from other processes besides
// the frames sent to its windows, shared by the libFuzzer targets and by the
// bounded driver that CTest runs. The link works in a private directory of
// its own, set through the environment on first use; a window of this
// process gives it its serial. A fake peer process lives in the directory:
// its lock held, its socket listening, one window of it registered.
//
// FuzzLinkReply: the reply bytes a peer writes to a send of this process.
// Input byte 0: bits 0-1 the request (0 a plain send, 1 WM_GETTEXT with a
// buffer of 1 + byte 1 % 64 bytes, 2 a take of the text, 3 WM_COPYDATA),
// bit 2 set: the rest is repaired into reply frames one after another (magic,
// kind, reserved fields set, the status byte 5 % 3, the sequence number the
// request's when byte 8 is even, the payload length cut to the bytes there);
// clear: written as it is. The peer then closes the connection. A model of
// the frame rules says whether the send is answered and with what: an
// answered send gives that result (the text copied within the buffer,
// zero-terminated), any other fails at once as "no such window" (no
// time-out).
//
// FuzzLinkDirectory: files of the link directory. Input: items of one
// control byte, a two-byte length (LE) and that many bytes (fewer at the end):
//   control & 3   0 a window file "w<1000 + n>" as it is, 1 the "messages"
//                 file, 2 the "serial" counter, 3 a window file whose
//                 header names an owner (byte 0 % 3: this process, the live
//                 fake peer, a process that ended) before the class and
//                 title bytes
// Checks: IsWindow and GetClassName (cut to a small buffer) of every window
// file, FindWindow by class and title against a model of the files (live
// owners only, the newest of equal names, no case), a dead owner's files
// removed by the scan; a message name new to the file gets the number of
// its line, and the file holds it there; a new window's handle follows the
// counter (or starts a new one when the counter is not valid) and its file
// names it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Empty when the link did what the model says, else the first difference.
std::string FuzzLinkReply(const std::uint8_t* data, std::size_t size);
std::string FuzzLinkDirectory(const std::uint8_t* data, std::size_t size);
