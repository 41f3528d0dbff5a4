/*
 * Decides what a program generator does next, carries it out, and finds the generator's selector,
 * text and master links. RunStateMachine first resolves a pending power-up, lets NextState weigh
 * inputs and operator commands, then runs the phase for the resulting state, which may itself set
 * the state for the next operation. The states are 1 reset, 2 stopped, 3 reset request, 4 start, 5
 * running, 6 preset, 7 ended, 10 search and 11 waiting. The phases share the working copy in g.w
 * and the commands in g.v.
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
    // The run output still holds the previous operation's value here, so the key toggles against
    // that; in the ended state it asks for a reset instead.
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
  // The order of the tests is the priority: reset, unusable program, preset, search, then run and
  // stop. A reset or preset command counts only while its input is unwired.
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
    // The search returns to this state when it ends; the test for s != 10 keeps a search that
    // spans several operations from overwriting it with 10.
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
  // Stored whichever branch was taken, so that with "SMode" 1 a held search input starts one
  // search, not one per operation.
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
  // PowerUp needs the clock stamp of the last operation, so ClockNow may overwrite it only
  // afterwards.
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
      // DPROG loads its first segment here; APROG instead asks for a search, which places it on
      // the next operation and then returns to state 5.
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
      // Search handles one segment per operation, and the state stays 10 until it clears the
      // command. From a reset generator that is not running the result is state 2, because state 1
      // would run ProgReset and wipe the place just found.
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
  // The time before the current segment is kept as the starting sum: a segment begun at 30, with
  // durations 5 and 10 counted from it on, gives a total of 45.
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
  // Selectors fill the slots from the last one down, the nearest to the generator first, so
  // deepestRef ends at the lowest filled slot; with none it stays at the last slot.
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
  // A text block at "ProgNo" passes a number on only if its own input 1 is connected; otherwise
  // the operator's choice counts in SelectedProgram.
  g.v.progNoFromInput = g.AiWired(g.k.aiProgNo) && (firstText == 0 || AnalogInputConnected(firstText, 1)) ? 1 : 0;
}

// The shown generator: the page's shownBlock when it is a live generator,
// else the block itself.
std::int16_t ShownBlock(const Gen& g) {
  const std::int16_t s = le::LoadI16(g.priv, program_page::kShownBlock);
  if (s == g.block) return s;  // either way the block itself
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
      // The head's number is handed down, not this block's own: with A driving B and B driving C,
      // both B and C carry A.
      le::StoreI16(sp, sk->priv.masterBlock, g.v.masterBlock != 0 ? g.v.masterBlock : g.block);
      linked = true;
    }
  }
  le::StoreU8(g.priv, program_page::kNotHead, (g.v.masterBlock != 0 || !linked) ? 1 : 0);
}

}  // namespace prog_gen
