// The bounded fuzz driver: every seed, then a fixed number of seeded
// mutations of the seeds, through each protocol entry. Deterministic: the same
// inputs on every run.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzDriver.h"
#include "FuzzRng.h"
#include "FuzzTargets.h"
#include "runtime/protocols/ServiceChars.h"
#include "support/TelegramClient.h"

namespace {

// Mutations for each protocol, drawn evenly across its seeds: the ten Modbus seeds get about 400
// each, the thirteen ISO seeds about 308.
constexpr int kMutations = 4000;

// Input = control byte (0: repair the check field) + request.
Bytes Input(const Bytes& request, std::uint8_t control = 0) {
  Bytes b;
  b.reserve(request.size() + 1);
  b.push_back(control);
  for (std::uint8_t d : request) b.push_back(d);
  return b;
}

std::vector<Bytes> IsoSeeds() {
  return {Input(tc::IsoRead("01", "41,100,20")),
          Input(tc::IsoRead("01", "40,100,20")),
          Input(tc::IsoRead("01", "B4,100,0")),
          Input(tc::IsoRead("01", "B2,100,80")),
          Input(tc::IsoRead("01", "20,0")),
          Input(tc::IsoRead("00", "98")),
          Input(tc::IsoWrite("01", "41,100,20=12.5")),
          Input(tc::IsoWrite("01", "B2,100,0=1,2,1.5,2.5,0")),
          Input(tc::IsoWrite("01", "B2,100,85=1,0,3,1,2,3")),
          Input(tc::IsoWrite("01", "B4,101,0=1,0,6,1,100,1,100,1,0")),
          Input(tc::IsoWrite("01", "B2,100,80=1,0,1,ABCDEFGHIJKLMNOP")),
          Input(tc::IsoWrite("00", "24,0,0=1")),
          Input(tc::IsoWrite("01", "31,56,0=3"))};
}

std::vector<Bytes> ModbusSeeds() {
  return {Input(tc::ModbusRead(1, 3, 1, 10)),
          Input(tc::ModbusRead(0, 4, 0x8002, 4)),
          Input(tc::ModbusRead(1, 3, 80, 125)),
          Input(tc::ModbusWrite6(1, 53, 1)),
          Input(tc::ModbusWrite16(1, 80, {1, 2, 3})),
          Input(tc::ModbusWrite16(1, 0x80A0, tc::FloatWords(2.5f))),
          Input(tc::ModbusWrite16(1, 31, {SERVICE_ENTER_WORD})),
          Input(tc::ModbusTunnel(1, 4, "41,0100,20")),
          Input(tc::ModbusTunnel(1, 1, "41,100,20=1.5")),
          Input(tc::ModbusRead(1, 3, 272, 16))};
}

std::vector<Bytes> ServiceSeeds() {
  return {Input(tc::ServiceFrame(40, 0, 4)),
          Input(tc::ServiceFrame(31, 0, 252)),
          Input(tc::ServiceFrame(30, 300, 3, {1, 2, 3})),
          Input(tc::ServiceFrame(20, 0x900000, 4, {9, 8, 7, 6})),
          Input(tc::ServiceFrame(21, 0x900000, 4)),
          Input(tc::ServiceFrame(53)),
          Input(tc::ServiceFrame(41)),
          Input(tc::ServiceFrame(66)),
          Input(tc::ServiceFrame(54)),
          Input(tc::ServiceFrame(67))};
}

// Copies one seed and applies one to four random edits to it. Index 0 holds the control byte, so
// the edits work from index 1 on and the copy never gets shorter than one byte; only the last draw
// before the return changes index 0.
Bytes Mutate(const std::vector<Bytes>& seeds, FuzzRng& rng) {
  Bytes b = seeds[rng.Below(static_cast<std::uint32_t>(seeds.size()))];
  const int steps = 1 + static_cast<int>(rng.Below(4));
  for (int i = 0; i < steps; ++i) {
    // Gives 1..size-1, so a 10-byte input yields 1..9. With only the control byte left it gives 1,
    // which is one past the end: hence the pos < size tests below, while an insert there just
    // appends.
    const std::uint32_t pos = rng.Below(static_cast<std::uint32_t>(b.size() > 1 ? b.size() - 1 : 1)) + 1;
    switch (rng.Below(7)) {
      case 0:
        if (pos < b.size()) b[pos] ^= static_cast<std::uint8_t>(1u << rng.Below(8));
        break;
      case 1:
        if (pos < b.size()) b[pos] = static_cast<std::uint8_t>(rng.Next());
        break;
      case 2:
        // Caps growth by single bytes only; the default case appends without looking at the size.
        if (b.size() < 520) b.insert(b.begin() + pos, static_cast<std::uint8_t>(rng.Next()));
        break;
      case 3:
        if (pos < b.size()) b.erase(b.begin() + pos);
        break;
      // Cuts the tail to a length of 1..size, so the control byte stays.
      case 4: b.resize(1 + rng.Below(static_cast<std::uint32_t>(b.size()))); break;
      case 5: {
        // Digits and separators, where the parsers decide.
        static const char interesting[] = "0123456789,=.-eE+ \x02\x03\x05";
        // The array holds 21 characters and a closing zero; taking 1 from sizeof keeps that zero
        // out of the draw.
        if (pos < b.size()) b[pos] = static_cast<std::uint8_t>(interesting[rng.Below(sizeof interesting - 1)]);
        break;
      }
      default: {
        const std::uint32_t n = 1 + rng.Below(300);
        // One random value repeated n times, 1..300, which makes overlong requests with a uniform
        // tail.
        b.insert(b.end(), n, static_cast<std::uint8_t>(rng.Next()));
        break;
      }
    }
  }
  if (b.empty()) b.push_back(0);
  if (rng.Below(8) == 0) b[0] = 1;  // now and then leave the check field broken
  return b;
}

// Runs the seeds unchanged first, so a fault in a plain request shows up before any mutation.
// ASSERT_TRUE leaves the function at the first failure. One generator serves the whole run: a
// mutation depends on the draws before it and on the number of seeds, so adding a seed changes the
// inputs, and the hex in the message identifies a failing one.
void Drive(std::string (*entry)(const std::uint8_t*, std::size_t), const std::vector<Bytes>& seeds,
           std::uint64_t seed) {
  fuzzdrive::WriteSeedFiles(seeds);
  for (const Bytes& s : seeds) {
    const std::string e = entry(s.data(), s.size());
    ASSERT_TRUE(e.empty()) << e << ": " << tc::Hex(s);
  }
  FuzzRng rng{seed};
  for (int i = 0; i < kMutations; ++i) {
    const Bytes input = Mutate(seeds, rng);
    const std::string e = entry(input.data(), input.size());
    ASSERT_TRUE(e.empty()) << e << " (mutation " << i << "): " << tc::Hex(input);
  }
}

TEST(ProtocolFuzz, Iso1745) { Drive(FuzzIso1745, IsoSeeds(), 1); }
TEST(ProtocolFuzz, Modbus) { Drive(FuzzModbus, ModbusSeeds(), 2); }
TEST(ProtocolFuzz, Service) { Drive(FuzzService, ServiceSeeds(), 3); }
// Each input meets the unit as booted: what one input writes is gone for
// the next.
TEST(ProtocolFuzz, EveryInputStartsFromTheBootedUnit) {
  struct Case {
    const char* what;
    std::string (*entry)(const std::uint8_t*, std::size_t);
    Bytes write, writeAnswer, read;
  };
  // Byte 6 is the ASCII ACK; a Modbus function 6 write is answered by an echo of the request. The
  // expected answers carry no control byte, so they do not go through Input.
  const Case cases[] = {
      {"ISO 1745", FuzzIso1745, Input(tc::IsoWrite("01", "41,100,20=12.5")), Bytes{6},
       Input(tc::IsoRead("01", "41,100,20"))},
      {"Modbus", FuzzModbus, Input(tc::ModbusWrite6(1, 53, 1)), tc::ModbusWrite6(1, 53, 1),
       Input(tc::ModbusRead(1, 3, 53, 1))},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(c.entry(c.read.data(), c.read.size()), "") << c.what;
    const Bytes booted = FuzzLastAnswer();
    ASSERT_EQ(c.entry(c.write.data(), c.write.size()), "") << c.what;
    // Without this check a refused write would go unnoticed: the second read would match the first
    // because nothing had been written.
    EXPECT_EQ(FuzzLastAnswer(), c.writeAnswer) << c.what;
    ASSERT_EQ(c.entry(c.read.data(), c.read.size()), "") << c.what;
    EXPECT_EQ(FuzzLastAnswer(), booted) << c.what;
  }
}

TEST(ProtocolFuzz, EmptyAndTinyInputs) {
  for (auto entry : {FuzzIso1745, FuzzModbus, FuzzService}) {
    // Braces list the elements, so Bytes{0, 4} is the two bytes 0 and 4. The set covers a missing
    // control byte, a control byte alone, and requests of one or two bytes.
    for (const Bytes& b : {Bytes{}, Bytes{0}, Bytes{1}, Bytes{0, 4}, Bytes{0, 0xFF, 0xFF}}) {
      const std::string e = entry(b.data(), b.size());
      EXPECT_TRUE(e.empty()) << e << ": " << tc::Hex(b);
    }
  }
}

}  // namespace
