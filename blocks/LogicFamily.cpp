/*
 * Steps the flip-flop and debounce records by one cycle; each keeps the input last seen, so that
 * the next call can detect a change.
 */
#include "blocks/LogicFamily.h"

#include <cmath>

#include "interfaces/FloatToInt.h"

void FlipStep(FlipState& s, std::uint16_t signal, std::uint16_t clock, std::uint16_t reset) {
  if (reset != 0)
    s.z = 0;
  else if (s.prevClock == 0 && clock == 1)
    s.z = signal;
  s.prevClock = clock;
}

std::uint32_t BounceDelayCycles(float delay, float sampleTime) {
  const double v = (1.0 / static_cast<double>(sampleTime)) * static_cast<double>(delay);
  return fconv::SatToUInt32(std::ceil(v));
}

void BounceStep(BounceState& s, std::uint16_t d) {
  // With n = 2 a change sets the counter to 1, the next cycle makes it 2 and the one after takes
  // d; n = 0 follows at once.
  if (d != s.prev && s.n != 0)
    s.counter = 1;
  else if (s.counter < s.n)
    ++s.counter;
  else
    s.z = d;
  s.prev = d;
}
