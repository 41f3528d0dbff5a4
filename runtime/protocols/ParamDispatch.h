// Parameter access by internal code, whatever protocol asked.
//
// A protocol front end (ISO 1745, the Modbus registers, later the CANopen SDO
// server) fills a ParamRequest of its own with block, internal code, data and
// InterfaceAddress, and hands it to the dispatch. The dispatch sends it to the
// operation that owns the code (the system block's para for block 0, the
// engineering operations of EngAccess.h, or the block's own para) under the
// device's state rules, and returns the ParamResult (PARAM_OK done). The
// front end turns the result and the data area into its own answer.
//
// Code ranges (a negative code is the read of the same code):
//
//   write code            block 0        block 1..450, when
//   0..999                system para    linked, block exists: block para
//   1000..1099, 1250..1299,
//   3000..3099            system para    linked, exists, configuration writable: block para
//   2000..2026            -              linked, stopped: one text
//   4000..4019            system para    linked, exists, type word matches, configuration writable
//   4080..4084            system para    linked, stopped: all texts
//   4085..4089            text record    (also block 0) linked, stopped
//   4101                  -              linked, exists: block para
//   4200                  -              not linked, no engineering error: block definition
//
//   read code             answer         block 0        block 1..450
//   -999..0               value          system para    linked, exists: block para
//   -1099..-1000, -1299..-1250,
//   -2026..-2000, -3099..-3000  value    system para    stored value
//   -4019..-4000          multi-value    system para    stored values
//   -4084..-4080          texts          -              linked: all texts
//   -4089..-4085          text record    text record    text record
//   -4101..-4100          multi-value    -              running: block data
//   -4184..-4180          multi-value    -              running, exists: block para
//   -4200                 definition     -              block definition
//
// Refusals: PARAM_REFUSED for a write in the wrong state, PARAM_NOT_ADDRESSABLE
// for a read in the wrong state, PARAM_UNDEFINED_CODE for a code no range
// holds. The last results (LastWriteResult, LastErrorIndex, LastReadResult)
// are the device's, whatever protocol asked: ISO 1745 reports them as codes
// 21..23.
#pragma once

#include <cstdint>

#include "runtime/engine/BlockContract.h"

// Request kinds of InterfaceAddress.kind.
enum : std::uint16_t {
  REQUEST_PLAIN = 0,   // a code without block: identification, version, handshake; a register
  REQUEST_VALUE = 1,   // one internal code of one block
  REQUEST_LIST = 2,    // the nine codes after a code ending in hex 0
  REQUEST_STATUS = 3,  // codes 0x21..0x23 of block 0, function 2: the last results
};

constexpr std::uint16_t MAX_INTERFACE_BLOCK = 450;

extern std::uint8_t LastWriteResult;
extern std::uint8_t LastReadResult;
extern std::uint16_t LastErrorIndex;

// What a read left in the request's data area, for the front end's answer.
enum ParamAnswer : std::uint8_t {
  ANSWER_NONE,
  ANSWER_VALUE,   // one value of the code's kind
  ANSWER_MULTI,   // the multi-value form
  ANSWER_DEF,     // a block definition
  ANSWER_TEXTS,   // the block's texts
  ANSWER_RECORD,  // a text record
};

// The interface's access-level check, asked before every read and write of
// a code (ISO 1745 parsers and Modbus registers alike).
bool ProtocolAccessAllowed(std::uint16_t code, std::uint16_t block, std::uint16_t write);

// 1 when the code may be written now: configuration (3000..3099, 4010..4019)
// only while the engineering does not run.
std::uint8_t ConfigWriteAllowed(std::int32_t code);

// Executes the write; sets LastWriteResult and LastErrorIndex (the
// operation's index of a refused value; a protocol whose telegram orders the
// values otherwise maps it to its own position).
ParamResult DispatchParamWrite(ParamRequest& request);
// Executes the read into request.data; sets LastReadResult and *answer.
ParamResult DispatchParamRead(ParamRequest& request, ParamAnswer* answer);

// One code of a list read (internal read code `internal` of request.block):
// the system para for block 0, the block para for 1..999, the stored value
// for 1000..3099. request.code and request.data are set here.
ParamResult ReadListCode(ParamRequest& request, std::uint16_t internal, std::uint16_t* out);
// True when a list read of the block may run: the engineering is linked (or
// it is the device status of block 0, code 0x20) and the block exists.
bool ListReadAllowed(const InterfaceAddress& address);
