/*
 * Converts telegrams to and from printable character pairs and builds complete frames from typed
 * texts. The two Frame functions choose between a binary and an ISO form by the leading '#',
 * assemble the frame in a vector and hand it to Store, which alone writes to the caller's buffer.
 * TelegramToText and TextToTelegram work without framing and are each other's inverse. No state is
 * kept between calls.
 */
#include "host/links/SimComCodec.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "runtime/protocols/FrameBytes.h"

namespace {
constexpr std::uint8_t STX = 2, ETX = 3, EOT = 4, ENQ = 5;

// Both limits are checked before anything is written, so on 0 buffer and length are unchanged. The
// second limit keeps the count out of bit 15, which marks a binary telegram.
int Store(std::uint8_t* buffer, std::size_t capacity, std::uint16_t* length, const std::vector<std::uint8_t>& frame,
          bool binary) {
  if (frame.size() > capacity || frame.size() > SIMCOM_COUNT_MASK) return 0;
  if (!frame.empty()) std::memcpy(buffer, frame.data(), frame.size());
  *length = static_cast<std::uint16_t>(frame.size() | (binary ? SIMCOM_BINARY : 0u));
  return 1;
}

// The hex values after the '#', each of at most two digits, blanks between.
std::vector<std::uint8_t> HexValues(const std::string& text) {
  std::vector<std::uint8_t> values;
  std::size_t p = 1;
  for (;;) {
    while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
    int digits = 0, value = 0;
    // Two digits at most make one value, so blanks are optional between full pairs: "#1a2B 3"
    // gives 1A, 2B, 03.
    while (digits < 2 && p < text.size() && std::isxdigit(static_cast<unsigned char>(text[p]))) {
      const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[p])));
      value = value * 16 + (c <= '9' ? c - '0' : c - 'A' + 10);
      ++digits, ++p;
    }
    // The first character that is neither blank nor hex digit ends the list without an error: "#10
    // x 20" gives just 10.
    if (digits == 0) break;
    values.push_back(static_cast<std::uint8_t>(value));
  }
  return values;
}

int FrameBinary(std::uint8_t* buffer, std::size_t capacity, std::uint16_t* length, const std::string& text) {
  const std::vector<std::uint8_t> values = HexValues(text);
  std::vector<std::uint8_t> frame{EOT, static_cast<std::uint8_t>(values.size())};
  frame.insert(frame.end(), values.begin(), values.end());
  // The check starts at the count byte and leaves out EOT: "#10 20" becomes 04 02 10 20 32, as 02
  // ^ 10 ^ 20 = 32 in hex.
  frame.push_back(SimComBcc(frame.data() + 1, frame.size() - 1));
  return Store(buffer, capacity, length, frame, true);
}

int FrameIso(std::uint8_t* buffer, std::size_t capacity, std::uint16_t* length, const char address[2],
             const std::string& body) {
  std::vector<std::uint8_t> frame{EOT, static_cast<std::uint8_t>(address[0]), static_cast<std::uint8_t>(address[1])};
  // An equals sign marks a text that sets a value, and this form carries a check character; a
  // plain read ends with ENQ and has none.
  if (body.find('=') != std::string::npos) {
    frame.push_back(STX);
    // Taken behind STX, so the check covers the body and ETX alone. For "12=5" it is 31 ^ 32 ^ 3D
    // ^ 35 ^ 03 = 08 in hex.
    const std::size_t start = frame.size();
    frame.insert(frame.end(), body.begin(), body.end());
    frame.push_back(ETX);
    frame.push_back(SimComBcc(frame.data() + start, frame.size() - start));
  } else {
    frame.insert(frame.end(), body.begin(), body.end());
    frame.push_back(ENQ);
  }
  return Store(buffer, capacity, length, frame, false);
}
}  // namespace

std::string TelegramToText(const std::uint8_t* bytes, std::uint16_t lengthWord) {
  const std::size_t count = lengthWord & SIMCOM_COUNT_MASK;
  std::string text;
  text.reserve(1 + 2 * count);
  if (lengthWord & SIMCOM_BINARY) text.push_back('#');
  for (std::size_t i = 0; i < count; ++i) {
    text.push_back(static_cast<char>('0' + (bytes[i] >> 4)));
    text.push_back(static_cast<char>('0' + (bytes[i] & 0x0F)));
  }
  return text;
}

bool TextToTelegram(std::uint8_t* bytes, std::size_t capacity, std::uint16_t* lengthWord, const char* text,
                    std::size_t textLength) {
  const bool binary = textLength > 0 && text[0] == '#';
  const char* pairs = text + (binary ? 1 : 0);
  const std::size_t count = (textLength - (binary ? 1 : 0)) / 2;
  // Tested before the loop, with one byte extra for the zero: a 500-byte field takes at most 499
  // bytes.
  if (count + 1 > capacity || count > SIMCOM_COUNT_MASK) return false;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned high = static_cast<unsigned char>(pairs[2 * i]);
    const unsigned low = static_cast<unsigned char>(pairs[2 * i + 1]);
    // The narrowing to 8 bits removes the '0' offset of the first character: for ":;" 0x3A * 16 =
    // 0x3A0, and with 11 from ';' the byte is 0xAB.
    bytes[i] = static_cast<std::uint8_t>((high * 16) | (low - 48));
  }
  bytes[count] = 0;
  if (lengthWord != nullptr) *lengthWord = static_cast<std::uint16_t>(count | (binary ? SIMCOM_BINARY : 0u));
  return true;
}

std::uint8_t SimComBcc(const std::uint8_t* bytes, std::size_t count) {
  return BlockCheckXor(bytes, static_cast<std::uint32_t>(count));
}

int FrameScriptTelegram(std::uint8_t* buffer, std::size_t capacity, std::uint16_t* length, const std::string& text,
                        const char* address) {
  // The address is used in the ISO form only; a binary frame has no place for it.
  if (!text.empty() && text[0] == '#') return FrameBinary(buffer, capacity, length, text);
  return FrameIso(buffer, capacity, length, address != nullptr ? address : "00", text);
}

int FrameAddressedTelegram(std::uint8_t* buffer, std::size_t capacity, std::uint16_t* length, const std::string& text) {
  // A recorded binary request holds its bytes as they were.
  if (!text.empty() && text[0] == '#') return Store(buffer, capacity, length, HexValues(text), true);
  if (text.size() < 2) return 0;
  // The first two characters become the address and the rest the body: "0012" gives EOT "00" "12"
  // ENQ. A text of just two characters has an empty body and still makes a four-byte frame.
  return FrameIso(buffer, capacity, length, text.data(), text.substr(2));
}
