// Parameter access by interface code: request texts, dispatch, answer texts.
//
// An outside request names an interface code (two hex digits), a block and a
// function (hex). The parsers turn the text of an ISO 1745 telegram into the
// one shared ParamRequest (ProtocolRequest) with its InterfaceAddress, the
// dispatch sends it to the operation that owns the code (the system block's
// para for block 0, the engineering operations of EngAccess.h, or the
// block's own para) under the device's state rules, and the formatters write
// the answer text. ISO 1745 and the Modbus text tunnel use these services;
// Modbus registers use the dispatch alone.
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

// Request kinds of InterfaceAddress.kind.
enum : std::uint16_t {
  REQUEST_PLAIN = 0,   // a code without block: identification, version, handshake
  REQUEST_VALUE = 1,   // one internal code of one block
  REQUEST_LIST = 2,    // the nine codes after a code ending in hex 0
  REQUEST_STATUS = 3,  // codes 0x21..0x23 of block 0, function 2: the last results
};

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

constexpr std::uint16_t MAX_INTERFACE_BLOCK = 450;
constexpr std::uint32_t MAX_FUNCTION = 0x89;

// The request every protocol front end fills.
extern ParamRequest ProtocolRequest;
extern std::uint8_t LastWriteResult;
extern std::uint8_t LastReadResult;
extern std::uint16_t LastErrorIndex;
// Position of the first character after '=' of the last parsed write.
extern std::uint16_t IsoWriteValueStart;

// The telegram is text[0..length), EOT at 0, ENQ last. 0 parsed, 1 refused
// (reason in LastReadResult).
std::uint8_t ParseIso1745Read(const std::uint8_t* text, std::uint32_t length, ParamRequest* request);
// The telegram is text[0..length), STX at 3, ETX before the BCC. 0 parsed, 1
// refused (reason in LastWriteResult, failing field in LastErrorIndex).
std::uint8_t ParseIso1745Write(const std::uint8_t* text, std::uint32_t length, ParamRequest* request);

// The interface's access-level check, asked before every read and write of
// a code (ISO 1745 parsers and Modbus registers alike).
bool ProtocolAccessAllowed(std::uint16_t code, std::uint16_t block, std::uint16_t write);

// Executes the write in ProtocolRequest: 0 done, 1 refused. Sets
// LastWriteResult and LastErrorIndex.
std::uint8_t DispatchParamWrite();
// Executes the read in ProtocolRequest and, unless its kind is REQUEST_PLAIN
// (a Modbus register read, which takes the value from the data area), writes
// the answer text into answer[0..capacity) with its length. 0 done, 1 refused
// (LastReadResult).
std::uint8_t DispatchParamRead(std::uint8_t* answer, std::uint32_t capacity, std::uint32_t* answerLength);

// 1 when the code may be written now: configuration (3000..3099, 4010..4019)
// only while the engineering does not run.
std::uint8_t ConfigWriteAllowed(std::int32_t code);

// Telegram position of a refused value from the operation's index.
std::uint16_t MapErrorIndex(std::uint8_t result, std::uint16_t index, const InterfaceAddress& address,
                            const ParamRequest& request);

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
