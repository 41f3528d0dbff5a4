// The unit's non-volatile image and its write queue.
//
// NvImage is the 32752-byte image of the unit's non-volatile memory. In the
// simulation the image in RAM is itself the store; the host copies it into and
// out of the project file. Multi-byte values are little-endian and read and
// written only through the LE helpers.
//
//   offset        size   content
//   0             4      product tag "TQ63" (cleared first, written last by a save)
//   4             7      option code: option characters, then "000"
//   11            12     device identification "5160932.4.00"
//   23            7      capability bytes (23 analog inputs, 24/25 digital I/O,
//                        26 outputs, 27 further, 28 interface options,
//                        29 bit 0 CAN, bit 1 option C card)
//   (names and bits of every byte: the offsets below)
//   33..47        15     device settings: 33 locks, 34 input simulation,
//                        35 run/stop (1 stop, 2 run), 38 line frequency,
//                        39 protocol, 40 baud rate, 41 bus address, 42 language,
//                        43 start-up bitmap / delay selection, 44 address lock,
//                        45 access level, 46 failed entries, 47 mode (1 normal)
//   48..207       160    f32 measuring-channel settings, output calibration
//                        (gain and offset of OUT3 at 184, OUT1 192, OUT2 200)
//   243..247      5      start delay, service setting, warm start, own CAN
//                        node, CAN setting
//   256           2      SystemTextLink
//   258           ..     block records, a zero word, text records, a zero word
//   28650                first offset no engineering data may reach
//   28655..32751         address-line test pattern (with the access data)
//   30960         1600   start-up bitmap
//
// Address-line test pattern: byte 28655 holds 1, byte 28655 + 2^k holds k + 2
// for k = 0..12 (28656 = 2, 28657 = 3, 28659 = 4 ... 32751 = 14).
//
// NvWriteQueue: a ring of 16 entries {source offset, image offset, length,
// busy}. Nothing is copied out of it (the RAM image already holds the data);
// the device cycle frees every entry once per cycle.
//
// QueueNvWrite results: 0 queued, 1 full.
#pragma once

#include <cstdint>

constexpr std::uint32_t NV_IMAGE_BYTES = 32752;
extern unsigned char NvImage[NV_IMAGE_BYTES];

// Image offsets: the one place that names the bytes of the image. Every
// other file reaches the image through these names.
constexpr std::uint32_t NV_TAG = 0;
// Option code: seven characters, the four option characters then "000".
constexpr std::uint32_t NV_OPTION_CODE = 4;
constexpr std::uint32_t NV_OPTION_CODE_BYTES = 7;
constexpr std::uint32_t NV_OPTION_TRANSMITTER = 4;  // '0', '1' or '2'
constexpr std::uint32_t NV_OPTION_OUTPUTS = 5;      // relays and power supply
constexpr std::uint32_t NV_OPTION_MODULE_B = 6;     // '0'..'4', the interface module
constexpr std::uint32_t NV_OPTION_MODULE_C = 7;     // '0'..'4', the option C card
constexpr std::uint32_t NV_OPTION_TAIL = 8;         // "000"
constexpr std::uint32_t NV_IDENTIFICATION = 11;
constexpr std::uint32_t NV_IDENTIFICATION_BYTES = 12;
// Capability bytes.
constexpr std::uint32_t NV_CAPABILITY = 23;
constexpr std::uint32_t NV_ANALOG_INPUT_EQUIPMENT = 23;  // bit per analog input
constexpr std::uint32_t NV_DIGITAL_INPUTS_1_TO_6 = 24;   // bit per digital input 1..6
constexpr std::uint32_t NV_DIGITAL_INPUTS_7_TO_12 = 25;  // bit per digital input 7..12
constexpr std::uint32_t NV_OUTPUT_EQUIPMENT = 26;        // bit per analog output
constexpr std::uint32_t NV_FURTHER_EQUIPMENT = 27;       // bit per digital output
constexpr std::uint32_t NV_OPTION_BITS = 28;             // interface options, bits below
constexpr std::uint32_t NV_BOARD_OPTIONS = 29;           // bit 0 CAN, bit 1 option C card
// Device settings.
constexpr std::uint32_t NV_LOCKS = 33;             // bits 0..2 operating locks, bit 4 interface writes, bit 5
constexpr std::uint32_t NV_INPUT_SIMULATION = 34;  // input simulation bits
constexpr std::uint32_t NV_RUN_STOP = 35;          // 1 stop, 2 run
constexpr std::uint32_t NV_DEVICE_RECORD = 36;     // u16, the measuring side's record
constexpr std::uint32_t NV_LINE_FREQUENCY = 38;
constexpr std::uint32_t NV_PROTOCOL = 39;  // 0 ISO 1745, 1 and 2 fieldbus options, 3 Modbus
constexpr std::uint32_t NV_BAUD = 40;      // baud-rate code
constexpr std::uint32_t NV_BUS_ADDRESS = 41;
constexpr std::uint32_t NV_LANGUAGE = 42;         // 1 English, 2 French, otherwise German
constexpr std::uint32_t NV_START_SELECTION = 43;  // start-up bitmap and start delay selection
constexpr std::uint32_t NV_ADDRESS_LOCK = 44;     // fieldbus address lock
constexpr std::uint32_t NV_ACCESS_LEVEL = 45;
constexpr std::uint32_t NV_PERMITTED_FAILS = 46;  // permitted failed password entries
constexpr std::uint32_t NV_MODE = 47;             // 1 normal operation
// Output calibration, f32 gain then f32 offset of each analog output.
constexpr std::uint32_t NV_OUT3_CALIBRATION = 184;
constexpr std::uint32_t NV_OUT1_CALIBRATION = 192;
constexpr std::uint32_t NV_OUT2_CALIBRATION = 200;
constexpr std::uint32_t NV_START_DELAY = 243;  // seconds
constexpr std::uint32_t NV_SERVICE_SETTING = 244;
constexpr std::uint32_t NV_WARM_START_SETTING = 245;
constexpr std::uint32_t NV_CAN_NODE = 246;     // the device's own CAN node
constexpr std::uint32_t NV_CAN_SETTING = 247;  // setting 7 of the system block
constexpr std::uint32_t NV_SYSTEM_TEXT_LINK = 256;
constexpr std::uint32_t NV_BLOCK_RECORDS = 258;
constexpr std::uint32_t NV_ENGINEERING_END = 28650;
constexpr std::uint32_t NV_PATTERN_BASE = 28655;
// The stored access data, interleaved with the address-line test pattern.
constexpr std::uint32_t NV_PASSWORD_AREA = 28655;       // first byte queued
constexpr std::uint32_t NV_PASSWORD_AREA_BYTES = 4097;  // to 32751
constexpr std::uint32_t NV_PASSWORD_FILL_FIRST = 28656;
constexpr std::uint32_t NV_PASSWORD_FILL_LAST = 30957;
constexpr std::uint32_t NV_FAILED_ENTRY_COUNTER = 28672;
inline constexpr std::uint32_t PASSWORD_DIGEST_OFFSETS[8] = {28700, 28740, 28800, 28950, 29300, 29800, 30100, 30500};
constexpr std::uint32_t NV_BITMAP = 30960;

// Interface option bits of NV_OPTION_BITS.
constexpr std::uint8_t OPTION_BAUD_CHOICE = 0x06;
constexpr std::uint8_t OPTION_PROFIBUS = 0x08;
constexpr std::uint8_t OPTION_INTERBUS = 0x10;
constexpr std::uint8_t OPTION_FIELDBUS = OPTION_PROFIBUS | OPTION_INTERBUS;
constexpr std::uint8_t OPTION_RTC = 0x20;
// Bits of NV_BOARD_OPTIONS.
constexpr std::uint8_t BOARD_CAN = 0x01;
constexpr std::uint8_t BOARD_OPTION_C = 0x02;
// Bits of NV_LOCKS.
constexpr std::uint8_t LOCK_PARAMETERS = 0x01;
constexpr std::uint8_t LOCK_CONFIGURATION = 0x02;
constexpr std::uint8_t LOCK_USER_MENU = 0x04;
constexpr std::uint8_t LOCK_INTERFACE_WRITES = 0x10;

inline constexpr char NV_PRODUCT_TAG[4] = {'T', 'Q', '6', '3'};

// The address-line test pattern.
void WriteAddressPattern();
// True when every byte of the pattern lies at its offset plus shift.
bool CheckAddressPattern(std::int16_t shift);

constexpr int NV_WRITE_QUEUE_ENTRIES = 16;
struct NvWriteEntry {
  std::uint32_t source;  // offset of the data in NvImage (the RAM image holds it)
  std::uint16_t offset;
  std::uint16_t length;
  std::uint16_t busy;
};
struct NvWriteRing {
  NvWriteEntry entries[NV_WRITE_QUEUE_ENTRIES];
  std::uint16_t writePos;
};
extern NvWriteRing NvWriteQueue;

std::uint8_t QueueNvWrite(std::uint32_t source, std::uint16_t offset, std::uint16_t length);
void ClearNvWriteQueue();
// 1 while a queued write has not been freed yet, else 0.
std::uint8_t NvWritePending();
// Reads nothing; 0 (callers treat it as success).
std::uint8_t NvReadBack(std::uint16_t offset, std::uint16_t length, unsigned char* destination);
