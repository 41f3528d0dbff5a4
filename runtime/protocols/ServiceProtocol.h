// The binary service and download protocol.
//
// In service mode (ServiceMode 2) every request is a service frame: the
// device loads or reads its non-volatile image, reports its identification
// and status, and runs its self tests. The device starts in service mode when
// its image says so, or enters it through the ISO 1745 handshake or the
// Modbus register-31 write; it leaves it only by restarting (command 90).
//
// Request frame:
//
//   byte    meaning
//   0       4
//   1       n = frame length - 3
//   2       command
//   3..6    address, most significant byte first (commands with an address)
//   7       count of data bytes (commands with an address)
//   8..     data
//   last    check: the XOR of bytes 1 through the last is 0
//
// Answer: NAK alone (bad frame, refused command, or any error flag set), ACK
// alone, or ACK followed by [STX][count][data][check], the check making the
// XOR of every byte after the STX 0.
//
//   command            frame length  rule                                  answer data
//   20 write memory    count + 9     0x900000 <= address, end <= 0x93FFFF  -
//   21 read memory     9             same; count <= 252                    ServiceScratch
//   30 write image     count + 9     address + count <= 32751              -
//   31 read image      9             same; count <= 252                    NvImage bytes
//   32 EEPROM test     4                                                   0 passed / 1
//   40 identification  9             address + count <= 0xFFFFF, <= 252    "5160932.4.0002"
//   41 program check   4                                                   stored, computed, 0/1
//   53 status          4                                                   error bytes, flags
//   54 converter words 4                                                   4 zeros, 10 words
//   65 hardware test   4                                                   0 passed / 1
//   66                 5             (no effect)                           -
//   67 save setting    4             queues NvImage byte 244               1 queue full / 0
//   90 end ('Z')       4             the host restarts the device          -
//   other                            (no effect)                           -
//
// Commands 20 and 21 reach only ServiceScratch, from its start. ServiceErrorFlags
// (SerialInterface.h): 1 bad frame or refused command, cleared by the next
// accepted command; 2, 4, 8 failed tests, cleared by a passing repeat.
#pragma once

#include <cstdint>

#include "runtime/engine/Hook.h"

// The commands of the table above (request byte 2). Any other is acknowledged
// alone.
enum ServiceCommand : std::uint8_t {
  SERVICE_COMMAND_WRITE_MEMORY = 20,     // data into ServiceScratch
  SERVICE_COMMAND_READ_MEMORY = 21,      // ServiceScratch bytes
  SERVICE_COMMAND_WRITE_IMAGE = 30,      // data into NvImage, queued
  SERVICE_COMMAND_READ_IMAGE = 31,       // NvImage bytes
  SERVICE_COMMAND_EEPROM_TEST = 32,      // RunEepromTest
  SERVICE_COMMAND_IDENTIFICATION = 40,   // the device identification text
  SERVICE_COMMAND_PROGRAM_CHECK = 41,    // stored and computed program checksum
  SERVICE_COMMAND_STATUS = 53,           // error bytes and error flags
  SERVICE_COMMAND_CONVERTER_WORDS = 54,  // the ten converter words
  SERVICE_COMMAND_HARDWARE_TEST = 65,    // CanLoopTest
  SERVICE_COMMAND_NO_EFFECT = 66,        // a five-byte frame that does nothing
  SERVICE_COMMAND_SAVE_SETTING = 67,     // queues the service setting byte
  SERVICE_COMMAND_END = 90,              // 'Z': the host restarts the device
};

constexpr std::uint32_t SERVICE_SCRATCH_BYTES = 260;
extern unsigned char ServiceScratch[SERVICE_SCRATCH_BYTES];

// Checks and carries out the frame in SerialRxBuffer; fills SerialTxBuffer.
void ServiceFrame();
// Shows the identification page on the LCD (service request 67); the display
// registers ShowIdentificationPage here.
extern Hook<void (*)()> IdentificationPageHook;
// 1 when the frame in bytes[0..length) is a well-formed service frame.
bool ServiceFrameValid(const std::uint8_t* bytes, std::uint32_t length);
// Writes and reads the image with zeros, then ones; leaves it without tag and
// engineering. 0 passed, else the failing read-back's result.
std::uint8_t RunEepromTest();
// The service hardware test: 0 passed. The simulation has no CAN controller
// to loop back; reporting a failure would leave every later service request
// refused, so it passes.
int CanLoopTest();
