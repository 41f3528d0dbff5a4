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
//   33..47        15     device settings: 33 locks, 34 input simulation,
//                        35 run/stop (1 stop, 2 run), 38 line frequency,
//                        39 protocol, 40 baud rate, 41 bus address, 42 language,
//                        43 start-up bitmap / delay selection, 44 address lock,
//                        45 access level, 46 failed entries, 47 mode (1 normal)
//   48..207       160    f32 measuring-channel settings, output calibration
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

// Image offsets.
constexpr std::uint32_t NV_TAG = 0;
constexpr std::uint32_t NV_OPTION_CODE = 4;
constexpr std::uint32_t NV_IDENTIFICATION = 11;
constexpr std::uint32_t NV_IDENTIFICATION_BYTES = 12;
constexpr std::uint32_t NV_CAPABILITY = 23;
constexpr std::uint32_t NV_RUN_STOP = 35;
constexpr std::uint32_t NV_LANGUAGE = 42;
constexpr std::uint32_t NV_START_SELECTION = 43;
constexpr std::uint32_t NV_MODE = 47;
constexpr std::uint32_t NV_START_DELAY = 243;
constexpr std::uint32_t NV_WARM_START_SETTING = 245;
constexpr std::uint32_t NV_SYSTEM_TEXT_LINK = 256;
constexpr std::uint32_t NV_BLOCK_RECORDS = 258;
constexpr std::uint32_t NV_ENGINEERING_END = 28650;
constexpr std::uint32_t NV_PATTERN_BASE = 28655;
constexpr std::uint32_t NV_BITMAP = 30960;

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
