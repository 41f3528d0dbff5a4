#include "controllers/ProgramGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "blocks/BlockSupport.h"
#include "controllers/ControllerCore.h"
#include "interfaces/FloatToInt.h"
#include "interfaces/LeBytes.h"
#include "runtime/device/SystemBlock.h"

namespace {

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
void LoadField(const unsigned char* base, int off, T* v) {
  if (off >= 0) std::memcpy(v, base + off, sizeof(T));
}
template <typename T>
void StoreField(unsigned char* base, int off, const T& v) {
  if (off >= 0) std::memcpy(base + off, &v, sizeof(T));
}
static_assert(sizeof(float) == 4 && sizeof(std::uint16_t) == 2, "little-endian memcpy fields");

// One generator during one operation.
struct Gen {
  const ProgramKind& k;
  std::int16_t block;
  unsigned char* priv;
  Work w;
  Vars v;

  Gen(const ProgramKind& kind, std::int16_t b) : k(kind), block(b), priv(PrivateWordBytes(b)) {}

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
  float Ai(std::uint8_t n) const { return n ? ReadAnalogInput(block, n) : 0.0f; }
  bool AiWired(std::uint8_t n) const { return n && AnalogInputConnected(block, n); }
  std::uint16_t Di(std::uint8_t n) const { return n ? (ReadDigitalInput(block, n) ? 1 : 0) : 0; }
  bool DiWired(std::uint8_t n) const { return n && DigitalInputConnected(block, n); }
  // A process value for the search: "XVal" wired and a number.
  bool XValGiven() const { return AiWired(k.aiXVal) && !std::isnan(Ai(k.aiXVal)); }
  float Ao(std::uint8_t n) const { return n ? GetAnalogOutput(block, n) : 0.0f; }
  void SetAo(std::uint8_t n, float x) const {
    if (n) SetAnalogOutput(block, n, x);
  }
  std::uint16_t Do(std::uint8_t n) const { return n ? GetDigitalOutput(block, n) : 0; }
  void SetDo(std::uint8_t n, std::uint16_t x) const {
    if (n) SetDigitalOutput(block, n, x);
  }
  float Fp(std::uint8_t n) const { return n ? GetFloatParam(block, n) : 0.0f; }
  std::int16_t Ip(std::uint8_t n, std::int16_t lo, std::int16_t hi) const {
    return n ? NearestInRow(GetIntParam(block, n), lo, hi) : lo;
  }
  std::int16_t Cfg(std::uint8_t n, std::int16_t lo, std::int16_t hi) const {
    return NearestInRow(GetIntConfig(block, n), lo, hi);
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

float TimeStepOf(const Gen& g) {
  const float t = SampleTimeOf(g.block);
  return g.Turbo() == 0 ? t / 60.0f : t;
}
std::uint16_t StartDelayOf(const Gen& g) { return fconv::SatToUInt16(0.8f / SampleTimeOf(g.block) + 0.5f); }
std::uint32_t TicksOf(float elapsed, float step) { return fconv::SatToUInt32(elapsed / step + 0.5f); }
std::uint32_t AddTick(std::uint32_t t) { return t == 0xFFFFFFFFu ? t : t + 1; }

// ---- segment values ------------------------------------------------------------------

float SegTime(const ProgramDataLink& l, int n) { return l ? l.Time(n % SEGMENTS_PER_BLOCK) : NO_VALUE_F; }
float SegEnd(const ProgramDataLink& l, int n) { return l ? l.Value(n % SEGMENTS_PER_BLOCK) : 0.0f; }
int SegType(const ProgramDataLink& l, int n) { return l ? l.SegmentType(n % SEGMENTS_PER_BLOCK) : 0; }

// Start value of segment n of block l: "Wp 0" at 0, else the end setpoint of
// the segment before, across a block boundary through the checked prevBlock.
float SegStartValue(const Gen& g, const ProgramDataLink& l, int n) {
  if (n <= 0 || !l) return g.StartParam();
  const int i = n % SEGMENTS_PER_BLOCK;
  if (i > 0) return l.Value(i - 1);
  const ProgramDataLink p = g.ChainBlock(l.PrevBlock());
  return p ? p.Value(SEGMENTS_PER_BLOCK - 1) : g.StartParam();
}

float SegDuration(const Gen& g, const ProgramDataLink& l, int n) {
  const float time = SegTime(l, n);
  if (IsEndMarker(time)) return 0.0f;
  if (!g.k.analog) return std::isfinite(time) ? time : 0.0f;
  return ProgSegmentDuration(SegType(l, n), time, SegEnd(l, n), SegStartValue(g, l, n));
}

// Step segments jump to their end setpoint at their start.
bool IsStep(const Gen& g, const ProgramDataLink& l, int n) {
  if (!g.k.analog) return false;
  if (l && l.type == APRGD2_TYPE) return IsStepSegment(SegType(l, n));
  return g.WMode() == 1;
}

// ---- the program walk -------------------------------------------------------------------

// Counts the program from segment `last` of block `first` on. Blocks met are
// marked; the marks of exactly the blocks marked here are cleared at the end,
// whatever the walk found.
std::uint16_t ProgramWalk(Gen& g, std::int16_t& last, float& total, std::int16_t first) {
  if (first == 0) return 0;
  std::int16_t marked[MAX_WALK];
  int count = 0;
  std::uint16_t status = 0;
  bool endFound = false, isFirst = true;
  std::int16_t prev = 0, b = first;
  while (count < MAX_WALK) {
    const ProgramDataLink l = g.ChainBlock(b);
    if (!l) {
      if (!endFound) status = 1;
      break;
    }
    if (l.Visited()) {
      if (!endFound) status = 2;
      break;
    }
    if (!endFound) {
      if (isFirst) {
        int i = last < 0 ? 0 : last;
        do {
          if (IsEndMarker(SegTime(l, i))) break;
          total += SegDuration(g, l, i);
          ++i;
        } while (i % SEGMENTS_PER_BLOCK != 0);
        last = static_cast<std::int16_t>(i - 1);
      } else {
        total += l.SumTime();
        last = static_cast<std::int16_t>(last + l.UsedSegments());
        l.SetPrevBlock(prev);
      }
      l.SetChanged(0);
      if (l.EndInBlock()) endFound = true;
    } else if (!isFirst) {
      l.SetPrevBlock(prev);
    }
    l.SetVisited(1);
    marked[count++] = b;
    const std::int16_t next = l.NextBlock();
    if (l.ChainEnd() || next == 0) break;
    prev = b;
    b = next;
    isFirst = false;
  }
  for (int i = 0; i < count; ++i)
    if (const ProgramDataLink l = ProgramDataLink::Open(marked[i])) l.SetVisited(0);
  return status;
}

// status 1 when the block is missing or of another type.
bool CheckBlock(Gen& g, const ProgramDataLink& l) {
  if (l) return true;
  g.w.status = 1;
  return false;
}

// dataBlock := the block of segment n, from "DBlock" on.
void SelectBlock(Gen& g, int n) {
  g.w.dataBlock = g.FirstBlock();
  if (g.w.dataBlock == 0) {
    g.w.status = 1;
    return;
  }
  for (int s = n / SEGMENTS_PER_BLOCK; s > 0; --s) {
    const ProgramDataLink l = g.ChainBlock(g.w.dataBlock);
    if (!CheckBlock(g, l)) return;
    const std::int16_t next = l.NextBlock();
    if (!CheckBlock(g, g.ChainBlock(next))) return;
    g.w.dataBlock = next;
  }
}

int LimitToLast(const Gen& g, int n) {
  const int last = g.w.lastSegment < 0 ? 0 : g.w.lastSegment;
  return n < 0 ? 0 : (n > last ? last : n);
}

// Program time at which segment n begins.
float SegmentStartTime(Gen& g, int n) {
  n = LimitToLast(g, n);
  float t = 0.0f;
  int seg = 0;
  ProgramDataLink l = g.ChainBlock(g.FirstBlock());
  while (l && n - seg >= SEGMENTS_PER_BLOCK) {
    t += l.SumTime();
    seg += SEGMENTS_PER_BLOCK;
    l = g.ChainBlock(l.NextBlock());
  }
  if (!CheckBlock(g, l)) return t;
  for (int i = seg; i < n; ++i) t += SegDuration(g, l, i);
  return t;
}

// Segment in which program time t lies; sets segElapsed and segTicks.
int SegmentAtTime(Gen& g, float t) {
  if (!(t > 0.0f)) t = 0.0f;
  const int last = g.w.lastSegment < 0 ? 0 : g.w.lastSegment;
  float start = 0.0f;
  int seg = 0;
  ProgramDataLink l = g.ChainBlock(g.FirstBlock());
  while (l && !l.EndInBlock() && seg + SEGMENTS_PER_BLOCK <= last && start + l.SumTime() <= t) {
    start += l.SumTime();
    seg += SEGMENTS_PER_BLOCK;
    l = g.ChainBlock(l.NextBlock());
  }
  if (!CheckBlock(g, l)) return seg;
  int n = seg;
  for (; n < last; ++n) {
    const float d = SegDuration(g, l, n);
    if (t < start + d || (n + 1) % SEGMENTS_PER_BLOCK == 0) break;
    start += d;
  }
  g.w.segElapsed = t - start;
  g.w.segTicks = TicksOf(g.w.segElapsed, g.w.timeStep);
  return n;
}

void SetRest(Gen& g) { g.SetAo(g.k.aoTRest, g.w.status == 2 ? ENDLESS_REST : g.w.netTotal - g.Ao(g.k.aoTNetto)); }

void RampFrom(Gen& g, float from) {
  g.w.rampStart = from;
  g.w.rampDelta = g.Ao(g.k.aoWEnd) - from;
  g.w.rampDuration = g.w.segDuration - g.w.segElapsed;
  g.w.rampTicks = 0;
  g.w.rampElapsed = 0.0f;
}

// ---- reset, time keeping -------------------------------------------------------------

float SelectedProgram(const Gen& g) {
  float p = g.v.progNoFromInput ? g.Ai(g.k.aiProgNo) : g.v.operatorProgram;
  if (!(p >= 1.0f)) p = 1.0f;
  if (p > g.RecMax()) p = g.RecMax();
  return p;
}

void ProgReset(Gen& g) {
  const float p = SelectedProgram(g);
  if (p != g.Ao(g.k.aoProgNo) || g.Do(g.k.doReset) == 0) {
    g.SetAo(g.k.aoProgNo, p);
    g.w.startDelay = StartDelayOf(g);
  }
  g.SetDo(g.k.doReset, 1);
  g.SetDo(g.k.doEnd, 0);
  g.w.grossUnits = 0.0f;
  g.w.grossTicks = 0;
  g.SetAo(g.k.aoTBrutt, 0.0f);
  g.w.segElapsed = g.w.segStartTime = 0.0f;
  g.SetAo(g.k.aoTRest, 0.0f);
  g.SetAo(g.k.aoTNetto, 0.0f);
  g.w.segTicks = 0;
  g.SetAo(g.k.aoWEnd, g.StartParam());
  g.w.value = g.StartParam();
  g.w.segment = 0;
}

void GrossTime(Gen& g) {
  g.w.grossTicks = static_cast<std::uint16_t>(g.w.grossTicks == 0xFFFF ? 0xFFFF : g.w.grossTicks + 1);
  if (g.w.grossTicks >= 1.0f / g.w.timeStep) {
    g.w.grossUnits += 1.0f;
    g.w.grossTicks = 0;
  } else {
    g.SetAo(g.k.aoTBrutt, g.w.grossTicks * g.w.timeStep + g.w.grossUnits);
  }
}

void Advance(Gen& g) {
  GrossTime(g);
  if (g.w.state == 5 && g.Di(g.k.diHalt) == 0 && g.w.segDuration != 0.0f) {
    g.w.segTicks = AddTick(g.w.segTicks);
    g.w.segElapsed = static_cast<float>(g.w.segTicks) * g.w.timeStep;
    g.SetAo(g.k.aoTNetto, g.w.segStartTime + g.w.segElapsed);
    g.w.rampTicks = AddTick(g.w.rampTicks);
    g.w.rampElapsed = static_cast<float>(g.w.rampTicks) * g.w.timeStep;
  }
  SetRest(g);
}

// Next segment; the next data block at every tenth one. An endless program
// counts on from 0 before the 16-bit segment number would wrap.
void NextSegment(Gen& g) {
  if (g.w.status == 2 && g.w.segment >= MAX_SEGMENT) {
    g.w.segment = 0;
    g.w.dataBlock = g.FirstBlock();
    if (g.w.dataBlock == 0) g.w.status = 1;
  } else {
    g.w.segment = static_cast<std::uint16_t>(g.w.segment + 1);
    if (g.w.segment % SEGMENTS_PER_BLOCK == 0) {
      const ProgramDataLink l = g.Current();
      const std::int16_t next = l ? l.NextBlock() : 0;
      if (g.ChainBlock(next))
        g.w.dataBlock = next;
      else
        g.w.status = 1;
    }
  }
  g.w.segElapsed = 0.0f;
  g.w.segTicks = 0;
  g.w.segStartTime = g.Ao(g.k.aoTNetto);
  g.w.segDuration = SegDuration(g, g.Current(), g.w.segment);
}

void PatternOrSetpointFromSegment(Gen& g) {
  if (g.k.analog) return;
  g.w.value = g.Do(g.k.doReset) ? g.StartParam() : SegEnd(g.Current(), g.w.segment);
}

std::uint16_t EndProgram(Gen& g) {
  g.SetDo(g.k.doEnd, 1);
  if (g.PEnd() != 1) g.SetDo(g.k.doRun, 0);
  g.SetAo(g.k.aoTRest, 0.0f);
  g.SetAo(g.k.aoTNetto, g.w.netTotal);
  if (g.k.analog) {
    g.w.value = g.Ao(g.k.aoWEnd);
  } else {
    g.w.value = SegEnd(g.Current(), g.w.segment);
  }
  g.w.segment = static_cast<std::uint16_t>(g.w.segment + 1);
  return 7;
}

std::uint16_t SegmentStep(Gen& g) {
  const bool complete = g.w.segDuration - g.w.timeStep / 2.0f <= g.w.segElapsed;
  const bool last = g.w.segment >= g.w.lastSegment && g.w.status != 2;
  if (!g.k.analog) {
    if (complete) {
      if (last) return EndProgram(g);
      if (g.w.state != 6) NextSegment(g);
    }
    PatternOrSetpointFromSegment(g);
    return 5;
  }
  std::uint16_t result = 5;
  if (complete && g.w.state != 6) {
    ProgramDataLink l = g.Current();
    g.w.value = SegEnd(l, g.w.segment);
    const bool waits = l && l.type == APRGD2_TYPE && IsWaitSegment(SegType(l, g.w.segment));
    if (waits && (g.w.state != 11 || g.Do(g.k.doRun) == 0)) {
      g.v.runCommand = 0;
      g.SetDo(g.k.doRun, 0);
      return 11;
    }
    if (last) return EndProgram(g);
    NextSegment(g);
    l = g.Current();
    g.SetAo(g.k.aoWEnd, SegEnd(l, g.w.segment));
    RampFrom(g, g.w.value);
  }
  const ProgramDataLink l = g.Current();
  if (g.WMode() == 0 && g.w.rampDuration != 0.0f &&
      !(l && l.type == APRGD2_TYPE && IsStepSegment(SegType(l, g.w.segment))))
    g.w.value = g.w.rampElapsed * g.w.rampDelta / g.w.rampDuration + g.w.rampStart;
  else
    g.w.value = g.Ao(g.k.aoWEnd);
  return result;
}

// ---- preset ------------------------------------------------------------------------------

void Preset(Gen& g) {
  g.SetDo(g.k.doEnd, 0);
  g.SetDo(g.k.doReset, 0);
  g.SetDo(g.k.doPreset, 1);
  const int last = g.w.lastSegment < 0 ? 0 : g.w.lastSegment;
  if (g.PMode() == 1) {
    float t = g.v.presetValue;
    if (!(t > 0.0f)) t = 0.0f;
    if (t > g.w.netTotal) t = g.w.netTotal;
    g.SetAo(g.k.aoTNetto, t);
    g.w.segment = static_cast<std::uint16_t>(SegmentAtTime(g, t));
    SelectBlock(g, g.w.segment);
    g.w.segStartTime = t - g.w.segElapsed;
  } else {
    if (g.v.presetValue <= last + 1) {
      const std::int32_t n = fconv::TruncToInt32(g.v.presetValue) - 1;
      g.w.segment = static_cast<std::uint16_t>(n < 0 ? 0 : n);
      SelectBlock(g, g.w.segment);
      g.w.segStartTime = SegmentStartTime(g, g.w.segment);
      g.SetAo(g.k.aoTNetto, g.w.segStartTime);
      g.w.segElapsed = 0.0f;
    } else {
      g.w.segment = static_cast<std::uint16_t>(last);
      SelectBlock(g, g.w.segment);
      g.SetAo(g.k.aoTNetto, g.w.netTotal);
      g.w.segElapsed = SegDuration(g, g.Current(), g.w.segment);
      g.w.segStartTime = g.w.netTotal - g.w.segElapsed;
    }
    g.w.segTicks = TicksOf(g.w.segElapsed, g.w.timeStep);
  }
  SetRest(g);
  const ProgramDataLink l = g.Current();
  g.w.segDuration = SegDuration(g, l, g.w.segment);
  GrossTime(g);
  if (g.k.analog) {
    g.SetAo(g.k.aoWEnd, SegEnd(l, g.w.segment));
    g.w.rampStart = SegStartValue(g, l, g.w.segment);
    g.w.rampDelta = g.Ao(g.k.aoWEnd) - g.w.rampStart;
    g.w.rampDuration = g.w.segDuration;
    g.w.rampElapsed = g.w.segElapsed;
    g.w.rampTicks = g.w.segTicks;
  }
}

// ---- search (APROG) ----------------------------------------------------------------------

// 0 rising, 1 falling, 2 flat.
std::uint16_t SegmentSlope(Gen& g, int n) {
  SelectBlock(g, n);
  const ProgramDataLink l = g.Current();
  const float s = SegStartValue(g, l, n), e = SegEnd(l, n);
  return e > s ? 0 : (e < s ? 1 : 2);
}

bool SearchInSegment(Gen& g, int n, float elapsed) {
  g.w.segment = static_cast<std::uint16_t>(n);
  SelectBlock(g, n);
  const ProgramDataLink l = g.Current();
  const float end = SegEnd(l, n);
  g.SetAo(g.k.aoWEnd, end);
  const float s = SegStartValue(g, l, n);
  const float duration = SegDuration(g, l, n);
  const bool wired = g.XValGiven();
  const float x = g.Ai(g.k.aiXVal);
  const bool outside = !wired || x < std::fmin(s, end) || x > std::fmax(s, end);
  bool found = true;
  if (g.SMode() == 2) {
    g.w.segElapsed = elapsed;
    g.w.value = s;
  } else if (IsStep(g, l, n)) {
    g.w.segElapsed = 0.0f;
    g.w.value = end;
    if (g.TPrio() == 0 && outside) found = false;
  } else if (g.TPrio() == 1) {
    g.w.segElapsed = elapsed;
    const float slope = duration != 0.0f ? (end - s) / duration : 1.0f;
    g.w.value = wired ? x : s + slope * elapsed;
  } else if (!wired) {
    g.w.segElapsed = 0.0f;
    g.w.value = s;
    found = false;
  } else if (end == s) {
    g.w.segElapsed = 0.0f;
    g.w.value = s;
    found = x == s;
  } else if (duration == 0.0f) {
    g.w.segElapsed = 0.0f;
    g.w.value = end;
    found = !outside;
  } else {
    const float at = (x - s) / ((end - s) / duration);
    if (!(at >= 0.0f)) {
      g.w.segElapsed = 0.0f;
      g.w.value = s;
      found = false;
    } else if (at <= duration) {
      g.w.segElapsed = at;
      g.w.value = x;
    } else {
      g.w.segElapsed = duration;
      g.w.value = end;
      found = false;
    }
  }
  if (!std::isfinite(g.w.segElapsed)) g.w.segElapsed = 0.0f;
  g.w.segTicks = TicksOf(g.w.segElapsed, g.w.timeStep);
  g.w.segDuration = duration;
  g.w.segStartTime = SegmentStartTime(g, n);
  g.SetAo(g.k.aoTNetto, g.w.segStartTime + g.w.segElapsed);
  SetRest(g);
  RampFrom(g, g.w.value);
  return found;
}

void EndSearch(Gen& g) {
  g.v.searchStarted = 0;
  g.v.searchCommand = 0;
}

void Search(Gen& g) {
  const int n = g.w.segment;
  const std::int16_t mode = g.SMode();
  // Without a process value there is nothing to look for in other segments:
  // the search stays in its own (a start never skips segments).
  if (mode == 0 || (mode == 1 && (g.TPrio() == 1 || !g.XValGiven()))) {
    SearchInSegment(g, n, g.w.segElapsed);
    return EndSearch(g);
  }
  if (mode == 2) {
    if (g.Ao(g.k.aoTNetto) == 0.0f) SearchInSegment(g, n, g.w.segElapsed);
    return EndSearch(g);
  }
  const int last = g.w.lastSegment < 0 ? 0 : g.w.lastSegment;
  if (g.v.searchStarted == 0) {
    g.v.searchStarted = 1;
    std::uint16_t slope = SegmentSlope(g, n);
    if (slope == 2) {
      const bool inner = n > 0 && n < last;
      const std::uint16_t before = n > 0 ? SegmentSlope(g, n - 1) : 2;
      const std::uint16_t after = n < last ? SegmentSlope(g, n + 1) : 2;
      if ((inner && before != after) || before == 2) {
        SearchInSegment(g, n, g.w.segElapsed);
        return EndSearch(g);
      }
      slope = n == 0 ? after : before;
    }
    SelectBlock(g, n);
    g.v.searchSlope = slope;
    const float x = g.Ai(g.k.aiXVal), end = SegEnd(g.Current(), n);
    g.v.searchDirection = static_cast<std::int16_t>((slope == 0 && x < end) || (slope == 1 && x > end) ? -1 : 1);
  }
  if (SearchInSegment(g, n, g.w.segElapsed)) return EndSearch(g);
  const int next = n + g.v.searchDirection;
  if (next < 0 || next > last) return EndSearch(g);
  const std::uint16_t slope = SegmentSlope(g, next);
  if (slope == 2 || slope == g.v.searchSlope) {
    g.w.segment = static_cast<std::uint16_t>(next);
    SelectBlock(g, next);
    return;
  }
  SelectBlock(g, n);
  g.w.segment = static_cast<std::uint16_t>(n);
  EndSearch(g);
}

// ---- power-up ------------------------------------------------------------------------------

void ClockNow(std::uint16_t out[7]) {
  out[0] = SystemRecord[SR_HOUR];
  out[1] = SystemRecord[SR_MINUTE];
  out[2] = SystemRecord[SR_SECOND];
  out[3] = SystemRecord[SR_DAY];
  out[4] = SystemRecord[SR_MONTH];
  out[5] = static_cast<std::uint16_t>(SystemRecord[SR_YEAR] % 100);
  out[6] = SystemRecord[SR_WEEKDAY];
}

void PlaceAtTime(Gen& g, float t) {
  g.SetAo(g.k.aoTNetto, t);
  g.w.segment = static_cast<std::uint16_t>(SegmentAtTime(g, t));
  SelectBlock(g, g.w.segment);
  g.w.segStartTime = t - g.w.segElapsed;
  const ProgramDataLink l = g.Current();
  g.w.segDuration = SegDuration(g, l, g.w.segment);
  if (g.k.analog) {
    g.SetAo(g.k.aoWEnd, SegEnd(l, g.w.segment));
    RampFrom(g, SegStartValue(g, l, g.w.segment));
    g.w.rampDuration = g.w.segDuration;
    g.w.rampElapsed = g.w.segElapsed;
    g.w.rampTicks = g.w.segTicks;
  }
}

void PlaceAtEnd(Gen& g) {
  const int last = g.w.lastSegment < 0 ? 0 : g.w.lastSegment;
  g.w.segment = static_cast<std::uint16_t>(last);
  SelectBlock(g, last);
  const ProgramDataLink l = g.Current();
  g.w.segDuration = g.w.segElapsed = SegDuration(g, l, last);
  g.w.segTicks = TicksOf(g.w.segElapsed, g.w.timeStep);
  g.SetAo(g.k.aoTNetto, g.w.netTotal);
  g.w.segStartTime = g.w.netTotal - g.w.segElapsed;
  g.SetAo(g.k.aoTRest, 0.0f);
  g.SetAo(g.k.aoWEnd, SegEnd(l, last));
  g.w.value = SegEnd(l, last);
  g.w.rampStart = g.w.value;
  g.w.rampDelta = g.w.rampDuration = g.w.rampElapsed = 0.0f;
  g.w.rampTicks = 0;
}

void PowerUp(Gen& g) {
  if (g.w.state != 5) return;
  const std::int16_t rule = g.PwrUp();
  const bool xWired = g.AiWired(g.k.aiXVal);
  if (rule == 1) {
    if (g.k.analog && xWired) g.v.searchCommand = 1;
    return;
  }
  if (rule != 2) return;
  const float d = ProgramClockElapsed(g.w.clock, static_cast<std::uint16_t>(g.Turbo()));
  const float target = g.Ao(g.k.aoTNetto) + d;
  ProgramDataLink l = g.Current();
  if (g.k.analog && l && l.type == APRGD2_TYPE) {
    // A waiting segment on the way stops the program there, completed.
    float t = g.w.segStartTime;
    int n = g.w.segment;
    std::int16_t b = g.w.dataBlock;
    for (int steps = 0; steps <= MAX_SEGMENT && n <= g.w.lastSegment; ++steps) {
      l = g.ChainBlock(b);
      if (!l) break;
      const float dur = SegDuration(g, l, n);
      if (IsWaitSegment(SegType(l, n))) {
        g.w.segment = static_cast<std::uint16_t>(n);
        g.w.dataBlock = b;
        g.w.segElapsed = g.w.segDuration = dur;
        g.w.segTicks = TicksOf(dur, g.w.timeStep);
        g.w.segStartTime = t;
        g.SetAo(g.k.aoTNetto, t + dur);
        g.w.value = SegEnd(l, n);
        g.SetAo(g.k.aoWEnd, g.w.value);
        g.w.rampStart = SegStartValue(g, l, n);
        g.w.rampDelta = g.w.value - g.w.rampStart;
        g.w.rampDuration = g.w.rampElapsed = dur;
        g.w.rampTicks = g.w.segTicks;
        SetRest(g);
        return;
      }
      if (t + dur > target) break;
      t += dur;
      ++n;
      if (n % SEGMENTS_PER_BLOCK == 0) b = l.NextBlock();
    }
  }
  if (target > g.w.netTotal && g.w.status != 2) {
    PlaceAtEnd(g);
    return;
  }
  PlaceAtTime(g, target);
  SetRest(g);
  if (g.k.analog && xWired) g.v.searchCommand = 1;
}

// ---- the state machine ---------------------------------------------------------------------

bool EmptyOrUnusable(const Gen& g) {
  const std::int16_t first = g.FirstBlock();
  const ProgramDataLink l = ProgramDataLink::Open(first);
  return !l || IsEndMarker(l.Time(0));
}

std::uint16_t NextState(Gen& g, std::uint16_t s) {
  std::uint16_t result = s;
  const std::uint16_t searchInput = g.Di(g.k.diSearch);
  if (g.FKey() == 2 && g.Do(g.k.doFkey) == 1) {
    if ((s == 3 || s == 1) && g.Do(g.k.doRun) == 0)
      g.v.runCommand = 1;
    else if (s == 7)
      s = result = 3;
    else
      g.v.runCommand = g.Do(g.k.doRun) ? 0 : 1;
  }
  g.SetDo(g.k.doRun, g.DiWired(g.k.diRun) ? g.Di(g.k.diRun) : (g.v.runCommand ? 1 : 0));
  const bool resetWired = g.DiWired(g.k.diReset);
  const bool presetWired = g.DiWired(g.k.diPreset);
  if (g.Di(g.k.diReset) == 1 || (g.v.resetCommand == 1 && !resetWired)) {
    g.v.resetCommand = 0;
    result = 3;
  } else if (EmptyOrUnusable(g)) {
    result = 3;
  } else if ((g.Di(g.k.diPreset) == 1 || (g.v.presetRequest == 1 && !presetWired)) && g.w.status != 1) {
    g.v.presetRequest = 0;
    if (g.Di(g.k.diPreset) == 1) {
      const float p = g.Ai(g.k.aiPSet);
      g.v.presetValue = std::isnan(p) ? 0.0f : p;
    }
    result = 6;
  } else if (g.k.analog &&
             ((searchInput == 1 && (g.SMode() != 1 || g.v.prevSearchInput == 0)) || g.v.searchCommand == 1) &&
             s != 10 && g.Do(g.k.doEnd) == 0 && g.w.status != 1) {
    g.w.savedState = s;
    g.v.searchCommand = 1;
    result = 10;
  } else if (g.Do(g.k.doRun) == 0 && s == 5) {
    result = 2;
  } else if (g.Do(g.k.doRun) == 1 && s == 1) {
    result = 4;
  } else if (g.Do(g.k.doRun) == 1 && s == 2) {
    result = 5;
  }
  g.v.prevSearchInput = searchInput;
  return result;
}

// Back to the program's beginning, reset, with "DBlock" read again. Output
// "run" is left to the caller: the end with "PEnd" 1 keeps it, so that a
// program whose run input or command stays on repeats without a gap.
void ResetKeepingRun(Gen& g) {
  ProgReset(g);
  g.w.state = 1;
  g.w.dataBlock = g.FirstBlock();
}

void ResetToBeginning(Gen& g) {
  ResetKeepingRun(g);
  g.SetDo(g.k.doRun, 0);
}

void RunStateMachine(Gen& g) {
  g.w.timeStep = TimeStepOf(g);
  if (g.w.state == 0) {
    g.w.state = g.w.savedState;
    PowerUp(g);
  }
  g.w.state = NextState(g, g.w.state);
  ClockNow(g.w.clock);
  g.SetDo(g.k.doPreset, 0);
  switch (g.w.state) {
    case 1: ProgReset(g); break;
    case 2:
      g.SetDo(g.k.doRun, 0);
      GrossTime(g);
      break;
    case 4:
      g.SetDo(g.k.doEnd, 0);
      g.SetDo(g.k.doReset, 0);
      if (!g.k.analog) {
        g.w.segment = 0;
        g.w.dataBlock = g.FirstBlock();
        g.w.segDuration = SegDuration(g, g.Current(), 0);
        g.w.value = SegEnd(g.Current(), 0);
      }
      if (g.w.status == 0 || g.w.status == 2) {
        if (g.k.analog) g.v.searchCommand = 1;
        g.w.state = 5;
      } else {
        g.w.state = 1;
        g.SetDo(g.k.doRun, 0);
      }
      break;
    case 5:
      Advance(g);
      g.w.state = SegmentStep(g);
      break;
    case 6:
      Preset(g);
      g.w.state = SegmentStep(g);
      break;
    case 7:
      g.SetDo(g.k.doEnd, 1);
      if (g.PEnd() == 1) {
        ResetKeepingRun(g);
      } else {
        g.v.runCommand = 0;
        if (g.PEnd() == 2) ResetToBeginning(g);
      }
      break;
    case 10:
      if (!g.k.analog) {
        ResetToBeginning(g);
        break;
      }
      Search(g);
      GrossTime(g);
      if (g.v.searchCommand == 0) {
        if ((g.w.savedState == 3 || g.w.savedState == 1) && g.Do(g.k.doRun) == 0) {
          g.w.state = 2;
          g.SetDo(g.k.doReset, 0);
        } else {
          g.w.state = g.w.savedState;
        }
      }
      break;
    case 11:
      if (!g.k.analog) {
        ResetToBeginning(g);
        break;
      }
      GrossTime(g);
      g.w.state = SegmentStep(g);
      break;
    default: ResetToBeginning(g); break;
  }
}

// When the current data block reports a change: the rest of the program is
// counted anew from the current segment.
std::uint16_t DataChanged(Gen& g) {
  const ProgramDataLink cur = g.Current();
  g.w.segDuration = SegDuration(g, cur, g.w.segment);
  g.w.lastSegment = static_cast<std::int16_t>(g.w.segment);
  g.w.netTotal = g.w.segStartTime;
  // Clear the marks from "DBlock" to dataBlock; a chain rewired into a ring
  // without dataBlock ends after every block was seen once.
  bool seen[BLOCK_TABLE_SIZE] = {};
  std::int16_t b = g.FirstBlock();
  bool reached = false;
  for (int steps = 0; steps < MAX_WALK; ++steps) {
    const ProgramDataLink l = g.ChainBlock(b);
    if (!l || seen[b]) break;
    seen[b] = true;
    l.SetChanged(0);
    if (b == g.w.dataBlock) {
      reached = true;
      break;
    }
    b = l.NextBlock();
  }
  if (!reached) return 1;
  g.w.status = 0;
  const std::uint16_t status = ProgramWalk(g, g.w.lastSegment, g.w.netTotal, g.w.dataBlock);
  g.w.status = status;
  SetRest(g);
  if (g.k.analog && g.w.segElapsed <= g.w.segDuration) {
    g.SetAo(g.k.aoWEnd, SegEnd(g.Current(), g.w.segment));
    RampFrom(g, g.w.value);
  }
  return status;
}

// ---- selector, text and master links ----------------------------------------------------

void SetSlotI16(const Gen& g, int area, int i, std::int16_t v) { le::StoreI16(g.priv, area + 2 * i, v); }

void CollectLinks(Gen& g) {
  for (int i = 0; i < SELECTOR_SLOTS; ++i) SetSlotI16(g, g.k.priv.selectorBlocks, i, 0);
  for (int i = 0; i < TEXT_SLOTS; ++i) SetSlotI16(g, g.k.priv.textBlocks, i, 0);
  int slot = SELECTOR_SLOTS - 1;
  g.v.deepestRef = static_cast<std::uint32_t>(slot);
  std::int16_t at = g.block;
  std::int16_t input = g.k.aiDBlock;
  std::uint16_t wantOutput = 1;
  for (int n = 0; n < SELECTOR_SLOTS; ++n) {
    std::uint16_t src = 0, out = 0;
    if (FindInputSource(at, input, &src, &out) != SELV2_TYPE || out != wantOutput) break;
    if (!LiveBlockOfType(src, SELV2_TYPE)) break;
    SetSlotI16(g, g.k.priv.selectorBlocks, slot, static_cast<std::int16_t>(src));
    g.v.deepestRef = static_cast<std::uint32_t>(slot);
    --slot;
    at = static_cast<std::int16_t>(src);
    input = 5;
    wantOutput = 2;
  }
  at = g.block;
  input = g.k.aiProgNo;
  std::int16_t firstText = 0;
  for (int n = 0; n < TEXT_SLOTS; ++n) {
    std::uint16_t src = 0, out = 0;
    if (FindInputSource(at, input, &src, &out) != TEXT_TYPE || !LiveBlockOfType(src, TEXT_TYPE)) break;
    SetSlotI16(g, g.k.priv.textBlocks, n, static_cast<std::int16_t>(src));
    if (n == 0) firstText = static_cast<std::int16_t>(src);
    at = static_cast<std::int16_t>(src);
    input = 2;
  }
  g.v.progNoFromInput = g.AiWired(g.k.aiProgNo) && (firstText == 0 || AnalogInputConnected(firstText, 1)) ? 1 : 0;
}

// The shown generator: the page's shownBlock when it is a live generator,
// else the block itself.
std::int16_t ShownBlock(const Gen& g) {
  const std::int16_t s = le::LoadI16(g.priv, program_page::kShownBlock);
  return (s >= 100 && s <= MAX_BLOCK && ProgramKindOf(s)) ? s : g.block;
}

void MasterLink(Gen& g) {
  const bool wired = g.AiWired(g.k.aiSlavNo);
  bool linked = false;
  if (wired) {
    const std::int16_t s = ProgramBlockFromValue(g.Ai(g.k.aiSlavNo), APROG_TYPE, DPROG_TYPE);
    const ProgramKind* sk = ProgramKindOf(s);
    if (sk && s != g.block) {
      unsigned char* sp = PrivateWordBytes(s);
      le::StoreI16(sp, sk->priv.masterBlock, g.v.masterBlock != 0 ? g.v.masterBlock : g.block);
      linked = true;
    }
  }
  le::StoreU8(g.priv, program_page::kNotHead, (g.v.masterBlock != 0 || !linked) ? 1 : 0);
}

// ---- page -------------------------------------------------------------------------------------

void PageInit(Gen& g) {
  ProgramPageRecord r = g.Page();
  std::memset(g.priv, 0, program_page::kSize);
  r.Head().SetType(static_cast<std::int16_t>(g.k.type));
  unsigned char* text = nullptr;
  if (GetBlockTextPtr(g.block, 1, &text)) r.Head().SetName(text);
  le::StoreI16(g.priv, program_page::kShownBlock, g.block);
  const std::uint32_t listWord =
      static_cast<std::uint32_t>(InstanceWord(g.block)) +
      static_cast<std::uint32_t>((g.priv + g.k.priv.programBlockList - InstanceBytes(g.block)) / 2);
  le::StoreU32(g.priv, program_page::kBlockList1, listWord);
  le::StoreU32(g.priv, program_page::kBlockList2, listWord);
  const std::uint32_t textWord =
      static_cast<std::uint32_t>(InstanceWord(g.block)) +
      static_cast<std::uint32_t>((g.priv + g.k.priv.textBlocks - InstanceBytes(g.block)) / 2);
  le::StoreU32(g.priv, program_page::kTextList, textWord);
  le::StoreU16(g.priv, program_page::kTextListLength, TEXT_SLOTS);
  le::StoreU8(g.priv, program_page::kTimeUnit, static_cast<std::uint8_t>(g.Turbo()));
  r.ProgramStatus().SetPrevious(g.k.prevCommand);
  r.ProgramStatus().SetNext(g.k.nextCommand);
  le::StoreU8(g.priv, program_page::kProgramChanged, 1);
  r.ManualShown().SetMinimum(0);
  r.ManualShown().SetMaximum(1);
  if (!g.k.analog) le::StoreF32(g.priv, program_page::kProcessValue, NO_VALUE_F);
}

std::uint32_t ListWord(const Gen& g) { return le::LoadU32(g.priv, program_page::kBlockList1); }

std::uint8_t ListBlocks(Gen& g, float program);

void CommandRequest(Gen& g, std::int16_t code) {
  switch (code) {
    case 1: g.v.runCommand = 0; break;
    case 2: g.v.runCommand = 1; break;
    case 3: g.v.resetCommand = 1; break;
    case 4:
      if (g.k.analog) g.v.searchCommand = 1;
      break;
    case 9: {
      le::StoreU8(g.priv, program_page::kProgramSelected, 1);
      const float p = g.Page().ProgramNumber().Value();
      g.Page().ListedProgram().SetValue(p);
      le::StoreU8(g.priv, program_page::kProgramChanged, 1);
      g.Page().ListedProgram().SetLocked(ListBlocks(g, p));
      break;
    }
    default: break;
  }
}

// Digits of a pattern: units "do1" .. 100000s "do6"; a digit above 1 counts
// 1. A pattern that is not a number or is negative switches nothing.
void SetPatternOutputs(const Gen& g, float value) {
  std::int32_t pattern = !(value >= 0.0f) ? 0 : fconv::SatToInt32(value);
  for (int i = 0; i < 6; ++i) {
    g.SetDo(static_cast<std::uint8_t>(g.k.doPattern + i), pattern % 10 ? 1 : 0);
    pattern /= 10;
  }
}

void ApplyManual(Gen& g, std::uint16_t manual) { g.SetDo(g.k.doManual, manual ? 1 : 0); }

void ApplyValue(Gen& g, float value) {
  if (g.k.analog) {
    g.SetAo(g.k.aoWp, ClampValue(value, g.W0(), g.W100()));
  } else {
    g.Page().Value().SetValue(value);
    g.w.value = value;
    SetPatternOutputs(g, value);
  }
}

void PageRequests(Gen& g) {
  ProgramPageRecord r = g.Page();
  unsigned char* p = g.priv;
  if (r.PageLink().Committed()) {
    r.PageLink().SetCommitted(0);
    const std::int16_t shown = ShownBlock(g);
    const ProgramKind* sk = ProgramKindOf(shown);
    std::int16_t next = g.block;
    if (sk && AnalogInputConnected(shown, sk->aiSlavNo)) {
      const std::int16_t s = ProgramBlockFromValue(ReadAnalogInput(shown, sk->aiSlavNo), APROG_TYPE, DPROG_TYPE);
      if (s >= 100) next = s;
    }
    le::StoreI16(p, program_page::kShownBlock, next);
    if (next != g.block)
      r.SegmentNumber().SetLocked(1);
    else
      r.SegmentNumber().SetLocked((g.DiWired(g.k.diPreset) || g.PMode() == 1) ? 1 : 0);
    r.Head().SetType(static_cast<std::int16_t>(BlockTypeOf(next)));
    unsigned char* text = nullptr;
    if (GetBlockTextPtr(next, 1, &text)) r.Head().SetName(text);
  }
  if (r.ShownValue().Committed()) {
    r.ShownValue().SetCommitted(0);
    const std::int16_t shown = ShownBlock(g);
    if (unsigned char* sp = PrivateWordBytes(shown)) {
      ProgramPageRecord sr{sp};
      sr.Value().SetValue(r.ShownValue().Value());
      sr.Value().SetCommitted(1);
    }
  }
  if (r.ManualShown().Committed()) {
    r.ManualShown().SetCommitted(0);
    const std::int16_t shown = ShownBlock(g);
    if (unsigned char* sp = PrivateWordBytes(shown)) {
      le::StoreU16(sp, program_page::kManualState, static_cast<std::uint16_t>(r.ManualShown().Value()));
      le::StoreU8(sp, program_page::kManualStateRequest, 1);
    }
  }
  if (r.Value().Committed()) {
    r.Value().SetCommitted(0);
    ApplyValue(g, r.Value().Value());
  }
  if (le::LoadU8(p, program_page::kManualStateRequest)) {
    le::StoreU8(p, program_page::kManualStateRequest, 0);
    ApplyManual(g, le::LoadU16(p, program_page::kManualState));
  }
  const std::uint16_t fkey = r.Head().AhToggle() ? 1 : 0;
  if (g.FKey() == 0)
    g.SetDo(g.k.doFkey, fkey);
  else
    g.SetDo(g.k.doFkey, fkey != g.v.prevFkeyState ? 1 : 0);
  g.v.prevFkeyState = fkey;
  if (r.NetTime().Committed()) {
    r.NetTime().SetCommitted(0);
    g.v.presetValue = r.NetTime().Value();
    g.v.presetRequest = 1;
  }
  if (r.SegmentNumber().Committed()) {
    r.SegmentNumber().SetCommitted(0);
    g.v.presetValue = r.SegmentNumber().Value();
    g.v.presetRequest = 1;
  }
  if (r.ProgramNumber().Committed()) {
    r.ProgramNumber().SetCommitted(0);
    g.v.operatorProgram = r.ProgramNumber().Value();
  }
  if (r.ListedProgram().Committed()) {
    r.ListedProgram().SetCommitted(0);
    ListBlocks(g, r.ListedProgram().Value());
  }
  if (r.ProgramStatus().Committed()) {
    r.ProgramStatus().SetCommitted(0);
    CommandRequest(g, r.ProgramStatus().Value());
  }
}

std::uint8_t Decimals(const Gen& g) { return g.k.analog ? static_cast<std::uint8_t>(g.Ip(g.k.pDp, 0, 3)) : 0; }

void PageFill(Gen& g) {
  ProgramPageRecord r = g.Page();
  unsigned char* p = g.priv;
  r.Head().SetPageClosed(static_cast<std::uint8_t>(g.Di(g.k.diHide)));
  r.Head().SetKeysLocked(static_cast<std::uint8_t>(g.Di(g.k.diLock)));
  r.Head().SetRefreshRequest(1);
  const std::uint16_t manual = g.Do(g.k.doManual);
  le::StoreU16(p, program_page::kManualState, manual);
  r.Value().SetValue(g.k.analog ? g.Ao(g.k.aoWp) : g.w.value);
  r.Value().SetLocked(manual ? 0 : 1);
  if (g.k.analog) {
    r.Value().SetMinimum(g.W0());
    r.Value().SetMaximum(g.W100());
    r.Value().SetDecimals(Decimals(g));
    le::StoreF32(p, program_page::kLimitLow, g.W0());
    le::StoreF32(p, program_page::kLimitHigh, g.W100());
    le::StoreU16(p, program_page::kDecimals, Decimals(g));
  }
  const bool manualBlocked = !g.DiWired(g.k.diManfree) || g.Di(g.k.diManfree) == 0;
  le::StoreU8(p, program_page::kManualBlocked, manualBlocked ? 1 : 0);
  // The shown generator's value and manual state.
  const std::int16_t shown = ShownBlock(g);
  ProgramPageRecord sr{PrivateWordBytes(shown)};
  const ProgramKind* sk = ProgramKindOf(shown);
  const bool own = shown == g.block;
  const ProgramPageRecord& src = own ? r : sr;
  r.ShownValue().SetValue(src.Value().Value());
  r.ShownValue().SetLocked(src.Value().Locked());
  if (sk && sk->analog) {
    r.ShownValue().SetMinimum(src.Value().Minimum());
    r.ShownValue().SetMaximum(src.Value().Maximum());
    r.ShownValue().SetDecimals(NearestInRow(src.Value().Decimals(), 0, 3));
  } else {
    r.ShownValue().SetMinimum(0.0f);
    r.ShownValue().SetMaximum(PATTERN_ROW_MAX);
    r.ShownValue().SetDecimals(0);
  }
  r.ManualShown().SetValue(static_cast<std::int16_t>(le::LoadU16(src.p, program_page::kManualState)));
  r.ManualShown().SetLocked(le::LoadU8(src.p, program_page::kManualBlocked));
  // Segment values and times.
  const ProgramDataLink l = g.Current();
  if (g.k.analog) {
    const bool atStart = g.w.segment == 0;
    le::StoreF32(p, program_page::kSegStartValue, atStart ? g.StartParam() : SegStartValue(g, l, g.w.segment));
    le::StoreF32(p, program_page::kSegEndValue, l ? SegEnd(l, g.w.segment) : 0.0f);
    const bool xWired = g.AiWired(g.k.aiXVal);
    le::StoreF32(p, program_page::kProcessValue, xWired ? g.Ai(g.k.aiXVal) : NO_VALUE_F);
  } else {
    le::StoreF32(p, program_page::kProcessValue, NO_VALUE_F);
  }
  le::StoreF32(p, program_page::kRemaining, g.Ao(g.k.aoTRest));
  const bool presetSeg = g.Do(g.k.doPreset) == 1 && g.PMode() == 0;
  le::StoreF32(p, program_page::kSegRemaining, presetSeg ? NO_VALUE_F : g.Ao(g.k.aoSegRes));
  r.NetTime().SetValue(g.Ao(g.k.aoTNetto));
  // "SegNo" goes one past the last segment at the end; the page shows at most
  // the number of segments (an endless program has no such bound).
  float segMax = 999.0f;
  if (g.w.status != 2) segMax = std::min(segMax, static_cast<float>(std::max(g.w.lastSegment + 1, 0)));
  const float segNo = g.Ao(g.k.aoSegNo);
  r.SegmentNumber().SetValue(fconv::SatToInt16(segNo > segMax ? segMax : segNo));
  r.ProgramNumber().SetValue(static_cast<float>(fconv::TruncToInt32(g.Ao(g.k.aoProgNo))));
  r.ProgramNumber().SetLocked((!g.v.progNoFromInput && g.w.state == 1) ? 0 : 1);
  std::int16_t status = 1;
  if (g.w.status == 1)
    status = 6;
  else if (g.Do(g.k.doReset))
    status = 3;
  else if (g.k.analog && g.v.searchCommand)
    status = 4;
  else if (g.Do(g.k.doRun))
    status = 2;
  r.ProgramStatus().SetValue(status);
  le::StoreU16(p, program_page::kHaltEnd, g.Do(g.k.doEnd) ? 2 : (g.Di(g.k.diHalt) ? 1 : 0));
  if (!own && sk) {
    const unsigned char* sp = sr.p;
    le::StoreF32(p, program_page::kSegRemaining, le::LoadF32(sp, program_page::kSegRemaining));
    le::StoreI16(p, program_page::kSegmentNumber, le::LoadI16(sp, program_page::kSegmentNumber));
    if (sk->analog) {
      le::StoreF32(p, program_page::kSegStartValue, le::LoadF32(sp, program_page::kSegStartValue));
      le::StoreF32(p, program_page::kSegEndValue, le::LoadF32(sp, program_page::kSegEndValue));
      le::StoreF32(p, program_page::kProcessValue, le::LoadF32(sp, program_page::kProcessValue));
    } else {
      le::StoreF32(p, program_page::kProcessValue, NO_VALUE_F);
    }
  }
}

// ---- listing -------------------------------------------------------------------------------

std::uint8_t ListBlocks(Gen& g, float program) {
  const std::int16_t shown = ShownBlock(g);
  const ProgramKind* sk = ProgramKindOf(shown);
  if (!sk) return 1;
  const unsigned char* sp = PrivateWordBytes(shown);
  const std::int16_t recMax = NearestInRow(GetIntParam(shown, sk->pRecMax), 1, 99);
  std::int32_t p = std::isnan(program) ? 1 : fconv::SatToInt32(program);
  if (p < 1) p = 1;
  if (p > recMax) p = recMax;
  std::uint32_t deepest = le::LoadU32(sp, sk->priv.deepestRef);
  if (deepest >= SELECTOR_SLOTS) deepest = SELECTOR_SLOTS - 1;
  const int top = SELECTOR_SLOTS - 1;
  const bool cascade = le::LoadI16(sp, sk->priv.selectorBlocks + 2 * top) != 0;
  float first = 0.0f;
  std::uint8_t result = 1;
  if (cascade) {
    result = 0;
    const int height = top - static_cast<int>(deepest);  // steps from deepest to top
    int steps = p <= 4 ? 0 : (p - 2) / 3;
    int input = p == 1 ? 1 : ((p + 1) % 3) + 2;
    if (steps > height) {
      steps = height;
      input = 4;
    }
    const std::int16_t sel = le::LoadI16(sp, sk->priv.selectorBlocks + 2 * (static_cast<int>(deepest) + steps));
    if (LiveBlockOfType(sel, SELV2_TYPE)) first = ReadAnalogInput(sel, static_cast<std::uint8_t>(input));
  } else {
    first = ReadAnalogInput(shown, sk->aiDBlock);
  }
  const int listArea = g.k.priv.programBlockList;
  // The editor starts its list again only when the listed blocks change: an
  // edit of a segment marks the list request too and keeps its place.
  unsigned char before[2 * PROGRAM_LIST_SLOTS + 4];
  std::memcpy(before, g.priv + listArea, 2 * PROGRAM_LIST_SLOTS);
  std::memcpy(before + 2 * PROGRAM_LIST_SLOTS, g.priv + program_page::kTypedBlockList, 4);
  bool seen[BLOCK_TABLE_SIZE] = {};
  bool typed = g.k.analog;
  int count = 0;
  std::int16_t b = ProgramBlockFromValue(first, sk->dataTypeA, sk->dataTypeB);
  while (b != 0 && count < PROGRAM_LIST_SLOTS - 1 && !seen[b]) {
    seen[b] = true;
    SetSlotI16(g, listArea, count++, b);
    if (BlockTypeOf(b) != APRGD2_TYPE) typed = false;
    b = ProgramBlockFromValue(ReadAnalogInput(b, 1), sk->dataTypeA, sk->dataTypeB);
  }
  for (int i = count; i < PROGRAM_LIST_SLOTS; ++i) SetSlotI16(g, listArea, i, 0);
  le::StoreU32(g.priv, program_page::kTypedBlockList, typed && count > 0 ? ListWord(g) : 0);
  if (std::memcmp(before, g.priv + listArea, 2 * PROGRAM_LIST_SLOTS) != 0 ||
      std::memcmp(before + 2 * PROGRAM_LIST_SLOTS, g.priv + program_page::kTypedBlockList, 4) != 0)
    le::StoreU8(g.priv, program_page::kProgramChanged, 1);
  return result;
}

// ---- para ---------------------------------------------------------------------------------

std::uint8_t Read(Gen& g, std::int16_t code, ParamRequest* req, std::uint16_t* out) {
  unsigned char* d = req->data;
  auto f32 = [&](float x) {
    le::StoreF32(d, 0, x);
    *out = 4;
    return PARAM_OK;
  };
  auto u16 = [&](std::uint16_t x) {
    le::StoreU16(d, 0, x);
    *out = 2;
    return PARAM_OK;
  };
  auto u8 = [&](std::uint8_t x) {
    d[0] = x;
    *out = 1;
    return PARAM_OK;
  };
  const bool hasRecord = g.v.currentRef != 0;
  switch (code) {
    case 0:
      if (!hasRecord) return PARAM_NOT_ADDRESSABLE;
      return u8(static_cast<std::uint8_t>((g.Do(g.k.doRun) ? 1 : 0) | (g.Do(g.k.doEnd) ? 2 : 0) |
                                          (g.Do(g.k.doReset) ? 4 : 0) | (g.w.status == 1 ? 8 : 0) |
                                          (g.w.status == 2 ? 16 : 0)));
    case -2: return f32(g.Ao(g.k.aoProgNo));
    case -3: return f32(g.Ao(g.k.aoTNetto));
    case -4: return f32(g.Ao(g.k.aoTBrutt));
    case -6: return f32(g.Ao(g.k.aoTRest));
    case -8: return f32(g.Ao(g.k.aoSegNo));
    case -11: return f32(g.Ao(g.k.aoSegRes));
    case -300: return f32(g.v.operatorProgram);
    case -304: return f32(g.v.presetValue);
    case -500: return u16(g.v.runCommand);
    case -501: return u16(g.v.resetCommand);
    case -503: return u16(g.Page().Head().AhToggle());
    case -504: return u16(g.Do(g.k.doManual));
    default: break;
  }
  const std::uint8_t haltManual = static_cast<std::uint8_t>((g.Di(g.k.diHalt) ? 1 : 0) | (g.Do(g.k.doManual) ? 2 : 0));
  if (g.k.analog) {
    switch (code) {
      case -1: return hasRecord ? u8(haltManual) : PARAM_NOT_ADDRESSABLE;
      case -5:
      case -305: return f32(g.Ao(g.k.aoWp));
      case -7: return f32(g.Ao(g.k.aoWEnd));
      case -502: return u16(g.v.searchCommand);
      default: return PARAM_UNDEFINED_CODE;
    }
  }
  switch (code) {
    case -1: {
      std::uint8_t bits = 0;
      for (int i = 0; i < 6; ++i)
        if (g.Do(static_cast<std::uint8_t>(g.k.doPattern + i))) bits = static_cast<std::uint8_t>(bits | (1u << i));
      return u8(bits);
    }
    case -9: return hasRecord ? u8(haltManual) : PARAM_NOT_ADDRESSABLE;
    case -305: return f32(g.w.value);
    default: return PARAM_UNDEFINED_CODE;
  }
}

std::uint8_t Command(Gen& g, std::int16_t code, ParamRequest* req) {
  const float f = le::LoadF32(req->data, 0);
  switch (code) {
    case 300:
      if (g.v.progNoFromInput) return PARAM_REFUSED;
      if (!(f >= 1.0f && f <= g.RecMax())) return PARAM_LIMITS;
      g.v.operatorProgram = f;
      return PARAM_OK;
    case 304: {
      if (g.DiWired(g.k.diPreset)) return PARAM_REFUSED;
      const bool ok = g.PMode() == 1 ? (f >= 0.0f && f <= PROG_TIME_MAX) : (f >= 1.0f && f <= 999.0f);
      if (!ok) return PARAM_LIMITS;
      g.v.presetValue = f;
      g.v.presetRequest = 1;
      return PARAM_OK;
    }
    case 305:
      if (g.Do(g.k.doManual) != 1) return PARAM_OK;
      if (g.k.analog) {
        if (!(f >= g.W0() && f <= g.W100())) return PARAM_LIMITS;
        g.SetAo(g.k.aoWp, f);
      } else {
        if (!(f >= 0.0f && f <= PROG_PATTERN_MAX)) return PARAM_LIMITS;
        g.Page().Value().SetValue(f);
        SetPatternOutputs(g, f);
      }
      return PARAM_OK;
    default: break;
  }
  const std::int16_t v = le::LoadI16(req->data, 0);
  if (code == 502 && !g.k.analog) return PARAM_UNDEFINED_CODE;
  if (v != 0 && v != 1) return PARAM_LIMITS;
  const std::uint16_t u = static_cast<std::uint16_t>(v);
  switch (code) {
    case 500:
      if (g.DiWired(g.k.diRun)) return PARAM_REFUSED;
      g.v.runCommand = u;
      return PARAM_OK;
    case 501:
      if (g.DiWired(g.k.diReset)) return PARAM_REFUSED;
      g.v.resetCommand = u;
      return PARAM_OK;
    case 502:
      if (g.DiWired(g.k.diSearch)) return PARAM_REFUSED;
      g.v.searchCommand = u;
      return PARAM_OK;
    case 503: g.Page().Head().SetAhToggle(static_cast<std::uint8_t>(u)); return PARAM_OK;
    case 504:
      if (!g.DiWired(g.k.diManfree) || g.Di(g.k.diManfree) != 1) return PARAM_REFUSED;
      g.SetDo(g.k.doManual, u);
      return PARAM_OK;
    default: return PARAM_UNDEFINED_CODE;
  }
}

const ProgramKind* KindOfType(int type) {
  return type == APROG_TYPE ? &AprogKind : (type == DPROG_TYPE ? &DprogKind : nullptr);
}

}  // namespace

// ---- public -------------------------------------------------------------------------------

const ProgramKind* ProgramKindOf(std::int32_t block) {
  if (block < 1 || block > MAX_BLOCK) return nullptr;
  const ProgramKind* k = KindOfType(BlockTypeOf(static_cast<std::int16_t>(block)));
  if (k == nullptr) return nullptr;
  unsigned char* w = nullptr;
  std::uint16_t count = 0;
  if (!GetPrivateWords(static_cast<std::int16_t>(block), &w, &count) || 2 * count < k->priv.size) return nullptr;
  return k;
}

float ProgramClockElapsed(const std::uint16_t stamp[7], std::uint16_t turbo) {
  std::uint16_t now[7];
  ClockNow(now);
  int days = static_cast<int>(now[6]) - static_cast<int>(stamp[6]);
  if (days < 0) days += 7;
  const float minutes = static_cast<float>((days * 24 - stamp[0] + now[0]) * 60 - stamp[1] + now[1]) +
                        static_cast<float>(static_cast<int>(now[2]) - static_cast<int>(stamp[2])) / 60.0f;
  const float d = minutes < 0.0f ? 0.0f : minutes;
  return turbo == 1 ? d * 60.0f : d;
}

void ProgramGeneratorDerive(std::int16_t block) {
  const ProgramKind* k = ProgramKindOf(block);
  if (!k) return;
  Gen g(*k, block);
  ProgramPageRecord r = g.Page();
  const float recMax = g.RecMax();
  r.ListedProgram().SetMinimum(1.0f);
  r.ListedProgram().SetMaximum(recMax);
  r.ProgramNumber().SetMinimum(1.0f);
  r.ProgramNumber().SetMaximum(recMax);
  r.NetTime().SetMinimum(0.0f);
  r.NetTime().SetMaximum(PROG_TIME_MAX);
  r.SegmentNumber().SetMinimum(1);
  r.SegmentNumber().SetMaximum(999);
  const bool presetWired = g.DiWired(k->diPreset);
  r.NetTime().SetLocked(presetWired || g.PMode() != 1 ? 1 : 0);
  r.SegmentNumber().SetLocked(presetWired || g.PMode() != 0 ? 1 : 0);
  if (!k->analog) {
    r.Value().SetMinimum(0.0f);
    r.Value().SetMaximum(PATTERN_ROW_MAX);
    r.Value().SetDecimals(0);
  }
}

void ProgramGeneratorInit(const ProgramKind& k, std::int16_t block) {
  Gen g(k, block);
  if (g.priv == nullptr || ProgramKindOf(block) != &k) return;
  TakeOverNewConfig(block);
  g.LoadVars();
  if (WarmStart != 1) {
    std::memset(g.Record(0), 0, 2u * k.work.size);
    g.w = Work{};
    g.v.doneIndex = 0;
    g.v.currentRef = 1;
    g.w.timeStep = TimeStepOf(g);
    ProgReset(g);
    g.w.state = 1;
    g.v.prevFkeyState = g.v.searchCommand = g.v.presetRequest = g.v.resetCommand = g.v.runCommand = 0;
    g.v.searchStarted = 0;
    g.v.operatorProgram = 1.0f;
    for (int i = 0; i < PROGRAM_LIST_SLOTS; ++i) SetSlotI16(g, k.priv.programBlockList, i, 0);
    g.w.startDelay = StartDelayOf(g);
    g.v.masterBlock = 0;
    g.StoreWork(0);
  } else {
    g.LoadWork(g.v.doneIndex);
    g.v.currentRef = static_cast<std::uint32_t>(g.v.doneIndex + 1);
    g.w.savedState = g.w.state;
    g.w.state = 0;
    g.StoreWork(g.v.doneIndex);
  }
  g.SetAo(k.aoBlNo, static_cast<float>(block));
  BlockInstanceTable[block].displayArea = g.priv;
  PageInit(g);
  CollectLinks(g);
  g.StoreVars();
  ProgramGeneratorDerive(block);
}

void ProgramGeneratorCalc(const ProgramKind& k, std::int16_t block) {
  Gen g(k, block);
  if (g.priv == nullptr || ProgramKindOf(block) != &k) return;
  g.LoadVars();
  if (g.v.currentRef == 0) return;  // not initialised
  g.LoadWork(g.v.doneIndex);
  PageRequests(g);
  const int current = 1 - g.v.doneIndex;
  g.v.currentRef = static_cast<std::uint32_t>(current + 1);

  // Start delay: the program is counted once when it expires.
  if (g.w.startDelay > 0) {
    --g.w.startDelay;
    if (g.w.startDelay == 0) {
      const std::int16_t n = g.FirstBlock();
      if (n == 0) {
        g.w.status = 1;
      } else {
        g.w.dataBlock = n;
        g.w.lastSegment = 0;
        g.w.netTotal = 0.0f;
        g.w.status = 0;
        g.w.status = ProgramWalk(g, g.w.lastSegment, g.w.netTotal, n);
        const bool typed = !k.analog ? false : BlockTypeOf(n) == APRGD2_TYPE;
        le::StoreU32(g.priv, program_page::kTypedBlockList, typed ? ListWord(g) : 0);
        le::StoreU8(g.priv, program_page::kProgramChanged, 1);
      }
    }
  }
  const std::int16_t n = g.FirstBlock();
  if (n == 0) {
    g.w.status = 1;
  } else if (g.w.startDelay < 1) {
    if (g.w.status == 1 || g.w.dataBlock == 0 || !g.Current()) {
      g.w.dataBlock = n;
      // A chain that became usable again is counted anew.
      if (g.w.status == 1) {
        g.w.lastSegment = 0;
        g.w.netTotal = 0.0f;
        g.w.status = 0;
        g.w.status = ProgramWalk(g, g.w.lastSegment, g.w.netTotal, n);
      }
    }
    const ProgramDataLink cur = g.Current();
    if (cur && cur.Changed())
      g.w.status = DataChanged(g);
    else
      RunStateMachine(g);
    if (const ProgramDataLink f = ProgramDataLink::Open(n); f && f.type == APRGD2_TYPE) f.SetStartValue(g.StartParam());
  }
  if (g.w.status == 1) {
    ProgReset(g);
    g.w.state = 1;
    g.SetDo(k.doRun, 0);
    g.v.runCommand = 0;
  }
  const bool atStart = g.w.state == 1 && g.w.segElapsed == 0.0f && g.w.segment == 0;
  g.SetAo(k.aoSegNo, atStart ? 0.0f : static_cast<float>(g.w.segment) + 1.0f);
  if (g.Ao(k.aoTRest) < 0.0f) g.SetAo(k.aoTRest, 0.0f);
  MasterLink(g);
  float segRes = g.Do(k.doReset) == 0 ? g.w.segDuration - g.w.segElapsed : 0.0f;
  g.SetAo(k.aoSegRes, segRes < 0.0f ? 0.0f : segRes);
  if (k.analog) {
    if (g.Do(k.doManual) != 1) g.SetAo(k.aoWp, g.w.value);
    g.SetAo(k.aoWp, ClampValue(g.Ao(k.aoWp), g.W0(), g.W100()));
  } else {
    if (g.Do(k.doManual) == 1) g.w.value = g.Page().Value().Value();
    SetPatternOutputs(g, g.w.value);
  }
  PageFill(g);
  g.StoreWork(current);
  g.v.doneIndex = static_cast<std::uint16_t>(current);
  g.StoreVars();
  CommitStagedParams(block, ProgramGeneratorDerive);
}

std::uint8_t ProgramGeneratorPara(const ProgramKind& k, ParamRequest* request, std::uint16_t* out) {
  *out = 0;
  const std::int16_t block = request->block;
  if (!LiveBlockOfType(block, k.type) || ProgramKindOf(block) != &k) return PARAM_NO_BLOCK;
  const std::int16_t code = request->code;
  if (code == CODE_ALL_PARAMS) return ProgWriteAllParams(k.type, request, out);
  if ((code >= CODE_FLOAT_PARAM && code < 2000) || (code >= CODE_INT_CONFIG && code < 3050) || code == CODE_ALL_CONFIG)
    return StandardBlockPara(k.type, request, out);
  Gen g(k, block);
  g.LoadVars();
  if (g.v.currentRef != 0) g.LoadWork(g.v.doneIndex);
  std::uint8_t result;
  if (code <= 0)
    result = Read(g, code, request, out);
  else if (code == 300 || code == 304 || code == 305 || (code >= 500 && code <= 504))
    result = Command(g, code, request);
  else
    result = PARAM_UNDEFINED_CODE;
  if (code > 0 && result == PARAM_OK) g.StoreVars();
  return result;
}

std::int16_t ProgramNextCommand(std::int16_t block, std::int16_t command);
std::int16_t ProgramPrevCommand(std::int16_t block, std::int16_t command);

namespace {
// The command list: [stop or run], reset, search, program, quit; 0 = not offered.
struct CommandList {
  std::int16_t entry[5];
};
CommandList Offered(std::int16_t block) {
  CommandList c{{0, 0, 0, 0, 8}};
  const ProgramKind* k = ProgramKindOf(block);
  if (!k) return c;
  Gen g(*k, block);
  g.LoadVars();
  if (g.v.currentRef != 0) g.LoadWork(g.v.doneIndex);
  const bool unlocked = g.Di(k->diLock) == 0;
  const bool usable = g.w.status != 1;
  const bool atEnd = g.Do(k->doEnd) == 1;
  if (unlocked && usable && !g.DiWired(k->diRun)) {
    const bool runs = (!atEnd && g.w.state == 5) || (atEnd && g.v.runCommand == 1);
    c.entry[0] = runs ? 1 : 2;
  }
  if (unlocked && !g.DiWired(k->diReset)) c.entry[1] = 3;
  if (k->analog && unlocked && usable && !g.DiWired(k->diSearch) && g.AiWired(k->aiXVal) && g.SMode() != 2 && !atEnd)
    c.entry[2] = 4;
  if (usable && g.DiWired(k->diPShow) && g.Di(k->diPShow) == 1) c.entry[3] = 9;
  return c;
}
int PositionOf(std::int16_t command) {
  switch (command) {
    case 1:
    case 2: return 0;
    case 3: return 1;
    case 4: return 2;
    case 9: return 3;
    case 8: return 4;
    default: return -1;
  }
}
std::int16_t FirstOffered(const CommandList& c) {
  for (std::int16_t e : c.entry)
    if (e) return e;
  return 8;
}
}  // namespace

std::int16_t ProgramNextCommand(std::int16_t block, std::int16_t command) {
  const CommandList c = Offered(block);
  if (command == 6) return c.entry[1] ? 3 : 8;
  const int pos = PositionOf(command);
  if (pos < 0) return FirstOffered(c);
  if (pos == 0 && c.entry[0] && c.entry[0] != command) return c.entry[0];
  for (int i = pos + 1; i < 5; ++i)
    if (c.entry[i]) return c.entry[i];
  return 8;
}

std::int16_t ProgramPrevCommand(std::int16_t block, std::int16_t command) {
  const CommandList c = Offered(block);
  if (command == 6) return c.entry[1] ? 3 : 8;
  const int pos = PositionOf(command);
  if (pos <= 0) return FirstOffered(c);
  for (int i = pos - 1; i >= 0; --i)
    if (c.entry[i]) return c.entry[i];
  return command;
}

std::uint8_t ProgramListBlocks(std::int16_t block, float program) {
  const ProgramKind* k = ProgramKindOf(block);
  if (!k) return 1;
  Gen g(*k, block);
  return ListBlocks(g, program);
}

std::int16_t AprogPrevCommand(std::int16_t block, std::int16_t command) { return ProgramPrevCommand(block, command); }
std::int16_t AprogNextCommand(std::int16_t block, std::int16_t command) { return ProgramNextCommand(block, command); }
std::int16_t DprogPrevCommand(std::int16_t block, std::int16_t command) { return ProgramPrevCommand(block, command); }
std::int16_t DprogNextCommand(std::int16_t block, std::int16_t command) { return ProgramNextCommand(block, command); }
std::uint8_t AprogListProgramBlocks(std::int16_t block, float program) { return ProgramListBlocks(block, program); }
std::uint8_t DprogListProgramBlocks(std::int16_t block, float program) { return ProgramListBlocks(block, program); }

bool ReadProgramWork(std::int16_t block, ProgramWorkView* view) {
  const ProgramKind* k = ProgramKindOf(block);
  if (!k) return false;
  Gen g(*k, block);
  g.LoadVars();
  if (g.v.currentRef == 0) return false;
  g.LoadWork(g.v.doneIndex);
  *view = ProgramWorkView{g.w.state,      g.w.status,      g.w.segment,  g.w.lastSegment,  g.w.dataBlock, g.w.value,
                          g.w.segElapsed, g.w.segDuration, g.w.netTotal, g.w.segStartTime, g.w.timeStep};
  return true;
}

// ---- the type-named entry points ------------------------------------------------------------

namespace {

// Runs one phase of the core on the block's completed work record, as the
// calc would between loading and storing it. For a block of another kind, or
// before init, nothing runs and the result is fallback.
template <typename R, typename F>
R OnWork(const ProgramKind& k, std::int16_t block, R fallback, F phase) {
  if (ProgramKindOf(block) != &k) return fallback;
  Gen g(k, block);
  g.LoadVars();
  if (g.v.currentRef == 0) return fallback;
  g.LoadWork(g.v.doneIndex);
  const R result = phase(g);
  g.StoreWork(g.v.doneIndex);
  g.StoreVars();
  return result;
}
template <typename F>
void RunOn(const ProgramKind& k, std::int16_t block, F phase) {
  OnWork(k, block, 0, [&](Gen& g) {
    phase(g);
    return 0;
  });
}

std::int16_t SelectedBlock(Gen& g, int n) {
  SelectBlock(g, n);
  return g.w.dataBlock;
}
std::int16_t NextBlockAtBoundary(Gen& g) {
  NextSegment(g);
  return g.w.dataBlock;
}
float ClockElapsed(const Gen& g) { return ProgramClockElapsed(g.w.clock, static_cast<std::uint16_t>(g.Turbo())); }

}  // namespace

void AprogCollectLinks(std::int16_t block) { RunOn(AprogKind, block, CollectLinks); }
void AprogDerive(std::int16_t block) {
  if (ProgramKindOf(block) == &AprogKind) ProgramGeneratorDerive(block);
}
void AprogReset(std::int16_t block) { RunOn(AprogKind, block, ProgReset); }
std::uint16_t AprogNextState(std::int16_t block, std::uint16_t s) {
  return OnWork(AprogKind, block, s, [s](Gen& g) { return NextState(g, s); });
}
void AprogGrossTime(std::int16_t block) { RunOn(AprogKind, block, GrossTime); }
void AprogAdvance(std::int16_t block) { RunOn(AprogKind, block, Advance); }
std::uint16_t AprogSegmentStep(std::int16_t block) { return OnWork(AprogKind, block, std::uint16_t{0}, SegmentStep); }
void AprogRampFrom(std::int16_t block, float w) {
  RunOn(AprogKind, block, [w](Gen& g) { RampFrom(g, w); });
}
std::uint16_t AprogDataChanged(std::int16_t block) { return OnWork(AprogKind, block, std::uint16_t{1}, DataChanged); }
bool AprogCheckBlock(std::int16_t block, std::int16_t data) {
  return OnWork(AprogKind, block, false, [data](Gen& g) { return CheckBlock(g, g.ChainBlock(data)); });
}
float AprogSegmentDuration(std::int16_t block, int n) {
  return OnWork(AprogKind, block, 0.0f, [n](Gen& g) { return SegDuration(g, g.Current(), n); });
}
float AprogSegmentStartValue(std::int16_t block, int n) {
  return OnWork(AprogKind, block, 0.0f, [n](Gen& g) { return SegStartValue(g, g.Current(), n); });
}
float AprogSegmentStartTime(std::int16_t block, int n) {
  return OnWork(AprogKind, block, 0.0f, [n](Gen& g) { return SegmentStartTime(g, n); });
}
int AprogSegmentAtTime(std::int16_t block, float t) {
  return OnWork(AprogKind, block, 0, [t](Gen& g) { return SegmentAtTime(g, t); });
}
std::int16_t AprogSelectBlock(std::int16_t block, int n) {
  return OnWork(AprogKind, block, std::int16_t{0}, [n](Gen& g) { return SelectedBlock(g, n); });
}
void AprogSearch(std::int16_t block) { RunOn(AprogKind, block, Search); }
bool AprogSearchInSegment(std::int16_t block, int n, float elapsed) {
  return OnWork(AprogKind, block, false, [n, elapsed](Gen& g) { return SearchInSegment(g, n, elapsed); });
}
std::uint16_t AprogSegmentSlope(std::int16_t block, int n) {
  return OnWork(AprogKind, block, std::uint16_t{2}, [n](Gen& g) { return SegmentSlope(g, n); });
}
void AprogPowerUp(std::int16_t block) { RunOn(AprogKind, block, PowerUp); }
float AprogClockElapsed(std::int16_t block) { return OnWork(AprogKind, block, 0.0f, ClockElapsed); }
void AprogPageRequests(std::int16_t block) { RunOn(AprogKind, block, PageRequests); }
void AprogPageFill(std::int16_t block) { RunOn(AprogKind, block, PageFill); }

void DprogCollectLinks(std::int16_t block) { RunOn(DprogKind, block, CollectLinks); }
void DprogDerive(std::int16_t block) {
  if (ProgramKindOf(block) == &DprogKind) ProgramGeneratorDerive(block);
}
void DprogReset(std::int16_t block) { RunOn(DprogKind, block, ProgReset); }
std::uint16_t DprogNextState(std::int16_t block, std::uint16_t s) {
  return OnWork(DprogKind, block, s, [s](Gen& g) { return NextState(g, s); });
}
std::uint16_t DprogSegmentStep(std::int16_t block) { return OnWork(DprogKind, block, std::uint16_t{0}, SegmentStep); }
void DprogAdvance(std::int16_t block) { RunOn(DprogKind, block, Advance); }
void DprogPowerUp(std::int16_t block) { RunOn(DprogKind, block, PowerUp); }
float DprogClockElapsed(std::int16_t block) { return OnWork(DprogKind, block, 0.0f, ClockElapsed); }
std::uint16_t DprogDataChanged(std::int16_t block) { return OnWork(DprogKind, block, std::uint16_t{1}, DataChanged); }
float DprogSegmentStartTime(std::int16_t block, int n) {
  return OnWork(DprogKind, block, 0.0f, [n](Gen& g) { return SegmentStartTime(g, n); });
}
int DprogSegmentAtTime(std::int16_t block, float t) {
  return OnWork(DprogKind, block, 0, [t](Gen& g) { return SegmentAtTime(g, t); });
}
std::int16_t DprogSelectBlock(std::int16_t block, int n) {
  return OnWork(DprogKind, block, std::int16_t{0}, [n](Gen& g) { return SelectedBlock(g, n); });
}
bool DprogCheckBlock(std::int16_t block, std::int16_t data) {
  return OnWork(DprogKind, block, false, [data](Gen& g) { return CheckBlock(g, g.ChainBlock(data)); });
}
std::int16_t DprogNextBlockAtBoundary(std::int16_t block) {
  return OnWork(DprogKind, block, std::int16_t{0}, NextBlockAtBoundary);
}
void DprogPageRequests(std::int16_t block) { RunOn(DprogKind, block, PageRequests); }
void DprogPageFill(std::int16_t block) { RunOn(DprogKind, block, PageFill); }
