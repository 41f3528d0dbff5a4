// Fuzz entries of the three serial protocols, shared by the libFuzzer targets
// and by the bounded driver that CTest runs.
//
// Each entry starts from a booted small engineering (one boot per start kept
// as a snapshot and restored for every input), feeds the input as one request
// through SharedState's telegram fields, runs the device cycle and checks that
// the answer is well formed for its protocol. Input byte 0 steers the entry:
// bit 0 clear repairs the check field (BCC, CRC, length and XOR) so that most
// mutations reach the parsers behind it; the rest is the request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Empty when the answer is well formed, else what is wrong with it.
std::string FuzzIso1745(const std::uint8_t* data, std::size_t size);
std::string FuzzModbus(const std::uint8_t* data, std::size_t size);
std::string FuzzService(const std::uint8_t* data, std::size_t size);

// The answer to the last input, as the host got it.
const std::vector<std::uint8_t>& FuzzLastAnswer();
