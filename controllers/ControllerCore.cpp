// Controller core: init, cycle order, process value and percent scaling.
#include "controllers/ControllerCore.h"

#include <cmath>

void ControllerCoreInit(ControllerInputs* in, ControllerOutputs* out, ControllerParams* par, ControllerConfig* cfg,
                        ControllerState* st, ControllerRetained* ret) {
  // A zero span would make every percent value and output NaN; the scale is
  // then 0 and the percent values stay 0 instead.
  const float span = cfg->rangeHigh - cfg->rangeLow;
  float scale = 0.0f;
  if (span != 0.0f && std::isfinite(span)) {
    scale = 100.0f / span;
    if (!std::isfinite(scale)) scale = 0.0f;
  }
  st->rangeScale = scale;
  st->rangeLow = cfg->rangeLow;

  if (ConfigStructure(cfg) == 1) {
    st->ratioFactor = cfg->ratioFactor;
    st->ratioReciprocal = 1.0f / st->ratioFactor;
  } else {
    st->ratioFactor = 1.0f;
    st->ratioReciprocal = 1.0f;
  }
  st->ratioDivisor = 1.0f;

  ControllerModeInit(in, out, cfg, st, ret);
  ControllerSetpointInit(in, out, par, cfg, st, ret);
  if (st->adaptState == 0) ControllerParamSetInit(in, out, par, cfg, st, ret);
  ControllerTypeSetup(in, out, par, cfg, st);
}

void ControllerTypeSetup(ControllerInputs* in, ControllerOutputs* out, ControllerParams* par, ControllerConfig* cfg,
                         ControllerState* st) {
  st->coreType = ConfigCoreType(cfg);
  st->inverse = ConfigAction(cfg) == 0;
  st->dOnDeviation = ConfigDiffInput(cfg) == 0;
  st->failBehaviour = ConfigFailBehaviour(cfg);
  st->override = ConfigOverride(cfg);

  switch (st->coreType) {
    case CORE_TWO_POINT:
    case CORE_THREE_POINT:
    case CORE_CONT_SWITCH:
    case CORE_SWITCH_CONT:
    case CORE_TWO_POINT_AUX:
    case CORE_CONTINUOUS:
    case CORE_SPLIT_RANGE:
    case CORE_CONTINUOUS_YP: st->outputFamily = 1; break;
    case CORE_STEPPING:
      st->feedback = 0;
      st->outputFamily = 2;
      break;
    case CORE_STEPPING_YP:
      st->feedback = 1;
      st->outputFamily = 2;
      break;
    default: break;
  }

  st->manualValue = 0.0f;
  if (!ControllerWarmStart()) in->outputMemory = par->y0;
  st->presetReq = 1;
  st->resetReq = 1;
  if (st->adaptState != 0) DurovAdaptInit(in, out, par, st);
}

void ControllerProcessValue(ControllerInputs* in, ControllerOutputs* out, ControllerParams* par, ControllerConfig* cfg,
                            ControllerState* st) {
  float x;
  float divisor = 1.0f;
  switch (ConfigStructure(cfg)) {
    case 1: {
      float numerator;
      switch (ConfigRatioFormula(cfg)) {
        case 1:
          numerator = in->x1 + par->ratioOffset;
          divisor = in->x1 + in->x2;
          break;
        case 2:
          numerator = in->x2 - in->x1 + par->ratioOffset;
          divisor = in->x2;
          break;
        default:
          numerator = in->x1 + par->ratioOffset;
          divisor = in->x2;
          break;
      }
      // A divisor near zero (or one that does not compare) is replaced, so
      // that the process value stays a bounded number.
      if (!(std::fabs(divisor) >= 1e-6f)) divisor = 1e-6f;
      x = numerator / divisor;
      break;
    }
    case 2: x = (in->x2 - in->x3) * par->a + in->x1; break;
    case 3: x = in->x2 * par->meanFactor + (1.0f - par->meanFactor) * in->x1; break;
    default: x = in->x1; break;
  }
  st->ratioDivisor = divisor;
  out->x = ClampValue(x, -29999.0f, 999999.0f);
}

void ControllerCoreCycle(ControllerInputs* in, ControllerOutputs* out, ControllerParams* par, ControllerConfig* cfg,
                         ControllerState* st, ControllerRetained* ret) {
  ControllerProcessValue(in, out, par, cfg, st);
  ControllerModeCycle(in, out, cfg, st, ret);
  ControllerSetpointCycle(in, out, par, cfg, st, ret);

  st->xPercent = (out->x - st->rangeLow) * st->rangeScale * st->ratioDivisor;
  out->xPercent = st->xPercent;
  st->wPercent = (st->ratioFactor * out->wEff - st->rangeLow) * st->rangeScale * st->ratioDivisor;
  out->wPercent = st->wPercent;

  // deviation still holds the last cycle's value here.
  const double jump = std::fabs(st->deviation - (st->wPercent - st->xPercent));
  st->deviationJump = jump > 0.25 ? 1 : 0;

  // DUROV has no parameter sets and no self-tuning of the core, but takes
  // the preset and step commands the same way; its stepping logic still sees
  // stepCmd in this cycle.
  if (st->adaptState == 0)
    ControllerParamSetCycle(in, out, par, cfg, st, ret);
  else
    ControllerTakeOutputCommands(in, out, st);

  out->xw = out->x - st->ratioFactor * out->wEff;
  out->trackOrHold = (out->xFail || out->wExtHold) ? 1 : 0;
  st->deviation = st->wPercent - st->xPercent;

  ControllerOutputStage(in, out, par, st);

  out->xw = out->xw * st->ratioReciprocal;
  out->x = st->ratioReciprocal * out->x;
  if (st->adaptState != 0) in->presetCmd = in->stepCmd = 0;
}
