#include "runtime/display/ValueEditor.h"

#include "interfaces/FloatToInt.h"

const std::uint16_t EditStepTable[32] = {1,    1,    1,     1,     1,     1,     1,     2,     3,     4,    5,
                                         10,   20,   40,    50,    100,   200,   400,   500,   1000,  2000, 4000,
                                         5000, 10000, 20000, 40000, 50000, 50000, 50000, 50000, 50000, 50000};

const float EditScaleTable[5] = {1.0f, 0.1f, 0.01f, 0.001f, 0.0001f};

std::int32_t ScaleEditValue(float value, std::uint8_t& decimals) {
  const ValueEditorState& e = Display.editor;
  if (value == static_cast<float>(NO_VALUE)) {
    decimals = e.minDecimals;
    return NO_VALUE;
  }
  for (int d = 3; d >= 0; --d) {
    const float scaled = value / EditScaleTable[d];
    const std::int32_t n = fconv::TruncToInt32(value < 0.0f ? scaled - 0.5f : scaled + 0.5f);
    if (d == 0 || (n > -10000 && n < 100000 && d <= e.displayDecimals)) {
      decimals = static_cast<std::uint8_t>(d);
      return n;
    }
  }
  return 0;  // not reached
}

int EditDigits(std::int32_t v) {
  if (v >= 100000) return 6;
  if (v >= 10000) return 5;
  if (v >= 1000) return 4;
  if (v >= 100) return 3;
  if (v >= 10) return 2;
  if (v >= -9) return 1;
  if (v >= -99) return 2;
  if (v >= -999) return 3;
  if (v >= -9999) return 4;
  return 5;
}

namespace {

void SlowDown(std::uint8_t& hold) {
  if (hold > 64)
    hold = static_cast<std::uint8_t>(hold - 32);
  else if (hold > 32)
    hold = 32;
}

}  // namespace

std::int32_t StepEditValue(std::int32_t value, std::int32_t delta, std::uint8_t& holdCount) {
  const std::int64_t v = value;
  std::int64_t n = v + delta;
  if (v >= 0 && n < 0) {
    holdCount = 32;
    return -1;
  }
  if (v < 0 && n >= 0) {
    holdCount = 32;
    return 0;
  }
  if (n > INT32_MAX) n = INT32_MAX;
  if (n < INT32_MIN) n = INT32_MIN;
  const int before = EditDigits(value);
  int after = EditDigits(static_cast<std::int32_t>(n));
  if (after < before) {
    std::int64_t p = 1;
    for (int k = 1; k < before; ++k) p *= 10;
    n = v > 0 ? p - 1 : -(p - 1);
    SlowDown(holdCount);
    SlowDown(holdCount);
  } else if (after > before) {
    SlowDown(holdCount);
  }
  return static_cast<std::int32_t>(n);
}

void ResetEditPacing() { Display.editor.stepPacing = 0; }

void ShiftEditDecimals() {
  ValueEditorState& e = Display.editor;
  if (e.editValue == NO_VALUE) return;
  if ((e.editValue >= 100000 && e.currentDecimals > e.maxDecimals) ||
      (e.editValue <= -10000 && e.currentDecimals > e.minDecimals)) {
    e.editValue /= 10;
    --e.currentDecimals;
  } else if (e.editValue > -1000 && e.editValue < 10000 && e.currentDecimals < e.displayDecimals) {
    e.editValue = e.editValue < 1 ? e.editValue * 10 - 9 : e.editValue * 10 + 9;
    ++e.currentDecimals;
  }
}

void LimitEditValue() {
  ValueEditorState& e = Display.editor;
  if (e.editValue == NO_VALUE) return;
  if (e.editValue < e.minimum && e.currentDecimals == e.minDecimals)
    e.editValue = e.noValueAllowed != 0 ? NO_VALUE : e.minimum;
  else if (e.editValue > e.maximum && e.currentDecimals == e.maxDecimals)
    e.editValue = e.maximum;
}
