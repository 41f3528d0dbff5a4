// The bounded fuzz driver of what the window link reads from its peers:
// replies to its sends and the files of the link directory, then seeded
// mutations of them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FuzzDriver.h"
#include "LinkPeerFuzzTargets.h"
#include "interfaces/LeBytes.h"

namespace {

using namespace fuzzdrive;

// A reply frame's header and payload (repaired by the entry when bit 2 of
// the control byte is set).
File Reply(std::uint8_t status, std::uint64_t result, const std::string& payload, bool sameSeq = true) {
  File f(56, '\0');
  le::StoreU8(f.data(), 5, status);
  le::StoreU8(f.data(), 8, sameSeq ? 0 : 1);
  le::Store<std::uint64_t>(f.data(), 32, result);
  le::StoreU32(f.data(), 48, static_cast<std::uint32_t>(payload.size()));
  return f + payload;
}

TEST(LinkPeerFuzz, Reply) {
  const std::vector<File> seeds = {
      "\x04" + Reply(0, 0x1122334455667788ull, ""),
      "\x05\x09" + Reply(0, 0, "the title").substr(1),
      "\x06" + Reply(0, 1, "mailbox text"),
      "\x07" + Reply(0, 3, "", false) + Reply(1, 0, "") + Reply(0, 9, "late"),
      // Found: a peer that answered one send twice left the second reply
      // kept in the sender's link for good.
      "\x04" + Reply(0, 1, "") + Reply(0, 2, "again"),
  };
  // Written as they are: no frame, a frame without magic, a cut frame.
  const std::vector<File> once = {"", std::string(1, '\0'), std::string(1, '\0') + std::string(56, 'x'),
                                  "\x04" + Reply(0, 5, "abc").substr(0, 40), "\x01\x00" + Reply(0, 0, "")};
  Drive(FuzzLinkReply, seeds, once, {"E63L", std::string(1, '\x03'), std::string(4, '\0'), "\xFF\xFF\x0F\x00"}, 51,
        300);
}

File Item(std::uint8_t control, const std::string& bytes) {
  File f(1, static_cast<char>(control));
  f.push_back(static_cast<char>(bytes.size() & 0xFF));
  f.push_back(static_cast<char>(bytes.size() >> 8));
  return f + bytes;
}

TEST(LinkPeerFuzz, Directory) {
  const std::string peerOwned =
      std::string(1, 1) + "Class::Other" + std::string(1, '\0') + "Title" + std::string(1, '\0');
  const std::string dead = std::string(1, 2) + "Class::Gone" + std::string(1, '\0') + "x" + std::string(1, '\0');
  std::string counter(8, '\0');
  le::Store<std::uint64_t>(counter.data(), 0, 0x123456789ull);
  const std::vector<File> seeds = {
      Item(3, peerOwned) + Item(3, dead) + Item(1, "EMU63_Notify\nfuzzmsg.0\nTorn") + Item(2, counter),
      Item(0, std::string("E63W\n78\nclass::fuzzpeer\0PEER\0", 29)) + Item(3, peerOwned) + Item(1, "a\nb\n"),
      Item(0, std::string("E63W\n79\nX\0Y\0", 13)) + Item(0, "E63W\nnot a number\n") + Item(2, "short"),
  };
  const std::vector<File> once = {"", Item(2, std::string(8, '\xFF')), Item(0, "")};
  Drive(FuzzLinkDirectory, seeds, once,
        {"E63W\n", "\n", std::string(1, '\0'), "78", "79", std::string(3, '\0'), "\xFF\xFF"}, 52, 300);
}

}  // namespace
