// Computation of the trigonometric blocks SIN .. ARCCOT (types 80..87).
//
// select 0: angles in degrees, 1: in radians (the argument of the direct
// functions, the result of the inverse ones). Arguments outside a function's
// domain give +-OverflowValue; computed results below 1e-6 in magnitude
// become 0.0, and SIN and COS snap results just beyond +-1 back to +-1.
#pragma once

#include <cstdint>

enum TrigFunction : std::uint8_t {
  TRIG_SIN = 0,
  TRIG_COS,
  TRIG_TAN,
  TRIG_COT,
  TRIG_ARCSIN,
  TRIG_ARCCOS,
  TRIG_ARCTAN,
  TRIG_ARCCOT,
};

float TrigValue(TrigFunction fn, std::int16_t select, float x);
