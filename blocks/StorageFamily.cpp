/*
 * Holds stateless arithmetic: results depend on the arguments alone, and nothing is kept between
 * calls. The extreme-value sort orders first and then patches invalid entries out. The vote
 * reduces its inputs to a bit set of usable measurements, compares them in pairs, and passes one
 * on or averages the agreeing ones.
 */
#include "blocks/StorageFamily.h"

#include <cmath>

#include "interfaces/FloatToInt.h"
#include "runtime/engine/CellSpace.h"

namespace {
constexpr double BOUND = static_cast<double>(OverflowValue);
bool AtOrAboveTop(float v) { return static_cast<double>(v) >= BOUND; }
bool AtOrBelowBottom(float v) { return static_cast<double>(v) <= -BOUND; }
bool Valid(float v) { return !AtOrAboveTop(v) && !AtOrBelowBottom(v); }
}  // namespace

// Equal inputs keep their input order, so the lower number comes first. Once sorted, the middle
// value alone tells which end can hold invalid values.
ExtrResult ExtrSort(float a, float b, float c) {
  int o[3];
  if (a >= b) {
    if (b >= c) {
      o[0] = 0, o[1] = 1, o[2] = 2;
    } else if (a >= c) {
      o[0] = 0, o[1] = 2, o[2] = 1;
    } else {
      o[0] = 2, o[1] = 0, o[2] = 1;
    }
  } else {
    if (a >= c) {
      o[0] = 1, o[1] = 0, o[2] = 2;
    } else if (b >= c) {
      o[0] = 1, o[1] = 2, o[2] = 0;
    } else {
      o[0] = 2, o[1] = 1, o[2] = 0;
    }
  }
  const float in[3] = {a, b, c};
  ExtrResult r;
  for (int i = 0; i < 3; ++i) {
    r.value[i] = in[o[i]];
    r.number[i] = static_cast<float>(o[i] + 1);
  }
  auto copy = [&r](int to, int from) {
    r.value[to] = r.value[from];
    r.number[to] = r.number[from];
  };
  bool none = false;
  if (AtOrAboveTop(r.value[1])) {
    if (Valid(r.value[2])) {
      copy(0, 2);
      copy(1, 2);
    } else {
      none = true;
    }
  } else if (!AtOrBelowBottom(r.value[1])) {
    // One invalid value leaves the larger valid one in both Max and Mid: 2e37, 10, 4 gives 10, 10,
    // 4.
    if (AtOrAboveTop(r.value[0])) copy(0, 1);
    if (AtOrBelowBottom(r.value[2])) {
      // Mid must move down before Max overwrites it, or the smaller valid value is lost.
      copy(2, 1);
      copy(1, 0);
    }
  } else {
    if (Valid(r.value[0])) {
      copy(1, 0);
      copy(2, 0);
    } else {
      none = true;
    }
  }
  if (none) {
    for (int i = 0; i < 3; ++i) {
      r.value[i] = OverflowValue;
      r.number[i] = 0.0f;
    }
  }
  return r;
}

std::int32_t RezeptSetNumber(float s) { return fconv::TruncToInt32(static_cast<double>(s) + 0.5); }

// The sign picks the half that is added, as the conversion truncates: 7.5 gives 3, 2.5 gives -3.
float RezeptCascade(float s) {
  const double v = static_cast<double>(s) - 5.0;
  return static_cast<float>(fconv::TruncToInt16Low(v >= 0.0 ? v + 0.5 : v - 0.5));
}

namespace {
bool Deviate(const VoteInput& in, int i, int j) { return std::fabs(static_cast<double>(in.x[i]) - in.x[j]) > in.diff; }

// Weighted mean of the measurements in bits; a vanishing weight sum gives
// +OverflowValue.
void WeightedMean(const VoteInput& in, unsigned bits, VoteResult& r) {
  double num = 0.0, den = 0.0;
  for (int k = 0; k < 3; ++k)
    if (bits & (1u << k)) {
      num += static_cast<double>(in.w[k]) * in.x[k];
      den += in.w[k];
    }
  // The weight sum goes out even when it is too small to divide by.
  r.casc = static_cast<float>(den);
  if (den >= -1e-37 && den <= 1e-37)
    r.y = OverflowValue;
  else
    r.y = static_cast<float>(num / den);
}

void Pass(const VoteInput& in, int k, VoteResult& r) {
  r.y = in.x[k];
  r.casc = in.w[k];
}
}  // namespace

VoteResult Vote2Of3(const VoteInput& in) {
  VoteResult r{0.0f, 0.0f, 0, 0};
  const unsigned m = in.mask & 7u;
  unsigned f = 0;
  for (int k = 0; k < 3; ++k)
    if ((m & (1u << k)) && in.failed[k] != 0) f |= 1u << k;
  // f is a subset of m, so the exclusive or leaves the used measurements that have not failed.
  const unsigned v = m ^ f;
  const int validCount = ((v & 1u) ? 1 : 0) + ((v & 2u) ? 1 : 0) + ((v & 4u) ? 1 : 0);
  if (in.off != 1) {
    if (f != 0) {
      r.err1 = 1;
      if (f == 3 || f == 5 || f == 6 || f == 7) r.err2 = 1;
      if (f == m) r.y = OverflowValue;
    }
    if (validCount == 1) {
      Pass(in, (v & 1u) ? 0 : ((v & 2u) ? 1 : 2), r);
    } else if (validCount == 2) {
      const int i = (v & 1u) ? 0 : 1;
      const int j = (v & 4u) ? 2 : 1;
      if (Deviate(in, i, j)) r.err1 = r.err2 = 1;
      WeightedMean(in, v, r);
    } else if (validCount == 3) {
      const bool d12 = Deviate(in, 0, 1), d13 = Deviate(in, 0, 2), d23 = Deviate(in, 1, 2);
      // An outlier deviates from both others while those agree: 10, 10.5, 14 with diff 1 drops the
      // third.
      if (d13 && d23 && !d12) {
        r.err1 = 1;
        WeightedMean(in, 3u, r);
      } else if (d12 && d23 && !d13) {
        r.err1 = 1;
        WeightedMean(in, 5u, r);
      } else if (d12 && d13 && !d23) {
        r.err1 = 1;
        WeightedMean(in, 6u, r);
      } else {
        // A single deviating pair, as in 10, 10.8, 11.6 with diff 1, raises no error and averages
        // all three.
        if (d12 && d13 && d23) r.err1 = r.err2 = 1;
        WeightedMean(in, 7u, r);
      }
    }
    return r;
  }
  // With "off" at 1 nothing is averaged: the first valid measurement passes, unless all three are
  // valid and the first is the outlier.
  r.err2 = 1;
  if (validCount == 3) {
    if (Deviate(in, 0, 1) && Deviate(in, 0, 2) && !Deviate(in, 1, 2))
      Pass(in, 1, r);
    else
      Pass(in, 0, r);
  } else if (validCount > 0) {
    Pass(in, (v & 1u) ? 0 : ((v & 2u) ? 1 : 2), r);
  } else if (f != 0) {
    r.y = OverflowValue;
  }
  return r;
}
