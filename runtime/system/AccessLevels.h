// Access levels: the operating password of the serial interface.
//
// While a password is set and not entered, the device is locked, and by the
// access level (NvImage byte 45) groups of interface codes are refused
// (PasswordDigest.h has the table). The password is set and entered with codes
// of block 0; too many wrong entries (NvImage byte 46, 0 = unlimited) erase
// the engineering and the password.
//
//   PasswordState  0 no password, 1 set and entered (unlocked), 2 locked
//
// Storage in NvImage, between the bytes of the address-line test pattern and
// below the start-up bitmap:
//
//   28672                     failed-entry counter (u8)
//   PASSWORD_DIGEST_OFFSETS   the digest as eight u16 words
//   28656..30957              every other byte off the pattern: pseudo-random,
//                             refilled each time the data are stored
//
// StorePasswordData queues the image bytes 28655..32751 (the pattern bytes and
// the bitmap keep their values).
#pragma once

#include <cstdint>

#include "runtime/system/PasswordDigest.h"
#include "runtime/engine/NvImage.h"

struct ParamRequest;

constexpr std::uint8_t PASSWORD_NONE = 0;
constexpr std::uint8_t PASSWORD_UNLOCKED = 1;
constexpr std::uint8_t PASSWORD_LOCKED = 2;

extern std::uint8_t PasswordState;
extern std::uint8_t FailedEntryCounter;
extern unsigned char StoredPasswordDigest[PASSWORD_DIGEST_BYTES];

// True for the bytes of the address-line test pattern.
bool IsAddressPatternByte(std::uint32_t offset);

void AccessLevelSetup();
void SetPassword(const unsigned char* text);
// 1 right, 0 wrong (a wrong entry beyond the permitted number wipes).
int CheckPassword(const unsigned char* text);
// 0 queued, 1 the write queue is full.
std::uint8_t StorePasswordData();
std::uint8_t StoreAccessSettings();
bool AccessAllowed(std::uint16_t code, std::uint16_t block, std::uint16_t write);
void DisplayInitHook();

// The access codes of block 0 that belong here: reads -536..-538, writes 536,
// 537, 538, 4080 (set password) and 4081 (enter password). Returns the
// ParamResult; *out the answer length or the index of a bad value.
std::uint8_t AccessCodePara(ParamRequest* request, std::uint16_t* out);
