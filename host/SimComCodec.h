// Request frames built from telegram texts typed into the communication
// dialog or read from a test script. (The emulated serial link frames its
// queued texts with the same rules.)
//
//   text                 frame                                       length word
//   "#hh hh ..."          EOT, count, values, BCC over count..values  count + 3, bit 15 set
//   contains '='         EOT a1 a2 STX text ETX BCC (over text, ETX)  text + 6
//   otherwise            EOT a1 a2 text ENQ                           text + 4
//
// The dialog's texts carry no address: a1 a2 are "00". A script's text
// starts with its two address characters ("0012" reads item 12 of unit 00).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The block check character: the XOR of the bytes (0 for none).
std::uint8_t SimComBcc(const std::uint8_t* bytes, std::size_t count);

// Frames a text without address (address "00"). 0 when the frame would not
// fit `capacity` bytes (nothing written then), else 1.
int FrameScriptTelegram(std::uint8_t* buffer, std::size_t capacity, std::uint16_t* length, const std::string& text);
// Frames a script's text of at least two characters whose first two are the
// address. "# hh hh ..." (a recorded binary request) gives those bytes as
// they stand, length word = count with bit 15 set. 0 when it does not fit or
// is too short.
int FrameAddressedTelegram(std::uint8_t* buffer, std::size_t capacity, std::uint16_t* length, const std::string& text);
