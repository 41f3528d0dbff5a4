#include "blocks/CanopenFamily.h"

#include "blocks/BlockSupport.h"

namespace canopen {
namespace {
std::int16_t MinIdentifier(std::int16_t) { return 385; }
}  // namespace

const std::int16_t IntConfigDefaults[4] = {2, 0, NO_VALUE, NO_VALUE};
const IntParamRow IntConfigRows[4] = {{1, 42, nullptr, nullptr, nullptr, nullptr},
                                      {0, 1, nullptr, nullptr, nullptr, nullptr},
                                      {NO_VALUE, 1320, &MinIdentifier, nullptr, nullptr, nullptr},
                                      {NO_VALUE, 1320, &MinIdentifier, nullptr, nullptr, nullptr}};
const BlockNumberRange Numbers[2] = {{21, 40}, {0, 0}};

std::uint8_t Para(int type, ParamRequest* request, std::uint16_t* out) {
  // The standard para checks every value before it writes one: a refused
  // write-all keeps the stored copies as they were.
  return StandardBlockPara(type, request, out);
}

}  // namespace canopen
