/*
 * Keeps the password state, the count of failed entries and the access settings, and decides from
 * them whether a code may be read or written. AccessLevelSetup loads the state from NvImage, and
 * AccessCodePara reads or changes it on request, marking in SystemChangeMask what has to be
 * stored. StorePasswordData and StoreAccessSettings then copy the state back into the image and
 * queue it. Too many wrong passwords stop the device and erase both the engineering and the
 * password.
 */
#include "runtime/system/AccessLevels.h"

#include <random>

#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/engine/EngineeringStore.h"
#include "runtime/engine/HostServices.h"
#include "runtime/engine/NvImage.h"
#include "runtime/engine/DeviceStatus.h"
#include "runtime/system/SystemCodes.h"

DEVICE_STATE(std::uint8_t, PasswordState);
DEVICE_STATE(std::uint8_t, FailedEntryCounter);
DEVICE_STATE_ARRAY(unsigned char, StoredPasswordDigest, PASSWORD_DIGEST_BYTES);

namespace {
constexpr std::uint32_t kPatternShifts = 13;

// Two uniform fills count as no password; 0xFF is the one ClearDigest writes.
bool DigestIsEmpty(const unsigned char* d) {
  bool allFF = true, allZero = true;
  for (int i = 0; i < PASSWORD_DIGEST_BYTES; ++i) {
    allFF = allFF && d[i] == 0xFF;
    allZero = allZero && d[i] == 0;
  }
  return allFF || allZero;
}

void ClearDigest() {
  for (unsigned char& b : StoredPasswordDigest) b = 0xFF;
}

// A password text from a request: up to 16 bytes, ending at the first NUL.
void TakePasswordText(const ParamRequest* request, unsigned char text[PASSWORD_TEXT_BYTES + 1]) {
  // Value 0 of the request is a number checked by the caller, so the text starts at value 1. All
  // 16 bytes are copied, and the extra NUL ends a text that fills them.
  for (int i = 0; i < PASSWORD_TEXT_BYTES; ++i) text[i] = request->data[MultiWordOffset(1) + i];
  text[PASSWORD_TEXT_BYTES] = 0;
}

void AnswerWord(ParamRequest* request, std::uint16_t* out, std::int16_t value) {
  le::StoreI16(request->data, 0, value);
  *out = 2;
}
}  // namespace

static_assert(NV_PASSWORD_AREA + NV_PASSWORD_AREA_BYTES == NV_IMAGE_BYTES);
// The random fill of StorePasswordData must end below the bitmap, or it would overwrite it.
static_assert(NV_PASSWORD_FILL_LAST < NV_BITMAP);

// Matches the base itself and the base plus each power of two from 1 to 4096, 14 offsets in all.
bool IsAddressPatternByte(std::uint32_t offset) {
  if (offset == NV_PATTERN_BASE) return true;
  for (std::uint32_t k = 0; k < kPatternShifts; ++k)
    if (offset == NV_PATTERN_BASE + (1u << k)) return true;
  return false;
}

void AccessLevelSetup() {
  for (int w = 0; w < 8; ++w) {
    // The digest lies in the image as eight separate byte pairs; StorePasswordData writes them
    // back through the same offset table.
    StoredPasswordDigest[2 * w] = NvImage[PASSWORD_DIGEST_OFFSETS[w]];
    StoredPasswordDigest[2 * w + 1] = NvImage[PASSWORD_DIGEST_OFFSETS[w] + 1];
  }
  if (DigestIsEmpty(StoredPasswordDigest)) {
    // No password in this image: a lock of an earlier project must not
    // outlive it.
    ClearDigest();
    PasswordState = PASSWORD_NONE;
    FailedEntryCounter = 0;
    return;
  }
  // The count is taken from the image, so a restart does not grant fresh attempts once it has been
  // stored. A device with a password starts locked, even if it was unlocked before.
  FailedEntryCounter = NvImage[NV_FAILED_ENTRY_COUNTER];
  PasswordState = PASSWORD_LOCKED;
}

void SetPassword(const unsigned char* text) {
  FailedEntryCounter = 0;
  // A leading space removes the password; the characters after it are not looked at.
  if (text[0] == ' ') {
    ClearDigest();
    PasswordState = PASSWORD_NONE;
    return;
  }
  PasswordDigest(text, StoredPasswordDigest);
  PasswordState = PASSWORD_UNLOCKED;
  // Values out of range are replaced when a password is set: 100 permitted fails become 10, while
  // 99 stays.
  if (NvImage[NV_PERMITTED_FAILS] > 99) NvImage[NV_PERMITTED_FAILS] = 10;
  if (NvImage[NV_ACCESS_LEVEL] > 3) NvImage[NV_ACCESS_LEVEL] = 0;
}

int CheckPassword(const unsigned char* text) {
  unsigned char digest[PASSWORD_DIGEST_BYTES];
  PasswordDigest(text, digest);
  bool right = true;
  for (int i = 0; i < PASSWORD_DIGEST_BYTES; ++i) right = right && digest[i] == StoredPasswordDigest[i];
  if (right) {
    PasswordState = PASSWORD_UNLOCKED;
    FailedEntryCounter = 0;
    return 1;
  }
  const std::uint8_t permitted = NvImage[NV_PERMITTED_FAILS];
  // With 0 permitted fails nothing is counted or erased. Stopping at 255 keeps the byte from
  // wrapping back to 0.
  if (permitted != 0 && FailedEntryCounter < 255) ++FailedEntryCounter;
  // With 3 permitted fails, the first three wrong entries just lock and the fourth goes on to the
  // erasure. A wrong entry also locks a device that was unlocked.
  if (permitted == 0 || FailedEntryCounter <= permitted) {
    PasswordState = PASSWORD_LOCKED;
    return 0;
  }
  // Too many wrong entries: stop, erase the engineering and the password.
  EngineeringFlags |= ENG_STOPPED;
  RunSwitch = SWITCH_STOP;
  NvImage[NV_RUN_STOP] = SWITCH_STOP;
  QueueNvWrite(NV_RUN_STOP, NV_RUN_STOP, 1);
  EngineeringFlags &= static_cast<std::uint8_t>(~(ENG_LOADED | ENG_LINKED));
  ClearEngineeringError();
  PasswordState = PASSWORD_NONE;
  FailedEntryCounter = 0;
  const unsigned char blank[2] = {' ', 0};
  SetPassword(blank);
  ClearEngineering();
  EngineeringFlags |= ENG_CHANGED;
  SaveEngineering();
  return 0;
}

std::uint8_t StorePasswordData() {
  // The random fill comes first, so the counter and digest written below it keep their values
  // wherever the fill reaches. Address pattern bytes are skipped and keep their contents.
  std::minstd_rand random(HostRandomSeed());
  for (std::uint32_t off = NV_PASSWORD_FILL_FIRST; off <= NV_PASSWORD_FILL_LAST; off += 2) {
    const std::uint32_t word = random();
    // Each random number supplies two bytes, low byte first; the bound cuts off the second when
    // the range has an odd length.
    for (std::uint32_t k = 0; k < 2 && off + k <= NV_PASSWORD_FILL_LAST; ++k)
      if (!IsAddressPatternByte(off + k)) NvImage[off + k] = static_cast<unsigned char>(word >> (8 * k));
  }
  NvImage[NV_FAILED_ENTRY_COUNTER] = FailedEntryCounter;
  for (int w = 0; w < 8; ++w) {
    NvImage[PASSWORD_DIGEST_OFFSETS[w]] = StoredPasswordDigest[2 * w];
    NvImage[PASSWORD_DIGEST_OFFSETS[w] + 1] = StoredPasswordDigest[2 * w + 1];
  }
  return QueueNvWrite(NV_PASSWORD_AREA, NV_PASSWORD_AREA, NV_PASSWORD_AREA_BYTES) == 0 ? 0 : 1;
}

std::uint8_t StoreAccessSettings() {
  NvImage[NV_FAILED_ENTRY_COUNTER] = FailedEntryCounter;
  // If this request cannot be queued, the counter is not queued either and 1 is returned.
  if (QueueNvWrite(NV_ACCESS_LEVEL, NV_ACCESS_LEVEL, 2) != 0) return 1;
  return QueueNvWrite(NV_FAILED_ENTRY_COUNTER, NV_FAILED_ENTRY_COUNTER, 1) == 0 ? 0 : 1;
}

bool AccessAllowed(std::uint16_t code, std::uint16_t block, std::uint16_t write) {
  // Having no password and being unlocked are treated alike: just PASSWORD_LOCKED counts as
  // locked.
  return AccessAllowedFor(code, block, write != 0, NvImage[NV_ACCESS_LEVEL], PasswordState == PASSWORD_LOCKED);
}

void DisplayInitHook() {}

// For a read, out receives 2, the size of the answered word; for a refused password text it
// receives the index of the value at fault. Reads are handled first and also work while locked.
std::uint8_t AccessCodePara(ParamRequest* request, std::uint16_t* out) {
  const bool locked = PasswordState == PASSWORD_LOCKED;
  *out = 0;
  switch (request->code) {
    case -SYS_ACCESS_LEVEL: AnswerWord(request, out, NvImage[NV_ACCESS_LEVEL]); return PARAM_OK;
    case -SYS_PERMITTED_FAILS: AnswerWord(request, out, NvImage[NV_PERMITTED_FAILS]); return PARAM_OK;
    case -SYS_PASSWORD_LOCK: AnswerWord(request, out, PasswordState); return PARAM_OK;
    default: break;
  }
  const std::int16_t value = le::LoadI16(request->data, 0);
  switch (request->code) {
    case SYS_ACCESS_LEVEL:
    case SYS_PERMITTED_FAILS: {
      if (locked) return PARAM_REFUSED;
      const std::int16_t max = request->code == SYS_ACCESS_LEVEL ? 3 : 99;
      // The limits are tested on the signed word before it is narrowed to a byte; otherwise 300
      // would be stored as 44.
      if (value < 0 || value > max) return PARAM_LIMITS;
      const std::uint32_t offset = request->code == SYS_ACCESS_LEVEL ? NV_ACCESS_LEVEL : NV_PERMITTED_FAILS;
      // Writing the value already held succeeds without requesting a store.
      if (NvImage[offset] != value) {
        NvImage[offset] = static_cast<unsigned char>(value);
        SystemChangeMask |= SYSTEM_STORE_ACCESS;
      }
      return PARAM_OK;
    }
    case SYS_PASSWORD_LOCK:
      // This code can just lock, with the value 2; unlocking needs SYS_ENTER_PASSWORD. Without a
      // password there is nothing to lock, so the write is refused.
      if (value != 2) return PARAM_LIMITS;
      if (PasswordState == PASSWORD_NONE) return PARAM_REFUSED;
      if (PasswordState == PASSWORD_UNLOCKED) {
        PasswordState = PASSWORD_LOCKED;
        SystemChangeMask |= SYSTEM_STORE_ACCESS;
      }
      return PARAM_OK;
    case SYS_SET_PASSWORD:
    case SYS_ENTER_PASSWORD: {
      if (std::uint8_t shape = CheckRequestShape(request, 9, 0)) return shape;
      if (le::LoadI16(request->data, MultiWordOffset(0)) != 0) {
        *out = 1;
        return PARAM_LIMITS;
      }
      unsigned char text[PASSWORD_TEXT_BYTES + 1];
      TakePasswordText(request, text);
      if (request->code == SYS_SET_PASSWORD) {
        // While locked, the present password must be entered before it can be replaced or removed.
        if (locked) return PARAM_REFUSED;
        SetPassword(text);
        SystemChangeMask |= SYSTEM_STORE_PASSWORD;
        return PARAM_OK;
      }
      if (PasswordState == PASSWORD_NONE) return PARAM_OK;
      const int right = CheckPassword(text);
      // Stored after right and wrong entries alike, since either can change the counter, and the
      // last wrong one also clears the digest.
      SystemChangeMask |= SYSTEM_STORE_PASSWORD;
      if (!right) {
        *out = 2;
        return PARAM_LIMITS;
      }
      return PARAM_OK;
    }
    default: return PARAM_UNDEFINED_CODE;
  }
}
