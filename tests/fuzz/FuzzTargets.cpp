/*
 * Turns fuzz bytes into one request for a simulated device and returns the first broken rule of
 * the answer, or an empty string. Each entry cuts out the request, may rewrite its check field,
 * takes a restored device and sends; the length word and closing 0 byte are checked before the
 * protocol's own framing. The entries share one device and one stored answer, so they must not run
 * at the same time, and the next entry call replaces what an earlier reference to the answer
 * shows.
 */
#include "FuzzTargets.h"

#include <memory>
#include <optional>
#include <vector>

#include "support/TelegramClient.h"
#include "support/TelegramDevice.h"

namespace {

const char* const kEngineering =
    "1 L1WRIT g1; 2 L1READ g1 p1 x1=100.1 d1=3.1; 3 L1WRIT g1 p2; 56 MBDATA g1 p3 k1=100 k2=1 k3=100 k4=2; "
    "100 ABSV g1 p56 f1=2 f2=-0.5";

// One device for every entry. Each start (protocol, service mode) is booted
// once and kept as a snapshot; every input starts from its snapshot, so each
// meets the same unit without the cycles of a boot.
Bytes lastAnswer;

TelegramDevice& Booted(std::uint8_t protocol, bool service) {
  static TelegramDevice device;
  static std::optional<TelegramDevice::Snapshot> starts[2][2];
  // Every protocol but 3 shares row 0, so a further protocol needs a row of its own.
  std::optional<TelegramDevice::Snapshot>& start = starts[protocol == 3][service];
  if (!start) {
    device.Boot(EngineeringBuilder().Blocks(kEngineering), protocol, false);
    if (service) device.EnterServiceMode();
    start = device.Save();
  }
  device.Restore(*start);
  return device;
}

Bytes Request(const std::uint8_t* data, std::size_t size) {
  if (size <= 1) return {};
  // Skips the steering byte and keeps at most 500 bytes: an input of 600 gives bytes 1 to 500.
  return Bytes(data + 1, data + (size > 501 ? 501 : size));
}

bool Repair(const std::uint8_t* data, std::size_t size) { return size > 0 && (data[0] & 1) == 0; }

std::string CheckZeroBehind(const TelegramDevice& d) {
  // Bit 15 marks a binary answer and the rest is the count, so 0x8005 is 5 binary bytes.
  const std::size_t n = d.lastAnswerLength & 0x7FFF;
  if (n >= 500) return "answer fills the whole field";
  if (d.state.answerTelegram[n] != 0) return "no 0 byte behind the answer";
  if (d.state.answerReady != 1) return "answerReady not set";
  return {};
}

}  // namespace

std::string FuzzIso1745(const std::uint8_t* data, std::size_t size) {
  Bytes req = Request(data, size);
  // An ISO request is a text: the host stops at its first 0 byte.
  for (std::uint8_t& b : req)
    if (b == 0) b = ' ';
  // The BCC covers index 4 up to the ETX; in a 6-byte request that is the ETX alone.
  if (Repair(data, size) && req.size() >= 6 && req[req.size() - 2] == 3) req.back() = tc::Xor(req, 4, req.size() - 1);
  TelegramDevice& d = Booted(0, false);
  const Bytes& a = lastAnswer = d.Iso(req);
  if (std::string e = CheckZeroBehind(d); !e.empty()) return e;
  if (d.lastAnswerLength & 0x8000) return "binary answer";
  if (a.empty() || a == Bytes{6} || a == Bytes{21}) return {};
  if (a.size() < 4 || a[0] != 2 || a[a.size() - 2] != 3) return "answer is no STX ... ETX BCC frame";
  if (tc::Xor(a, 1, a.size() - 1) != a.back()) return "wrong BCC";
  return {};
}

std::string FuzzModbus(const std::uint8_t* data, std::size_t size) {
  Bytes req = Request(data, size);
  if (Repair(data, size) && req.size() >= 2) {
    req.resize(req.size() - 2);
    req = tc::WithCrc(req);
  }
  TelegramDevice& d = Booted(3, false);
  const Bytes& a = lastAnswer = d.Binary(req);
  if (std::string e = CheckZeroBehind(d); !e.empty()) return e;
  if (a.empty()) return {};
  if ((d.lastAnswerLength & 0x8000) == 0) return "text answer";
  // A CRC taken over a frame and its own CRC gives 0.
  if (a.size() < 5 || tc::Crc16(a) != 0) return "answer without a good CRC";
  if (req.size() < 4 || tc::Crc16(req) != 0) return "answer to a frame with a bad CRC";
  // An exception echoes the function with bit 7 set: 3 comes back as 0x83.
  if (a[0] != req[0] || (a[1] != req[1] && a[1] != (req[1] | 0x80))) return "answer to another unit or function";
  if ((a[1] & 0x80) && a.size() != 5) return "exception of the wrong size";
  return {};
}

std::string FuzzService(const std::uint8_t* data, std::size_t size) {
  Bytes req = Request(data, size);
  if (Repair(data, size) && req.size() >= 4) {
    req[0] = 4;
    req[1] = static_cast<std::uint8_t>(req.size() - 3);
    // Comes after the count is stored, because the XOR covers it.
    req.back() = tc::Xor(req, 1, req.size() - 1);
  }
  TelegramDevice& d = Booted(0, true);
  const Bytes& a = lastAnswer = d.Binary(req);
  if (std::string e = CheckZeroBehind(d); !e.empty()) return e;
  // Silence is a fault here, unlike in the other two protocols.
  if (a == Bytes{6} || a == Bytes{21}) return {};
  if (a.size() < 4 || a[0] != 6 || a[1] != 2) return "answer is no ACK STX frame";
  // ACK, STX, count and check byte are not counted: a 9-byte answer holds 5.
  if (a[2] != a.size() - 4) return "count does not match the frame";
  if (tc::Xor(a, 2, a.size()) != 0) return "wrong check byte";
  if ((d.lastAnswerLength & 0x8000) == 0) return "text answer";
  return {};
}

const std::vector<std::uint8_t>& FuzzLastAnswer() { return lastAnswer; }
