// Row 0 of the block catalogue: the system block (block 0, type 0).
//
// Its instance is SystemRecord (BlockTypes.h). Integer parameters 1..5 are the
// clock (year, month, day, hour, minute); integer configuration 1..9 are the
// device settings:
//
//   n  setting              limits
//   1  interface protocol   enumeration ProtocolNext / ProtocolPrev
//   2  baud-rate code       0..4, BaudMinLimit / BaudMaxLimit
//   3  bus address          0..99, AddressMinLimit / AddressMaxLimit
//   4  line frequency       0..1
//   5  language             0..2
//   6  own CAN node         1..24, Setting6MinLimit / Setting6MaxLimit
//   7  CAN setting          0..8, Setting7MinLimit / Setting7MaxLimit
//   8  warm start           0..1
//   9  start delay (s)      0..60
#pragma once

#include <cstdint>

#include "runtime/engine/BlockTypes.h"

extern const ParamDescriptor SystemBlockDescriptors;

// Limit functions of the rows; they belong to the system block.
std::int16_t DaysInMonth(std::int16_t block);
std::int16_t ProtocolNext(std::int16_t block, std::int16_t value);
std::int16_t ProtocolPrev(std::int16_t block, std::int16_t value);
std::int16_t BaudMinLimit(std::int16_t block);
std::int16_t BaudMaxLimit(std::int16_t block);
std::int16_t AddressMinLimit(std::int16_t block);
std::int16_t AddressMaxLimit(std::int16_t block);
std::int16_t Setting6MinLimit(std::int16_t block);
std::int16_t Setting6MaxLimit(std::int16_t block);
std::int16_t Setting7MinLimit(std::int16_t block);
std::int16_t Setting7MaxLimit(std::int16_t block);
