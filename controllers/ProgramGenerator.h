// The program generator core shared by APROG (24, analog setpoint program)
// and DPROG (27, digital switching program).
//
// A generator runs a program read from a chain of data blocks
// (ProgramData.h): a state machine with run, stop, reset, preset, halt,
// manual operation and power-up rules, net, gross and remaining time, up to
// 99 programs chosen through a SELV2 cascade and named by TEXT blocks, and a
// master/slave line. APROG adds ramps, waiting segments and the search of the
// process value on the program curve. Each type describes itself by a
// ProgramKind (element positions, private layout, what it has); the core
// knows no type beyond that description.
//
// States:
//
//   0   first cycle after a warm start (power-up rule)
//   1   reset: at the program's beginning      7   end reached
//   2   stopped in the program                 10  search (APROG)
//   3   reset requested (8, 9: the same)       11  waiting after a
//   4   start from the beginning                   segment of type 4..7
//   5   running   6  preset applied
//
// ProgramWorkRecord, kept twice (the record of the last cycle stays readable
// while the current one changes), byte offsets:
//
//   APROG (76 B)                         DPROG (62 B)
//   0  f32 setpoint                      0  f32 pattern
//   4  u16 state                         4  u16 state
//   6  f32 segElapsed                    6  f32 timeStep
//   10 f32 segDuration                   10 f32 segElapsed
//   14 u32 segTicks                      14 f32 segDuration
//   18 f32 netTotal                      18 u32 segTicks
//   22 i16 lastSegment (-1: none)        22 f32 netTotal
//   24 7xu16 clockStamp (h m s d mo y wd) 26 i16 lastSegment
//   38 f32 rampStart  42 rampDelta       28 7xu16 clockStamp
//   46 f32 rampDuration 50 rampElapsed   42 u16 savedState
//   54 u32 rampTicks                     44 u16 segment
//   58 u16 savedState  60 u16 segment    46 f32 segStartTime
//   62 f32 segStartTime                  50 u16 grossTicks
//   66 u16 grossTicks  68 f32 grossUnits 52 f32 grossUnits
//   72 u16 status      74 i16 dataBlock  56 u16 status  58 i16 dataBlock
//                                        60 u16 startDelay
//
// Only the data block's number is kept; every use resolves it again with a
// type check. status: 0 valid, 1 no usable data block, 2 endless program.
//
// Private words (byte offsets; APROG / DPROG):
//
//   0 / 0       ProgramPageRecord (196 B)
//   196 / 196   work record 0, then record 1
//   348 / 320   u32 current record (0 before init, else index + 1)
//   352 / 324   u16 index of the completed record
//   354 / 326   u16 runCommand, u16 resetCommand, f32 presetValue,
//               u16 presetRequest, f32 operatorProgram
//   368 / -     u16 searchCommand
//   370 / 340   u16 prevFkeyState
//   372 / -     u16 startDelay (DPROG: in the record)
//   374 / -     u16 searchStarted, u16 searchSlope, i16 searchDirection,
//               u16 prevSearchInput
//   382 / 342   i16 masterBlock
//   384 / 344   33 x i16 selectorBlocks (filled from slot 32 down)
//   450 / 410   25 x i16 textBlocks
//   500 / 460   u32 slot of the deepest selector entry
//   504 / 464   101 x i16 programBlockList (0-terminated)
//   706 / 666   u16 progNoFromInput
//   708 / -     f32 timeStep (DPROG: in the record)
//   712 / 668   size
#pragma once

#include <cstdint>

#include "controllers/ProgramData.h"
#include "controllers/ProgramKind.h"
#include "runtime/display/pages/ProgramPageRecord.h"

constexpr int SELV2_TYPE = 39;
constexpr int TEXT_TYPE = 79;
constexpr int SELECTOR_SLOTS = 33;
constexpr float ENDLESS_REST = 959999.0f;
constexpr std::uint16_t MAX_SEGMENT = 65529;  // an endless program counts on from 0

// Operations of the two types.
void ProgramGeneratorInit(const ProgramKind& k, std::int16_t block);
void ProgramGeneratorCalc(const ProgramKind& k, std::int16_t block);
// The same with the block's view at hand (the type's calc takes it from its pins).
void ProgramGeneratorCalc(const ProgramKind& k, std::int16_t block, const BlockView& view);
std::uint8_t ProgramGeneratorPara(const ProgramKind& k, ParamRequest* request, std::uint16_t* out);
// Page ranges and hidden flags after init and every take-over.
void ProgramGeneratorDerive(std::int16_t block);

// Command lists of the program page: (block, command) -> command.
std::int16_t ProgramPrevCommand(std::int16_t block, std::int16_t command);
std::int16_t ProgramNextCommand(std::int16_t block, std::int16_t command);
// Lists the data blocks of program p of the shown generator into the block's
// programBlockList; 1 when the program's first block comes straight from
// "DBlock" (no selector cascade), else 0.
std::uint8_t ProgramListBlocks(std::int16_t block, float program);

// The type-named entry points.
std::int16_t AprogPrevCommand(std::int16_t block, std::int16_t command);
std::int16_t AprogNextCommand(std::int16_t block, std::int16_t command);
std::int16_t DprogPrevCommand(std::int16_t block, std::int16_t command);
std::int16_t DprogNextCommand(std::int16_t block, std::int16_t command);
std::uint8_t AprogListProgramBlocks(std::int16_t block, float program);
std::uint8_t DprogListProgramBlocks(std::int16_t block, float program);

// Lookups of the shared core under each type's names. Each runs on the
// block's completed work record as the calc would and stores it back; for a
// block of another type, or before init, nothing runs and the neutral result
// comes back. n counts segments from 0 over the whole program; t is program
// time.
float AprogSegmentDuration(std::int16_t block, int n);    // n in the current block
float AprogSegmentStartValue(std::int16_t block, int n);  // n in the current block
float AprogSegmentStartTime(std::int16_t block, int n);
int AprogSegmentAtTime(std::int16_t block, float t);
std::int16_t AprogSelectBlock(std::int16_t block, int n);    // the block of segment n
std::uint16_t AprogSegmentSlope(std::int16_t block, int n);  // 0 rising, 1 falling, 2 flat

float DprogSegmentStartTime(std::int16_t block, int n);
int DprogSegmentAtTime(std::int16_t block, float t);
std::int16_t DprogSelectBlock(std::int16_t block, int n);

// Work record reads for tests and pages: the completed record's state,
// status, segment, segElapsed, netTotal, lastSegment (false before init).
struct ProgramWorkView {
  std::uint16_t state, status, segment;
  std::int16_t lastSegment, dataBlock;
  float value, segElapsed, segDuration, netTotal, segStartTime, timeStep;
};
bool ReadProgramWork(std::int16_t block, ProgramWorkView* view);
// Minutes (seconds with "Turbo" 1) between a clock stamp and the device clock
// by weekday and time of day; never below 0.
float ProgramClockElapsed(const std::uint16_t stamp[7], std::uint16_t turbo);

// Limit functions of the type rows.
std::int16_t AprogPwrUpMax(std::int16_t block);
float AprogW0Bound(std::int16_t block);    // the pending "W0"
float AprogW100Bound(std::int16_t block);  // the pending "W100"
std::int16_t DprogPwrUpMin(std::int16_t block);
// 2 on a device with the real-time clock option, else 0 (the pages' bound).
std::int16_t DprogPwrUpMax(std::int16_t block);
// "PwrUp" of DPROG accepts 0 and 2.
bool DprogPwrUpCheck(std::int16_t block, std::int16_t value);
bool DprogCheckIntLimits(std::int16_t block, int index, std::int16_t value);
