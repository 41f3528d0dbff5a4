// What the eight trigonometric block types share: one layout, one para and
// one calc around the function of TrigFamily.h.
#pragma once

#include "blocks/BlockSupport.h"
#include "blocks/TrigFamily.h"

inline constexpr std::int16_t TRIG_INT_DEFAULTS[] = {0};
inline constexpr IntParamRow TRIG_SELECT_ROW[] = {{0, 1, nullptr, nullptr, nullptr, nullptr}};
inline constexpr ParamDescriptor TRIG_DESCRIPTORS{TRIG_SELECT_ROW, nullptr, nullptr, nullptr};

constexpr BlockTemplate TrigTemplate(int type, const char* texts) {
  return BlockTemplate{.size = 30,
                       .type = static_cast<std::uint16_t>(type),
                       .A = 1,
                       .D = 0,
                       .I = 1,
                       .J = 0,
                       .F = 0,
                       .floatParams = nullptr,
                       .P = 1,
                       .intParams = TRIG_INT_DEFAULTS,
                       .C = 0,
                       .floatConfig = nullptr,
                       .K = 0,
                       .intConfig = nullptr,
                       .T = 1,
                       .texts = texts,
                       .N = 0,
                       .dataWords = nullptr,
                       .M = 0};
}

// 1250 and 4000 ("Select" 0 or 1); every other code 'i'.
std::uint8_t TrigBlockPara(int type, ParamRequest* request, std::uint16_t* out);
// Computes "Y 1" with the active "Select", then commits a staged one. A
// template on the type's own template and function, so that each type
// reaches its elements at constant offsets and runs its function directly.
template <const BlockTemplate& T, TrigFunction fn>
void TrigBlockCalc() {
  const std::int16_t b = CurrentBlock;
  const auto pins = BlockPins<T>::Of(b);
  pins.SetAnalogOutput(1, TrigValueOf<fn>(pins.IntParam(1), pins.AnalogInput(1)));
  CommitStagedParams(pins, b);
}
