// The bounded fuzz driver of the window link's incoming frames: frames of
// the link tests as items, then seeded mutations of them. Deterministic: the
// same inputs on every run.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzDriver.h"
#include "LinkFuzzTargets.h"
#include "interfaces/LeBytes.h"
#include "platform/WindowLink.h"

namespace {

using namespace fuzzdrive;

using enum LinkFuzzItem;

File Item(int conn, LinkFuzzItem action, const File& bytes = {}) {
  File item(3, '\0');
  item[0] = static_cast<char>(conn | static_cast<int>(action) << 2);
  le::StoreU16(item.data(), 1, static_cast<std::uint16_t>(bytes.size()));
  return item + bytes;
}

// A header as the entry repairs it: kind, message, the payload length when
// given, the target this window unless other is set.
File Header(std::uint8_t kind, std::uint32_t msg, std::uint32_t seq, bool other = false, std::uint64_t wParam = 0,
            std::uint64_t lParam = 0, std::uint32_t length = 0) {
  File h(56, '\0');
  std::memcpy(h.data(), "E63L", 4);
  le::StoreU8(h.data(), 4, kind);
  le::StoreU32(h.data(), 8, seq);
  le::StoreU32(h.data(), 12, msg);
  le::Store<std::uint64_t>(h.data(), 16, other ? 0x123457 : 0);
  le::Store<std::uint64_t>(h.data(), 24, wParam);
  le::Store<std::uint64_t>(h.data(), 32, lParam);
  le::Store<std::uint64_t>(h.data(), 40, 0x77);
  le::StoreU32(h.data(), 48, length);
  return h;
}

File Frame(std::uint8_t kind, std::uint32_t msg, std::uint32_t seq, const File& payload = {}, bool other = false) {
  return Header(kind, msg, seq, other, 3, 4, static_cast<std::uint32_t>(payload.size())) + payload;
}

constexpr std::uint8_t kSend = 1, kPost = 2, kTake = 4;
constexpr std::uint32_t kGetTextLength = 0x000E;

File ManyTextReads(int n) {
  File frames;
  for (int i = 0; i < n; ++i) frames += Header(kSend, plat::WM_GETTEXT, 100 + i, false, 5000);
  return frames;
}

std::vector<File> LinkSeeds() {
  using namespace plat;
  const File record(202, '\x5A');
  return {
      // Data, texts, a take, plain sends and posts, another window.
      Item(0, kRepaired, Frame(kSend, WM_COPYDATA, 1, record)) +
          Item(0, kRepaired, Frame(kSend, WM_SETTEXT, 2, "Title")) +
          Item(0, kRepaired, Header(kSend, WM_GETTEXT, 3, false, 4)) +
          Item(1, kRepaired, Frame(kSend, kGetTextLength, 4)) + Item(1, kRepaired, Frame(kTake, 0, 5)) +
          Item(2, kRepaired, Frame(kPost, 6000, 6)) + Item(2, kRepaired, Frame(kSend, 6000, 7, {}, true)),
      // Held sends and posts, one of them from a connection that goes away.
      Item(0, kRepaired, Frame(kSend, kFuzzHeldMessage, 8)) + Item(1, kRepaired, Frame(kSend, kFuzzHeldMessage, 9)) +
          Item(2, kRepaired, Frame(kPost, kFuzzHeldMessage, 10)) + Item(1, kDrop) + Item(0, kRelease),
      // Two frames in one write, a frame in three writes, a half-close.
      Item(0, kRaw, Frame(kSend, 6001, 11, {}, true) + Frame(kTake, 0, 12, {}, true)) +
          Item(1, kRaw, Frame(kSend, WM_SETTEXT, 13, "split", true).substr(0, 30)) +
          Item(1, kRaw, Frame(kSend, WM_SETTEXT, 13, "split", true).substr(30, 30)) +
          Item(1, kRaw, Frame(kSend, WM_SETTEXT, 13, "split", true).substr(60)) + Item(2, kHalfClose),
      // The malformed frames of the link tests.
      Item(0, kRaw, File(100, 'x')) + Item(1, kRaw, Header(kSend, WM_COPYDATA, 14, true, 0, 0, 100u << 20)) +
          Item(2, kRaw, Header(9, 6000, 15, true)),
      Item(0, kRaw, Header(3, 6000, 16, true)) + Item(1, kRaw, Frame(kSend, 6000, 17, "abcd", true)) +
          Item(2, kRaw, Frame(kPost, WM_SETTEXT, 18, "abc", true)),
      Item(0, kRaw, Header(kSend, WM_COPYDATA, 19, true, 0, 0, 202) + "only part") + Item(0, kHalfClose),
      // More replies in one write than a socket holds: a long title read a
      // hundred times.
      Item(0, kRepaired, Frame(kSend, WM_SETTEXT, 20, File(4000, 't'))) + Item(1, kRepaired, ManyTextReads(100)),
      // The same from a peer that half-closes right behind its requests.
      Item(0, kRepaired, Frame(kSend, WM_SETTEXT, 21, File(4000, 'h'))) +
          Item(2, kRepairedThenHalfClose, ManyTextReads(100)),
  };
}

std::vector<std::string> LinkTokens() {
  return {"E63L",
          std::string(1, '\x01'),
          std::string(1, '\x02'),
          std::string(1, '\x04'),
          std::string("\x4A\0\0\0", 4),
          std::string("\x0C\0\0\0", 4),
          std::string("\x0D\0\0\0", 4),
          std::string("\x01\x80\0\0", 4),
          std::string("\x11\0\0", 3),
          std::string("\x0D\0\0", 3),
          std::string(8, '\xFF')};
}

TEST(LinkFuzz, WindowLinkFrames) {
  // Found: a peer that half-closed right behind its requests lost the
  // replies the link could not send at once (the last seed).
  const std::vector<File> once = {"", Item(0, kRelease), Item(1, kDrop), Item(2, kHalfClose) + Item(2, kHalfClose)};
  Drive(FuzzWindowLink, LinkSeeds(), once, LinkTokens(), 21);
}

}  // namespace
