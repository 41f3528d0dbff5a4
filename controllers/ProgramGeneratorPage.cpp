/*
 * Connects a generator with its operator page through the page record at the start of the private
 * words. PageInit clears and prepares that record, PageRequests turns committed entries into
 * outputs and command words, and PageFill publishes the outputs and the work record. PageFill
 * writes the same value fields the operator edits, so entries have to be taken before it runs. The
 * page can show another generator: entries for it are put into that block's record, and its values
 * are copied from there. ListBlocks gathers the data blocks of one program for the editor.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "blocks/BlockSupport.h"
#include "controllers/ClampValue.h"
#include "controllers/ProgramGeneratorParts.h"
#include "interfaces/FloatToInt.h"
#include "interfaces/LeBytes.h"
#include "runtime/device/SystemBlock.h"

namespace prog_gen {

// ---- page -------------------------------------------------------------------------------------

void PageInit(Gen& g) {
  // The whole record is zeroed first, so each field set here has to come after the memset; a field
  // not set here starts as 0.
  ProgramPageRecord r = g.Page();
  std::memset(g.priv, 0, program_page::kSize);
  r.Head().SetType(static_cast<std::int16_t>(g.k.type));
  unsigned char* text = nullptr;
  if (GetBlockTextPtr(g.block, 1, &text)) r.Head().SetName(text);
  le::StoreI16(g.priv, program_page::kShownBlock, g.block);
  // The page gets its lists as word addresses: the instance's word plus half the byte distance. A
  // list 504 bytes into the private words starts 252 words behind their beginning.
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

// Codes 1 to 4 only change command words and leave the reaction to the state machine. Code 9 acts
// at once: it lists the blocks of the program number now on the page. Other codes, and search on a
// type without a setpoint, do nothing.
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
  // The negated comparison also catches NaN. A pattern of 1020 has the digits 0, 2, 0, 1 from the
  // units up, so "do2" and "do4" switch on.
  std::int32_t pattern = !(value >= 0.0f) ? 0 : fconv::SatToInt32(value);
  for (int i = 0; i < 6; ++i) {
    g.SetDo(static_cast<std::uint8_t>(g.k.doPattern + i), pattern % 10 ? 1 : 0);
    pattern /= 10;
  }
}

void ApplyManual(Gen& g, std::uint16_t manual) { g.SetDo(g.k.doManual, manual ? 1 : 0); }

// A setpoint is held between "W0" and "W100"; a pattern is kept as entered in the page and the
// work record, since the outputs alone cannot give back digits above 1.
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
  // The link comes first because it stores a new shown block, which the shown value and manual
  // entries further down are meant for.
  if (r.PageLink().Committed()) {
    r.PageLink().SetCommitted(0);
    const std::int16_t shown = ShownBlock(g);
    const ProgramKind* sk = ProgramKindOf(shown);
    std::int16_t next = g.block;
    if (sk && AnalogInputConnected(shown, sk->aiSlavNo)) {
      // Each use of the link steps on from the shown generator to the one its slave input names.
      // Without a connection, or with a number below 100, the page returns to its own block.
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
    // The entry is passed on as a committed value in the shown block's record. If that is this
    // block, the check of Value() below applies it in the same pass; another generator takes it
    // when its own requests run.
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
      // The separate request flag is needed because a manual state of 0 is a valid entry too.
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
  // With "FKey" 0 the output follows the toggle. Otherwise it is a pulse: 1 only in the pass in
  // which the toggle differs from the last one, in either direction.
  if (g.FKey() == 0)
    g.SetDo(g.k.doFkey, fkey);
  else
    g.SetDo(g.k.doFkey, fkey != g.v.prevFkeyState ? 1 : 0);
  // Kept up in both modes, so that a change of "FKey" does not raise a pulse from an old toggle
  // state.
  g.v.prevFkeyState = fkey;
  if (r.NetTime().Committed()) {
    r.NetTime().SetCommitted(0);
    g.v.presetValue = r.NetTime().Value();
    g.v.presetRequest = 1;
  }
  // Net time and segment number share one preset value; if both are committed in one pass, the
  // segment number wins because it is stored last.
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
  // The value can be edited only in manual operation; otherwise the program drives it.
  r.Value().SetLocked(manual ? 0 : 1);
  if (g.k.analog) {
    // Read once: the record lies in the private words, apart from them.
    const float w0 = g.W0(), w100 = g.W100();
    const std::uint8_t decimals = Decimals(g);
    r.Value().SetMinimum(w0);
    r.Value().SetMaximum(w100);
    r.Value().SetDecimals(decimals);
    le::StoreF32(p, program_page::kLimitLow, w0);
    le::StoreF32(p, program_page::kLimitHigh, w100);
    le::StoreU16(p, program_page::kDecimals, decimals);
  }
  // An unwired release input blocks manual operation just as a 0 on it does.
  const bool manualBlocked = !g.DiWired(g.k.diManfree) || g.Di(g.k.diManfree) == 0;
  le::StoreU8(p, program_page::kManualBlocked, manualBlocked ? 1 : 0);
  // The shown generator's value and manual state.
  const std::int16_t shown = ShownBlock(g);
  const bool own = shown == g.block;
  // The calc runs only on a live generator of its kind: its own record and
  // kind need no lookup.
  ProgramPageRecord sr{own ? g.priv : PrivateWordBytes(shown)};
  const ProgramKind* sk = own ? &g.k : ProgramKindOf(shown);
  const ProgramPageRecord& src = own ? r : sr;
  // When the block shows itself, src is the record being filled, so its value, limits and manual
  // state must already be stored above. For another generator these are the values of its own last
  // fill.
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
    // Segment 0 has no segment before it whose end it could start from, so its start value comes
    // from the parameter.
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
  // With lastSegment 4 the limit is 5, so a "SegNo" of 6 is shown as 5. With no segment (-1) it is
  // 0.
  if (g.w.status != 2) segMax = std::min(segMax, static_cast<float>(std::max(g.w.lastSegment + 1, 0)));
  const float segNo = g.Ao(g.k.aoSegNo);
  r.SegmentNumber().SetValue(fconv::SatToInt16(segNo > segMax ? segMax : segNo));
  // The number is open to the operator only at the program's beginning (state 1) and while no
  // input supplies it.
  r.ProgramNumber().SetValue(static_cast<float>(fconv::TruncToInt32(g.Ao(g.k.aoProgNo))));
  r.ProgramNumber().SetLocked((!g.v.progNoFromInput && g.w.state == 1) ? 0 : 1);
  // The order sets the priority: a missing data block hides all else, and reset hides search and
  // run. 1, stopped, remains when none applies.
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
  // For another generator only the segment's data are replaced by its own; total remaining time,
  // net time, program number and status stay those of this block.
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
  // NaN counts as program 1, and other numbers are brought into 1..recMax.
  std::int32_t p = std::isnan(program) ? 1 : fconv::SatToInt32(program);
  if (p < 1) p = 1;
  if (p > recMax) p = recMax;
  std::uint32_t deepest = le::LoadU32(sp, sk->priv.deepestRef);
  if (deepest >= SELECTOR_SLOTS) deepest = SELECTOR_SLOTS - 1;
  const int top = SELECTOR_SLOTS - 1;
  // Selector slots are filled from the last one down, so an empty top slot means there is no
  // cascade.
  const bool cascade = le::LoadI16(sp, sk->priv.selectorBlocks + 2 * top) != 0;
  float first = 0.0f;
  std::uint8_t result = 1;
  if (cascade) {
    result = 0;
    const int height = top - static_cast<int>(deepest);  // steps from deepest to top
    // The deepest selector serves programs 1 to 4 on inputs 1 to 4, and each one above it three
    // more on inputs 2 to 4. Program 5 gives 1 step and input 2, program 7 gives 1 step and input
    // 4, program 8 gives 2 steps and input 2.
    int steps = p <= 4 ? 0 : (p - 2) / 3;
    int input = p == 1 ? 1 : ((p + 1) % 3) + 2;
    // A program beyond the cascade gets the last input of the top selector: with height 1, program
    // 9 reads the same input as program 7.
    if (steps > height) {
      steps = height;
      input = 4;
    }
    const std::int16_t sel = le::LoadI16(sp, sk->priv.selectorBlocks + 2 * (static_cast<int>(deepest) + steps));
    if (LiveBlockOfType(sel, SELV2_TYPE)) first = ReadAnalogInput(sel, static_cast<std::uint8_t>(input));
  } else {
    first = ReadAnalogInput(shown, sk->aiDBlock);
  }
  // The list goes into this block's private words even when the program belongs to another shown
  // generator.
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
  // The walk ends at a missing block, at one already listed, which would close a loop, or with one
  // slot left for the ending 0.
  while (b != 0 && count < PROGRAM_LIST_SLOTS - 1 && !seen[b]) {
    seen[b] = true;
    SetSlotI16(g, listArea, count++, b);
    if (BlockTypeOf(b) != APRGD2_TYPE) typed = false;
    b = ProgramBlockFromValue(ReadAnalogInput(b, 1), sk->dataTypeA, sk->dataTypeB);
  }
  // Clearing the rest ends the list and removes entries of a longer earlier one, which would also
  // upset the comparison below.
  for (int i = count; i < PROGRAM_LIST_SLOTS; ++i) SetSlotI16(g, listArea, i, 0);
  // The typed list is offered only if each listed block is of type APRGD2; an empty or mixed chain
  // stores 0.
  le::StoreU32(g.priv, program_page::kTypedBlockList, typed && count > 0 ? ListWord(g) : 0);
  if (std::memcmp(before, g.priv + listArea, 2 * PROGRAM_LIST_SLOTS) != 0 ||
      std::memcmp(before + 2 * PROGRAM_LIST_SLOTS, g.priv + program_page::kTypedBlockList, 4) != 0)
    le::StoreU8(g.priv, program_page::kProgramChanged, 1);
  return result;
}

}  // namespace prog_gen
