// Block 0, the system block: device settings, clock, operating locks and the
// access codes of block 0. Its catalogue row is in SystemBlockRow.cpp.
//
// SystemRecord (49 u16 words, laid out as a block instance, see BlockTypes.h):
//
//   words   content
//   0..8    header: block 0, size 49, type 0, group 0; counts A D I J F = 0
//   9       P = 5
//   10..14  clock: year (four digits), month, day, hour, minute
//   15..19  clock set values, same order
//   20, 21  C = 0, K = 9
//   22..30  active configuration copy (not used)
//   31..39  settings 1..9 (the new configuration copy holds the settings in use)
//   40..42  T = 0, N = 0, M = 5
//   43..47  lock switches 1..3, weekday (0 Sunday), second
//   48      text link
//
//   setting  meaning                      image byte  store mask
//   1        protocol (0 ISO 1745, 1 PROFIBUS, 2 INTERBUS, 3 Modbus)  39  0x200
//   2        baud-rate code               40          0x400
//   3        bus address                  41          0x800
//   4        line frequency               38          0x1000
//   5        language                     42          0x100
//   6, 7     own CAN node, CAN setting    246, 247    0x40
//   8        warm start                   245         0x20
//   9        start delay (s)              243         0x10
//
// SystemChangeMask bits: 0x1 stop request, 0x2 run request, 0x4 store byte 33
// (locks), 0x8 byte 34, 0x10..0x1000 the settings above, 0x80 byte 44
// (address lock), 0x2000 password data, 0x4000 access settings, 0x10000 byte
// 35 (run/stop) still to be queued. Each store bit stays set until its write
// was queued, so a full write queue repeats it in the next calc.
// Row 0 of the block catalogue (SystemBlockRow.cpp):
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

#include "runtime/engine/DeviceStatus.h"
#include "runtime/engine/NvImage.h"

#include "runtime/engine/BlockTypes.h"

struct ParamRequest;

constexpr int SR_YEAR = 10;
constexpr int SR_MONTH = 11;
constexpr int SR_DAY = 12;
constexpr int SR_HOUR = 13;
constexpr int SR_MINUTE = 14;
constexpr int SR_SET = 15;      // + 0..4: set year .. set minute
constexpr int SR_SETTING = 30;  // + n, n = 1..9
constexpr int SR_LOCK = 42;     // + n, n = 1..3
constexpr int SR_WEEKDAY = 46;
constexpr int SR_SECOND = 47;

extern std::uint8_t ClockSetFlag;
extern std::uint16_t ClockReadCounter;

void SystemBlockInit();
void SystemBlockCalc();
// The system block's para as its catalogue row names it (SystemParaFn).
std::uint8_t SystemBlockPara(ParamRequest* request, std::uint16_t* out);
// The warm-start setting (setting 8, image byte NV_WARM_START_SETTING).
std::uint8_t WarmStartSetting();
std::uint8_t SystemParaFn(ParamRequest* request, std::uint16_t* out);

// The clock of the system record.
std::uint32_t GetClockSeconds();
void ApplyClockSet();
void ComputeWeekday();
int ClockFromPc();
void WriteRtc();
// The real-time clock chip's transfer: the simulation has none.
void RtcTransfer(const unsigned char* digits, int count);

// The catalogue row's descriptors and limit functions.
extern const ParamDescriptor SystemBlockDescriptors;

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
