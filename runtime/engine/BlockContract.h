// What the runtime expects of a block type's three operations, and what it
// offers them.
//
// calc (BlockCalcFn) computes CurrentBlock for one cycle, then commits staged
// parameters (CommitStagedParams). init (BlockInitFn) runs in the start pass
// in place of calc: the type's start helper, then its derive helper. para
// (BlockParaFn) serves parameter access by code; most types hand it whole to
// StandardBlockPara.
//
// ParamRequest (ordinary RAM):
//
//   field     size  content
//   block     i16   block number
//   code      i16   access code, negative = read
//   data      256   one value at its start (f32 or i16), or the multi-value
//                   form below, or a read answer
//   address   8     InterfaceAddress of the protocol front end (not used by
//                   block operations)
//
// Multi-value form of the data area (write-all codes):
//
//   byte 0        W: count of 16-bit values, the type word included
//   byte 1        R: count of f32 values
//   byte 2        i16 block type (the type word)
//   byte 4        the remaining W - 1 16-bit values
//   byte 2W + 2   the R f32 values, packed
//
// Result codes (ParamResult): 0 done, 'f' block not addressable, 'g' refused
// in the present state, 'i' code not defined, 'j' no such block, 'k' bad
// function, 'l' value outside its limits (*out the 1-based index of the first
// bad value of a multi-value write), 'u' bad length, 'y' wrong count of 16-bit
// values, 'z' wrong count of floats, 131 a pool is full.
//
// Standard codes (i from 0): 1000 + i float parameter, 1250 + i integer
// parameter, 3000 + i integer configuration, 3050 + i float configuration,
// 2000..2026 a text, 4000 all parameters, 4010 all configuration data; the
// negated code reads.
//
// Copies: a parameter has an active and a pending value, a configuration
// datum an active and a new value. While the engineering runs (RunSwitch 2) a
// parameter write stages the pending copy and sets the block's flag in
// PendingParamFlags; the block's next calc takes it over and persists it into
// the stored engineering. Configuration writes fill the new copy, which the
// start helper takes over at the next start pass.
#pragma once

#include <cstdint>

#include "runtime/engine/BlockPins.h"
#include "runtime/engine/BlockTypes.h"

// ---- request and results ------------------------------------------------------

struct InterfaceAddress {
  std::uint16_t interfaceCode;
  std::uint16_t block;
  std::uint16_t function;
  std::uint16_t kind;
};

constexpr std::uint32_t PARAM_DATA_BYTES = 256;

struct ParamRequest {
  std::int16_t block;
  std::int16_t code;
  unsigned char data[PARAM_DATA_BYTES];
  InterfaceAddress address;
};

using ParamResult = std::uint8_t;
constexpr ParamResult PARAM_OK = 0;
constexpr ParamResult PARAM_NOT_ADDRESSABLE = 'f';
constexpr ParamResult PARAM_REFUSED = 'g';
constexpr ParamResult PARAM_UNDEFINED_CODE = 'i';
constexpr ParamResult PARAM_NO_BLOCK = 'j';
constexpr ParamResult PARAM_BAD_FUNCTION = 'k';
constexpr ParamResult PARAM_LIMITS = 'l';
constexpr ParamResult PARAM_BAD_LENGTH = 'u';
constexpr ParamResult PARAM_WORD_COUNT = 'y';
constexpr ParamResult PARAM_FLOAT_COUNT = 'z';
constexpr ParamResult POOL_FULL = 131;

// Standard access codes.
constexpr std::int16_t CODE_FLOAT_PARAM = 1000;
constexpr std::int16_t CODE_INT_PARAM = 1250;
constexpr std::int16_t CODE_TEXT = 2000;
constexpr std::int16_t CODE_INT_CONFIG = 3000;
constexpr std::int16_t CODE_FLOAT_CONFIG = 3050;
constexpr std::int16_t CODE_ALL_PARAMS = 4000;
constexpr std::int16_t CODE_ALL_CONFIG = 4010;

// Multi-value form helpers (offsets into the data area).
inline constexpr std::uint32_t MultiWordOffset(std::uint32_t index) { return 2 + 2 * index; }  // 0 = type word
inline constexpr std::uint32_t MultiFloatOffset(std::uint32_t words, std::uint32_t index) {
  return 2 * words + 2 + 4 * index;
}

// ---- special values -------------------------------------------------------------

constexpr std::int16_t NO_VALUE = -32000;     // no value, off, not used
constexpr float NO_VALUE_F = -32000.0f;       // its f32 form, bits 0xC6FA0000
constexpr std::int16_t ENUM_LIMITS = -31000;  // minimum of an enumeration row

// The one test of an enumeration row, for every reader (the block's own
// check, the lists, the pages and the value editor): its minimum alone is
// ENUM_LIMITS. Its maximum may hold a plain number or a limit function.
constexpr bool IsEnumerationRow(const IntParamRow& row) { return row.min == ENUM_LIMITS; }
// OverflowValue and the unconnected cells: CellSpace.h. OverflowValue widened
// to double, the bound the arithmetic compares against.
constexpr double OVERFLOW_BOUND = static_cast<double>(OverflowValue);

// A result stored as an analog output: beyond +-OVERFLOW_BOUND it becomes
// +-OverflowValue; a result equal to the bound passes unchanged.
inline float ClampToOverflow(double v) {
  if (v > OVERFLOW_BOUND) return OverflowValue;
  if (v < -OVERFLOW_BOUND) return -OverflowValue;
  return static_cast<float>(v);
}

// ---- staging --------------------------------------------------------------------

// One float flag and one integer flag per block number: staged values wait for
// the block's calc.
struct PendingParamFlagArrays {
  std::uint8_t floatFlag[BLOCK_TABLE_SIZE];
  std::uint8_t intFlag[BLOCK_TABLE_SIZE];
};
extern PendingParamFlagArrays PendingParamFlags;

// ---- operations -----------------------------------------------------------------

// Calls init of CurrentBlock's type in the start pass (RunState 3), else calc.
void CallBlock();
// The same with CurrentBlock's row already at hand (the scheduler's).
void CallBlockOfRow(const BlockTypeRow& row);

// 'y' when byte 0 of the data area differs from W, else 'z' when byte 1
// differs from R, else 0.
std::uint8_t CheckRequestShape(const ParamRequest* request, std::uint8_t W, std::uint8_t R);

bool CheckIntLimits(std::int16_t value, const IntParamRow& row, std::int16_t block);
bool CheckFloatLimits(float value, const FloatParamRow& row, std::int16_t block);

// Copy active values of the block into its stored record and queue the write.
// 0 queued (or nothing to write: the block has no stored record yet), 1 the
// NV write queue is full.
std::uint8_t PersistFloatParams(std::int16_t block, std::int16_t first, std::int16_t count);
std::uint8_t PersistIntParams(std::int16_t block, std::int16_t first, std::int16_t count);
std::uint8_t PersistFloatConfig(std::int16_t block, std::int16_t first, std::int16_t count);
std::uint8_t PersistBlockData(std::int16_t block, std::int16_t first, std::int16_t count);

// Byte offsets of elements in a stored block record (n from 1).
std::uint32_t RecordFloatParamOffset(const BlockTypeRow& row, std::uint32_t n);
std::uint32_t RecordIntParamOffset(const BlockTypeRow& row, std::uint32_t n);
std::uint32_t RecordFloatConfigOffset(const BlockTypeRow& row, std::uint32_t n);
std::uint32_t RecordDataWordOffset(const BlockTypeRow& row, std::uint32_t n);

// The standard para every type uses: single writes 1000 + i, 1250 + i,
// 3000 + i, 3050 + i and the write-alls 4000 and 4010 against the type's
// descriptor rows; 'i' for every other code (reads included, which the
// runtime answers from the instance). type is the caller's own type: a request
// for a block of another type, or for no block, is answered 'j' and changes
// nothing.
std::uint8_t StandardBlockPara(int type, ParamRequest* request, std::uint16_t* out);  // also BlockTypes.h

// The standard reads served from an instance: -1000 - i (pending copy),
// -1250 - i (pending), -3000 - i (new), -3050 - i (new), -4000 (the pending
// parameters: P integers, all F floats) and -4010 (the new configuration).
// The answer is placed at the start of the data area, *out its length.
// 'j' without an instance, 'i' for any other code.
std::uint8_t StandardParamRead(ParamRequest* request, std::uint16_t* out);

// para of the types without parameters: *out 0, 'i' for every code.
std::uint8_t BlockNoParaStub(ParamRequest* request, std::uint16_t* out);

// The commit at the end of calc: float parameters first, then integer
// parameters; each area whose flag is set takes its pending values, persists
// them and, once queued, clears its flag and runs derive (once per cycle,
// after the second area when both commit). derive may be nullptr.
// Nothing is staged in nearly every cycle, so the flags are looked at first.
void CommitStagedParamValues(std::int16_t block, void (*derive)(std::int16_t block));
inline void CommitStagedParams(std::int16_t block, void (*derive)(std::int16_t block) = nullptr) {
  if (block < 1 || block > MAX_BLOCK) return;
  if (PendingParamFlags.floatFlag[block] != 1 && PendingParamFlags.intFlag[block] != 1) return;
  CommitStagedParamValues(block, derive);
}

// The same for a calc that holds its block's pins: a block with an instance
// lies in 0..450, so only its flags are looked at (block 0, the system block,
// commits nothing here, as above).
template <const BlockTemplate& T>
inline void CommitStagedParams(const BlockPins<T>& pins, std::int16_t block,
                               void (*derive)(std::int16_t block) = nullptr) {
  if (!pins.Exists()) return;
  if constexpr (T.type == 0) {
    if (block < 1) return;
  }
  const auto i = static_cast<std::uint16_t>(block);
  if (PendingParamFlags.floatFlag[i] != 1 && PendingParamFlags.intFlag[i] != 1) return;
  CommitStagedParamValues(block, derive);
}

// Start helper of the simplest types: every new configuration value becomes
// active, and analog output 1 takes the UnconnectedAnalog value unless
// WarmStart is 1.
void StandardStartHelper(std::int16_t block);
// Copies the new configuration copy of the block into its active copy.
void TakeOverNewConfig(std::int16_t block);

// Small value accessors for block code (n from 1; 0.0 / 0 when n is out of
// range; writes to a missing element do nothing).
inline float GetFloatParam(std::int16_t block, std::uint8_t n) { return ViewOfBlock(block).FloatParam(n); }
inline std::int16_t GetIntParam(std::int16_t block, std::uint8_t n) { return ViewOfBlock(block).IntParam(n); }
inline float GetFloatConfig(std::int16_t block, std::uint8_t n) { return ViewOfBlock(block).FloatConfig(n); }
inline std::int16_t GetIntConfig(std::int16_t block, std::uint8_t n) { return ViewOfBlock(block).IntConfig(n); }
inline float GetAnalogOutput(std::int16_t block, std::uint8_t n) { return ViewOfBlock(block).AnalogOutput(n); }
inline void SetAnalogOutput(std::int16_t block, std::uint8_t n, float value) {
  ViewOfBlock(block).SetAnalogOutput(n, value);
}
inline std::uint16_t GetDigitalOutput(std::int16_t block, std::uint8_t n) {
  return ViewOfBlock(block).DigitalOutput(n);
}
inline void SetDigitalOutput(std::int16_t block, std::uint8_t n, std::uint16_t value) {
  ViewOfBlock(block).SetDigitalOutput(n, value);
}
