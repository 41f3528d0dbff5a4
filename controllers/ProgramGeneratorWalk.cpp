/*
 * Turns the chain of data blocks into segment values, durations and totals, and keeps a
 * generator's place in the program. ProgramWalk counts the program and returns its status: 0 for
 * one with an end, 1 for a broken chain, 2 for an endless ring. The other phases rely on the
 * counted last segment and total and on the back links it stores. Segment numbers run through the
 * whole program, and segment and dataBlock must move together. Advance and then SegmentStep carry
 * a running program forward; Preset, Search and PowerUp set a new place, with times and ramp to
 * match.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "blocks/BlockSupport.h"
#include "controllers/ProgramGeneratorParts.h"
#include "interfaces/FloatToInt.h"
#include "interfaces/LeBytes.h"
#include "runtime/device/SystemBlock.h"

namespace prog_gen {

// ---- segment values ------------------------------------------------------------------

float SegTime(const ProgramDataLink& l, int n) { return l ? l.Time(n % SEGMENTS_PER_BLOCK) : NO_VALUE_F; }
// Ten segments make a block: 23 is entry 3 of the third block, and the caller must pass that
// block.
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
  // The caller seeds last and total, and both are counted on from there; without a first block
  // they stay as they were.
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
        // With last 12 and the end marker at 14, segments 12 and 13 are summed and last becomes
        // 13. An empty program gives -1, which later code limits to 0.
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
  // Segment 23 needs two steps. The next block is checked before it is taken, so on a break
  // dataBlock stays at the last fitting block and status is 1.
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
  // The negated test also turns NaN into 0.
  if (!(t > 0.0f)) t = 0.0f;
  const int last = g.w.lastSegment < 0 ? 0 : g.w.lastSegment;
  float start = 0.0f;
  int seg = 0;
  ProgramDataLink l = g.ChainBlock(g.FirstBlock());
  // A block is skipped only if it lies wholly before t and does not hold the end; a time exactly
  // at its end belongs to the next block.
  while (l && !l.EndInBlock() && seg + SEGMENTS_PER_BLOCK <= last && start + l.SumTime() <= t) {
    start += l.SumTime();
    seg += SEGMENTS_PER_BLOCK;
    l = g.ChainBlock(l.NextBlock());
  }
  if (!CheckBlock(g, l)) return seg;
  int n = seg;
  // With durations 10, 20 and 30 and t 25, segment 0 is passed and segment 1 taken with 15
  // elapsed. The last segment is accepted untested, so a time past the end lands there.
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

// Starts a ramp in mid-segment: the end setpoint output, segDuration and segElapsed must be set
// before. From 40 to 100 with duration 10 and 4 elapsed it rises 60 over the remaining 6.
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
  // The start delay is armed on entering reset and on a new program number, not on every pass in
  // state 1; the test must come before the reset output is set.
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
  // Whole units are kept apart from the ticks, so a long run loses no small steps to float
  // rounding: at step 0.25, 3 ticks and 2 units read 2.75.
  if (g.w.grossTicks >= 1.0f / g.w.timeStep) {
    g.w.grossUnits += 1.0f;
    g.w.grossTicks = 0;
  } else {
    g.SetAo(g.k.aoTBrutt, g.w.grossTicks * g.w.timeStep + g.w.grossUnits);
  }
}

void Advance(Gen& g) {
  GrossTime(g);
  // Halt freezes net time and ramp while gross time runs on. A segment of duration 0 needs no
  // tick, since SegmentStep already finds it complete.
  if (g.w.state == 5 && g.Di(g.k.diHalt) == 0 && g.w.segDuration != 0.0f) {
    g.w.segTicks = AddTick(g.w.segTicks);
    // Recomputed from the tick count instead of summed, so rounding errors do not build up.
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
  // Half a step of tolerance ends the segment at the tick nearest its duration: with duration 1
  // and step 0.3 the limit is 0.85, so the third tick at 0.9 completes it.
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
    // A waiting segment stops the program even while run is 1; only a generator already in state
    // 11 with run set again goes on.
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
  // Linear interpolation: start 20, delta 60, duration 6 and 2 elapsed give 40. With "WMode" 1, in
  // step segments and for ramps without duration the value goes straight to the end setpoint.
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
    // Segment numbers count from 1 here and fractions are dropped: 2.7 means index 1. A number
    // beyond the last segment places the program at its end, with the last segment complete.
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
    // Unlike RampFrom, the ramp spans the whole segment from its own start value, so a preset into
    // the middle lands on the program's line.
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
  // This moves dataBlock to segment n, so Search has to select its own segment's block again
  // afterwards.
  SelectBlock(g, n);
  const ProgramDataLink l = g.Current();
  const float s = SegStartValue(g, l, n), e = SegEnd(l, n);
  return e > s ? 0 : (e < s ? 1 : 2);
}

// Places the generator in segment n and says whether the search may end there. The place is
// complete even when the answer is false, so Search can stop at it.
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
    // Time has priority: the elapsed time stays, and the value starts from the process value or,
    // without one, from the segment's line.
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
    // The line is solved for time: from 20 to 80 in 6, a value of 50 lies at 3. Values before the
    // start or past the end are held at that edge and count as not found.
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
    // Only a program still at net time 0 is placed; anywhere else it goes on untouched.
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
      // A flat segment is left only if the one before slopes and, inside the program, the one
      // after slopes the same way; otherwise there is no clear direction to search in.
      if ((inner && before != after) || before == 2) {
        SearchInSegment(g, n, g.w.segElapsed);
        return EndSearch(g);
      }
      slope = n == 0 ? after : before;
    }
    SelectBlock(g, n);
    g.v.searchSlope = slope;
    const float x = g.Ai(g.k.aiXVal), end = SegEnd(g.Current(), n);
    // Lower values lie behind in a rising program and higher ones in a falling one: rising from 20
    // to 80, a value of 10 searches backwards, 90 forwards.
    g.v.searchDirection = static_cast<std::int16_t>((slope == 0 && x < end) || (slope == 1 && x > end) ? -1 : 1);
  }
  if (SearchInSegment(g, n, g.w.segElapsed)) return EndSearch(g);
  const int next = n + g.v.searchDirection;
  if (next < 0 || next > last) return EndSearch(g);
  const std::uint16_t slope = SegmentSlope(g, next);
  // The search stays within one run of equal slope, passing flat segments; one step is made per
  // operation, with the command still set. At a turn it stops at the edge of segment n.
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
  // The order is fixed: ProgramClockElapsed reads hour, minute, second and weekday by these
  // positions.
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
  // Elapsed equals duration and the ramp is left empty, so SegmentStep finds the last segment
  // complete and ends the program.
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
  // Only a running program is moved. Rule 1 goes on at the old place, rule 2 as if time had run on
  // through the outage; any other leaves everything as stored.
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
    // The walk uses local copies, so dataBlock changes only on a hit. With a ramp of 10 and then a
    // wait of 5 from time 0, a target of 40 stops at 15.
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

}  // namespace prog_gen

float ProgramClockElapsed(const std::uint16_t stamp[7], std::uint16_t turbo) {
  std::uint16_t now[7];
  prog_gen::ClockNow(now);
  // Only the weekday counts days: from weekday 6 to weekday 1 gives -5, plus 7, so 2 days. The
  // result thus lies within one week.
  int days = static_cast<int>(now[6]) - static_cast<int>(stamp[6]);
  if (days < 0) days += 7;
  // From 23:50 to 0:10 on the next day this is (24 - 23 + 0) * 60 - 50 + 10 = 20 minutes.
  const float minutes = static_cast<float>((days * 24 - stamp[0] + now[0]) * 60 - stamp[1] + now[1]) +
                        static_cast<float>(static_cast<int>(now[2]) - static_cast<int>(stamp[2])) / 60.0f;
  const float d = minutes < 0.0f ? 0.0f : minutes;
  // With turbo the program counts in seconds, matching TimeStepOf.
  return turbo == 1 ? d * 60.0f : d;
}
