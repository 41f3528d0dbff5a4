// The one-way digest of an operating password and the access table.
//
// A password text counts up to its first NUL and at most 16 characters;
// letters count without case. The digest is 16 bytes; the image keeps it
// instead of the text. All 0xFF and all 0 mean "no password", so the digest
// never takes either form.
#pragma once

#include <cstdint>

constexpr int PASSWORD_TEXT_BYTES = 16;
constexpr int PASSWORD_DIGEST_BYTES = 16;

void PasswordDigest(const unsigned char* text, unsigned char out[PASSWORD_DIGEST_BYTES]);

// Whether an interface code may be used on a block, for a given access level
// (0..3) and lock state:
//   level 0 protects only code 180; level 1 adds 113..149 and 179; level 2
//   adds 65..101 and 178 (178 stays free for block 0); level 3 adds 177 and
//   the codes up to 57 except reads of block 0.
bool AccessAllowedFor(std::uint16_t code, std::uint16_t block, bool write, std::uint8_t level, bool locked);
