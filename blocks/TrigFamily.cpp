/*
 * Turns a function chosen at run time into a call of its compile-time computation. The default
 * serves TRIG_ARCCOT, so a new function without its own case would compute as that.
 */
#include "blocks/TrigFamily.h"

float TrigValue(TrigFunction fn, std::int16_t select, float x) {
  switch (fn) {
    case TRIG_SIN: return TrigValueOf<TRIG_SIN>(select, x);
    case TRIG_COS: return TrigValueOf<TRIG_COS>(select, x);
    case TRIG_TAN: return TrigValueOf<TRIG_TAN>(select, x);
    case TRIG_COT: return TrigValueOf<TRIG_COT>(select, x);
    case TRIG_ARCSIN: return TrigValueOf<TRIG_ARCSIN>(select, x);
    case TRIG_ARCCOS: return TrigValueOf<TRIG_ARCCOS>(select, x);
    case TRIG_ARCTAN: return TrigValueOf<TRIG_ARCTAN>(select, x);
    default: return TrigValueOf<TRIG_ARCCOT>(select, x);
  }
}
