// The controller blocks' display record, mode lists and the self-tuning
// offer of the choice fields: what the pages call on a controller block,
// apart from its calc (ControllerBlock.cpp).
#include <cstddef>
#include <cstring>

#include "controllers/ControllerBlock.h"
#include "controllers/ControllerBlockView.h"
#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockTypes.h"
#include "controllers/ControllerLink.h"

using namespace ctl_block;

// ---------------------------------------------------------------------------
// Display record.

ControllerDisplayRecord ControllerDisplayOf(std::int16_t block) {
  // The range test comes first, so the type lookup and the instance table are reached only with
  // 1..MAX_BLOCK. Otherwise the record has a null p, which callers must test before using it.
  if (block < 1 || block > MAX_BLOCK || !IsControllerType(BlockTypeOf(block))) return ControllerDisplayRecord{nullptr};
  return ControllerDisplayRecord{BlockInstanceTable[block].displayArea};
}

// Prepares the bar and its number for one source: kind bits, limits and decimals, with both values
// back at 0. The values themselves come later from WriteDisplayBarValue, which picks its source by
// the bits stored here.
void SelectDisplayBar(std::uint16_t kind, std::int16_t block) {
  // Open fills only the pointers, layout and D; c.cfg and the other record members stay unset and
  // must not be read here, so the configuration is loaded separately below.
  Ctl c(unfilled);
  if (!c.Open(block)) return;
  const ControllerDisplayRecord& d = c.D;
  const ControllerConfig cfg = le::Load<ControllerConfig>(c.priv, CTL_CONFIG_OFF);
  const PageFloatValue bar = d.Value(ctl_display::kBarField);
  const PageFloatValue num = d.Value(ctl_display::kBarValueField);
  std::uint16_t barKind = d.BarKind();
  // Bits 4..6 belong to the override indication and the page.
  barKind = static_cast<std::uint16_t>((barKind & 0xFFC0u) | CTL_BAR_SET);
  switch (kind) {
    case 0: {
      barKind |= CTL_BAR_Y;
      num.SetDecimals(1);
      // A core whose output is never negative gets 0..100, the others -100..100.
      const bool positiveOnly = PositiveCoreType(c.CoreType());
      bar.SetMinimum(positiveOnly ? 0.0f : -100.0f);
      bar.SetMaximum(100.0f);
      num.SetMinimum(positiveOnly ? 0.0f : -100.0f);
      num.SetMaximum(100.0f);
      break;
    }
    // Bar and number differ in scale here: the bar is cut to a narrow -10..10 band, while the
    // number beside it covers the wide range with the block's configured decimals.
    case 1:
      barKind |= CTL_BAR_XW;
      bar.SetMinimum(-10.0f);
      bar.SetMaximum(10.0f);
      num.SetMinimum(-29999.0f);
      num.SetMaximum(999999.0f);
      num.SetDecimals(c.XDp());
      break;
    case 2:
      barKind |= CTL_BAR_X;
      bar.SetMinimum(cfg.rangeLow);
      bar.SetMaximum(cfg.rangeHigh);
      num.SetMinimum(cfg.rangeLow);
      num.SetMaximum(cfg.rangeHigh);
      num.SetDecimals(c.XDp());
      break;
    // An unknown kind leaves the limits and the number's decimals as they were.
    default: break;
  }
  d.SetBarKind(barKind);
  std::memset(d.p + ctl_display::kBarReserved, 0, 6);
  bar.SetValue(0.0f);
  bar.SetDecimals(3);
  bar.SetLocked(0);
  bar.SetCommitted(0);
  d.SetU8(ctl_display::kBarField + PageFloatValue::kSize, 0);
  std::memset(d.p + ctl_display::kBarZero, 0, 4);
  num.SetValue(0.0f);
  num.SetLocked(0);
  num.SetCommitted(0);
  d.SetU8(ctl_display::kBarValueField + PageFloatValue::kSize, 0);
}

// The bar's value from the block's outputs and deviation.
void ctl_block::WriteDisplayBarValue(const Ctl& c, const ControllerOutputs& out, float deviation) {
  const ControllerDisplayRecord& d = c.D;
  const PageFloatValue bar = d.Value(ctl_display::kBarField);
  const PageFloatValue num = d.Value(ctl_display::kBarValueField);
  const std::uint16_t kind = d.BarKind();
  // The Y bit is tested first and XW second; a kind word with neither shows x.
  if (kind & CTL_BAR_Y) {
    const std::uint8_t t = c.CoreType();
    // The two signal cores show 0 here, whatever out.y holds.
    const float y = (t == CORE_SIGNAL1 || t == CORE_SIGNAL2) ? 0.0f : out.y;
    bar.SetValue(y);
    num.SetValue(y);
  } else if (kind & CTL_BAR_XW) {
    // The bar takes the deviation with its sign turned, so a deviation of 2.5 draws at -2.5, while
    // the number takes xw from the outputs.
    bar.SetValue(-deviation);
    num.SetValue(out.xw);
  } else {
    bar.SetValue(out.x);
    num.SetValue(out.x);
  }
}

void SetDisplayBarValue(std::int16_t block) {
  Ctl c(unfilled);
  if (!c.Open(block)) return;
  const ControllerOutputs out = le::Load<ControllerOutputs>(c.priv, CTL_OUTPUTS_OFF);
  // Reads this single float in place instead of loading the whole state; the offset holds because
  // Load and Store copy the records byte for byte.
  const float deviation = le::LoadF32(c.priv, CTL_STATE_OFF + offsetof(ControllerState, deviation));
  WriteDisplayBarValue(c, out, deviation);
}

// ---------------------------------------------------------------------------
// Cascade link and setpoint switch list.

void LinkCascadeMaster(std::int16_t block) {
  Ctl c(unfilled);
  if (!c.Open(block)) return;
  // Clears the whole status, including the allowed-mode marks, which stay clear until
  // BuildModeList runs again. Clearing before the source search means a block with no source found
  // ends as neither slave nor error.
  c.D.SetStatus(0);
  c.D.SetU32(ctl_display::kMaster, 0);
  std::uint16_t source = 0, output = 0;
  const std::uint8_t type = FindInputSource(block, c.L->cascInput, &source, &output);
  if (type == 0) return;
  const ControllerTypeLayout* sourceLayout = ControllerLayoutOf(type);
  // Only the source type's blNo output makes a valid link. A source that is no controller, or
  // another output of a controller, ends in the cascade error status.
  const bool blNo = sourceLayout != nullptr && output == sourceLayout->blNoOutput;
  if (blNo && LiveBlockOfType(source, type)) {
    c.D.SetStatus(CTL_STATUS_SLAVE);
    // A block number is kept rather than a pointer, so MasterOf can check on each use that it
    // still names a controller.
    c.D.SetU32(ctl_display::kMaster, source);
  } else {
    c.D.SetStatus(CTL_STATUS_CASC_ERROR);
  }
}

// The mode list of an opened block whose inputs and configuration are at
// hand; also marks the allowed modes in its page status.
void ctl_block::BuildModeList(const Ctl& c, const ControllerInputs& in, const ControllerConfig& cfg,
                              std::uint16_t flags[5]) {
  // A wBlock of 1 bars modes 1 and 2, and 2 bars modes 3 and 4. With setpoint function 1, wBlock
  // 0, wiCmd set and w2Cmd clear, flags 1 and 3 are set. Flags are only raised here, so the caller
  // must pass them zeroed.
  const std::int16_t wBlock = c.IntParam(c.L->wBlockParam);
  if (ConfigSetpointFunction(&cfg) == 1 && wBlock != 1) (in.wiCmd ? flags[1] : flags[2]) = 1;
  if (wBlock != 2) (in.w2Cmd ? flags[4] : flags[3]) = 1;
  const ControllerDisplayRecord& d = c.D;
  // The marks are written before the slave rules change the flags, so the status holds this
  // block's own permissions, and those are what a slave reads from its master.
  d.SetStatusBits(CTL_STATUS_WE_ALLOWED, flags[1]);
  d.SetStatusBits(CTL_STATUS_WI_ALLOWED, flags[2]);
  d.SetStatusBits(CTL_STATUS_W2ON_ALLOWED, flags[3]);
  d.SetStatusBits(CTL_STATUS_W2OFF_ALLOWED, flags[4]);
  const std::uint16_t status = d.Status();
  // A slave loses modes 1 and 2. Once the cascade is closed, its own modes 3 and 4 go too and the
  // master's marks replace all four; without a valid master only mode 0 remains.
  if (status & CTL_STATUS_SLAVE) {
    flags[1] = flags[2] = 0;
    if (status & CTL_STATUS_CLOSED) {
      flags[3] = flags[4] = 0;
      const ControllerDisplayRecord m = MasterOf(d);
      if (m.p != nullptr) {
        const std::uint16_t ms = m.Status();
        flags[1] = (ms & CTL_STATUS_WE_ALLOWED) ? 1 : 0;
        flags[2] = (ms & CTL_STATUS_WI_ALLOWED) ? 1 : 0;
        flags[3] = (ms & CTL_STATUS_W2ON_ALLOWED) ? 1 : 0;
        flags[4] = (ms & CTL_STATUS_W2OFF_ALLOWED) ? 1 : 0;
      }
    }
  }
}

// Mode 0 is allowed even when the block can't be opened, so the step functions below always have a
// mode to return.
void BuildControllerModeList(std::int16_t block, std::uint16_t flags[5]) {
  flags[0] = 1;
  flags[1] = flags[2] = flags[3] = flags[4] = 0;
  Ctl c(unfilled);
  if (!c.Open(block)) return;
  const ControllerInputs in = le::Load<ControllerInputs>(c.priv, CTL_INPUTS_OFF);
  const ControllerConfig cfg = le::Load<ControllerConfig>(c.priv, CTL_CONFIG_OFF);
  BuildModeList(c, in, cfg, flags);
}

// Finds the nearest allowed mode below current, or 0. With modes 1 and 3 allowed, 3 steps to 1 and
// 1 to 0; a current above 4 starts from mode 4.
std::int16_t PrevAllowedControllerMode(std::int16_t block, std::int16_t current) {
  std::uint16_t flags[5];
  BuildControllerModeList(block, flags);
  if (current == 0) return 0;
  if (current > 4) {
    if (flags[4]) return 4;
    current = 5;
  }
  for (int i = current - 1; i > 0; --i)
    if (flags[i]) return static_cast<std::int16_t>(i);
  return 0;
}

std::int16_t NextAllowedControllerMode(std::int16_t block, std::int16_t current) {
  std::uint16_t flags[5];
  BuildControllerModeList(block, flags);
  int top = 0;
  if (flags[4]) {
    top = 4;
  } else {
    for (int i = 3; i > 0; --i)
      if (flags[i]) {
        top = i;
        break;
      }
  }
  // At or above the highest allowed mode the result is that mode, so with 3 as the highest, a
  // current of 4 comes back to 3.
  if (current >= top) return static_cast<std::int16_t>(top);
  // A negative current starts at mode 0, which is always allowed; otherwise the search starts one
  // above current and meets top at the latest.
  for (int i = current < 0 ? 0 : current + 1; i <= 4; ++i)
    if (flags[i]) return static_cast<std::int16_t>(i);
  return static_cast<std::int16_t>(top);
}

// ---------------------------------------------------------------------------
// Step functions of the choice fields.

std::int16_t CascadeStepDown(std::int16_t, std::int16_t value) { return value == 1 ? 0 : value; }
std::int16_t CascadeStepUp(std::int16_t, std::int16_t value) { return value == 0 ? 1 : value; }

// Writes the offer straight into the instance, so a Ctl loaded earlier and stored afterwards would
// put the old one back. The offer is returned even if the block doesn't open.
std::int16_t ctl_block::SetTuneOffer(std::int16_t block, std::uint16_t offer) {
  Ctl c;
  if (c.Open(block)) le::StoreU16(c.priv, c.L->blockStateOff + offsetof(ControllerBlockState, tuneOffer), offer);
  return static_cast<std::int16_t>(offer);
}

std::int16_t TuneStepDown(std::int16_t block, std::int16_t value) {
  return SetTuneOffer(block, (value >= 1 && value <= 6) ? 11 : 10);
}

// Differs from TuneStepDown only outside 0..7: a value of 8 offers 11 here but 10 there.
std::int16_t TuneStepUp(std::int16_t block, std::int16_t value) {
  std::uint16_t offer;
  if (value >= 1 && value <= 6)
    offer = 11;
  else if (value == 0 || value == 7)
    offer = 10;
  else
    offer = 11;
  return SetTuneOffer(block, offer);
}
