// Fuzz entry of the values VL500 returns to the device, shared by the
// libFuzzer target and by the bounded driver that CTest runs.
//
// A unit with a remote-I/O coupler and a rack of analog, digital and
// strain-gauge modules is booted once and run until its rack is valid, then
// kept as a snapshot that every input starts from. The input is the values
// the rack answers, 4 bytes (LE) for each channel 0..3 of each slot 0..8 in
// turn, one device cycle per 144 bytes (at most four cycles; a cut last
// cycle answers 0 for the rest).
//
// Checks after every cycle: the unit runs on (not halted, no fatal stop);
// every analog output of the coupler and module blocks is a finite number,
// every digital output 0 or 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Empty when everything held, else what went wrong.
std::string FuzzVl500Values(const std::uint8_t* data, std::size_t size);
