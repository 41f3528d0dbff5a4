// The remote-I/O couplers: the rack configurations handed to the host's rack
// launcher and the per-cycle exchange between the rack windows and the
// couplers' slot records (VlSlotRecord.h).
//
// ConfigureCouplers runs once at the coupling start: every C_VL5x at 21..25
// (with the CAN interface option) becomes a VlRackNode (RemoteIoRecords.h)
// with the module blocks wired to its "Slot n" outputs, its node is marked
// present and operational in the CAN node table, and the launcher is called.
// ExchangeCouplers then moves one value per channel every cycle and completes
// each coupler's CAN request, so that the couplers run without a bus.
//
// Input conversions (v the window's VlChannelValue, n its number, raw the
// slot record's i16, truncated toward zero, low 16 bits kept):
//
//   codes                    conversion
//   2, 6, 9  digital in      low byte of v XOR the inversion pattern
//   4 11 68 75 132 139       failed: failValue; marked: n - liveZero;
//                            else n x 0.001 x slope + offset
//   8, 14 (ch 0..1)          x = failValue x 10 or n x 0.01; raw = x +- 0.001
//   15                       ch 0 as the analog row (marked: n x 10 - liveZero),
//                            ch 1 as code 8
//   10                       failed: failValue x 1000, else n
//   1, 7     digital out     first output word's low byte XOR the pattern
//   5 69 133 analog out      output word + liveZero
#pragma once

#include <cstdint>

#include "runtime/engine/HostServices.h"

// Set-up when the engineering starts, then one exchange per device cycle.
void ConfigureCouplers(HostInstanceHandle instance);
void ExchangeCouplers();

// The couplers served by the exchange: pool word of the C_VL5x instance of
// block 21 + c, or VL_NO_COUPLER (pool word 0 is a real instance).
constexpr std::uint32_t VL_NO_COUPLER = 0xFFFFFFFFu;
struct VlCouplerEntries {
  std::uint32_t instanceWord[5] = {VL_NO_COUPLER, VL_NO_COUPLER, VL_NO_COUPLER, VL_NO_COUPLER, VL_NO_COUPLER};
};
extern VlCouplerEntries VlCouplerTable;

// The "MTyp" code table: the module code a module block of type 15..19 asks
// for with its "MTyp"; a value outside the type's row gives the row's first
// code. 0 for any other type.
std::uint16_t VlModuleCodeFor(int type, std::int16_t mtyp);

// Measuring range of sensor code 0..52 in temperature unit 0 (degrees C), 1
// (F) or 2 (K). A code outside the table reads (0, 100); a unit outside 0..2
// acts as the nearest bound.
struct VlSensorRange {
  float min;
  float max;
};
constexpr int VL_SENSOR_CODES = 53;
struct VlSensorRangeRows {
  VlSensorRange rows[VL_SENSOR_CODES][3];  // [code][unit]
};
extern const VlSensorRangeRows VlSensorRangeTable;
VlSensorRange VlSensorRangeOf(std::int16_t code, std::int16_t unit);
