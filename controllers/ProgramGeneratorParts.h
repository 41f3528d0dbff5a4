// The shared inside of the program generators (APROG, DPROG): the native
// copies of the stored records, the generator view Gen, and the phases the
// generator's files call across. Only the controllers/ProgramGenerator*.cpp
// files include it.
//
//   file                          content
//   ProgramGenerator.cpp          the type operations, commands, work reads
//   ProgramGeneratorWalk.cpp      segment values, program walk, time keeping,
//                                 preset, search, power-up
//   ProgramGeneratorStates.cpp    the state machine; selector, text and master links
//   ProgramGeneratorPage.cpp      the program page and program listing
//   ProgramGeneratorPara.cpp      parameter reads and commands
#pragma once

#include <cstdint>
#include <cstring>

#include "blocks/BlockSupport.h"
#include "controllers/ProgramGenerator.h"
#include "interfaces/FloatToInt.h"

namespace prog_gen {

// ---- parameter codes ------------------------------------------------------------------------

// The generators' own codes: a write or command carries the code, a read
// asks with its negative (0 reads the status byte). Reads 1 and 9 differ by
// type: APROG has its halt and manual bits at 1, DPROG its six pattern
// outputs at 1 and its halt and manual bits at 9.
enum ProgramCode : std::int16_t {
  PROG_STATUS = 0,              // read: run, end, reset, no data block, endless program
  PROG_HALT_MANUAL_A = 1,       // read, APROG: halt input, manual operation
  PROG_PATTERN = 1,             // read, DPROG: the six pattern outputs
  PROG_PROGRAM_NO = 2,          // read: "ProgNo"
  PROG_NET_TIME = 3,            // read: "tNetto"
  PROG_GROSS_TIME = 4,          // read: "tBrutt"
  PROG_SETPOINT = 5,            // read, APROG: "Wp"
  PROG_REST_TIME = 6,           // read: "tRest"
  PROG_SEGMENT_END = 7,         // read, APROG: "WEnd"
  PROG_SEGMENT_NO = 8,          // read: "SegNo"
  PROG_HALT_MANUAL_D = 9,       // read, DPROG: halt input, manual operation
  PROG_SEGMENT_REST = 11,       // read: "SegRes"
  PROG_OPERATOR_PROGRAM = 300,  // the program the operator chose
  PROG_PRESET = 304,            // the preset time or segment
  PROG_MANUAL_VALUE = 305,      // the setpoint or pattern in manual operation
  PROG_RUN = 500,               // operator commands 500..504, 0 or 1
  PROG_RESET = 501,
  PROG_SEARCH = 502,     // APROG only
  PROG_AH_TOGGLE = 503,  // the page's AH toggle
  PROG_MANUAL = 504,     // manual operation, while "Manfree" allows it
};

// ---- native copies of the stored records --------------------------------------------

struct Work {
  float value = 0;
  std::uint16_t state = 0;
  float timeStep = 0;
  float segElapsed = 0, segDuration = 0;
  std::uint32_t segTicks = 0;
  float netTotal = 0;
  std::int16_t lastSegment = 0;
  std::uint16_t clock[7]{};
  float rampStart = 0, rampDelta = 0, rampDuration = 0, rampElapsed = 0;
  std::uint32_t rampTicks = 0;
  std::uint16_t savedState = 0, segment = 0;
  float segStartTime = 0;
  std::uint16_t grossTicks = 0;
  float grossUnits = 0;
  std::uint16_t status = 0;
  std::int16_t dataBlock = 0;
  std::uint16_t startDelay = 0;
};

struct Vars {
  std::uint32_t currentRef = 0;
  std::uint16_t doneIndex = 0, runCommand = 0, resetCommand = 0;
  float presetValue = 0;
  std::uint16_t presetRequest = 0;
  float operatorProgram = 0;
  std::uint16_t searchCommand = 0, prevFkeyState = 0, searchStarted = 0, searchSlope = 0;
  std::int16_t searchDirection = 1;
  std::uint16_t prevSearchInput = 0;
  std::int16_t masterBlock = 0;
  std::uint32_t deepestRef = 0;
  std::uint16_t progNoFromInput = 0;
};

template <typename T>
inline void LoadField(const unsigned char* base, int off, T* v) {
  if (off >= 0) std::memcpy(v, base + off, sizeof(T));
}
template <typename T>
inline void StoreField(unsigned char* base, int off, const T& v) {
  if (off >= 0) std::memcpy(base + off, &v, sizeof(T));
}
static_assert(sizeof(float) == 4 && sizeof(std::uint16_t) == 2, "little-endian memcpy fields");

// One generator during one operation. Its view is resolved once: every
// element access goes through it instead of looking the block up again.
struct Gen {
  const ProgramKind& k;
  std::int16_t block;
  BlockView view;
  unsigned char* priv;
  Work w;
  Vars v;

  Gen(const ProgramKind& kind, std::int16_t b) : Gen(kind, b, ViewOfBlock(b)) {}
  // With the block's view at hand (a calc has it from its pins).
  Gen(const ProgramKind& kind, std::int16_t b, const BlockView& bv)
      : k(kind), block(b), view(bv), priv(b == 0 ? PrivateWordBytes(b) : bv.PrivateWords()) {}

  unsigned char* Record(int index) const { return priv + k.priv.record0 + index * k.work.size; }
  ProgramPageRecord Page() const { return {priv}; }

  void LoadWork(int index) {
    const unsigned char* r = Record(index);
    const ProgramWorkLayout& L = k.work;
    LoadField(r, L.value, &w.value);
    LoadField(r, L.state, &w.state);
    LoadField(r, L.timeStep, &w.timeStep);
    LoadField(r, L.segElapsed, &w.segElapsed);
    LoadField(r, L.segDuration, &w.segDuration);
    LoadField(r, L.segTicks, &w.segTicks);
    LoadField(r, L.netTotal, &w.netTotal);
    LoadField(r, L.lastSegment, &w.lastSegment);
    if (L.clock >= 0) std::memcpy(w.clock, r + L.clock, sizeof w.clock);
    LoadField(r, L.rampStart, &w.rampStart);
    LoadField(r, L.rampDelta, &w.rampDelta);
    LoadField(r, L.rampDuration, &w.rampDuration);
    LoadField(r, L.rampElapsed, &w.rampElapsed);
    LoadField(r, L.rampTicks, &w.rampTicks);
    LoadField(r, L.savedState, &w.savedState);
    LoadField(r, L.segment, &w.segment);
    LoadField(r, L.segStartTime, &w.segStartTime);
    LoadField(r, L.grossTicks, &w.grossTicks);
    LoadField(r, L.grossUnits, &w.grossUnits);
    LoadField(r, L.status, &w.status);
    LoadField(r, L.dataBlock, &w.dataBlock);
    LoadField(r, L.startDelay, &w.startDelay);
    LoadField(priv, k.priv.timeStep, &w.timeStep);
    LoadField(priv, k.priv.startDelay, &w.startDelay);
  }
  void StoreWork(int index) const {
    unsigned char* r = Record(index);
    const ProgramWorkLayout& L = k.work;
    StoreField(r, L.value, w.value);
    StoreField(r, L.state, w.state);
    StoreField(r, L.timeStep, w.timeStep);
    StoreField(r, L.segElapsed, w.segElapsed);
    StoreField(r, L.segDuration, w.segDuration);
    StoreField(r, L.segTicks, w.segTicks);
    StoreField(r, L.netTotal, w.netTotal);
    StoreField(r, L.lastSegment, w.lastSegment);
    if (L.clock >= 0) std::memcpy(r + L.clock, w.clock, sizeof w.clock);
    StoreField(r, L.rampStart, w.rampStart);
    StoreField(r, L.rampDelta, w.rampDelta);
    StoreField(r, L.rampDuration, w.rampDuration);
    StoreField(r, L.rampElapsed, w.rampElapsed);
    StoreField(r, L.rampTicks, w.rampTicks);
    StoreField(r, L.savedState, w.savedState);
    StoreField(r, L.segment, w.segment);
    StoreField(r, L.segStartTime, w.segStartTime);
    StoreField(r, L.grossTicks, w.grossTicks);
    StoreField(r, L.grossUnits, w.grossUnits);
    StoreField(r, L.status, w.status);
    StoreField(r, L.dataBlock, w.dataBlock);
    StoreField(r, L.startDelay, w.startDelay);
    StoreField(priv, k.priv.timeStep, w.timeStep);
    StoreField(priv, k.priv.startDelay, w.startDelay);
  }
  void LoadVars() {
    const ProgramPrivateLayout& L = k.priv;
    LoadField(priv, L.currentRef, &v.currentRef);
    LoadField(priv, L.doneIndex, &v.doneIndex);
    LoadField(priv, L.runCommand, &v.runCommand);
    LoadField(priv, L.resetCommand, &v.resetCommand);
    LoadField(priv, L.presetValue, &v.presetValue);
    LoadField(priv, L.presetRequest, &v.presetRequest);
    LoadField(priv, L.operatorProgram, &v.operatorProgram);
    LoadField(priv, L.searchCommand, &v.searchCommand);
    LoadField(priv, L.prevFkeyState, &v.prevFkeyState);
    LoadField(priv, L.searchStarted, &v.searchStarted);
    LoadField(priv, L.searchSlope, &v.searchSlope);
    LoadField(priv, L.searchDirection, &v.searchDirection);
    LoadField(priv, L.prevSearchInput, &v.prevSearchInput);
    LoadField(priv, L.masterBlock, &v.masterBlock);
    LoadField(priv, L.deepestRef, &v.deepestRef);
    LoadField(priv, L.progNoFromInput, &v.progNoFromInput);
    if (v.doneIndex > 1) v.doneIndex = 0;
  }
  void StoreVars() const {
    const ProgramPrivateLayout& L = k.priv;
    StoreField(priv, L.currentRef, v.currentRef);
    StoreField(priv, L.doneIndex, v.doneIndex);
    StoreField(priv, L.runCommand, v.runCommand);
    StoreField(priv, L.resetCommand, v.resetCommand);
    StoreField(priv, L.presetValue, v.presetValue);
    StoreField(priv, L.presetRequest, v.presetRequest);
    StoreField(priv, L.operatorProgram, v.operatorProgram);
    StoreField(priv, L.searchCommand, v.searchCommand);
    StoreField(priv, L.prevFkeyState, v.prevFkeyState);
    StoreField(priv, L.searchStarted, v.searchStarted);
    StoreField(priv, L.searchSlope, v.searchSlope);
    StoreField(priv, L.searchDirection, v.searchDirection);
    StoreField(priv, L.prevSearchInput, v.prevSearchInput);
    StoreField(priv, L.masterBlock, v.masterBlock);
    StoreField(priv, L.deepestRef, v.deepestRef);
    StoreField(priv, L.progNoFromInput, v.progNoFromInput);
  }

  // ---- elements ----
  float Ai(std::uint8_t n) const { return n ? view.AnalogInput(n) : 0.0f; }
  bool AiWired(std::uint8_t n) const { return n && view.AnalogSlotCell(n) != UnconnectedAnalog; }
  std::uint16_t Di(std::uint8_t n) const { return n ? (view.DigitalInput(n) ? 1 : 0) : 0; }
  bool DiWired(std::uint8_t n) const { return n && view.DigitalSlotCell(n) != UnconnectedDigital; }
  // A process value for the search: "XVal" wired and a number.
  bool XValGiven() const { return AiWired(k.aiXVal) && !std::isnan(Ai(k.aiXVal)); }
  float Ao(std::uint8_t n) const { return n ? view.AnalogOutput(n) : 0.0f; }
  void SetAo(std::uint8_t n, float x) const {
    if (n) view.SetAnalogOutput(n, x);
  }
  std::uint16_t Do(std::uint8_t n) const { return n ? view.DigitalOutput(n) : 0; }
  void SetDo(std::uint8_t n, std::uint16_t x) const {
    if (n) view.SetDigitalOutput(n, x);
  }
  float Fp(std::uint8_t n) const { return n ? view.FloatParam(n) : 0.0f; }
  std::int16_t Ip(std::uint8_t n, std::int16_t lo, std::int16_t hi) const {
    return n ? NearestInRow(view.IntParam(n), lo, hi) : lo;
  }
  std::int16_t Cfg(std::uint8_t n, std::int16_t lo, std::int16_t hi) const {
    return NearestInRow(view.IntConfig(n), lo, hi);
  }
  std::int16_t PwrUp() const { return Cfg(1, 0, 2); }
  std::int16_t PEnd() const { return Cfg(2, 0, 2); }
  std::int16_t Turbo() const { return Cfg(3, 0, 1); }
  std::int16_t FKey() const { return Cfg(4, 0, 2); }
  std::int16_t RecMax() const { return Ip(k.pRecMax, 1, 99); }
  std::int16_t PMode() const { return Ip(k.pPMode, 0, 1); }
  std::int16_t WMode() const { return Ip(k.pWMode, 0, 1); }
  std::int16_t TPrio() const { return Ip(k.pTPrio, 0, 1); }
  std::int16_t SMode() const { return Ip(k.pSMode, 0, 2); }
  float StartParam() const { return Fp(k.fStart); }
  float W0() const { return Fp(k.fW0); }
  float W100() const { return Fp(k.fW100); }

  // ---- program chain ----
  bool IsDataType(int t) const { return t >= 0 && (t == k.dataTypeA || t == k.dataTypeB); }
  // The first data block at "DBlock" (0: none usable).
  std::int16_t FirstBlock() const { return ProgramBlockFromValue(Ai(k.aiDBlock), k.dataTypeA, k.dataTypeB); }
  int FirstType() const { return BlockTypeOf(FirstBlock()); }
  // A chain block that fits this program (its kind and the first block's type).
  ProgramDataLink ChainBlock(std::int32_t b) const {
    ProgramDataLink l = ProgramDataLink::Open(b);
    if (!l || !IsDataType(l.type) || l.type != FirstType()) return ProgramDataLink{};
    return l;
  }
  ProgramDataLink Current() const { return ChainBlock(w.dataBlock); }
};

constexpr int MAX_WALK = BLOCK_TABLE_SIZE;

inline float TimeStepOf(const Gen& g) {
  const float t = SampleTimeOf(g.block);
  return g.Turbo() == 0 ? t / 60.0f : t;
}
inline std::uint16_t StartDelayOf(const Gen& g) { return fconv::SatToUInt16(0.8f / SampleTimeOf(g.block) + 0.5f); }
inline std::uint32_t TicksOf(float elapsed, float step) { return fconv::SatToUInt32(elapsed / step + 0.5f); }
inline std::uint32_t AddTick(std::uint32_t t) { return t == 0xFFFFFFFFu ? t : t + 1; }

// ---- the phases ---------------------------------------------------------------------------

float SegTime(const ProgramDataLink& l, int n);
float SegEnd(const ProgramDataLink& l, int n);
int SegType(const ProgramDataLink& l, int n);
float SegStartValue(const Gen& g, const ProgramDataLink& l, int n);
float SegDuration(const Gen& g, const ProgramDataLink& l, int n);
bool IsStep(const Gen& g, const ProgramDataLink& l, int n);
std::uint16_t ProgramWalk(Gen& g, std::int16_t& last, float& total, std::int16_t first);
bool CheckBlock(Gen& g, const ProgramDataLink& l);
void SelectBlock(Gen& g, int n);
int LimitToLast(const Gen& g, int n);
float SegmentStartTime(Gen& g, int n);
int SegmentAtTime(Gen& g, float t);
void SetRest(Gen& g);
void RampFrom(Gen& g, float from);
float SelectedProgram(const Gen& g);
void ProgReset(Gen& g);
void GrossTime(Gen& g);
void Advance(Gen& g);
void NextSegment(Gen& g);
void PatternOrSetpointFromSegment(Gen& g);
std::uint16_t EndProgram(Gen& g);
std::uint16_t SegmentStep(Gen& g);
void Preset(Gen& g);
std::uint16_t SegmentSlope(Gen& g, int n);
bool SearchInSegment(Gen& g, int n, float elapsed);
void EndSearch(Gen& g);
void Search(Gen& g);
void ClockNow(std::uint16_t out[7]);
void PlaceAtTime(Gen& g, float t);
void PlaceAtEnd(Gen& g);
void PowerUp(Gen& g);
bool EmptyOrUnusable(const Gen& g);
std::uint16_t NextState(Gen& g, std::uint16_t s);
void ResetKeepingRun(Gen& g);
void ResetToBeginning(Gen& g);
void RunStateMachine(Gen& g);
std::uint16_t DataChanged(Gen& g);
void SetSlotI16(const Gen& g, int area, int i, std::int16_t v);
void CollectLinks(Gen& g);
std::int16_t ShownBlock(const Gen& g);
void MasterLink(Gen& g);
void PageInit(Gen& g);
std::uint32_t ListWord(const Gen& g);
void CommandRequest(Gen& g, std::int16_t code);
void SetPatternOutputs(const Gen& g, float value);
void ApplyManual(Gen& g, std::uint16_t manual);
void ApplyValue(Gen& g, float value);
void PageRequests(Gen& g);
std::uint8_t Decimals(const Gen& g);
void PageFill(Gen& g);
std::uint8_t ListBlocks(Gen& g, float program);
std::uint8_t Read(Gen& g, std::int16_t code, ParamRequest* req, std::uint16_t* out);
std::uint8_t Command(Gen& g, std::int16_t code, ParamRequest* req);

}  // namespace prog_gen
