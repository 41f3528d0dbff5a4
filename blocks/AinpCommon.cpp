/*
 * Sets up the measuring channel of a device analog input at init, answers its parameter requests
 * and turns a live reading into a new range end point. The block's private words connect these
 * steps: AinpPara leaves a simulation record or a calibration request there, and the calc in the
 * header picks it up on a later pass, calling AinpCalibrate for a request. A new range goes
 * through StoreRange, which keeps the active copy, the new copy and the stored record in step.
 * AinpStart must run before the type's derive step, because derive works from the configuration it
 * takes over.
 */
#include "blocks/AinpCommon.h"

#include <cstring>

#include "interfaces/LeBytes.h"
#include "runtime/io/AnalogInputs.h"
#include "runtime/engine/NvImage.h"
#include "runtime/engine/DeviceStatus.h"

namespace {

using namespace ainp;

// Returns null when the instance holds fewer words than the layout needs: 71 for a page type (32
// bytes of values plus the 110-byte display area), 7 for the others. Callers index by fixed byte
// offsets, so this check keeps them inside the block.
unsigned char* PrivateWords(const AinpType& t, std::int16_t block) {
  unsigned char* p = nullptr;
  std::uint16_t count = 0;
  if (!GetPrivateWords(block, &p, &count)) return nullptr;
  return count >= (t.withPage ? kPageM : kPlainM) ? p : nullptr;
}

bool Fitted(const AinpType& t) { return (NvImage[NV_EQUIPMENT] & InputBit(t)) != 0; }

std::uint8_t DecimalsOfKind(std::uint16_t kind) { return static_cast<std::uint8_t>(kind > 3 ? 3 : kind); }

// Float configuration n (from 1) of the block, active and new copy, and the
// bytes of its stored record; the calibration puts all of them back when the
// write cannot be queued.
struct SavedRange {
  float active[2];
  float fresh[2];
  unsigned char record[8];
  std::uint32_t recordOffset;  // 0: no stored record to put back
};

// The arrays of SavedRange hold two floats, so count must not exceed 2.
SavedRange SaveRange(std::int16_t block, std::uint8_t first, std::uint8_t count) {
  SavedRange s{};
  const BlockTypeRow& row = *BlockRow(block);
  for (std::uint8_t i = 0; i < count; ++i) {
    unsigned char* p = nullptr;
    GetFloatConfigPtr(block, static_cast<std::uint8_t>(first + i), &p);
    s.active[i] = le::LoadF32(p, 0);
    // The new copy follows the active one as a whole array, so the same element lies C floats
    // further on: 16 bytes for a type with four float configurations.
    s.fresh[i] = le::LoadF32(p, 4u * row.C);
  }
  const std::uint32_t record = BlockInstanceTable[block].record;
  if (record != 0) {
    const std::uint32_t at = record + RecordFloatConfigOffset(row, first);
    // A range that would reach past the engineering area is not saved; recordOffset then stays 0
    // and RestoreRange leaves the image alone.
    if (at + 4u * count <= NV_ENGINEERING_END) {
      s.recordOffset = at;
      std::memcpy(s.record, NvImage + at, 4u * count);
    }
  }
  return s;
}

void RestoreRange(std::int16_t block, std::uint8_t first, std::uint8_t count, const SavedRange& s) {
  const BlockTypeRow& row = *BlockRow(block);
  for (std::uint8_t i = 0; i < count; ++i) {
    unsigned char* p = nullptr;
    GetFloatConfigPtr(block, static_cast<std::uint8_t>(first + i), &p);
    le::StoreF32(p, 0, s.active[i]);
    le::StoreF32(p, 4u * row.C, s.fresh[i]);
  }
  if (s.recordOffset != 0) std::memcpy(NvImage + s.recordOffset, s.record, 4u * count);
}

// Sets range start (first 1) and/or end, both copies, and stores them in the
// engineering. A full write queue leaves instance and stored record as they
// were, so that a later restart does not bring back a value that was refused.
bool StoreRange(const AinpType& t, std::int16_t block, std::uint8_t first, std::uint8_t count, const float* values) {
  const SavedRange saved = SaveRange(block, first, count);
  const BlockTypeRow& row = *BlockRow(block);
  for (std::uint8_t i = 0; i < count; ++i) {
    unsigned char* p = nullptr;
    GetFloatConfigPtr(block, static_cast<std::uint8_t>(first + i), &p);
    le::StoreF32(p, 0, values[i]);
    // The new copy must change too, or the next takeover at a start would bring the old range
    // back.
    le::StoreF32(p, 4u * row.C, values[i]);
  }
  if (PersistFloatConfig(block, first, count) != 0) {
    RestoreRange(block, first, count, saved);
    return false;
  }
  // Only an accepted range reaches the scale. With start 4 and end 20 derive gets gain 100 / 16 =
  // 6.25 and offset -25, so a potentiometer reading of 12 shows as 50 percent.
  t.derive(block);
  return true;
}

void FillArea(const AinpType& t, std::int16_t block, const BlockView& view, unsigned char* priv) {
  const AnalogInputDisplayArea area = Area(priv);
  const BlockDisplayArea head = area.Head();
  const FloatParamRow* rows = t.descriptors->floatConfig;
  head.SetPageClosed(static_cast<std::uint8_t>(Flag(view, 2)));
  head.SetKeysLocked(static_cast<std::uint8_t>(Flag(view, 1)));
  head.SetRefreshRequest(1);
  head.SetType(static_cast<std::int16_t>(t.type));
  if (const unsigned char* name = view.Element(AREA_TEXT, 1)) head.SetName(name);

  auto fill = [](PageFloatValue r, float value, const FloatParamRow& row, std::uint8_t decimals, std::uint8_t locked) {
    r.SetValue(value);
    r.SetMinimum(row.min);
    r.SetMaximum(row.max);
    r.SetDecimals(decimals);
    r.SetLocked(locked);
    r.SetCommitted(0);
  };
  const int c = Channel(t);
  fill(area.X0(), view.FloatConfig(1), rows[0], DecimalsOfKind(rows[0].kind), 1);
  fill(area.X100(), view.FloatConfig(2), rows[1], DecimalsOfKind(rows[1].kind), 1);
  fill(area.X(), AnalogInputValue[c], rows[0], DecimalsOfKind(rows[0].kind), 1);
  fill(area.Y(), view.AnalogInput(1), USUAL_FLOAT_ROW, 1, 0);
  area.SetFailed(AnalogInputFail[c]);
  area.SetManual(static_cast<std::uint8_t>(view.DigitalOutput(2) & 0xFF));

  const PageEnumValue command = area.Calibration();
  command.SetValue(CAL_IDLE);
  command.SetPrevious(AinpCalibrationPrevious);
  command.SetNext(t.calibrationNext);
  command.SetLocked(0);
  command.SetCommitted(0);
  // These inputs have no channel choice.
  std::memset(area.Channel().p, 0, PageEnumValue::kSize);
  area.SetUpSeen(0);
  area.SetDownSeen(0);
  // Hooked into the instance table last, when the area is completely filled.
  BlockInstanceTable[block].displayArea = area.p;
}

std::uint8_t WriteSimulation(const AinpType& t, std::int16_t block, unsigned char* priv, ParamRequest* r,
                             std::uint16_t* out) {
  const std::uint8_t flags = t.withPage ? 4 : 1;
  const std::uint8_t shape = CheckRequestShape(r, static_cast<std::uint8_t>(flags + 1), 1);
  if (shape) return shape;
  // The values are collected first and stored only after all have passed, so a refused request
  // leaves the old record whole. For a page type a bad second flag answers index 2, a bad value
  // index 5.
  std::uint16_t values[4] = {};
  for (std::uint8_t i = 0; i < flags; ++i) {
    values[i] = le::LoadU16(r->data, MultiWordOffset(1u + i));
    if (values[i] > 1) {
      *out = static_cast<std::uint16_t>(i + 1);
      return PARAM_LIMITS;
    }
  }
  const float value = le::LoadF32(r->data, MultiFloatOffset(flags + 1u, 0));
  if (!CheckFloatLimits(value, USUAL_FLOAT_ROW, block)) {
    *out = static_cast<std::uint16_t>(flags + 1);
    return PARAM_LIMITS;
  }
  unsigned char* sim = priv + (t.withPage ? kPageSimulation : kPlainSimulation);
  le::StoreU16(sim, kSimFlag1, values[0]);
  le::StoreF32(sim, kSimValue, value);
  // Flag 1 lies before the value and the others after it: flags 2, 3 and 4 go to offsets 6, 8 and
  // 10 of the record, ending just where the display area begins.
  for (std::uint8_t i = 1; i < flags; ++i) le::StoreU16(sim, kSimFlag2 + 2u * (i - 1), values[i]);
  return PARAM_OK;
}

}  // namespace

void AinpCalibrate(const AinpType& t, std::int16_t block, unsigned char* priv, float v) {
  const PageEnumValue command = Area(priv).Calibration();
  const std::uint16_t startRequest = le::LoadU16(priv, kStartRequest);
  const std::uint16_t endRequest = le::LoadU16(priv, kEndRequest);
  const std::int16_t state = command.Value();
  const FloatParamRow* rows = t.descriptors->floatConfig;
  // One call carries out one action. If both requests are set, the start is handled first and the
  // end request stays set for a later call.
  if (state == CAL_SET_DIFFERENCE && t.isAinp1) {
    // The raw difference readings of the unit's converter; this system has
    // none, so they read 0.0.
    const float difference[2] = {0.0f, 0.0f};
    // Equal end points make derive fall back to scale gain 1 and offset 0, which avoids a division
    // by zero.
    StoreRange(t, block, 1, 2, difference);
    command.SetValue(CAL_DIFFERENCE_DONE);
  } else if (state == CAL_SET_START || startRequest != 0) {
    // The present reading becomes the 0% point. A reading outside the row's limits leaves the
    // range as it was, and the request is still cleared, so it is not tried again on each pass.
    if (CheckFloatLimits(v, rows[0], block)) StoreRange(t, block, 1, 1, &v);
    le::StoreU16(priv, kStartRequest, 0);
    command.SetValue(CAL_START_DONE);
  } else if (state == CAL_SET_END || endRequest != 0) {
    if (CheckFloatLimits(v, rows[1], block)) StoreRange(t, block, 2, 1, &v);
    le::StoreU16(priv, kEndRequest, 0);
    command.SetValue(CAL_END_DONE);
  }
  // Without this the page step would call again on its next pass.
  command.SetCommitted(0);
}

// Init, channel set-up.
void AinpStart(const AinpType& t, std::int16_t block, const BlockView& view, unsigned char* priv) {
  // Must come first, since the channel set-up below reads the active configuration.
  TakeOverNewConfig(block);
  if (t.withPage) {
    // A request left from before the start pass must not calibrate an input
    // whose type may have changed since.
    le::StoreU16(priv, kStartRequest, 0);
    le::StoreU16(priv, kEndRequest, 0);
    // Stays null unless FillArea runs, so an input type without calibration offers no display
    // area.
    BlockInstanceTable[block].displayArea = nullptr;
  }
  if (!Fitted(t)) {
    view.SetAnalogOutput(1, 0.0f);
    for (std::uint8_t n = 1; n <= (t.withPage ? 4 : 1); ++n) view.SetDigitalOutput(n, 0);
    return;
  }
  const int c = Channel(t);
  AnalogChannelConfigRecord& cfg = AnalogChannelConfig;
  cfg.inputType[c] = InputType(view);
  cfg.failMode[c] = static_cast<std::uint16_t>(view.IntConfig(2));
  cfg.rangeStart[c] = view.FloatConfig(1);
  cfg.rangeEnd[c] = view.FloatConfig(2);
  cfg.substituteValue[c] = view.FloatConfig(3);
  cfg.filterTime[c] = view.FloatConfig(4);
  if (t.isAinp1) {
    cfg.unit[c] = static_cast<std::uint16_t>(view.IntConfig(4));
    cfg.coldJunction[c] = static_cast<std::uint16_t>(view.IntConfig(5));
    cfg.externalColdJunction[c] = view.FloatConfig(5);
  } else {
    cfg.unit[c] = 0;
    cfg.coldJunction[c] = 0;
  }
  // The type is compared unsigned, so a negative configuration value, such as -1 read as 65535,
  // also takes this branch. The derive step writes the channel range only for AINP1, so the fixed
  // range set here stays in force.
  if (t.isAinp3 && InputType(view) >= 50) {
    // On units with the transmitter input the channel measures a fixed
    // 0..20 mA range of -50..1300.
    cfg.inputType[c] = 30;
    cfg.rangeStart[c] = -50.0f;
    cfg.rangeEnd[c] = 1300.0f;
  }
  if (!t.withPage) {
    // With simulation switched on, the outputs therefore read 0 after a start until a new record
    // is written.
    std::memset(priv + kPlainSimulation, 0, kPlainSimulationBytes);
    return;
  }
  if (!Calibratable(t, InputType(view))) {
    Area(priv).Head().SetPageClosed(1);
    return;
  }
  FillArea(t, block, view, priv);
}

std::uint8_t AinpPara(const AinpType& t, ParamRequest* request, std::uint16_t* out) {
  *out = 0;
  const std::int16_t block = request->block;
  const std::int16_t code = request->code;
  const bool own =
      code == CODE_SIMULATION || (t.withPage && (code == CODE_START_REQUEST || code == CODE_END_REQUEST ||
                                                 code == -CODE_START_REQUEST || code == -CODE_END_REQUEST));
  // Reading the simulation record (the negative code) is not handled here and goes to the standard
  // para as well.
  if (!own) return StandardBlockPara(t.type, request, out);
  if (!LiveBlockOfType(block, t.type)) return PARAM_NO_BLOCK;
  unsigned char* priv = PrivateWords(t, block);
  if (priv == nullptr) return PARAM_NO_BLOCK;
  if (code == CODE_SIMULATION) return WriteSimulation(t, block, priv, request, out);
  const std::size_t word = (code == CODE_START_REQUEST || code == -CODE_START_REQUEST) ? kStartRequest : kEndRequest;
  if (code < 0) {
    le::StoreU16(request->data, 0, le::LoadU16(priv, word));
    *out = 2;
    return PARAM_OK;
  }
  // A pending request cannot be withdrawn by writing 0; it is cleared by the calibration or by the
  // next start.
  if (le::LoadI16(request->data, 0) != 1) return PARAM_LIMITS;
  // Only noted here: the calibration itself runs in the calc's page step, with the channel value
  // of that pass.
  le::StoreU16(priv, word, 1);
  return PARAM_OK;
}

std::int16_t AinpCalibrationPrevious(std::int16_t, std::int16_t value) {
  return value == CAL_SET_END ? CAL_SET_START : CAL_IDLE;
}

std::int16_t AinpStartEndCalibrationNext(std::int16_t, std::int16_t value) {
  switch (value) {
    case CAL_IDLE: return CAL_SET_START;
    case CAL_SET_START:
    case CAL_SET_END: return CAL_SET_END;
    default: return CAL_IDLE;
  }
}

// The list must be ascending and hold at least one value. With 20, 30, 40: 30 gives 40, 40 stays,
// 35 gives 40, and 45 falls through to the last member, 40.
std::int16_t EnumWalkNext(const std::int16_t* values, std::size_t count, std::int16_t value) {
  for (std::size_t i = 0; i < count; ++i) {
    if (values[i] == value) return i + 1 < count ? values[i + 1] : value;
    if (values[i] > value) return values[i];
  }
  return values[count - 1];
}

std::int16_t EnumWalkPrevious(const std::int16_t* values, std::size_t count, std::int16_t value) {
  // Testing before the decrement ends the loop at index 0 without wrapping the unsigned counter.
  // With 20, 30, 40: 35 gives 30, and 10 falls through to the first member, 20.
  for (std::size_t i = count; i-- > 0;) {
    if (values[i] == value) return i > 0 ? values[i - 1] : value;
    if (values[i] < value) return values[i];
  }
  return values[0];
}
