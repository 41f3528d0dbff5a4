// Fuzz entry of the emulated serial link's requests, shared by the libFuzzer
// target and by the bounded driver that CTest runs: what other programs put
// into the mailboxes and what the communication dialog queues.
//
// Input byte 0 steers the entry, the rest is what the mailbox holds:
//
//   byte 0 % 6   mailbox           the rest
//   0, 1         COM, address      the request memory (at most 1024 bytes,
//                event + memory    zeros behind), then the event is set
//   2, 3, 4      named, COM,       the window text (up to a zero byte)
//                address window
//   5            queued text       the dialog's text (up to a zero byte)
//
// The link is polled once as a simulation step does, into a request field
// and length word that hold a known pattern:
//
//   a refused request   (no zero in the memory, over 519 characters, no
//                       byte in the text, a queued frame that does not
//                       fit): poll 0, field,
//                       length and pending flag unchanged, source 0, the
//                       mailbox taken (memory zeroed, window emptied), and
//                       an answer goes nowhere
//   a taken request     the bytes an independent decoding of the text gives,
//                       a zero behind, the mailbox's source; an answer of the
//                       same bytes arrives in the response mailbox whole
//
// The link opens on first use in a world of its own (a temporary link
// directory and name prefix), removed at exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Empty when everything held, else what went wrong.
std::string FuzzSimComRequest(const std::uint8_t* data, std::size_t size);
