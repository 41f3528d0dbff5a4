// The device's built-in identification and the check of a stored image
// against it.
//
// DeviceIdentification: 12 characters, the order number, "." and the software
// version ("5160932.4.00"); characters 6..11 are the software version. The
// image holds them at bytes 11..22.
#pragma once

#include <cstdint>

inline constexpr char DeviceIdentification[13] = "5160932.4.00";
inline constexpr char DEVICE_IDENTIFICATION_FULL[15] = "5160932.4.0002";

// True when NvImage bytes 11..22 equal DeviceIdentification, or when bytes
// 11..14 are all zero (an image that carries no identification).
bool CheckEngineeringIdentity();
