// The device's I/O image: its digital inputs and outputs, analog output
// words, converter words, status bits and LED byte.
//
// The device cycle copies it to and from SharedState; the measuring side and
// the output blocks fill it, the service protocol reads and clears parts of
// it. It lives below all of them so that each reads it without the others.
#pragma once

#include <cstdint>

// The device's I/O words, copied to and from SharedState by the device cycle.
struct DeviceIoImageRecord {
  std::uint8_t digitalInput[12];
  std::uint8_t switchingOutput[4];    // OUT1, OUT2, OUT4, OUT5
  std::uint16_t analogOutputWord[3];  // OUT1..OUT3 in hundredths
  std::uint8_t statusBits;            // bit 6: S.I.L. switch off
  std::uint16_t converterWord[8];     // converter words 1..8, always 0 here
  std::uint8_t digitalOutput[6];
  std::uint16_t converterWord9to10[2];  // converter words 9 and 10, always 0 here
  std::uint8_t ledByte;                 // bit n: LED n+1
};

extern DeviceIoImageRecord DeviceIoImage;
