#include "blocks/TrigBlocks.h"

std::uint8_t TrigBlockPara(int type, ParamRequest* request, std::uint16_t* out) {
  if (request->code != CODE_INT_PARAM && request->code != CODE_ALL_PARAMS) {
    *out = 0;
    return PARAM_UNDEFINED_CODE;
  }
  return StandardBlockPara(type, request, out);
}

void TrigBlockCalc(TrigFunction fn, void (*derive)(std::int16_t)) {
  const std::int16_t b = CurrentBlock;
  SetAnalogOutput(b, 1, TrigValue(fn, GetIntParam(b, 1), ReadAnalogInput(b, 1)));
  CommitStagedParams(b, derive);
}
