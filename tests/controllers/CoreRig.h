// A controller core on its own: the six records with the defaults of a CONTR
// block, and a second-order plant to close the loop with.
#pragma once

#include <cmath>
#include <cstring>

#include "controllers/ControllerCore.h"

struct CoreRig {
  ControllerInputs in{};
  ControllerOutputs out{};
  ControllerParams par{};
  ControllerConfig cfg{};
  ControllerState st{};
  ControllerRetained ret{};

  CoreRig() {
    par.w0 = 0.0f;
    par.w100 = 100.0f;
    par.w2 = 100.0f;
    par.grwPlus = par.grwMinus = par.grw2 = -32000.0f;
    par.a = 1.0f;
    par.xsh = 0.2f;
    par.tpuls = 0.3f;
    par.tm = 30.0f;
    par.xsd1 = 1.0f;
    par.lw = -32000.0f;
    par.xsd2 = 1.0f;
    par.yMin = 0.0f;
    par.yMax = 100.0f;
    par.dYopt = 100.0f;
    // Indexed, never through a reference: the record is packed.
    for (int s = 0; s < CONTROLLER_MAX_PARAM_SETS; ++s) {
      par.paramSets[s][SET_XP1] = 100.0f;
      par.paramSets[s][SET_XP2] = 100.0f;
      par.paramSets[s][SET_TN] = 10.0f;
      par.paramSets[s][SET_TV] = 10.0f;
      par.paramSets[s][SET_TP1] = 5.0f;
      par.paramSets[s][SET_TP2] = 5.0f;
    }
    cfg.rangeLow = 0.0f;
    cfg.rangeHigh = 100.0f;
    cfg.ratioFactor = 1.0f;
    cfg.paramSetCount = 1;
    ret.wRetained = 100.0f;
    st.sampleTime = 0.1f;
    in.rampOn = 1;
    in.lastSetWritten = 255;
    SetType(CORE_CONTINUOUS);
  }

  void SetType(std::uint8_t coreType, std::uint8_t structure = 0, std::uint8_t setpointFn = 0) {
    cfg.functionWord = static_cast<std::uint16_t>(coreType << 8 | structure << 4 | setpointFn);
  }
  void SetAction(std::uint8_t direct, std::uint8_t diffOnX = 0, std::uint8_t fail = 1) {
    cfg.actionWord = static_cast<std::uint16_t>(direct << 12 | diffOnX << 8 | fail << 4);
  }
  void SetSet(float xp1, float tn, float tv, int set = 0) {
    par.paramSets[set][SET_XP1] = xp1;
    par.paramSets[set][SET_XP2] = xp1;
    par.paramSets[set][SET_TN] = tn;
    par.paramSets[set][SET_TV] = tv;
  }

  void Init() { ControllerCoreInit(&in, &out, &par, &cfg, &st, &ret); }
  void Cycle() { ControllerCoreCycle(&in, &out, &par, &cfg, &st, &ret); }
  void Cycles(int n) {
    for (int i = 0; i < n; ++i) Cycle();
  }
};

// Two first-order lags in series, discretised exactly with the input held
// over each cycle: x1' = (K u - x1) / T1, x2' = (x1 - x2) / T2.
struct Pt2Plant {
  double k, t1, t2, ts;
  double x1 = 0.0, x2 = 0.0;

  Pt2Plant(double gain, double lag1, double lag2, double sample = 0.1) : k(gain), t1(lag1), t2(lag2), ts(sample) {}

  double Step(double y) {
    const double u = k * y;
    const double a1 = std::exp(-ts / t1), a2 = std::exp(-ts / t2);
    const double d = x1 - u;
    const double amp = d * t1 / (t1 - t2);
    x2 = u + amp * a1 + (x2 - u - amp) * a2;
    x1 = u + d * a1;
    return x2;
  }
  void Settle(double y) { x1 = x2 = k * y; }
};
