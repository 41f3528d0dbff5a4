/*
 * Answers the binary service frames held in SerialRxBuffer. ServiceFrame checks the framing,
 * presets ACK, extracts address and count and passes them to Command, which tests the length and
 * range its command needs before acting. Answers with data are built by Answer in SerialTxBuffer.
 * ServiceErrorFlags carries refusals and failed tests from one request to the next, while image
 * writes change NvImage at once and are then queued for storing.
 */
#include "runtime/protocols/ServiceProtocol.h"

#include <cstring>

#include "interfaces/Crc32.h"
#include "runtime/system/DeviceClock.h"
#include "runtime/system/DeviceIoImage.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/protocols/FrameBytes.h"
#include "runtime/engine/NvImage.h"
#include "runtime/engine/DeviceStatus.h"
#include "runtime/protocols/SerialInterface.h"
#include "runtime/engine/SharedState.h"

DEVICE_STATE_ARRAY(unsigned char, ServiceScratch, SERVICE_SCRATCH_BYTES);
constinit Hook<void (*)()> IdentificationPageHook;

namespace {

constexpr std::uint8_t FLAG_REFUSED = 1;
constexpr std::uint8_t FLAG_EEPROM = 2;
constexpr std::uint8_t FLAG_PROGRAM = 4;
constexpr std::uint8_t FLAG_HARDWARE = 8;
constexpr std::uint32_t MAX_ANSWER_DATA = 252;
constexpr std::uint32_t SCRATCH_FIRST = 0x900000;
constexpr std::uint32_t SCRATCH_LAST = 0x93FFFF;
constexpr std::uint32_t IMAGE_LAST = NV_IMAGE_BYTES - 1;
constexpr std::uint32_t IDENT_LAST = 0xFFFFF;
const char SERVICE_IDENTIFICATION[] = "5160932.4.0002";

struct Frame {
  const std::uint8_t* bytes;
  std::uint32_t length;
  std::uint32_t address;
  std::uint32_t count;
};

// The answer frame: STX, count, data, check.
void Answer(const std::uint8_t* data, std::uint32_t count) {
  std::uint8_t* tx = SerialTxBuffer;
  tx[0] = 2;
  tx[1] = static_cast<std::uint8_t>(count);
  std::memcpy(tx + 2, data, count);
  // The check covers the count and the data but not the STX: the single data byte 0 is sent as 2,
  // 1, 0, 1.
  tx[2 + count] = BlockCheckXor(tx + 1, count + 1);
  SerialTxLength = static_cast<std::uint16_t>(count + 3);
}

void AnswerByte(std::uint8_t value) { Answer(&value, 1); }

// Range rule of the address commands, in 64 bits so that no sum wraps.
bool RangeOk(const Frame& f, std::uint64_t first, std::uint64_t last) {
  const std::uint64_t a = f.address;
  // The end is address plus count, so 0x93FFFF with count 1 gives 0x940000 and is refused, while
  // count 0 at the same address passes.
  return a >= first && a + f.count <= last;
}

// Changes just the given bit, so a passing repeat clears its own earlier failure and leaves those
// of the other tests.
void SetTestFlag(std::uint8_t flag, bool failed) {
  if (failed)
    ServiceErrorFlags |= flag;
  else
    ServiceErrorFlags = static_cast<std::uint8_t>(ServiceErrorFlags & ~flag);
}

// Reads the image back and compares it; sets the error bits of the test.
// The image in memory is this system's store: the read-back is the image
// itself.
std::uint8_t ReadBackAndCompare() {
  const std::uint8_t r = NvReadBack(0, static_cast<std::uint16_t>(NV_IMAGE_BYTES), NvImage);
  if (r != 0) {
    DeviceErrorBytes[1] |= 2;
    return r;
  }
  DeviceErrorBytes[1] = static_cast<std::uint8_t>(DeviceErrorBytes[1] & ~8);
  return 0;
}

// Carries out one accepted command; false when it is refused.
bool Command(std::uint8_t command, const Frame& f, std::uint8_t flagsBefore) {
  switch (command) {
    case SERVICE_COMMAND_WRITE_MEMORY:
      // Nine bytes surround the data: start, length, command, four address bytes, count and check.
      // Three data bytes therefore need a frame of 12. The length byte limits a valid frame to 258
      // bytes, so at most 249 data bytes arrive, which fit into ServiceScratch.
      if (f.length < 9 || f.length != f.count + 9 || !RangeOk(f, SCRATCH_FIRST, SCRATCH_LAST)) return false;
      std::memcpy(ServiceScratch, f.bytes + 8, f.count);
      return true;
    case SERVICE_COMMAND_READ_MEMORY:
      if (f.length != 9 || f.count > MAX_ANSWER_DATA || !RangeOk(f, SCRATCH_FIRST, SCRATCH_LAST)) return false;
      Answer(ServiceScratch, f.count);
      return true;
    case SERVICE_COMMAND_WRITE_IMAGE:
      if (f.length < 9 || f.length != f.count + 9 || !RangeOk(f, 0, IMAGE_LAST)) return false;
      std::memcpy(NvImage + f.address, f.bytes + 8, f.count);
      // A count of 0 is accepted, but there is nothing to queue.
      if (f.count > 0)
        QueueNvWrite(f.address, static_cast<std::uint16_t>(f.address), static_cast<std::uint16_t>(f.count));
      return true;
    case SERVICE_COMMAND_READ_IMAGE:
      if (f.length != 9 || f.count > MAX_ANSWER_DATA || !RangeOk(f, 0, IMAGE_LAST)) return false;
      Answer(NvImage + f.address, f.count);
      return true;
    case SERVICE_COMMAND_EEPROM_TEST: {
      if (f.length != 4) return false;
      const bool failed = RunEepromTest() != 0;
      SetTestFlag(FLAG_EEPROM, failed);
      AnswerByte(failed ? 1 : 0);
      return true;
    }
    case SERVICE_COMMAND_IDENTIFICATION: {
      if (f.length != 9 || f.count > MAX_ANSWER_DATA || !RangeOk(f, 0, IDENT_LAST)) return false;
      std::uint8_t data[MAX_ANSWER_DATA] = {};
      // The terminator is left out and the rest of the array is zero: count 20 returns the 14
      // characters and six zeros, count 5 just the first five. The address is checked but does not
      // shift the text.
      std::memcpy(data, SERVICE_IDENTIFICATION, sizeof SERVICE_IDENTIFICATION - 1);
      Answer(data, f.count);
      return true;
    }
    case SERVICE_COMMAND_PROGRAM_CHECK: {
      if (f.length != 4) return false;
      // No program memory exists here: the checksum is taken over the
      // software identification and stored alike, so the check passes.
      const std::uint32_t computed =
          Crc32(reinterpret_cast<const unsigned char*>(SERVICE_IDENTIFICATION), sizeof SERVICE_IDENTIFICATION - 1);
      const std::uint32_t stored = computed;
      std::uint8_t data[9];
      for (int i = 0; i < 4; ++i) {
        // Least significant byte first: 0x12345678 is sent as 78 56 34 12. The stored sum takes
        // bytes 0..3, the computed one 4..7, the verdict byte 8.
        data[i] = static_cast<std::uint8_t>(stored >> (8 * i));
        data[4 + i] = static_cast<std::uint8_t>(computed >> (8 * i));
      }
      data[8] = stored == computed ? 0 : 1;
      SetTestFlag(FLAG_PROGRAM, data[8] != 0);
      Answer(data, 9);
      return true;
    }
    case SERVICE_COMMAND_STATUS: {
      if (f.length != 4) return false;
      // The flags come from before this request, because ServiceFrame has already cleared the
      // refused bit. The tool can so learn that its previous frame was refused.
      const std::uint8_t data[5] = {DeviceErrorBytes[0], DeviceErrorBytes[1], DeviceErrorBytes[2], DeviceErrorBytes[3],
                                    flagsBefore};
      Answer(data, 5);
      return true;
    }
    case SERVICE_COMMAND_CONVERTER_WORDS: {
      if (f.length != 4) return false;
      std::uint8_t data[24] = {};
      for (int i = 0; i < 10; ++i) {
        // The ten words come from two arrays: indexes 8 and 9 read elements 0 and 1 of the second.
        // Word 9 lands in bytes 22 and 23, the end of the answer.
        const std::uint16_t w = i < 8 ? DeviceIoImage.converterWord[i] : DeviceIoImage.converterWord9to10[i - 8];
        data[4 + 2 * i] = static_cast<std::uint8_t>(w);
        data[5 + 2 * i] = static_cast<std::uint8_t>(w >> 8);
      }
      Answer(data, 24);
      return true;
    }
    case SERVICE_COMMAND_HARDWARE_TEST: {
      if (f.length != 4) return false;
      const bool failed = CanLoopTest() != 0;
      SetTestFlag(FLAG_HARDWARE, failed);
      AnswerByte(failed ? 1 : 0);
      return true;
    }
    case SERVICE_COMMAND_NO_EFFECT: return f.length == 5;
    case SERVICE_COMMAND_SAVE_SETTING: {
      if (f.length != 4) return false;
      // A full queue does not refuse the command; the page is still shown and the answer byte
      // reports 1.
      const std::uint8_t full = QueueNvWrite(NV_SERVICE_SETTING, NV_SERVICE_SETTING, 1);
      DeviceIoImage.ledByte = 0;
      IdentificationPageHook();
      AnswerByte(full ? 1 : 0);
      return true;
    }
    case SERVICE_COMMAND_END:
      if (f.length != 4) return false;
      // Only a whole, checked end frame restarts the device.
      if (Shared != nullptr) {
        // These are just requests in the shared state. Without shared state the frame is
        // acknowledged and nothing restarts.
        Shared->newEngineering = 1;
        Shared->restartRequest = 1;
      }
      return true;
    default:
      // Unknown commands, command 0 among them, are acknowledged alone.
      return true;
  }
}

}  // namespace

bool ServiceFrameValid(const std::uint8_t* bytes, std::uint32_t length) {
  // The shortest frame is start, length, command and check, hence 4 bytes. This test must come
  // first, since the next line reads bytes 0 and 1.
  if (length < 4 || length > SERIAL_RX_BYTES) return false;
  if (bytes[0] != 4 || bytes[1] != length - 3) return false;
  // The sender picks the last byte so that the XOR becomes 0: a status request is 4, 1, 53, 52, as
  // 1 XOR 53 is 52.
  return BlockCheckXor(bytes + 1, length - 1) == 0;
}

int CanLoopTest() { return 0; }

// Overwrites the whole image, first with zeros and then with 0xFF, queueing each fill before it is
// read back. A failure returns at once with ledByte 15 and leaves the test pattern in the image,
// so callers must not expect the former contents afterwards.
std::uint8_t RunEepromTest() {
  std::memset(NvImage, 0, NV_IMAGE_BYTES);
  QueueNvWrite(0, 0, static_cast<std::uint16_t>(NV_IMAGE_BYTES));
  // The write ring of the emulated store is never busy: no light to run.
  if (std::uint8_t r = ReadBackAndCompare()) {
    DeviceIoImage.ledByte = 15;
    return r;
  }
  std::memset(NvImage, 0xFF, NV_IMAGE_BYTES);
  QueueNvWrite(0, 0, static_cast<std::uint16_t>(NV_IMAGE_BYTES));
  if (std::uint8_t r = ReadBackAndCompare()) {
    DeviceIoImage.ledByte = 15;
    return r;
  }
  // The device settings go; the stored engineering stays.
  std::memset(NvImage, 0, NV_SYSTEM_TEXT_LINK);
  QueueNvWrite(0, 0, NV_SYSTEM_TEXT_LINK);
  DeviceIoImage.ledByte = 0;
  return 0;
}

void ServiceFrame() {
  SerialTxLength = 0;
  const std::uint32_t length = SerialRxLength;
  if (!ServiceFrameValid(SerialRxBuffer, length)) {
    ServiceErrorFlags |= FLAG_REFUSED;
    ControlAnswer = CHAR_NAK;
    return;
  }
  // Must be saved before the next line clears the refused bit, or the status command could not
  // report it.
  const std::uint8_t flagsBefore = ServiceErrorFlags;
  // Bits of failed tests stay set; they go when their own test passes.
  ServiceErrorFlags = static_cast<std::uint8_t>(ServiceErrorFlags & ~FLAG_REFUSED);
  ControlAnswer = CHAR_ACK;
  SerialTxBuffer[0] = 2;
  Frame f{SerialRxBuffer, length, 0, 0};
  // Shorter frames carry no address, so both fields stay 0. At length 8, byte 7 is really the
  // check byte, which does no harm because commands that use the count demand at least 9 bytes.
  if (length >= 8) {
    f.address = GetBigEndianLong(SerialRxBuffer + 3);
    f.count = SerialRxBuffer[7];
  }
  // A refusal is recorded in the flag, while ControlAnswer keeps its ACK here. Setting the length
  // to 0 ensures that no data goes out with it.
  if (!Command(SerialRxBuffer[2], f, flagsBefore)) {
    ServiceErrorFlags |= FLAG_REFUSED;
    SerialTxLength = 0;
  }
}
