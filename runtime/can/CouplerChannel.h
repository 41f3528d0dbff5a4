// The channel records of a C_TQ4x coupler, shared with its TQ4x blocks.
//
// The coupler keeps sixteen records in its private words; channel k's record
// starts at instance word 69 + 9(k - 1), and the coupler's outputs "C 1" ..
// "C 16" carry 1000 x coupler block + that word index for the TQ4x blocks.
//
// CouplerChannelRecord (18 bytes):
//
//   offset  size  content
//   0       1     alive: a message for the channel arrived recently
//   1       1     age: cycles since the last message
//   2       1     claimed: a TQ4x uses the record
//   3       1     send pending
//   4       2     i16 X x 10
//   6       1     status 1
//   7       1     status 2
//   8       2     i16 Y x 10
//   10      2     u16 W x 10
//   12      2     u16 Yman x 10
//   14      1     command bits (0 a/m, 1 C off, 2 w/w2, 3 we/wi, 4 ostart)
//   15      1     change mask (bits 0-4 as the commands, 6 Yman, 7 W)
//   16      1     mirror of the coupler state
//   17      1     spare
#pragma once

#include <cstdint>

constexpr int COUPLER_TYPE = 58;
constexpr int COUPLER_CHANNELS = 16;
constexpr std::uint32_t CHANNEL_RECORD_BYTES = 18;
constexpr std::uint32_t FIRST_CHANNEL_WORD = 69;  // instance word of channel 1's record

enum : std::uint32_t {
  CH_ALIVE = 0,
  CH_AGE = 1,
  CH_CLAIMED = 2,
  CH_SEND_PENDING = 3,
  CH_X = 4,
  CH_STATUS1 = 6,
  CH_STATUS2 = 7,
  CH_Y = 8,
  CH_W = 10,
  CH_YMAN = 12,
  CH_COMMANDS = 14,
  CH_CHANGES = 15,
  CH_STATE = 16,
};

constexpr std::uint32_t ChannelWord(int k) { return FIRST_CHANNEL_WORD + 9u * static_cast<std::uint32_t>(k - 1); }
static_assert(ChannelWord(2) - ChannelWord(1) == CHANNEL_RECORD_BYTES / 2);

// The record that a TQ4x names: a live C_TQ4x at coupler (21..25) and one of
// its sixteen record word indexes; nullptr for anything else. Defined in
// blocks/C_TQ4x.cpp.
unsigned char* CouplerChannelRecord(std::int32_t coupler, std::int32_t wordIndex);
