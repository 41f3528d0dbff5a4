/*
 * Holds the arithmetic of several conversion functions: four octets to a number and back, a byte
 * to bits, BCD digits or one of eight, rounding, a pulse train and a sliding mean. The converters
 * keep nothing between calls, while PulsStep and MeanStep work on state the caller owns and
 * advance by one cycle per call. MeanStep decides when a sample is due, and MeanTakeSample then
 * updates ring, sum and mean. Intermediate results are mostly formed in double and narrowed to
 * float at the end.
 */
#include "blocks/ConversionFamily.h"

#include <bit>
#include <cmath>

#include "interfaces/FloatToInt.h"
#include "interfaces/LeBytes.h"
#include "runtime/engine/CellSpace.h"

namespace {
// Keeps the low eight bits and reads them as two's complement, so 200 becomes -56.
std::int32_t Int8Of(float v) {
  return static_cast<std::int8_t>(static_cast<std::uint8_t>(fconv::TruncToInt32(v) & 0xFF));
}
}  // namespace

float AoctetPack(std::int16_t format, const float o[4], float previous) {
  const double o1 = o[0], o2 = o[1], o3 = o[2], o4 = o[3];
  switch (format) {
    case OCTET_UINT8: return o[0];
    case OCTET_INT8: return static_cast<float>(Int8Of(o[0]));
    case OCTET_UINT16: return static_cast<float>(o2 * 256.0 + o1);
    // Only the top octet carries the sign: octets 254 and 255 give -1 * 256 + 254 = -2.
    case OCTET_INT16: return static_cast<float>(static_cast<double>(Int8Of(o[1])) * 256.0 + o1);
    case OCTET_UINT32: return static_cast<float>(((o4 * 256.0 + o3) * 256.0 + o2) * 256.0 + o1);
    case OCTET_INT32:
      return static_cast<float>(((static_cast<double>(Int8Of(o[3])) * 256.0 + o3) * 256.0 + o2) * 256.0 + o1);
    case OCTET_FLOAT: {
      // Integer arithmetic without masking, wrapping as the unit's 32-bit
      // registers do.
      std::uint32_t bits = static_cast<std::uint32_t>(fconv::TruncToInt32(o[3]));
      // Octet 4 goes in first and ends on top: 0, 0, 128, 63 builds 0x3F800000, which is 1.0.
      bits = bits * 256u + static_cast<std::uint32_t>(fconv::TruncToInt32(o[2]));
      bits = bits * 256u + static_cast<std::uint32_t>(fconv::TruncToInt32(o[1]));
      bits = bits * 256u + static_cast<std::uint32_t>(fconv::TruncToInt32(o[0]));
      return std::bit_cast<float>(bits);
    }
    default: return previous;
  }
}

void AoctetUnpack(std::int16_t format, float x, float octet[4]) {
  const std::uint32_t v =
      format == OCTET_FLOAT ? std::bit_cast<std::uint32_t>(x) : static_cast<std::uint32_t>(fconv::TruncToInt32(x));
  // The lowest byte comes first; -2 as a 16-bit value gives 254, 255, and the upper two octets are
  // cleared below.
  for (int i = 0; i < 4; ++i) octet[i] = static_cast<float>((v >> (8 * i)) & 0xFFu);
  if (format == OCTET_UINT8 || format == OCTET_INT8) {
    octet[1] = octet[2] = octet[3] = 0.0f;
  } else if (format == OCTET_UINT16 || format == OCTET_INT16) {
    octet[2] = octet[3] = 0.0f;
  }
}

// The number is rounded and limited to 0..255 before coding, with NaN taken as 0. An unknown
// select leaves the outputs and y at 0.
void AbinConvert(std::int16_t select, float x, const std::uint16_t in[8], std::uint16_t out[8], float* y) {
  int n;
  if (x <= 0.0f || x != x)
    n = 0;
  else if (x >= 255.0f)
    n = 255;
  else
    n = fconv::TruncToInt32(static_cast<double>(x) + 0.5);
  int value = 0;
  for (int k = 0; k < 8; ++k) out[k] = 0;
  switch (select) {
    case 0:
      for (int k = 0; k < 8; ++k) {
        out[k] = static_cast<std::uint16_t>((n >> k) & 1);
        value |= (in[k] & 0xFF) << k;
      }
      value &= 0xFF;
      break;
    case 1: {
      if (n > 99) n = 99;
      const int units = n % 10, tens = n / 10;
      for (int k = 0; k < 4; ++k) {
        // 47 sets bits 0 to 2 for the units 7 and bit 6 for the tens 4.
        out[k] = static_cast<std::uint16_t>((units >> k) & 1);
        out[k + 4] = static_cast<std::uint16_t>((tens >> k) & 1);
      }
      int inUnits = 0, inTens = 0;
      for (int k = 0; k < 4; ++k) {
        if (in[k] != 0) inUnits |= 1 << k;
        if (in[k + 4] != 0) inTens |= 1 << k;
      }
      // Four bits can hold up to 15, so each digit is capped at 9 by itself.
      if (inUnits > 9) inUnits = 9;
      if (inTens > 9) inTens = 9;
      value = inTens * 10 + inUnits;
      break;
    }
    case 2: {
      if (n > 8) n = 0;
      if (n >= 1) out[n - 1] = 1;
      int ones = 0, last = 0;
      for (int k = 0; k < 8; ++k)
        if (in[k] == 1) {
          ++ones;
          last = k + 1;
        }
      // Anything but exactly one input equal to 1 yields 0, so an ambiguous pattern selects no
      // number.
      value = ones == 1 ? last : 0;
      break;
    }
    default: break;
  }
  *y = static_cast<float>(value);
}

float TruncValue(float x) { return static_cast<float>(std::trunc(static_cast<double>(x))); }

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3. Adding in double keeps a float just
// below 0.5 from rounding up to 1.
float RoundHalfAway(float x) {
  const double v = x;
  return static_cast<float>(std::trunc(v >= 0.0 ? v + 0.5 : v - 0.5));
}

float PulsMaxRate(std::uint16_t group) {
  if (group >= 8) return 2250.0f;
  if (group >= 4) return 4500.0f;
  if (group >= 2) return 9000.0f;
  return 18000.0f;
}

// The result divided by the distance from x0 is the number of cycles per pulse. Range 0..100, 3600
// pulses per hour and 0.5 s give 200: 2 cycles at 100, 4 at 50. Rates above the group's limit
// count as that limit.
float PulsFactor(float x0, float x100, float ratePerHour, float sampleTime, std::uint16_t group) {
  const double maxRate = PulsMaxRate(group);
  const double span = (static_cast<double>(x100) - x0) * 3600.0;
  if (ratePerHour > maxRate) return static_cast<float>(span / (static_cast<double>(sampleTime) * maxRate));
  if (ratePerHour > 0.0f) return static_cast<float>(span / (static_cast<double>(sampleTime) * ratePerHour));
  return 0.0f;
}

std::uint16_t PulsStep(PulsState& s, float x, float x0, float x100) {
  if (x < x0) x = x0;
  if (x > x100) x = x100;
  const double dx = static_cast<double>(x) - x0;
  const double bound = static_cast<double>(OverflowValue);
  // Near zero distance the period is set directly, which avoids dividing by zero.
  if (dx >= -1e-37 && dx <= 1e-37) {
    s.period = OverflowValue;
  } else {
    const double p = s.k / dx;
    s.period = p > bound ? OverflowValue : static_cast<float>(p);
  }
  const double acc = static_cast<double>(s.accumulator) + 1.0;
  if (acc >= s.period) {
    double whole;
    // Only the fraction is carried over: period 2.5 fires after 3, then 2 cycles. Dropping whole
    // cycles prevents a burst when the period suddenly shrinks.
    s.accumulator = static_cast<float>(std::modf(acc - s.period, &whole));
    return 1;
  }
  s.accumulator = static_cast<float>(acc);
  return 0;
}

float MeanInterval(float sample, std::int16_t unit) {
  if (unit == 1) return static_cast<float>(static_cast<double>(sample) * 60.0);
  if (unit == 2) return static_cast<float>(static_cast<double>(sample) * 3600.0);
  return sample;
}

void MeanClear(MeanState& s, MeanOutputs& o) {
  o.ready = 0;
  o.mean = 0.0f;
  s.timeAccumulator = 0.0f;
  s.holdCounter = 0;
  s.index = 0;
  s.filling = 1;
  s.sum = 0.0f;
  for (int i = 0; i < MEAN_RING; ++i) le::StoreF32(s.ring, 4u * i, 0.0f);
}

namespace {
// The previous o.mean is an input here, so the caller must keep it between calls. While filling,
// samples 10 and 20 give (1 * 10 + 20) / 2 = 15; afterwards the new sample replaces the oldest.
void MeanTakeSample(MeanState& s, MeanOutputs& o, float x, int valNo) {
  // A warm start keeps the index while "ValNo" may have become smaller.
  int i = s.index;
  if (i >= valNo) i = 0;
  if (s.filling == 1)
    o.mean = static_cast<float>((static_cast<double>(i) * o.mean + x) / (i + 1));
  else
    o.mean = static_cast<float>((static_cast<double>(x) - le::LoadF32(s.ring, 4u * i)) / valNo + o.mean);
  s.sum = static_cast<float>(static_cast<double>(s.sum) + x);
  // Must follow the mean update, which still needs the old value in this slot.
  le::StoreF32(s.ring, 4u * i, x);
  ++i;
  if (i >= valNo) {
    // With a sample time of 0.2 s this is 4, so ready stays set for this call and the next three.
    s.holdCounter = fconv::SatToUInt16(0.8f / s.sampleTime);
    s.filling = 0;
    i = 0;
    o.ready = 1;
    // Recomputing from the round's own sum removes rounding errors gathered by the incremental
    // updates.
    o.mean = static_cast<float>(static_cast<double>(s.sum) / valNo);
    s.sum = 0.0f;
  }
  s.index = static_cast<std::uint16_t>(i);
}
}  // namespace

void MeanStep(MeanState& s, MeanOutputs& o, float x, std::uint16_t disabl, std::uint16_t reset, std::uint16_t sample,
              bool sampleConnected, std::int16_t valNo) {
  // The limit keeps the ring index inside the ring and the divisor at least 1.
  const int n = valNo < 1 ? 1 : (valNo > MEAN_RING ? MEAN_RING : valNo);
  if (reset != 0) {
    // Clears once when reset changes to a nonzero value; holding it only blocks sampling.
    if (reset != s.prevReset) MeanClear(s, o);
  } else {
    if (disabl == 0) {
      bool take;
      if (!sampleConnected) {
        double acc = static_cast<double>(s.timeAccumulator) + s.sampleTime;
        take = acc >= s.interval;
        // Keeping the remainder preserves the average rate when the interval is no multiple of the
        // sample time.
        if (take) acc -= s.interval;
        s.timeAccumulator = static_cast<float>(acc);
      } else {
        take = sample != 0 && s.prevSample == 0;
      }
      if (take) MeanTakeSample(s, o, x, n);
    }
    if (s.holdCounter == 0)
      o.ready = 0;
    else
      --s.holdCounter;
  }
  // Stored even while disabled or in reset, so an edge that occurs then is not taken as a sample
  // later.
  s.prevSample = sample;
  s.prevReset = reset;
}
