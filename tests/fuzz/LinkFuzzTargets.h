// Fuzz entry of the window link's incoming frames: a registered window of
// this process fed by up to three connections of a same-user peer (raw
// bytes, repaired frames, half-closes and disconnects). Shared by the
// libFuzzer target and the bounded driver that CTest runs.
//
// A model of the frame rules runs beside the link and says what must happen
// after every item: which frames reach the window's procedure and with what,
// which replies come back on which connection and what they hold (result,
// text, status), which connections the link closes, and the window's title.
// Any difference is a finding. One message number of the window is held, so
// that held sends and posts, and held sends whose peer went away, are met
// too. Every input ends with a good send on a fresh connection, which must
// be answered: a bad peer costs only its own connection.
//
// Input: a sequence of items, each one control byte and a two-byte length
// (LE), then that many bytes (fewer at the end of the input):
//
//   control & 3         connection 0..2 (3 means 0)
//   (control >> 2) & 7  item
//   0                   the bytes written as they are
//   1                   repaired frames: the bytes are frames one after
//                       another; in each header magic, status and
//                       reserved fields are set, the kind one of 1..4
//                       (1 + (byte 4 + 3) % 4), the payload length cut to the
//                       bytes there, and the target becomes this window
//                       when byte 16 is even
//   2                   the connection half-closes (it writes no more)
//   3                   the connection is dropped (a later write opens a new
//                       one)
//   4                   the held message is released, served and held again
//   5                   as 1, then the connection half-closes at once
//   else                the bytes written as they are
//
// The link works in a private directory of its own, set through the
// environment on first use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Empty when the link did what the model says, else the first difference.
std::string FuzzWindowLink(const std::uint8_t* data, std::size_t size);

// The items ((control >> 2) & 7; 6 and 7 write as 0 does).
enum class LinkFuzzItem : std::uint8_t {
  kRaw = 0,
  kRepaired = 1,
  kHalfClose = 2,
  kDrop = 3,
  kRelease = 4,
  kRepairedThenHalfClose = 5,
};

// The message number the entry's window holds.
constexpr std::uint32_t kFuzzHeldMessage = 0x8001;
