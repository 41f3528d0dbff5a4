/*
 * Runs the program generators, analog and pattern alike, with a ProgramKind supplying the pins and
 * offsets of each. Init has to come first: it leaves currentRef nonzero, and the calc does nothing
 * while it is 0. Each calc loads the completed one of two work records, advances the program
 * through its chain of data blocks, sets outputs and page, stores the result in the other record
 * and then switches doneIndex. Commands, the operator's command list and the type-named functions
 * work from the completed record between calcs.
 */
#include "controllers/ProgramGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "blocks/BlockSupport.h"
#include "controllers/ClampValue.h"
#include "controllers/ProgramGeneratorParts.h"
#include "interfaces/FloatToInt.h"
#include "interfaces/LeBytes.h"
#include "runtime/device/SystemBlock.h"

using namespace prog_gen;

// ---- public -------------------------------------------------------------------------------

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
  // PMode decides which preset the operator may edit: 1 opens the net time, 0 the segment number.
  // A wired preset input locks both.
  r.NetTime().SetLocked(presetWired || g.PMode() != 1 ? 1 : 0);
  r.SegmentNumber().SetLocked(presetWired || g.PMode() != 0 ? 1 : 0);
  if (!k->analog) {
    r.Value().SetMinimum(0.0f);
    // This maximum is a mark for the pages and no real limit: -31002 lies below the minimum of 0.
    r.Value().SetMaximum(PATTERN_ROW_MAX);
    r.Value().SetDecimals(0);
  }
}

void ProgramGeneratorInit(const ProgramKind& k, std::int16_t block) {
  Gen g(k, block);
  // Kinds are compared by address, so k has to be the very object ProgramKindOf returns, not a
  // copy.
  if (g.priv == nullptr || ProgramKindOf(block) != &k) return;
  TakeOverNewConfig(block);
  g.LoadVars();
  if (WarmStart != 1) {
    // Clears both work records in one go, which relies on them lying one after the other.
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
    // A warm start keeps the last completed record with its position and times. Only the state
    // changes: it is put aside in savedState and replaced by 0.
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
  ProgramGeneratorCalc(k, block, ViewOfBlock(block));
}

void ProgramGeneratorCalc(const ProgramKind& k, std::int16_t block, const BlockView& view) {
  Gen g(k, block, view);
  // What ProgramKindOf asks, on the view at hand.
  if (g.priv == nullptr || block < 1 || block > MAX_BLOCK || le::LoadU16(view.inst, 4) != k.type ||
      2 * view.layout->privateCount < static_cast<std::uint32_t>(k.priv.size))
    return;
  g.LoadVars();
  if (g.v.currentRef == 0) return;  // not initialised
  g.LoadWork(g.v.doneIndex);
  PageRequests(g);
  // With doneIndex 0 this call fills record 1 and sets currentRef to 2. The record loaded above
  // stays untouched, so doneIndex names a complete record throughout.
  const int current = 1 - g.v.doneIndex;
  g.v.currentRef = static_cast<std::uint32_t>(current + 1);

  // Start delay: the program is counted once when it expires.
  if (g.w.startDelay > 0) {
    // With a delay of 3, the third call reaches 0 and counts the program. That same call then goes
    // on to the run part below, which needs a delay under 1.
    --g.w.startDelay;
    if (g.w.startDelay == 0) {
      const std::int16_t n = g.FirstBlock();
      if (n == 0) {
        // Status 1 means the program cannot run. The reset further down acts on it, and later
        // calls try again as soon as a first block is found.
        g.w.status = 1;
      } else {
        g.w.dataBlock = n;
        g.w.lastSegment = 0;
        g.w.netTotal = 0.0f;
        g.w.status = 0;
        g.w.status = ProgramWalk(g, g.w.lastSegment, g.w.netTotal, n);
        const bool typed = !k.analog ? false : BlockTypeOf(n) == APRGD2_TYPE;
        // The list word is kept for chains of APRGD2 blocks only; writing 0 otherwise removes the
        // one of an earlier program.
        le::StoreU32(g.priv, program_page::kTypedBlockList, typed ? ListWord(g) : 0);
        le::StoreU8(g.priv, program_page::kProgramChanged, 1);
      }
    }
  }
  const std::int16_t n = g.FirstBlock();
  if (n == 0) {
    g.w.status = 1;
  } else if (g.w.startDelay < 1) {
    // The current block's link, opened again only after it was replaced.
    ProgramDataLink cur;
    // Two cases lead back to the first block. After status 1 the whole chain is counted again; if
    // only the current block can no longer be opened, dataBlock alone is replaced and the totals
    // stay.
    bool replace = g.w.status == 1 || g.w.dataBlock == 0;
    if (!replace) {
      cur = g.Current();
      replace = !cur;
    }
    if (replace) {
      g.w.dataBlock = n;
      // A chain that became usable again is counted anew.
      if (g.w.status == 1) {
        g.w.lastSegment = 0;
        g.w.netTotal = 0.0f;
        g.w.status = 0;
        g.w.status = ProgramWalk(g, g.w.lastSegment, g.w.netTotal, n);
      }
      cur = g.Current();
    }
    // In a call that finds changed data, DataChanged takes the place of the state machine.
    if (cur && cur.Changed())
      g.w.status = DataChanged(g);
    else
      RunStateMachine(g);
    // The first block has no predecessor to supply its start value, so the generator does; later
    // blocks get theirs in ProgDataCalc.
    if (const ProgramDataLink f = ProgramDataLink::Open(n); f && f.type == APRGD2_TYPE) f.SetStartValue(g.StartParam());
  }
  // Placed after the walk and DataChanged, so a failure found in this call is handled in it.
  // Clearing runCommand keeps an old command from outlasting the failure.
  if (g.w.status == 1) {
    ProgReset(g);
    g.w.state = 1;
    g.SetDo(k.doRun, 0);
    g.v.runCommand = 0;
  }
  // The output counts segments from 1, so segment 0 shows as 1 once it has begun. A 0 appears only
  // in state 1 with no time elapsed in the first segment.
  const bool atStart = g.w.state == 1 && g.w.segElapsed == 0.0f && g.w.segment == 0;
  g.SetAo(k.aoSegNo, atStart ? 0.0f : static_cast<float>(g.w.segment) + 1.0f);
  if (g.Ao(k.aoTRest) < 0.0f) g.SetAo(k.aoTRest, 0.0f);
  MasterLink(g);
  // Elapsed time can pass the duration within a step: 60 - 60.5 would give -0.5, which the next
  // line turns into 0. During a reset the rest is 0 as well.
  float segRes = g.Do(k.doReset) == 0 ? g.w.segDuration - g.w.segElapsed : 0.0f;
  g.SetAo(k.aoSegRes, segRes < 0.0f ? 0.0f : segRes);
  if (k.analog) {
    // In manual mode the output keeps the value it already has, yet the W0 to W100 clamp still
    // applies to it.
    if (g.Do(k.doManual) != 1) g.SetAo(k.aoWp, g.w.value);
    g.SetAo(k.aoWp, ClampValue(g.Ao(k.aoWp), g.W0(), g.W100()));
  } else {
    // Here the manual value replaces the work value itself, so it is also stored in the record,
    // unlike in the analog case.
    if (g.Do(k.doManual) == 1) g.w.value = g.Page().Value().Value();
    SetPatternOutputs(g, g.w.value);
  }
  PageFill(g);
  // The order matters: the record is written before doneIndex points to it, and StoreVars comes
  // after both so that the new index is saved.
  g.StoreWork(current);
  g.v.doneIndex = static_cast<std::uint16_t>(current);
  g.StoreVars();
  // Committed at the end, so that the work above runs on one set of parameters.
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
  // Before init no record is valid, so g.w keeps its initial values.
  if (g.v.currentRef != 0) g.LoadWork(g.v.doneIndex);
  std::uint8_t result;
  if (code <= 0)
    result = Read(g, code, request, out);
  else if (code == PROG_OPERATOR_PROGRAM || code == PROG_PRESET || code == PROG_MANUAL_VALUE ||
           (code >= PROG_RUN && code <= PROG_MANUAL))
    result = Command(g, code, request);
  else
    result = PARAM_UNDEFINED_CODE;
  // Only the variables are written back. A change a command makes to g.w is not stored here; it
  // has to go through g.v to reach the next calc.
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
  // Quit is offered in every case, even for a block that is no generator, so stepping through the
  // list has a place to stop.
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
    // Until the end output is set, state 5 counts as running; after that the run command decides.
    // Running offers stop (1), otherwise run (2).
    const bool runs = (!atEnd && g.w.state == 5) || (atEnd && g.v.runCommand == 1);
    c.entry[0] = runs ? 1 : 2;
  }
  if (unlocked && !g.DiWired(k->diReset)) c.entry[1] = 3;
  if (k->analog && unlocked && usable && !g.DiWired(k->diSearch) && g.AiWired(k->aiXVal) && g.SMode() != 2 && !atEnd)
    c.entry[2] = 4;
  // Unlike the entries above, this one does not depend on the lock input.
  if (usable && g.DiWired(k->diPShow) && g.Di(k->diPShow) == 1) c.entry[3] = 9;
  return c;
}
// Stop and run share position 0, as only one of them is offered at a time.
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
  // Command 6 has no position in the list; stepping either way from it leads to reset if offered,
  // else to quit.
  if (command == 6) return c.entry[1] ? 3 : 8;
  const int pos = PositionOf(command);
  if (pos < 0) return FirstOffered(c);
  // The block may have started or stopped since the command was shown. If run (2) is on display
  // and the program now runs, the step gives stop (1) instead of moving on.
  if (pos == 0 && c.entry[0] && c.entry[0] != command) return c.entry[0];
  for (int i = pos + 1; i < 5; ++i)
    if (c.entry[i]) return c.entry[i];
  // Stepping on from quit stays at quit; the list does not wrap round.
  return 8;
}

std::int16_t ProgramPrevCommand(std::int16_t block, std::int16_t command) {
  const CommandList c = Offered(block);
  if (command == 6) return c.entry[1] ? 3 : 8;
  const int pos = PositionOf(command);
  if (pos <= 0) return FirstOffered(c);
  for (int i = pos - 1; i >= 0; --i)
    if (c.entry[i]) return c.entry[i];
  // Nothing is offered further up, so the selection stays where it is.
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

// On false the caller's view is left as it was.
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
// calc would between loading and storing it. For a block of another type, or
// before init, nothing runs and the result is fallback.
template <typename R, typename F>
R OnWork(int type, std::int16_t block, R fallback, F phase) {
  const ProgramKind* k = ProgramKindOf(block);
  if (k == nullptr || k->type != type) return fallback;
  Gen g(*k, block);
  g.LoadVars();
  if (g.v.currentRef == 0) return fallback;
  g.LoadWork(g.v.doneIndex);
  const R result = phase(g);
  // Goes back into the record it came from while doneIndex stays, so the next calc starts from
  // whatever the phase changed.
  g.StoreWork(g.v.doneIndex);
  g.StoreVars();
  return result;
}

// The answer is taken from g.w.dataBlock, which OnWork then stores. Asking for a segment's block
// can therefore move the generator's current block.
std::int16_t SelectedBlock(Gen& g, int n) {
  SelectBlock(g, n);
  return g.w.dataBlock;
}

}  // namespace

float AprogSegmentDuration(std::int16_t block, int n) {
  return OnWork(APROG_TYPE, block, 0.0f, [n](Gen& g) { return SegDuration(g, g.Current(), n); });
}
float AprogSegmentStartValue(std::int16_t block, int n) {
  return OnWork(APROG_TYPE, block, 0.0f, [n](Gen& g) { return SegStartValue(g, g.Current(), n); });
}
float AprogSegmentStartTime(std::int16_t block, int n) {
  return OnWork(APROG_TYPE, block, 0.0f, [n](Gen& g) { return SegmentStartTime(g, n); });
}
int AprogSegmentAtTime(std::int16_t block, float t) {
  return OnWork(APROG_TYPE, block, 0, [t](Gen& g) { return SegmentAtTime(g, t); });
}
std::int16_t AprogSelectBlock(std::int16_t block, int n) {
  // The fallback alone determines R, so its type is spelled out; a plain 0 would make it int.
  return OnWork(APROG_TYPE, block, std::int16_t{0}, [n](Gen& g) { return SelectedBlock(g, n); });
}
std::uint16_t AprogSegmentSlope(std::int16_t block, int n) {
  return OnWork(APROG_TYPE, block, std::uint16_t{2}, [n](Gen& g) { return SegmentSlope(g, n); });
}

float DprogSegmentStartTime(std::int16_t block, int n) {
  return OnWork(DPROG_TYPE, block, 0.0f, [n](Gen& g) { return SegmentStartTime(g, n); });
}
int DprogSegmentAtTime(std::int16_t block, float t) {
  return OnWork(DPROG_TYPE, block, 0, [t](Gen& g) { return SegmentAtTime(g, t); });
}
std::int16_t DprogSelectBlock(std::int16_t block, int n) {
  return OnWork(DPROG_TYPE, block, std::int16_t{0}, [n](Gen& g) { return SelectedBlock(g, n); });
}
