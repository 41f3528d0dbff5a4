// The bounded fuzz driver of the CAN surface: every seed, then a fixed number
// of seeded mutations. Deterministic: the same inputs on every run.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CanFuzzTargets.h"
#include "FuzzDriver.h"
#include "FuzzRng.h"
#include "support/TelegramClient.h"

namespace {

constexpr int kMutations = 3000;

// Items: control, length, bytes.
void Item(Bytes& b, std::uint8_t control, const Bytes& bytes) {
  b.push_back(control);
  // One byte holds the length, so an item may have at most 255 bytes. With 300 it would say 44,
  // and FuzzCan would take the rest as further items.
  b.push_back(static_cast<std::uint8_t>(bytes.size()));
  b.insert(b.end(), bytes.begin(), bytes.end());
}
void Cycle(Bytes& b) { Item(b, 3, {}); }

Bytes PeerRecord(std::uint16_t sender, std::uint16_t block) {
  Bytes r(202, 0);
  r[0] = static_cast<std::uint8_t>(sender);
  r[1] = static_cast<std::uint8_t>(sender >> 8);
  r[2] = static_cast<std::uint8_t>(block);
  // The products wrap at 256: byte 36 is 252 and byte 37 is 3.
  for (int i = 4; i < 40; ++i) r[i] = static_cast<std::uint8_t>(i * 7);
  return r;
}

std::vector<Bytes> Seeds() {
  std::vector<Bytes> seeds;
  // 0x2000 + 1600 + 5 is 0x2645, so lo is 0x45 and hi is 0x26.
  const std::uint16_t obj = 0x2000 + 16 * 100 + 5;
  const std::uint8_t lo = obj & 0xFF, hi = obj >> 8;
  {
    Bytes b{0x80, 0};  // the stack answers transfers
    Item(b, 0, {13, 0, 1, 1, lo, hi});
    Item(b, 0, {11, 0, 2, 2, lo, hi, 0, 0, 0, 0, 0, 0});
    Item(b, 0, {11, 0, 2, 2, lo, hi, 0, 0, 0, 0, 4, 0, 0x41, 0x20, 0, 0});
    Cycle(b);
    seeds.push_back(b);
  }
  {
    // These two bytes are an item too: an event without data, which FuzzCan queues with all bytes
    // 0xFF.
    Bytes b{0, 0};
    Item(b, 0, {16, 0, 9, 0, 0, 0, 'T', 'Q', '6', '3', '+'});
    Item(b, 0, {16, 0, 3, 0x81, 0x10, 1, 2, 3, 4, 5, 6});
    Item(b, 0, {18, 0, 4, 3, 3});
    Item(b, 0, {18, 0, 3, 3, 6, 6, 0, 0, 1, 0, 0x0E, 0x10});
    Item(b, 0, {41, 0, 3});
    Cycle(b);
    Item(b, 0, {9, 0, 3, 0, 8, 0x10, 0, 0, 0, 0, 7, 0, 'T', 'Q', '4', '0', '0', '_', '_'});
    Cycle(b);
    seeds.push_back(b);
  }
  {
    Bytes b{0, 0};
    Item(b, 1, PeerRecord(9, 21));
    Cycle(b);
    // One byte shorter than a PeerRecord and filled with 9, so any part of it that was kept shows
    // up as non-zero.
    Item(b, 1, Bytes(201, 9));
    Cycle(b);
    Item(b, 1, PeerRecord(9, 23));
    Cycle(b);
    seeds.push_back(b);
  }
  {
    Bytes b{0, 0};
    Item(b, 2, {lo, hi, 1, 0});
    Item(b, 2, {lo, hi, 2, 1, 0x41, 0x20, 0, 0});
    // Adding 6 or 8 to lo gives 0x4B or 0x4D, so nothing carries into hi.
    Item(b, 2, {static_cast<std::uint8_t>(lo + 6), hi, 1, 1, 0, 123});
    Item(b, 2, {static_cast<std::uint8_t>(lo + 8), hi, 0, 0});
    Item(b, 2, {0x2F, 0x3C, 255, 0});
    Cycle(b);
    seeds.push_back(b);
  }
  return seeds;
}

Bytes Mutate(const std::vector<Bytes>& seeds, FuzzRng& rng) {
  Bytes b = seeds[rng.Below(static_cast<std::uint32_t>(seeds.size()))];
  const int steps = 1 + static_cast<int>(rng.Below(6));
  for (int i = 0; i < steps; ++i) {
    // Drawn anew in each step because the size changes. It needs a non-empty input, which is why
    // the erase below spares the last byte.
    const std::uint32_t pos = rng.Below(static_cast<std::uint32_t>(b.size()));
    switch (rng.Below(6)) {
      case 0: b[pos] ^= static_cast<std::uint8_t>(1u << rng.Below(8)); break;
      case 1: b[pos] = static_cast<std::uint8_t>(rng.Next()); break;
      // Inserting or erasing one byte shifts what follows, so later data bytes can be read as
      // control and length bytes.
      case 2: b.insert(b.begin() + pos, static_cast<std::uint8_t>(rng.Next())); break;
      case 3:
        if (b.size() > 1) b.erase(b.begin() + pos);
        break;
      case 4: {
        // A whole item of random bytes.
        Bytes item(rng.Below(80), 0);
        for (auto& x : item) x = static_cast<std::uint8_t>(rng.Next());
        // The item has fewer than 80 bytes, so its length fits. If an earlier length now runs past
        // its data, that item swallows this one.
        Bytes head{static_cast<std::uint8_t>(rng.Below(4)), static_cast<std::uint8_t>(item.size())};
        head.insert(head.end(), item.begin(), item.end());
        b.insert(b.end(), head.begin(), head.end());
        break;
      }
      default: b.push_back(3), b.push_back(0); break;
    }
  }
  return b;
}

TEST(CanFuzz, SeedsAndMutations) {
  const std::vector<Bytes> seeds = Seeds();
  fuzzdrive::WriteSeedFiles(seeds);
  for (const Bytes& s : seeds) {
    const std::string e = FuzzCan(s.data(), s.size());
    ASSERT_TRUE(e.empty()) << e << ": " << tc::Hex(s);
  }
  // One generator serves all mutations, so mutation i comes out the same only when those before it
  // are made too.
  FuzzRng rng{17};
  for (int i = 0; i < kMutations; ++i) {
    const Bytes input = Mutate(seeds, rng);
    const std::string e = FuzzCan(input.data(), input.size());
    ASSERT_TRUE(e.empty()) << e << " (mutation " << i << "): " << tc::Hex(input);
  }
}

TEST(CanFuzz, EmptyAndTinyInputs) {
  // None of these holds a complete item with data: the first two never enter the loop, the next
  // two give n = 0, and the last is clipped to one byte, too short for an SDO call.
  for (const Bytes& b : {Bytes{}, Bytes{0}, Bytes{0, 200}, Bytes{1, 0}, Bytes{2, 3, 0x10}}) {
    const std::string e = FuzzCan(b.data(), b.size());
    EXPECT_TRUE(e.empty()) << e << ": " << tc::Hex(b);
  }
}

}  // namespace
