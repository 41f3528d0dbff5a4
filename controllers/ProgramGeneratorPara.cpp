/*
 * Serves parameter requests from outside: Read answers with outputs and command words, and Command
 * checks a value and stores it. Run, reset, search and preset are only noted in the command words
 * that the page's entries use as well, while manual values and the manual state go to the outputs
 * at once. Reads use the negated code, except for PROG_STATUS. A command whose input is wired is
 * refused, so the wiring keeps priority.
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

// ---- para ---------------------------------------------------------------------------------

std::uint8_t Read(Gen& g, std::int16_t code, ParamRequest* req, std::uint16_t* out) {
  unsigned char* d = req->data;
  // These helpers store the answer little-endian in the request's own data and report its length
  // in bytes through out.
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
  // The reference is 0 before init; answers built as status bits are then refused as not
  // addressable.
  const bool hasRecord = g.v.currentRef != 0;
  switch (code) {
    case PROG_STATUS:
      if (!hasRecord) return PARAM_NOT_ADDRESSABLE;
      // The bits add up: a running endless program answers 1 + 16 = 17.
      return u8(static_cast<std::uint8_t>((g.Do(g.k.doRun) ? 1 : 0) | (g.Do(g.k.doEnd) ? 2 : 0) |
                                          (g.Do(g.k.doReset) ? 4 : 0) | (g.w.status == 1 ? 8 : 0) |
                                          (g.w.status == 2 ? 16 : 0)));
    case -PROG_PROGRAM_NO: return f32(g.Ao(g.k.aoProgNo));
    case -PROG_NET_TIME: return f32(g.Ao(g.k.aoTNetto));
    case -PROG_GROSS_TIME: return f32(g.Ao(g.k.aoTBrutt));
    case -PROG_REST_TIME: return f32(g.Ao(g.k.aoTRest));
    case -PROG_SEGMENT_NO: return f32(g.Ao(g.k.aoSegNo));
    case -PROG_SEGMENT_REST: return f32(g.Ao(g.k.aoSegRes));
    case -PROG_OPERATOR_PROGRAM: return f32(g.v.operatorProgram);
    case -PROG_PRESET: return f32(g.v.presetValue);
    case -PROG_RUN: return u16(g.v.runCommand);
    case -PROG_RESET: return u16(g.v.resetCommand);
    case -PROG_AH_TOGGLE: return u16(g.Page().Head().AhToggle());
    case -PROG_MANUAL: return u16(g.Do(g.k.doManual));
    default: break;
  }
  // Halt gives 1 and manual operation 2, so both together answer 3; the two types only ask for it
  // under different codes.
  const std::uint8_t haltManual = static_cast<std::uint8_t>((g.Di(g.k.diHalt) ? 1 : 0) | (g.Do(g.k.doManual) ? 2 : 0));
  if (g.k.analog) {
    switch (code) {
      case -PROG_HALT_MANUAL_A: return hasRecord ? u8(haltManual) : PARAM_NOT_ADDRESSABLE;
      case -PROG_SETPOINT:
      case -PROG_MANUAL_VALUE: return f32(g.Ao(g.k.aoWp));
      case -PROG_SEGMENT_END: return f32(g.Ao(g.k.aoWEnd));
      case -PROG_SEARCH: return u16(g.v.searchCommand);
      default: return PARAM_UNDEFINED_CODE;
    }
  }
  switch (code) {
    case -PROG_PATTERN: {
      std::uint8_t bits = 0;
      // Bit 0 stands for "do1" and bit 5 for "do6"; "do1" and "do3" switched on give 5.
      for (int i = 0; i < 6; ++i)
        if (g.Do(static_cast<std::uint8_t>(g.k.doPattern + i))) bits = static_cast<std::uint8_t>(bits | (1u << i));
      return u8(bits);
    }
    case -PROG_HALT_MANUAL_D: return hasRecord ? u8(haltManual) : PARAM_NOT_ADDRESSABLE;
    case -PROG_MANUAL_VALUE: return f32(g.w.value);
    default: return PARAM_UNDEFINED_CODE;
  }
}

std::uint8_t Command(Gen& g, std::int16_t code, ParamRequest* req) {
  // Four bytes are read before the code is known, so the data must hold that many even for the
  // two-byte switches.
  const float f = le::LoadF32(req->data, 0);
  switch (code) {
    case PROG_OPERATOR_PROGRAM:
      if (g.v.progNoFromInput) return PARAM_REFUSED;
      // Written as a negated range so that NaN is refused as well.
      if (!(f >= 1.0f && f <= g.RecMax())) return PARAM_LIMITS;
      g.v.operatorProgram = f;
      return PARAM_OK;
    case PROG_PRESET: {
      if (g.DiWired(g.k.diPreset)) return PARAM_REFUSED;
      // With "PMode" 1 the preset is a time and may be 0; otherwise it is a segment number counted
      // from 1.
      const bool ok = g.PMode() == 1 ? (f >= 0.0f && f <= PROG_TIME_MAX) : (f >= 1.0f && f <= 999.0f);
      if (!ok) return PARAM_LIMITS;
      g.v.presetValue = f;
      g.v.presetRequest = 1;
      return PARAM_OK;
    }
    case PROG_MANUAL_VALUE:
      // Outside manual operation the value is dropped, yet the request is answered as accepted.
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
  if (code == PROG_SEARCH && !g.k.analog) return PARAM_UNDEFINED_CODE;
  // The remaining commands are switches. This check comes before the code is looked up, so an
  // unknown code with the value 2 is answered with PARAM_LIMITS.
  if (v != 0 && v != 1) return PARAM_LIMITS;
  const std::uint16_t u = static_cast<std::uint16_t>(v);
  switch (code) {
    case PROG_RUN:
      if (g.DiWired(g.k.diRun)) return PARAM_REFUSED;
      g.v.runCommand = u;
      return PARAM_OK;
    case PROG_RESET:
      if (g.DiWired(g.k.diReset)) return PARAM_REFUSED;
      g.v.resetCommand = u;
      return PARAM_OK;
    case PROG_SEARCH:
      if (g.DiWired(g.k.diSearch)) return PARAM_REFUSED;
      g.v.searchCommand = u;
      return PARAM_OK;
    case PROG_AH_TOGGLE: g.Page().Head().SetAhToggle(static_cast<std::uint8_t>(u)); return PARAM_OK;
    case PROG_MANUAL:
      // The release input must be wired and 1 for either direction, so leaving manual operation by
      // this command needs it too.
      if (!g.DiWired(g.k.diManfree) || g.Di(g.k.diManfree) != 1) return PARAM_REFUSED;
      g.SetDo(g.k.doManual, u);
      return PARAM_OK;
    default: return PARAM_UNDEFINED_CODE;
  }
}

}  // namespace prog_gen
