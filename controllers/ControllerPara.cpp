// Parameter access of the controller blocks by code (FbContrPara,
// FbContrPlusPara, FbDurovPara).
//
// Writes stage values; parameters become active at once while the
// engineering is stopped, and through PendingParamFlags and the block's next
// calc while it runs. A write equal to the value already staged changes
// nothing. A refused multi-value write leaves every staged value and change
// mark as it was before the request.
#include <cmath>
#include <cstring>

#include "controllers/ControllerBlock.h"
#include "controllers/ControllerBlockView.h"
#include "interfaces/FloatToInt.h"
#include "runtime/engine/DeviceStatus.h"

using namespace ctl_block;

namespace {

// Capacity of the float copy in StagedSnapshot. Take fills it up to c.F(), so the float count of a
// block type must stay within it: 22 shared parameters plus six sets of six values give 58. A type
// with more sets needs a larger value here.
constexpr int MAX_FLOATS = 58;

// Decides between the two ways a staged parameter becomes active: any switch position other than
// SWITCH_RUN counts as stopped here.
bool Running() { return RunSwitch == SWITCH_RUN; }

// Everything a refused request must leave as it was.
struct StagedSnapshot {
  float floats[MAX_FLOATS];
  // Indexed up to row->P, so a type may have at most four integer parameters.
  std::int16_t ints[4];
  // Holds the five change marks by position; Take and Restore must use the same order, or a
  // refused request would swap marks.
  std::uint8_t marks[5];
  std::int32_t newParamsAvailable;

  // Must run before the first staged value is overwritten. The accessors number parameters from 1
  // and the arrays from 0, hence the i + 1.
  void Take(const Ctl& c) {
    for (std::uint32_t i = 0; i < c.F(); ++i) floats[i] = c.FloatStaged(static_cast<int>(i + 1));
    for (int i = 0; i < c.row->P; ++i) ints[i] = c.IntStaged(i + 1);
    marks[0] = c.in.pendingSetWritten;
    marks[1] = c.in.pendingHold;
    marks[2] = c.in.pendingReset;
    marks[3] = c.in.pendingRampRecalc;
    marks[4] = c.in.pendingRampRearm;
    newParamsAvailable = c.ad.newParamsAvailable;
  }
  // Puts back staged values and marks but no active values, so it undoes a request completely only
  // if it runs before TakeOverFloats or TakeOverInts.
  void Restore(Ctl& c) const {
    for (std::uint32_t i = 0; i < c.F(); ++i) c.SetFloatStaged(static_cast<int>(i + 1), floats[i]);
    for (int i = 0; i < c.row->P; ++i) c.SetIntStaged(i + 1, ints[i]);
    c.in.pendingSetWritten = marks[0];
    c.in.pendingHold = marks[1];
    c.in.pendingReset = marks[2];
    c.in.pendingRampRecalc = marks[3];
    c.in.pendingRampRearm = marks[4];
    c.ad.newParamsAvailable = newParamsAvailable;
  }
};

// The change mark of float parameter i (0-based) by the type's rule; a
// change that makes identified parameters stale says so to the adaptation.
void MarkFloat(Ctl& c, int i, bool writeAll) {
  // The type's markFloat stands first in the condition so that it runs for a block without
  // adaptation data too; the null test then guards only the clearing of newParamsAvailable.
  if (c.L->markFloat(c.in, i, writeAll) && c.Adapt() != nullptr) c.ad.newParamsAvailable = 0;
}

}  // namespace

// CONTR and CONTR+: the shared 22, then the sets.
bool ContrMarkFloat(ControllerInputs& in, int i, bool writeAll) {
  // i counts from 0, the parameter numbers from 1.
  switch (i + 1) {
    case FP_W0:
    case FP_W100:
      // A change of the range ends requests the ramp recalculation when written singly; in a write
      // of all parameters these two leave the mark alone, while the gradients below set it either
      // way.
      if (!writeAll) in.pendingRampRecalc = 1;
      break;
    case FP_GRW_PLUS:
    case FP_GRW_MINUS:
    case FP_GRW2: in.pendingRampRecalc = 1; break;
    case FP_W2: in.pendingRampRearm = 1; break;
    case FP_XSH:
    case FP_TPULS:
    case FP_TM: in.pendingReset = 1; break;
    case FP_XSD1:
    case FP_LW:
    case FP_XSD2:
    case FP_XSH1:
    case FP_XSH2: in.pendingHold = 1; break;
    default:
      // Set values follow the shared ones in groups of six, and the mark holds the set index from
      // 0: i = 22 gives 0, i = 27 still gives 0, i = 28 gives 1. Two changed sets do not add up;
      // the later one replaces the earlier.
      if (i >= CTL_SHARED_FLOATS) in.pendingSetWritten = static_cast<std::uint8_t>((i - CTL_SHARED_FLOATS) / 6);
      break;
  }
  // False tells MarkFloat that no identified parameters became stale, so newParamsAvailable stays
  // as it is for the types that use this rule.
  return false;
}

namespace {

// Staged floats become active: at once while stopped, else by the next calc.
void TakeOverFloats(Ctl& c) {
  // Call this after both the marks and the staged values are written: while stopped it activates
  // the values and latches the marks in one go. While running it raises the flag and leaves the
  // marks pending for the calc.
  if (!Running()) {
    c.ActivateFloats();
    LatchMarks(c.in);
  } else {
    c.FloatFlag() = 1;
  }
}

// Staged integers become active: at once while stopped, else by the next calc.
void TakeOverInts(Ctl& c) {
  if (!Running())
    c.ActivateInts();
  else
    c.IntFlag() = 1;
}

// n counts from 1 as in the parameter numbers, while the descriptor tables start at index 0; n = 0
// would read in front of the table.
const IntParamRow& IntRow(const Ctl& c, int n) { return c.row->descriptors->intParams[n - 1]; }
const FloatParamRow& FloatRow(const Ctl& c, int n) { return c.row->descriptors->floatParams[n - 1]; }

// Uses the fixed limits of the row and ignores its bound functions. A NaN fails both comparisons
// and is therefore refused.
bool StaticFloatOk(float v, const FloatParamRow& row) { return v >= row.min && v <= row.max; }
bool StaticIntOk(std::int16_t v, const IntParamRow& row) { return v >= row.min && v <= row.max; }

bool IntParamOk(const Ctl& c, int n, std::int16_t v) {
  // CONTR+ checks its integers against the static bounds only.
  return c.L->type == CONTR_PLUS_TYPE ? StaticIntOk(v, IntRow(c, n)) : ControllerCheckInt(v, IntRow(c, n), c.block);
}

float DataF32(const ParamRequest* r, std::uint32_t off) { return le::LoadF32(r->data, off); }
std::int16_t DataI16(const ParamRequest* r, std::uint32_t off) { return le::LoadI16(r->data, off); }

// Takes the index from 0. The limits are tested before the comparison with the staged value, so an
// out-of-range value is refused even if it equals what is staged. An equal value returns early and
// sets neither mark nor flag, which keeps a repeated write from disturbing a running controller.
std::uint8_t WriteSingleFloat(Ctl& c, int i, float v) {
  if (!ControllerCheckFloat(v, FloatRow(c, i + 1), c.block)) return PARAM_LIMITS;
  if (v == c.FloatStaged(i + 1)) return PARAM_OK;
  MarkFloat(c, i, false);
  c.SetFloatStaged(i + 1, v);
  TakeOverFloats(c);
  return PARAM_OK;
}

// Writes the integers and the shared floats in one request; the sets have their own codes and are
// not touched. It stages everything, checks, and rolls back on the first bad value. On refusal
// *out holds the position of that value, integers first: with P = 2, the third float is reported
// as 2 + 3 = 5.
std::uint8_t WriteAll(Ctl& c, ParamRequest* r, std::uint16_t* out) {
  const int P = c.row->P;
  // The integers start at word 1, behind a leading word, so the floats begin after P + 1 words.
  const std::uint8_t words = static_cast<std::uint8_t>(P + 1);
  if (const std::uint8_t shape = CheckRequestShape(r, words, CTL_SHARED_FLOATS)) return shape;
  StagedSnapshot before;
  before.Take(c);
  // Staging comes before checking because some limits depend on other staged values. Moving W0 and
  // W100 from 0..100 to 200..300 passes this way; testing the new W0 against the old W100 would
  // refuse it.
  for (int k = 0; k < P; ++k) c.SetIntStaged(k + 1, DataI16(r, MultiWordOffset(1 + k)));
  for (int i = 0; i < CTL_SHARED_FLOATS; ++i) c.SetFloatStaged(i + 1, DataF32(r, MultiFloatOffset(words, i)));
  for (int k = 0; k < P; ++k) {
    if (!IntParamOk(c, k + 1, c.IntStaged(k + 1))) {
      // No mark is set and nothing is activated until all checks have passed, so restoring the
      // staged values is a full undo.
      before.Restore(c);
      *out = static_cast<std::uint16_t>(k + 1);
      return PARAM_LIMITS;
    }
  }
  for (int i = 0; i < CTL_SHARED_FLOATS; ++i) {
    if (!ControllerCheckFloat(c.FloatStaged(i + 1), FloatRow(c, i + 1), c.block)) {
      before.Restore(c);
      *out = static_cast<std::uint16_t>(P + i + 1);
      return PARAM_LIMITS;
    }
  }
  bool anyFloat = false;
  for (int i = 0; i < CTL_SHARED_FLOATS; ++i) {
    // The staged value is already the new one here, so the change can be seen only against the
    // snapshot.
    if (c.FloatStaged(i + 1) != before.floats[i]) {
      MarkFloat(c, i, true);
      anyFloat = true;
    }
  }
  if (anyFloat) TakeOverFloats(c);
  bool anyInt = false;
  for (int k = 0; k < P; ++k)
    if (c.IntStaged(k + 1) != before.ints[k]) anyInt = true;
  // Floats and integers are taken over separately; a group without a change is neither activated
  // nor flagged.
  if (anyInt) TakeOverInts(c);
  return PARAM_OK;
}

// The values of a set from its first written value on (DUROV: Tn .. Xsh).
std::uint8_t WriteSet(Ctl& c, ParamRequest* r, std::uint16_t* out, int set) {
  // The number of values depends on the type: those in front of setWriteFirst are not part of the
  // request and keep their staged values.
  const int count = c.L->setValues - c.L->setWriteFirst;
  if (const std::uint8_t shape = CheckRequestShape(r, 1, static_cast<std::uint32_t>(count))) return shape;
  // Parameter number, from 1, of the first value written; set counts from 0.
  const int first = c.SetParam(set) + c.L->setWriteFirst;
  // The values are checked in this local buffer before any is staged, so a refusal needs no
  // snapshot. The count must not exceed CONTROLLER_SET_VALUES.
  float v[CONTROLLER_SET_VALUES];
  for (int k = 0; k < count; ++k) {
    v[k] = DataF32(r, MultiFloatOffset(1, k));
    if (!StaticFloatOk(v[k], FloatRow(c, first + k))) {
      *out = static_cast<std::uint16_t>(k + 1);
      return PARAM_LIMITS;
    }
  }
  bool differs = false;
  for (int k = 0; k < count; ++k) {
    if (v[k] != c.FloatStaged(first + k)) {
      // first + k is a parameter number from 1 and MarkFloat takes an index from 0, hence the - 1.
      MarkFloat(c, first + k - 1, false);
      differs = true;
    }
  }
  if (!differs) return PARAM_OK;
  // Names the set independently of what the type's markFloat rule recorded for the single values.
  c.in.pendingSetWritten = static_cast<std::uint8_t>(set);
  for (int k = 0; k < count; ++k) c.SetFloatStaged(first + k, v[k]);
  TakeOverFloats(c);
  return PARAM_OK;
}

// Replaces the whole configuration, K integers then the floats, by the same stage, check and roll
// back order as WriteAll. It works on staged values; ControllerBlockPara activates them afterwards
// if the engineering is stopped. On refusal *out counts on through both groups: with K = 13, the
// second float is reported as 15.
std::uint8_t WriteConfig(Ctl& c, ParamRequest* r, std::uint16_t* out) {
  const int K = c.row->K;
  if (const std::uint8_t shape = CheckRequestShape(r, static_cast<std::uint32_t>(K + 1), CTL_FLOAT_CONFIG_COUNT))
    return shape;
  std::int16_t ints[CTL_INT_CONFIG_COUNT];
  float floats[CTL_FLOAT_CONFIG_COUNT];
  for (int n = 1; n <= K; ++n) ints[n - 1] = c.IntConfigStaged(n);
  for (int n = 1; n <= CTL_FLOAT_CONFIG_COUNT; ++n) floats[n - 1] = c.FloatConfigStaged(n);
  // Has to cover both groups, since a float refused late leaves the integers already staged.
  auto restore = [&]() {
    for (int n = 1; n <= K; ++n) c.SetIntConfigStaged(n, ints[n - 1]);
    for (int n = 1; n <= CTL_FLOAT_CONFIG_COUNT; ++n) c.SetFloatConfigStaged(n, floats[n - 1]);
  };
  for (int n = 1; n <= K; ++n) c.SetIntConfigStaged(n, DataI16(r, MultiWordOffset(n)));
  for (int n = 1; n <= CTL_FLOAT_CONFIG_COUNT; ++n)
    c.SetFloatConfigStaged(n, DataF32(r, MultiFloatOffset(static_cast<std::uint32_t>(K + 1), n - 1)));
  const ParamDescriptor& d = *c.row->descriptors;
  for (int n = 1; n <= K; ++n) {
    if (!ControllerCheckInt(c.IntConfigStaged(n), d.intConfig[n - 1], c.block)) {
      restore();
      *out = static_cast<std::uint16_t>(n);
      return PARAM_LIMITS;
    }
  }
  for (int n = 1; n <= CTL_FLOAT_CONFIG_COUNT; ++n) {
    if (!ControllerCheckFloat(c.FloatConfigStaged(n), d.floatConfig[n - 1], c.block)) {
      restore();
      *out = static_cast<std::uint16_t>(K + n);
      return PARAM_LIMITS;
    }
  }
  // Runs after the last check, so the type's adjustment sees a complete, accepted configuration
  // and restore() never has to undo it.
  c.L->adjustToFunction(c.block);
  return PARAM_OK;
}

// The controller's own codes (written with the number, read with its
// negative; 0 is the read of the status byte).
enum ControllerCode : std::int16_t {
  CTL_STATUS = 0,   // read: Y1, Y2, AM, Y2 active, off, input failure
  CTL_STATUS2 = 1,  // read: P only, input failure
  CTL_WEFF = 2,     // read: the effective setpoint
  CTL_X = 3,        // read: the controlled value
  CTL_Y = 4,        // read: the output
  CTL_XW = 5,       // read: the control deviation
  CTL_X1 = 6,       // read: inputs X1..X3
  CTL_X2 = 7,
  CTL_X3 = 8,
  CTL_OVERRANGE = 9,         // read: the bar's override bits
  CTL_SETPOINT_STATUS = 10,  // read
  CTL_YP = 11,               // read: the position feedback
  CTL_OVC_PLUS = 13,         // read: the override inputs
  CTL_OVC_MINUS = 14,
  CTL_WEXT = 15,                  // read: the external setpoint
  CTL_OPTIMISE_STATUS = 18,       // read: stable, running, error
  CTL_ACTIVE_PARAMETER_SET = 20,  // read, CONTR+ only
  // From here on the codes can be written as well, except for the tuning results 319 to 326, which
  // Write does not handle.
  CTL_W_RETAINED = 309,           // the retained setpoint
  CTL_W_INTERNAL = 310,           // the internal setpoint
  CTL_OUTPUT_STEP = 313,
  CTL_OUTPUT_PRESET = 314,
  CTL_PARAMETER_SET = 318,  // CONTR+ only
  CTL_HEAT_DELAY = 319,     // reads: the tuning results, heating then cooling
  CTL_HEAT_RISE = 320,
  CTL_SPARE2 = 321,
  CTL_HEAT_TUNE_RESULT = 322,
  CTL_COOL_DELAY = 323,
  CTL_COOL_RISE = 324,
  CTL_SPARE3 = 325,
  CTL_COOL_TUNE_RESULT = 326,
  CTL_Y2 = 500,  // operator commands 500..507
  CTL_P_ONLY = 501,
  CTL_MANUAL = 502,
  CTL_OPTIMISE = 503,
  CTL_WI = 504,
  CTL_W2 = 505,
  CTL_OFF = 507,
};

// A retained operator command of codes CTL_Y2..CTL_OFF.
void SetRetained(Ctl& c, std::uint8_t& retained, std::uint8_t v) {
  // Requests saving only on a real change, so a command repeated cyclically does not ask for a
  // save each time.
  if (retained != v) {
    retained = v;
    c.bs.persistRequest = 1;
  }
}

// Answers codes of 0 and below. The value goes to the start of the request data, overwriting what
// was sent, and *out becomes its length in bytes. A code that is unknown, or that the type lacks,
// leaves the switch by break and returns with *out still 0.
std::uint8_t Read(Ctl& c, ParamRequest* r, std::uint16_t* out) {
  unsigned char* d = r->data;
  const ControllerOutputs& o = c.out;
  auto byte = [&](std::uint8_t v) {
    le::StoreU8(d, 0, v);
    *out = 1;
    return PARAM_OK;
  };
  auto f32 = [&](float v) {
    le::StoreF32(d, 0, v);
    *out = 4;
    return PARAM_OK;
  };
  auto i16 = [&](std::int16_t v) {
    le::StoreI16(d, 0, v);
    *out = 2;
    return PARAM_OK;
  };
  // Reduces an output to 0 or 1 so that the shifts below cannot spill into neighbouring bits.
  auto bit = [&](ControllerDigitalOutput n) { return c.DO(n) ? 1 : 0; };
  const bool plus = c.L->type == CONTR_PLUS_TYPE;
  switch (r->code) {
    case CTL_STATUS:
      // With Y1 and off set and the rest clear, the byte is 1 + 16 = 17.
      return byte(static_cast<std::uint8_t>(bit(DOUT_Y1) | bit(DOUT_Y2) << 1 | bit(DOUT_AM) << 2 |
                                            bit(DOUT_Y2ACTIVE) << 3 | bit(DOUT_OFF) << 4 | bit(DOUT_CFAIL) << 5));
    case -CTL_STATUS2: return byte(static_cast<std::uint8_t>(bit(DOUT_PIP) << 4 | bit(DOUT_CFAIL) << 5));
    case -CTL_WEFF: return f32(c.AO(COUT_WEFF));
    case -CTL_X: return f32(c.AO(COUT_X));
    case -CTL_Y: return f32(c.AO(COUT_Y));
    case -CTL_XW: return f32(c.AO(COUT_XW));
    case -CTL_X1: return f32(c.AI(CIN_X1));
    case -CTL_X2: return f32(c.AI(CIN_X2));
    case -CTL_X3: return f32(c.AI(CIN_X3));
    // Bit 1 stands for the minus override and bit 2 for the plus override; both together read 6.
    case -CTL_OVERRANGE: {
      const std::uint16_t k = c.D.BarKind();
      return byte(static_cast<std::uint8_t>(((k & CTL_BAR_OVC_MINUS) ? 2 : 0) | ((k & CTL_BAR_OVC_PLUS) ? 4 : 0)));
    }
    case -CTL_SETPOINT_STATUS: return byte(o.setpointStatus);
    case -CTL_YP: return f32(c.AI(CIN_YP));
    case -CTL_OVC_PLUS: return f32(c.AI(CIN_OVC_PLUS));
    case -CTL_OVC_MINUS: return f32(c.AI(CIN_OVC_MINUS));
    case -CTL_WEXT: return f32(c.AI(CIN_WEXT));
    case -CTL_OPTIMISE_STATUS:
      return byte(static_cast<std::uint8_t>(bit(DOUT_OSTAB) | bit(DOUT_ORUN) << 1 | bit(DOUT_OERR) << 2));
    case -CTL_ACTIVE_PARAMETER_SET:
      if (!plus) break;
      return f32(static_cast<float>(c.IntStaged(c.L->poptParam)));
    case -CTL_W_RETAINED: return f32(c.ret.wRetained);
    // Reads the block output, while writing 310 goes to in.wInternal, so the two may differ right
    // after a write.
    case -CTL_W_INTERNAL: return f32(c.AO(COUT_W));
    case -CTL_OUTPUT_STEP: return f32(c.in.outputStep);
    case -CTL_OUTPUT_PRESET: return f32(c.in.outputMemory);
    case -CTL_PARAMETER_SET:
      if (!plus) break;
      return f32(c.AO(c.L->parNoOutput));
    case -CTL_HEAT_DELAY: return f32(c.ret.heatDelay);
    case -CTL_HEAT_RISE: return f32(c.ret.heatRise);
    case -CTL_SPARE2: return f32(c.ret.spare2);
    case -CTL_HEAT_TUNE_RESULT: return f32(static_cast<float>(c.ret.tuneResultHeat));
    case -CTL_COOL_DELAY: return f32(c.ret.coolDelay);
    case -CTL_COOL_RISE: return f32(c.ret.coolRise);
    case -CTL_SPARE3: return f32(c.ret.spare3);
    case -CTL_COOL_TUNE_RESULT: return f32(static_cast<float>(c.ret.tuneResultCool));
    // The command reads mostly report the state the block put out rather than the command last
    // written; CTL_MANUAL returns the retained command instead.
    case -CTL_Y2: return i16(static_cast<std::int16_t>(c.DO(DOUT_Y2ACTIVE)));
    case -CTL_P_ONLY:
      if (!c.Has(DOUT_PIP)) break;
      return i16(static_cast<std::int16_t>(c.DO(DOUT_PIP)));
    case -CTL_MANUAL: return i16(static_cast<std::int8_t>(c.ret.manualRetained));
    case -CTL_OPTIMISE: return i16(static_cast<std::int16_t>(c.DO(DOUT_ORUN)));
    case -CTL_WI: return i16(static_cast<std::int16_t>(c.DO(DOUT_WEWI)));
    case -CTL_W2: return i16(static_cast<std::int16_t>(o.setpointStatus & 1));
    case -CTL_OFF: return i16(static_cast<std::int16_t>(c.DO(DOUT_OFF)));
    default: break;
  }
  return PARAM_UNDEFINED_CODE;
}

// Tests the parameter and configuration ranges first and the controller's own codes last. *out is
// changed only by the multi-value writes, which report the refused position there.
std::uint8_t Write(Ctl& c, ParamRequest* r, std::uint16_t* out, bool* returnAtOnce) {
  const std::int16_t code = r->code;
  const ControllerTypeLayout& L = *c.L;
  const bool plus = L.type == CONTR_PLUS_TYPE;
  // Both are views of the same leading bytes; each code uses the one that fits its type.
  const float fv = DataF32(r, 0);
  const std::int16_t iv = DataI16(r, 0);
  ControllerInputs& in = c.in;

  if (code >= CODE_FLOAT_PARAM && code < CODE_FLOAT_PARAM + static_cast<int>(c.F()))
    return WriteSingleFloat(c, code - CODE_FLOAT_PARAM, fv);
  if (code >= CODE_INT_PARAM && code < CODE_INT_PARAM + c.row->P) {
    const int n = code - CODE_INT_PARAM + 1;
    if (!IntParamOk(c, n, iv)) return PARAM_LIMITS;
    if (iv == c.IntStaged(n)) return PARAM_OK;
    c.SetIntStaged(n, iv);
    // Does what TakeOverInts does and, while running, also tells ControllerBlockPara to return
    // right after Store.
    if (!Running()) {
      c.ActivateInts();
    } else {
      c.IntFlag() = 1;
      *returnAtOnce = true;
    }
    return PARAM_OK;
  }
  if (code >= CODE_INT_CONFIG && code < CODE_INT_CONFIG + c.row->K) {
    const int n = code - CODE_INT_CONFIG + 1;
    if (!ControllerCheckInt(iv, c.row->descriptors->intConfig[n - 1], c.block)) return PARAM_LIMITS;
    // Configuration raises no flag for the calc; it stays staged until a request is handled while
    // the engineering is stopped.
    c.SetIntConfigStaged(n, iv);
    if (n == KC_CFUNC) L.adjustToFunction(c.block);
    return PARAM_OK;
  }
  if (code >= CODE_FLOAT_CONFIG && code < CODE_FLOAT_CONFIG + CTL_FLOAT_CONFIG_COUNT) {
    const int n = code - CODE_FLOAT_CONFIG + 1;
    if (!ControllerCheckFloat(fv, c.row->descriptors->floatConfig[n - 1], c.block)) return PARAM_LIMITS;
    c.SetFloatConfigStaged(n, fv);
    return PARAM_OK;
  }
  if (code == CODE_ALL_PARAMS) return WriteAll(c, r, out);
  // The codes right after CODE_ALL_PARAMS select the sets: + 1 is set 0, + 2 is set 1, up to
  // L.sets.
  if (code > CODE_ALL_PARAMS && code <= CODE_ALL_PARAMS + L.sets)
    return WriteSet(c, r, out, code - CODE_ALL_PARAMS - 1);
  if (code == CODE_ALL_CONFIG) return WriteConfig(c, r, out);

  // The limits for operator values come from the staged parameters, so a new W0 or YMAX counts
  // here even before the next calc has activated it.
  const float w0 = c.FloatStaged(FP_W0), w100 = c.FloatStaged(FP_W100);
  const float ymin = c.FloatStaged(FP_YMIN), ymax = c.FloatStaged(FP_YMAX);
  // Tested on the full 16 bits before b is used, because narrowing alone would turn 256 into a
  // valid 0.
  const bool flag = iv == 0 || iv == 1;
  const std::uint8_t b = static_cast<std::uint8_t>(iv);
  switch (code) {
    case CTL_W_RETAINED:
      // The negated form also refuses a NaN, which would pass a test for being below or above the
      // limits.
      if (!(fv >= w0 && fv <= w100)) return PARAM_LIMITS;
      if (c.ret.wRetained != fv) {
        c.ret.wRetained = fv;
        c.bs.persistRequest = 1;
      }
      return PARAM_OK;
    case CTL_W_INTERNAL:
      if (!(fv >= w0 && fv <= w100)) return PARAM_LIMITS;
      in.wInternal = fv;
      in.wHandOver = 1;
      return PARAM_OK;
    case CTL_OUTPUT_STEP:
      // A step may span the whole output range in either direction: with YMIN 0 and YMAX 100 it
      // allows -100 to 100.
      if (!(fv >= -(ymax - ymin) && fv <= ymax - ymin)) return PARAM_LIMITS;
      in.outputStep = fv;
      in.stepCmd = 1;
      return PARAM_OK;
    case CTL_OUTPUT_PRESET:
      if (!(fv >= ymin && fv <= ymax)) return PARAM_LIMITS;
      in.presetValue = fv;
      in.presetCmd = 1;
      return PARAM_OK;
    case CTL_PARAMETER_SET: {
      if (!plus) break;
      if (!(fv >= 1.0f && fv <= 6.0f)) return PARAM_LIMITS;
      // If the set number input is wired, the write is accepted but has no effect. Otherwise the
      // fraction is cut off and the number shifted to start at 0: 2.7 selects set 1, and 6.0
      // selects set 5.
      if (!c.AnalogWired(L.parNoInput)) {
        const std::uint8_t set = static_cast<std::uint8_t>(fconv::TruncToInt32(fv) - 1);
        in.paramSetInput = set;
        SetRetained(c, c.ret.paramSetRetained, set);
      }
      return PARAM_OK;
    }
    case CTL_Y2:
      if (!flag) return PARAM_LIMITS;
      in.y2Cmd = b;
      SetRetained(c, c.ret.y2Retained, b);
      return PARAM_OK;
    case CTL_P_ONLY:
      if (!c.Has(DOUT_PIP)) break;
      if (!flag) return PARAM_LIMITS;
      // Neither this command nor the tuning command is copied to the retained data, unlike the
      // other switch commands.
      in.pOnlyCmd = b;
      return PARAM_OK;
    case CTL_MANUAL:
      if (!flag) return PARAM_LIMITS;
      // Switching to manual while DIN_OPLOCK is set also sets a latch; switching back here does
      // not clear it. The command, the request, the display byte and the retained copy below must
      // all carry the same value.
      if (c.DI(DIN_OPLOCK) != 0 && b == 1) c.bs.manualLatch = 1;
      in.manualCmd = b;
      c.bs.manualRequest = b;
      c.D.SetU8(ctl_display::kManualState, b);
      SetRetained(c, c.ret.manualRetained, b);
      return PARAM_OK;
    case CTL_OPTIMISE:
      if (!flag) return PARAM_LIMITS;
      in.tuneCmd = b;
      return PARAM_OK;
    case CTL_WI:
      if (!flag) return PARAM_LIMITS;
      in.wiCmd = b;
      SetRetained(c, c.ret.wiRetained, b);
      return PARAM_OK;
    case CTL_W2:
      if (!flag) return PARAM_LIMITS;
      in.w2Cmd = b;
      SetRetained(c, c.ret.w2Retained, b);
      return PARAM_OK;
    case CTL_OFF:
      if (!flag) return PARAM_LIMITS;
      in.offCmd = b;
      SetRetained(c, c.ret.offRetained, b);
      return PARAM_OK;
    default: break;
  }
  return PARAM_UNDEFINED_CODE;
}

}  // namespace

// Entry point for a parameter request. It opens the block, loads its data, lets Read or Write work
// on it and stores it back. A block that cannot be opened, or that belongs to another layout than
// the caller's, is turned away before anything is loaded.
std::uint8_t ControllerBlockPara(const ControllerTypeLayout& layout, ParamRequest* request, std::uint16_t* out) {
  *out = 0;
  Ctl c;
  if (!c.Open(request->block) || c.L != &layout) return PARAM_NO_BLOCK;
  c.Load();
  std::uint8_t result;
  bool returnAtOnce = false;
  if (request->code <= 0)
    result = Read(c, request, out);
  else
    result = Write(c, request, out, &returnAtOnce);
  // Runs after refused requests as well, which is why the write functions must have restored their
  // changes before they return. It comes before ActivateConfig so that the activation follows the
  // finished write.
  c.Store();
  if (returnAtOnce) return result;
  // While stopped, staged configuration is active after every request.
  if (RunSwitch == SWITCH_STOP) c.ActivateConfig();
  return result;
}
