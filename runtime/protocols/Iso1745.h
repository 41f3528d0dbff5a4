// ISO 1745: the device's text protocol on the serial interface, whole.
//
// The slave classifies each telegram, answers the codes it owns itself (the
// identification, the version, the service handshake and the last results),
// parses every other request into its ParamRequest (IsoRequest), lets the
// parameter dispatch (ParamDispatch.h) execute it and writes the answer text.
// The Modbus text tunnel hands its ISO 1745 telegrams to the same reader and
// writer.
//
// ISO 1745 telegrams (text; the address is two characters, "00" = mode 2):
//
//   read    EOT a a CC[,block[,function]] ENQ
//   write   EOT a a STX CC[,block[,function]]=values ETX BCC
//   answer  STX text ETX BCC, or ACK, or NAK alone
//
//   classification   ETX before the last byte: write; ENQ last: read; else NAK
//   telegrams under 6 bytes are NAK, nothing in them is looked at
//
// Codes the slave answers itself (no block):
//
//   0x18 read   identification: "18=" and IdentAnswerText (22 bytes in all)
//   0x92 read   version text
//   0x98 read   service handshake state: SERVICE_ARM_CHAR once armed, else
//               SERVICE_IDLE_CHAR
//   0x98 write  SERVICE_ARM_CHAR at "00" arms; SERVICE_ENTER_CHAR after the
//               arming read enters the service protocol; anything else
//               disarms with '~'
//   0x21..0x23 of block 0, function 2: the last write result, error index,
//               read result (status reads)
//
// Mode 1 writes are refused with 'g' while the interface write lock (NvImage
// byte 33 bit 4, or the STATUS block's interface lock) is on; mode 2 ("00") writes are not locked. Every refusal
// answers NAK and leaves its reason in LastWriteResult / LastReadResult.
// Answers longer than ISO_ANSWER_CAPACITY are refused with 'u'.
//
// Read text (from byte 3 of the telegram; EOT and two address characters
// before it):   CC[,block[,function]] ENQ
// Write text:   STX CC[,block[,function]]=values ETX BCC
//
//   CC        two hex digits, 0x00..0xB4 without 0x9A..0xB0
//   block     decimal 0..450
//   function  hex 0..0x89 (0 when missing)
//   BCC       XOR of every byte after STX through ETX
//
// Values of a write by interface code:
//
//   code                        values
//   0xB1, 0xB3, 0xB2 fn 0..127  type,F,F floats,I,I integers     (multi-value)
//   0xB2 fn 128..132            type,0,n,n texts of 16 characters (all texts)
//   0xB2 fn 133..137            type,0,n,n bytes 0..255           (text record)
//   0xB4                        type,0,n,group,predecessor,I,I pairs,J,J pairs
//   other                       one value of the code's kind (CodeValueKind)
//
// Answer texts (STX ... ETX BCC):
//
//   value        CC=value
//   list         cc=value,cc=value,...   (the nine codes after a code ending in 0)
//   status       21=w,22=i,23=r
//   multi-value  CC,block,fn=type,F,floats...,I,integers...
//   block texts  B2,block,fn=type,0,T,texts...
//   text record  B2,block,fn=type,0,n,bytes...
//   definition   B4,block,fn=type,0,n,group,predecessor,I,pairs...,J,pairs...
//
// Results (LastWriteResult, LastReadResult; 0 = done): the ParamResult letters
// 'f' 'g' 'i' 'j' 'k' 'l' 'u' 'y' 'z' and 131 of the operations, and from the
// parsers:
//
//   'e'  a text runs past the end of the telegram
//   'o'  wrong character after the block or function number of a write
//   'q'  separator missing inside a value list
//   'r'  byte value outside 0..255
//   't'  float missing or outside -29999..999999 (and not -32000)
//   'x'  write telegram without STX
//   '~'  service handshake refused
//   127  RESULT_BAD_BCC        128  RESULT_BAD_NUMBER (type word)
//   129  RESULT_TOO_MANY_INPUTS                130  RESULT_TOO_MANY_LINKS
//
// A refused request changes nothing. Answers that do not fit their buffer are
// refused with 'u' instead of being cut.
#pragma once

#include <cstdint>

#include "runtime/engine/BlockContract.h"
#include "runtime/protocols/ParamDispatch.h"

// Refusal letters of the parsers and the handshake, beside the ParamResult
// letters of the operations.
constexpr std::uint8_t ISO_TEXT_OVERRUN = 'e';
constexpr std::uint8_t ISO_BAD_SEPARATOR = 'o';
constexpr std::uint8_t ISO_SEPARATOR_MISSING = 'q';
constexpr std::uint8_t ISO_BYTE_RANGE = 'r';
constexpr std::uint8_t ISO_FLOAT_RANGE = 't';
constexpr std::uint8_t ISO_NO_STX = 'x';
constexpr std::uint8_t ISO_HANDSHAKE_REFUSED = '~';
constexpr std::uint8_t RESULT_BAD_BCC = 127;
constexpr std::uint8_t RESULT_BAD_NUMBER = 128;
constexpr std::uint8_t RESULT_TOO_MANY_INPUTS = 129;
constexpr std::uint8_t RESULT_TOO_MANY_LINKS = 130;

constexpr std::uint8_t ISO_EOT = 4;
constexpr std::uint8_t ISO_STX = 2;
constexpr std::uint8_t ISO_ETX = 3;
constexpr std::uint8_t ISO_ENQ = 5;
constexpr std::uint8_t ISO_ACK = 6;
constexpr std::uint8_t ISO_NAK = 21;

constexpr std::uint32_t MAX_FUNCTION = 0x89;

// The request of the last ISO 1745 telegram (serial line and tunnel alike).
extern ParamRequest IsoRequest;
// Position of the first character after '=' of the last parsed write.
extern std::uint16_t IsoWriteValueStart;

// The ISO 1745 handler of the device cycle: answers SerialRxBuffer. Mode 2
// when the address is "00", else 1. Returns 0 answered, 1 NAK.
std::uint8_t HandleIso1745Telegram(std::uint16_t mode);
std::uint8_t HandleIso1745Read(std::uint16_t mode);
std::uint8_t HandleIso1745Write(std::uint16_t mode);

// The same on a telegram of its own (the Modbus text tunnel): a read answers
// into answer[0..capacity); a write answers nothing. 0 done, 1 refused.
std::uint8_t IsoReadTelegram(const std::uint8_t* telegram, std::uint32_t length, std::uint16_t mode,
                             std::uint8_t* answer, std::uint32_t capacity, std::uint32_t* answerLength);
std::uint8_t IsoWriteTelegram(const std::uint8_t* telegram, std::uint32_t length, std::uint16_t mode);
// EngineeringFlags after a successful interface write (ISO and tunnel).
void MarkInterfaceWrite(std::uint16_t mode, const InterfaceAddress& address);

// The telegram is text[0..length), EOT at 0, ENQ last. 0 parsed, 1 refused
// (reason in LastReadResult).
std::uint8_t ParseIso1745Read(const std::uint8_t* text, std::uint32_t length, ParamRequest* request);
// The telegram is text[0..length), STX at 3, ETX before the BCC. 0 parsed, 1
// refused (reason in LastWriteResult, failing field in LastErrorIndex).
std::uint8_t ParseIso1745Write(const std::uint8_t* text, std::uint32_t length, ParamRequest* request);

// Formatters: each writes STX, text, ETX, BCC into buffer[0..capacity) and
// its length; 0 done, 'u' when the answer does not fit (or the request's
// counts do not fit its data area).
std::uint8_t FormatValueReply(const ParamRequest& request, std::uint8_t* buffer, std::uint32_t capacity,
                              std::uint32_t* length);
std::uint8_t FormatListReply(ParamRequest* request, std::uint8_t* buffer, std::uint32_t capacity,
                             std::uint32_t* length);
std::uint8_t FormatMultiValueReply(const ParamRequest& request, std::uint8_t* buffer, std::uint32_t capacity,
                                   std::uint32_t* length);
std::uint8_t FormatTextsReply(const ParamRequest& request, std::uint8_t* buffer, std::uint32_t capacity,
                              std::uint32_t* length);
std::uint8_t FormatBlockTextReply(const ParamRequest& request, std::uint8_t* buffer, std::uint32_t capacity,
                                  std::uint32_t* length);
std::uint8_t FormatBlockDefReply(const ParamRequest& request, std::uint8_t* buffer, std::uint32_t capacity,
                                 std::uint32_t* length);
std::uint8_t FormatDeviceStatusReply(std::uint8_t* buffer, std::uint32_t capacity, std::uint32_t* length);
// "21=", "22=" or "23=" with the result asked for. 0 done, 1 not a status code.
std::uint8_t FormatStatusReply(std::uint32_t* length, std::uint8_t* buffer, std::uint32_t capacity,
                               const InterfaceAddress& address);
