// What a program generator type is (ProgramKind), and the table of the
// kinds the type files enter.
//
// APROG (24) and DPROG (27) each describe themselves by a ProgramKind: their
// element positions, the offsets of their work record and private words
// (laid out in ProgramGenerator.h) and what they have. Each type file enters
// its kind with a ProgramKindRegistrar at start-up, beside its
// BlockTypeRegistrar; the generator core reaches a kind only through
// ProgramKindOf and ProgramKindOfType, never by the type file's name:
//
//   const ProgramKindRegistrar KindRow(AprogKind);
//
// A second kind for one type number stops the program at start-up.
#pragma once

#include <cstdint>

#include "runtime/engine/BlockTypes.h"

// Work record field offsets of one type (-1: the field is kept elsewhere).
struct ProgramWorkLayout {
  int value, state, timeStep, segElapsed, segDuration, segTicks, netTotal, lastSegment, clock;
  int rampStart, rampDelta, rampDuration, rampElapsed, rampTicks;
  int savedState, segment, segStartTime, grossTicks, grossUnits, status, dataBlock, startDelay;
  int size;
};

// Private word offsets of one type (-1: the type has no such field).
struct ProgramPrivateLayout {
  int record0, currentRef, doneIndex, runCommand, resetCommand, presetValue, presetRequest, operatorProgram;
  int searchCommand, prevFkeyState, startDelay, searchStarted, searchSlope, searchDirection, prevSearchInput;
  int masterBlock, selectorBlocks, textBlocks, deepestRef, programBlockList, progNoFromInput, timeStep;
  int size;
};

// What a generator type is: its data, elements and layouts.
struct ProgramKind {
  int type;
  int dataTypeA, dataTypeB;  // data block types of its programs (-1 none)
  bool analog;               // setpoint, ramps, waits, search
  // Analog inputs (0: none).
  std::uint8_t aiPSet, aiDBlock, aiProgNo, aiXVal, aiSlavNo;
  // Digital inputs.
  std::uint8_t diHide, diLock, diRun, diReset, diPreset, diSearch, diPShow, diHalt, diManfree;
  // Analog outputs.
  std::uint8_t aoWp, aoTNetto, aoTBrutt, aoTRest, aoSegNo, aoWEnd, aoProgNo, aoSegRes, aoBlNo;
  // Digital outputs; doPattern is "do1" (six in a row).
  std::uint8_t doRun, doReset, doEnd, doFkey, doPreset, doManual, doPattern;
  // Float parameters: "Wp 0" or "D 0", "W0", "W100".
  std::uint8_t fStart, fW0, fW100;
  // Integer parameters.
  std::uint8_t pWMode, pPMode, pTPrio, pDp, pRecMax, pSMode;
  ProgramWorkLayout work;
  ProgramPrivateLayout priv;
  EnumStepFn prevCommand, nextCommand;
};

// The kinds of the type files (tests read their layouts).
extern const ProgramKind AprogKind;
extern const ProgramKind DprogKind;

// Puts a type's kind into the table during static initialisation.
struct ProgramKindRegistrar {
  explicit ProgramKindRegistrar(const ProgramKind& kind);
};

// The kind registered for a block type, else nullptr.
const ProgramKind* ProgramKindOfType(int type);

// The kind of a live generator block (24 or 27, number 1..450), else nullptr.
const ProgramKind* ProgramKindOf(std::int32_t block);
