// The controller core with DUROV's adaptation attached, DUROV's defaults in
// the records, and the test plants: exact zero-order-hold PT1 stages, a
// dead-time delay line and an actuator integrator.
#pragma once

#include <cmath>
#include <deque>

#include "CoreRig.h"
#include "controllers/DurovAdapt.h"

struct DurovRig : CoreRig {
  DurovAdaptState a{};

  DurovRig() {
    st.adaptState = 1610;
    par.y0 = 0.0f;
    par.tpuls = 0.3f;
    par.tm = 30.0f;
    par.xsd1 = 10.0f;  // Xlimit
    par.lw = 30.0f;    // Tdrift
    par.xsd2 = 30.0f;  // Tnoise
    par.xsh1 = par.xsh2 = 0.2f;
    par.yOptm = 0.1f;  // Tpause
    par.dYopt = 20.0f;
    SetDurovSet(1.0f, 40.0f, 10.0f);
    Set(DSET_TP1, 5.0f);
    Set(DSET_TP2, 5.0f);
    Set(DSET_VD, 4.0f);
    Set(DSET_BWP, 1.0f);
    Set(DSET_CWD, 0.0f);
    Set(DSET_TSAT, 10.0f);
    Set(DSET_XSH, 0.0f);
    ret.wRetained = 0.0f;
    a.pTypeParam = 1;
    a.cSpeedParam = 1;
  }
  // Indexed, never through a reference: the record is packed.
  void Set(int k, float v) { par.paramSets[0][k] = v; }
  float Get(int k) const { return par.paramSets[0][k]; }
  void SetDurovSet(float kp, float tn, float tv) {
    Set(DSET_KP, kp);
    Set(DSET_TN, tn);
    Set(DSET_TV, tv);
  }
  void Init() {
    DurovAttachAdaptState(&a);
    CoreRig::Init();
  }
  void Cycle() {
    DurovAttachAdaptState(&a);
    CoreRig::Cycle();
  }
  void Cycles(int n) {
    for (int i = 0; i < n; ++i) Cycle();
  }
  // A setpoint written as by code 310.
  void SetW(float w) {
    in.wInternal = w;
    in.wHandOver = 1;
  }
  // A parameter change as the block's take-over marks it.
  void Hold() { in.holdReq = 1; }
};

// A first-order lag, exact for an input held over each cycle.
struct Pt1 {
  double t, ts, x = 0.0;
  Pt1(double lag, double sample = 0.1) : t(lag), ts(sample) {}
  double Step(double u) {
    x = u + (x - u) * std::exp(-ts / t);
    return x;
  }
};

// A pure delay of whole cycles.
struct DelayLine {
  std::deque<double> line;
  DelayLine(double seconds, double start = 0.0, double sample = 0.1)
      : line(static_cast<std::size_t>(std::lround(seconds / sample)), start) {}
  double Step(double u) {
    if (line.empty()) return u;
    line.push_back(u);
    const double v = line.front();
    line.pop_front();
    return v;
  }
};

// K / ((1 + T1 s)(1 + T2 s)) e^(-L s), or a single lag with T2 0; each stage
// is the exact zero-order-hold discretisation.
struct ProcessModel {
  double k;
  Pt1 s1, s2;
  bool second;
  DelayLine delay;
  ProcessModel(double gain, double t1, double t2, double dead, double y0 = 0.0)
      : k(gain), s1(t1), s2(t2 > 0.0 ? t2 : 1.0), second(t2 > 0.0), delay(dead, y0) {
    s1.x = s2.x = k * y0;
  }
  double Step(double y) {
    const double u = k * delay.Step(y);
    const double v = s1.Step(u);
    return second ? s2.Step(v) : v;
  }
};

// An actuator that moves at 100 % per travel time while a contact is on.
struct Actuator {
  double travel, ts, position;
  Actuator(double seconds, double start = 0.0, double sample = 0.1) : travel(seconds), ts(sample), position(start) {}
  double Step(bool up, bool down) {
    if (up && !down) position += 100.0 * ts / travel;
    if (down && !up) position -= 100.0 * ts / travel;
    position = std::fmin(100.0, std::fmax(0.0, position));
    return position;
  }
};
