/*
 * Turns away parameter codes other than the integer and all-parameters ones before standard
 * handling.
 */
#include "blocks/TrigBlocks.h"

std::uint8_t TrigBlockPara(int type, ParamRequest* request, std::uint16_t* out) {
  if (request->code != CODE_INT_PARAM && request->code != CODE_ALL_PARAMS) {
    *out = 0;
    return PARAM_UNDEFINED_CODE;
  }
  return StandardBlockPara(type, request, out);
}
