// The emulated serial link's coding: how a telegram crosses a mailbox as
// text, and the frames built from telegram texts typed into the
// communication dialog or read from a test script. One source for the
// simulator and for the serial-link test client.
//
// Length word of a telegram:
//
//   bits    meaning
//   0..14   byte count
//   15      set: binary telegram (service protocol, Modbus); clear: text
//           telegram (ISO 1745)
//
// Telegram text (nibble pairs), the form of every telegram in a mailbox:
//
//   '#'            only for a binary telegram
//   2 per byte     '0' + high nibble, '0' + low nibble: digits '0'..'9',
//                  ':', ';', '<', '=', '>', '?' (never 'A'..'F')
//   zero           ends the text
//
//   {4, 0x30, 0xAB}  text "0430:;"   binary "#0430:;"
//
// Decoding takes the characters behind an optional '#' in pairs, byte =
// (first * 16) | (second - '0') kept to 8 bits; a single trailing character is
// ignored; a zero byte is stored behind the bytes.
//
// Limits: a request text holds at most 519 characters (259 bytes) on every
// mailbox; an answer is whatever the device's 500-byte answer field holds
// (at most 1001 characters). A frame built from a typed text must leave room
// for its zero in the device's 500-byte request field.
//
// Frames of typed texts:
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

constexpr std::uint16_t SIMCOM_BINARY = 0x8000;
constexpr std::uint16_t SIMCOM_COUNT_MASK = 0x7FFF;
constexpr std::size_t SIMCOM_MAX_REQUEST_TEXT = 519;
constexpr std::size_t SIMCOM_MAX_REQUEST_BYTES = 259;
// The longest frame of a typed text: it and its zero fill the 500-byte
// request field.
constexpr std::size_t SIMCOM_FRAME_LIMIT = 499;

// The telegram text of count = lengthWord & 0x7FFF bytes, '#' in front when
// bit 15 is set (without the terminating zero).
std::string TelegramToText(const std::uint8_t* bytes, std::uint16_t lengthWord);
// Decodes textLength characters into bytes and the length word (lengthWord
// may be null), with a zero behind the bytes. False, nothing written, when
// the bytes and the zero exceed capacity.
bool TextToTelegram(std::uint8_t* bytes, std::size_t capacity, std::uint16_t* lengthWord, const char* text,
                    std::size_t textLength);

// The block check character: the XOR of the bytes (0 for none).
std::uint8_t SimComBcc(const std::uint8_t* bytes, std::size_t count);

// Frames a typed text with a two-character address ("00" unless given).
// 0 when the frame would not fit `capacity` bytes (nothing written then),
// else 1.
int FrameScriptTelegram(std::uint8_t* buffer, std::size_t capacity, std::uint16_t* length, const std::string& text,
                        const char* address = "00");
// Frames a script's text of at least two characters whose first two are the
// address. "# hh hh ..." (a recorded binary request) gives those bytes as
// they stand, length word = count with bit 15 set. 0 when it does not fit or
// is too short.
int FrameAddressedTelegram(std::uint8_t* buffer, std::size_t capacity, std::uint16_t* length, const std::string& text);
