// The display area of an analog input block (AINP1, AINP6; later R_INP and
// VL_AI+): the record the analog input page shows and writes back into.
//
// It lies in the block's private words, so, like every BlockDisplayArea, it
// is a packed byte layout reached only through the offsets and views below.
// The block fills it in its calc; the page reads it and the value editor
// writes Y, the calibration command and the channel with their committed
// bytes, which the block takes over in its next calc.
//
//   off  size field
//   0    22   head (BlockDisplayArea): pageClosed, keysLocked, refreshRequest,
//             ahToggle, type, name[16]
//   22   15   x0          PageFloatValue: range start, locked
//   37   15   x100        PageFloatValue: range end, locked
//   52   15   X           PageFloatValue: measured value before correction, locked
//   67   15   Y           PageFloatValue: output value, the operator edits it
//   82   u8   failed      the channel's failure flag
//   83   u8   manual      manual operation (low byte of the block's manual output)
//   84   12   calibration PageEnumValue: 0 "Quit", 1 "Set Dif", 2 "Set 0%",
//                         3 "Set 100%", 4 "0% done", 5 "100% done", 6 "Cal done"
//   96   12   channel     PageEnumValue: the channel choice (0 where the block
//                         has none)
//   108  u8   upSeen      increase request of the manual output while Y is edited
//   109  u8   downSeen    decrease request
//   110  u8   temperatureSensor  R_INP: 1 when the page channel measures a
//             temperature (the device inputs' areas end before it)
//   111       pad
//   112       size (56 words)
#pragma once

#include <cstddef>

#include "runtime/display/BlockDisplayArea.h"

namespace analog_input_area {
constexpr std::size_t kX0 = display_area::kHeadSize;
constexpr std::size_t kX100 = kX0 + PageFloatValue::kSize;
constexpr std::size_t kX = kX100 + PageFloatValue::kSize;
constexpr std::size_t kY = kX + PageFloatValue::kSize;
constexpr std::size_t kFailed = kY + PageFloatValue::kSize;
constexpr std::size_t kManual = kFailed + 1;
constexpr std::size_t kCalibration = kManual + 1;
constexpr std::size_t kChannel = kCalibration + PageEnumValue::kSize;
constexpr std::size_t kUpSeen = kChannel + PageEnumValue::kSize;
constexpr std::size_t kDownSeen = kUpSeen + 1;
constexpr std::size_t kTemperatureSensor = kDownSeen + 1;
// The device analog inputs keep the area without the sensor byte.
constexpr std::size_t kSizeWithoutSensor = kTemperatureSensor;
constexpr std::size_t kSize = kTemperatureSensor + 2;

static_assert(kX0 == 22 && kX100 == 37 && kX == 52 && kY == 67);
static_assert(kFailed == 82 && kManual == 83 && kCalibration == 84 && kChannel == 96);
static_assert(kUpSeen == 108 && kDownSeen == 109 && kTemperatureSensor == 110 && kSize == 112);
static_assert(kSize % 2 == 0 && kSizeWithoutSensor % 2 == 0, "the area fills whole private words");
static_assert(kSize <= 116, "R_INP and VL_AI+ leave 116 bytes for the area");
}  // namespace analog_input_area

// Calibration states, the value of the calibration command.
enum CalibrationState : std::int16_t {
  CAL_IDLE = 0,
  CAL_SET_DIFFERENCE = 1,
  CAL_SET_START = 2,
  CAL_SET_END = 3,
  CAL_START_DONE = 4,
  CAL_END_DONE = 5,
  CAL_DIFFERENCE_DONE = 6,
};

// A view of an AnalogInputDisplayArea at a byte address in device memory.
struct AnalogInputDisplayArea : DisplayRecordView {
  BlockDisplayArea Head() const { return {p}; }
  PageFloatValue X0() const { return Value(analog_input_area::kX0); }
  PageFloatValue X100() const { return Value(analog_input_area::kX100); }
  PageFloatValue X() const { return Value(analog_input_area::kX); }
  PageFloatValue Y() const { return Value(analog_input_area::kY); }
  std::uint8_t Failed() const { return U8(analog_input_area::kFailed); }
  void SetFailed(std::uint8_t v) const { SetU8(analog_input_area::kFailed, v); }
  std::uint8_t Manual() const { return U8(analog_input_area::kManual); }
  void SetManual(std::uint8_t v) const { SetU8(analog_input_area::kManual, v); }
  PageEnumValue Calibration() const { return Choice(analog_input_area::kCalibration); }
  PageEnumValue Channel() const { return Choice(analog_input_area::kChannel); }
  std::uint8_t UpSeen() const { return U8(analog_input_area::kUpSeen); }
  void SetUpSeen(std::uint8_t v) const { SetU8(analog_input_area::kUpSeen, v); }
  std::uint8_t DownSeen() const { return U8(analog_input_area::kDownSeen); }
  void SetDownSeen(std::uint8_t v) const { SetU8(analog_input_area::kDownSeen, v); }
  std::uint8_t TemperatureSensor() const { return U8(analog_input_area::kTemperatureSensor); }
  void SetTemperatureSensor(std::uint8_t v) const { SetU8(analog_input_area::kTemperatureSensor, v); }
};
