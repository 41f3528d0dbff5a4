// Element access and parameter services that block types share beyond the
// engine's standard para.
//
// Pending and new copies: the pending copy of float parameter n lies 4F bytes
// behind the active one, of integer parameter n 2P bytes; the new copy of a
// configuration datum 4C or 2K bytes. Values are read and written only
// through the little-endian helpers.
//
// Write-then-check write-alls: a type whose limit functions judge the new
// values as a whole (curves, PULS, TIMER) first writes every value of the
// request into its pending (or new) copy and then checks them in order. A
// refused request puts back the copies as they were on entry, so that a value
// staged or taken over before the request is kept.
#pragma once

#include <cstdint>

#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/DeviceStatus.h"

// ---- copies ---------------------------------------------------------------------
float GetPendingFloatParam(std::int16_t block, std::uint8_t n);
void SetPendingFloatParam(std::int16_t block, std::uint8_t n, float value);
void SetFloatParam(std::int16_t block, std::uint8_t n, float value);
std::int16_t GetPendingIntParam(std::int16_t block, std::uint8_t n);
void SetPendingIntParam(std::int16_t block, std::uint8_t n, std::int16_t value);
void SetIntParam(std::int16_t block, std::uint8_t n, std::int16_t value);
float GetNewFloatConfig(std::int16_t block, std::uint8_t n);
void SetNewFloatConfig(std::int16_t block, std::uint8_t n, float value);
std::int16_t GetNewIntConfig(std::int16_t block, std::uint8_t n);
void SetNewIntConfig(std::int16_t block, std::uint8_t n, std::int16_t value);

// Takes the pending copies of an area over at once while the engineering does
// not run; while it runs, sets the block's flag for its next calc.
void StageFloatParams(std::int16_t block);
void StageIntParams(std::int16_t block);

// The value a write is compared with: the pending copy while the area's flag
// is set, else the active copy.
float FloatParamCompareValue(std::int16_t block, std::uint8_t n);
std::int16_t IntParamCompareValue(std::int16_t block, std::uint8_t n);

// ---- inputs, private words, timing ------------------------------------------
inline std::uint32_t GetAnalogSlotCell(std::int16_t block, std::uint8_t n) {
  return ViewOfBlock(block).AnalogSlotCell(n);
}
void SetAnalogSlotCell(std::int16_t block, std::uint8_t n, std::uint32_t cell);
inline std::uint32_t GetDigitalSlotCell(std::int16_t block, std::uint8_t n) {
  return ViewOfBlock(block).DigitalSlotCell(n);
}
void SetDigitalSlotCell(std::int16_t block, std::uint8_t n, std::uint32_t cell);
inline bool AnalogInputConnected(std::int16_t block, std::uint8_t n) {
  return GetAnalogSlotCell(block, n) != UnconnectedAnalog;
}
inline bool DigitalInputConnected(std::int16_t block, std::uint8_t n) {
  return GetDigitalSlotCell(block, n) != UnconnectedDigital;
}
// Points an analog (digital) input that reads the unconnected cell at cell.
void RepointUnconnectedAnalog(std::int16_t block, std::uint8_t n, std::uint32_t cell);
void RepointUnconnectedDigital(std::int16_t block, std::uint8_t n, std::uint32_t cell);

// The block's private words (nullptr when it has none or no instance).
inline unsigned char* PrivateWordBytes(std::int16_t block) {
  unsigned char* p = nullptr;
  std::uint16_t count = 0;
  if (!GetPrivateWords(block, &p, &count) || count == 0) return nullptr;
  return p;
}

// A stored mode or kind outside its row acts as the nearest bound.
inline std::int16_t NearestInRow(std::int16_t v, std::int16_t lo, std::int16_t hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// The sampling time of the block's time group.
float SampleTimeOf(std::int16_t block);
// The same from an instance's bytes (group 0 without an instance).
float SampleTimeOfInstance(const unsigned char* inst);

// ---- the same services on a block's pins ------------------------------------------
// For calcs that hold their block's BlockPins: no lookup of the block by
// number; the rules are those of the by-number forms above.
template <const BlockTemplate& T>
bool AnalogInputConnected(const BlockPins<T>& pins, unsigned n) {
  return pins.AnalogSlotCell(n) != UnconnectedAnalog;
}
template <const BlockTemplate& T>
bool DigitalInputConnected(const BlockPins<T>& pins, unsigned n) {
  return pins.DigitalSlotCell(n) != UnconnectedDigital;
}
template <const BlockTemplate& T>
void RepointUnconnectedAnalog(const BlockPins<T>& pins, unsigned n, std::uint32_t cell) {
  unsigned char* p = pins.Element(AREA_ANALOG_SLOT, n);
  if (p != nullptr && le::LoadU32(p, 0) == UnconnectedAnalog) le::StoreU32(p, 0, cell);
}
template <const BlockTemplate& T>
void RepointUnconnectedDigital(const BlockPins<T>& pins, unsigned n, std::uint32_t cell) {
  unsigned char* p = pins.Element(AREA_DIGITAL_SLOT, n);
  if (p != nullptr && le::LoadU32(p, 0) == UnconnectedDigital) le::StoreU32(p, 0, cell);
}
template <const BlockTemplate& T>
float SampleTimeOf(const BlockPins<T>& pins) {
  return SampleTimeOfInstance(pins.Bytes());
}
// A float (integer) parameter taken over at once from a page edit or an
// input: active and pending copy set, the block's flag set so that its
// commit runs the derive.
template <const BlockTemplate& T>
void SetFloatParamNow(const BlockPins<T>& pins, std::int16_t block, unsigned n, float value) {
  pins.SetFloatParam(n, value);
  pins.SetPendingFloatParam(n, value);
  PendingParamFlags.floatFlag[block] = 1;
}
template <const BlockTemplate& T>
void SetIntParamNow(const BlockPins<T>& pins, std::int16_t block, unsigned n, std::int16_t value) {
  pins.SetIntParam(n, value);
  pins.SetPendingIntParam(n, value);
  PendingParamFlags.intFlag[block] = 1;
}

// ---- parameter services ------------------------------------------------------
// 4000 for float parameters with the request shape (1, F): write, then check
// against the type's float rows in order.
std::uint8_t WriteThenCheckFloatParams(int type, ParamRequest* request, std::uint16_t* out);
// 4000 for integer parameters with the request shape (P + 1, 0).
std::uint8_t WriteThenCheckIntParams(int type, ParamRequest* request, std::uint16_t* out);
// 4010 with the request shape (K + 1, C): new copies written first, then the
// integer values and the float values checked in order.
std::uint8_t WriteThenCheckConfig(int type, ParamRequest* request, std::uint16_t* out);
// 1000 and 4000 of a type with one float parameter whose only check is that
// it is not negative (a non-number is refused too; +inf is accepted).
std::uint8_t NonNegativeFloatPara(int type, ParamRequest* request, std::uint16_t* out);

// ---- references into the pool ---------------------------------------------------
// A reference a block keeps to a value in another block's instance: the pool
// word of the value plus one (0 none). Resolving it checks that the word still
// lies in a live block of the expected type and that size bytes fit the pool.
std::uint32_t PoolRefOf(const unsigned char* p);
const unsigned char* ResolvePoolRef(std::uint32_t ref, int type, std::uint32_t size);
// The block whose instance holds the reference's word (type checked), or 0.
std::int16_t PoolRefBlock(std::uint32_t ref, int type);

// ---- display areas -----------------------------------------------------------------
// The page-closed and keys-locked bytes of a display area from two digital
// inputs (lockInput 0: keys never locked).
void CopyPageInputs(std::int16_t block, unsigned char* area, std::uint8_t hideInput, std::uint8_t lockInput);
// The same from the two input values (locked is used only with a lock input).
void SetPageInputs(unsigned char* area, std::uint16_t hidden, std::uint16_t locked);
template <const BlockTemplate& T>
void CopyPageInputs(const BlockPins<T>& pins, unsigned char* area, std::uint8_t hideInput, std::uint8_t lockInput) {
  SetPageInputs(area, pins.DigitalInput(hideInput), lockInput == 0 ? 0 : pins.DigitalInput(lockInput));
}
// Registers area as the block's display area and writes its head: the page
// inputs, refresh request and AH toggle 0, the type and the block's first
// text as the name.
void StartDisplayArea(std::int16_t block, unsigned char* area, int type, std::uint8_t hideInput,
                      std::uint8_t lockInput);
