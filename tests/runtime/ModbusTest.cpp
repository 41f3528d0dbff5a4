// The Modbus RTU slave through SharedState: whole frames with the client's own
// CRC, one device cycle each, answers checked byte for byte.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/system/AccessLevels.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/device/DeviceCycle.h"
#include "runtime/engine/NvImage.h"
#include "runtime/protocols/Iso1745.h"
#include "runtime/protocols/ServiceChars.h"
#include "runtime/device/SystemBlock.h"
#include "support/ProbeTypes.h"
#include "support/TelegramClient.h"
#include "support/TelegramDevice.h"

namespace {

constexpr int PROBE = 4;

class ModbusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProbeCounts c;
    c.F = 2;
    c.P = 1;
    probe_ = std::make_unique<ProbeType>(PROBE, "PROBE", c, std::vector<BlockNumberRange>{{1, 20}, {100, 450}}, 0);
    device_ = std::make_unique<TelegramDevice>();
    // Blocks 1..8 exist, so that a long read of registers meets only
    // defined blocks.
    ASSERT_TRUE(device_->Boot(
        EngineeringBuilder().Blocks(
            "1 PROBE g1;2 PROBE g2;3 PROBE g3;4 PROBE g4;5 PROBE g5 f1=12.5 f2=-3;6 PROBE g6;7 PROBE g7;8 PROBE g8"),
        3, false));
  }
  void TearDown() override {
    device_.reset();
    probe_.reset();
  }
  Bytes Ask(const Bytes& frame) { return device_->Binary(frame); }
  static Bytes Exception(std::uint8_t unit, std::uint8_t function, std::uint8_t code) {
    return tc::WithCrc({unit, static_cast<std::uint8_t>(function | 0x80), code});
  }
  // Reads one integer register of the system block.
  std::int16_t ReadInt(std::uint16_t index) {
    const Bytes a = Ask(tc::ModbusRead(1, 3, index, 1));
    EXPECT_EQ(a.size(), 7u) << tc::Hex(a);
    return a.size() == 7 ? static_cast<std::int16_t>((a[3] << 8) | a[4]) : -1;
  }

  std::unique_ptr<ProbeType> probe_;
  std::unique_ptr<TelegramDevice> device_;
};

TEST_F(ModbusTest, UnmappedFirstRegisterIsException2) {
  const Bytes a = Ask(tc::ModbusRead(1, 3, 0, 1));
  EXPECT_EQ(a, (Bytes{0x01, 0x83, 0x02, 0xC0, 0xF1})) << tc::Hex(a);
  EXPECT_EQ(device_->lastAnswerLength, 0x8005);
}

TEST_F(ModbusTest, QuantityLimits) {
  EXPECT_EQ(Ask(tc::ModbusRead(1, 3, 1, 128)), (Bytes{0x01, 0x83, 0x04, 0x40, 0xF3}));
  EXPECT_EQ(Ask(tc::ModbusRead(1, 3, 1, 126)), Exception(1, 3, 4));
  EXPECT_EQ(Ask(tc::ModbusRead(1, 3, 1, 0)), Exception(1, 3, 2));
  // Registers 16 and 17 (codes 527, 528) answer 'f' on this device; 20..144
  // reach the system block and blocks 1..8.
  const Bytes full = Ask(tc::ModbusRead(1, 4, 20, 125));
  ASSERT_EQ(full.size(), 255u);
  EXPECT_EQ(full[2], 250);
  EXPECT_EQ(tc::Crc16(full), 0);
  EXPECT_EQ(device_->lastAnswerLength, 0x8000 | 255);
  // Floats: 124 registers at most, in pairs.
  EXPECT_EQ(Ask(tc::ModbusRead(1, 3, 0x8002, 126)), Exception(1, 3, 4));
  EXPECT_EQ(Ask(tc::ModbusRead(1, 3, 0x8002, 3)), Exception(1, 3, 3));
  EXPECT_EQ(Ask(tc::ModbusRead(1, 3, 0x8028, 124)).size(), 253u);
  EXPECT_EQ(Ask(tc::ModbusRead(1, 3, 0x8001, 2)), Exception(1, 3, 2));
}

TEST_F(ModbusTest, UnmappedRegistersAfterTheFirstReadAsMissing) {
  const Bytes a = Ask(tc::ModbusRead(1, 3, 2, 3));
  ASSERT_EQ(a.size(), 11u) << tc::Hex(a);
  EXPECT_EQ(a[2], 6);
  EXPECT_EQ(a[5], 0x81);
  EXPECT_EQ(a[6], 0x0C);
  EXPECT_EQ(a[7], 0x81);
  EXPECT_EQ(a[8], 0x0C);
  const Bytes f = Ask(tc::ModbusRead(1, 3, 0x8004, 4));  // float indexes 2, 3
  ASSERT_EQ(f.size(), 13u) << tc::Hex(f);
  EXPECT_EQ((Bytes{f[7], f[8], f[9], f[10]}), (Bytes{0xFD, 0x34, 0x8E, 0x52}));
}

TEST_F(ModbusTest, BlockRegistersReachTheBlocksCodes) {
  // Block 5's codes 0..8 are registers 116..124; the probe defines none of
  // them, so the first answers exception 2 and the rest fill in.
  EXPECT_EQ(Ask(tc::ModbusRead(1, 3, 116, 1)), Exception(1, 3, 2));
}

TEST_F(ModbusTest, WriteOneRegister) {
  // Register 53: lock switch 1 (code 1255).
  EXPECT_EQ(Ask(tc::ModbusWrite6(1, 53, 1)), tc::ModbusWrite6(1, 53, 1));
  EXPECT_EQ(ReadInt(53), 1);
  EXPECT_EQ(Ask(tc::ModbusWrite6(1, 53, 7)), Exception(1, 6, 3));
  EXPECT_EQ(ReadInt(53), 1);
  EXPECT_EQ(Ask(tc::ModbusWrite6(1, 0x8002, 1)), (Bytes{0x01, 0x86, 0x02, 0xC3, 0xA1}));
  EXPECT_EQ(Ask(tc::ModbusWrite6(1, 31, SERVICE_ENTER_WORD)), Exception(1, 6, 2));
  EXPECT_EQ(ServiceMode, 1);
}

TEST_F(ModbusTest, WriteLockRefusesUnitsButNotAddressZero) {
  NvImage[33] |= 0x10;
  EXPECT_EQ(Ask(tc::ModbusWrite16(1, 53, {1})), (Bytes{0x01, 0x90, 0x07, 0x0D, 0xC2}));
  EXPECT_EQ(ReadInt(53), 0);
  EXPECT_EQ(Ask(tc::ModbusWrite16(0, 53, {1})), tc::WithCrc({0x00, 0x10, 0x00, 53, 0x00, 0x01}));
  EXPECT_EQ(ReadInt(53), 1);
}

TEST_F(ModbusTest, MultiWriteStopsAtTheFirstRefusedRegister) {
  EXPECT_EQ(Ask(tc::ModbusWrite16(1, 53, {1, 5, 1})), Exception(1, 16, 3));
  EXPECT_EQ(ReadInt(53), 1);
  EXPECT_EQ(ReadInt(55), 0);
  // Unmapped registers inside the range are skipped.
  EXPECT_EQ(Ask(tc::ModbusWrite16(1, 54, {1, 1, 9, 9})), tc::WithCrc({0x01, 0x10, 0x00, 54, 0x00, 0x04}));
  EXPECT_EQ(ReadInt(55), 1);
}

TEST_F(ModbusTest, MalformedWritesAreException3BeforeAnythingIsRead) {
  Bytes shortFrame = tc::WithCrc({0x01, 0x10, 0x00, 53, 0x00});
  EXPECT_EQ(Ask(shortFrame), Exception(1, 16, 3));
  Bytes countMismatch = tc::WithCrc({0x01, 0x10, 0x00, 53, 0x00, 0x02, 0x02, 0x00, 0x01});
  EXPECT_EQ(Ask(countMismatch), Exception(1, 16, 3));
  // A quantity whose double wraps 16 bits is still a mismatch.
  Bytes wrap = tc::WithCrc({0x01, 0x10, 0x00, 53, 0x80, 0x01, 0x02, 0x00, 0x01});
  EXPECT_EQ(Ask(wrap), Exception(1, 16, 3));
  Bytes shortTunnel = tc::WithCrc({0x01, 23, 0, 0, 0, 1, 0, 0, 0, 3});
  EXPECT_EQ(Ask(shortTunnel), Exception(1, 23, 3));
  EXPECT_EQ(Ask(tc::WithCrc({0x01, 0x03, 0x00, 0x01, 0x00})), Exception(1, 3, 3));
  EXPECT_EQ(Ask(tc::WithCrc({0x01, 0x2B, 0x0E})), Exception(1, 0x2B, 1));
}

TEST_F(ModbusTest, FloatRegistersCarryTheValueHighWordFirst) {
  // Register 8000 + 2 * 80..: block 1..20 codes; the system's float view of
  // register 53 (lock 1) reads 0 or 1 as a float.
  const std::vector<std::uint16_t> one = tc::FloatWords(1.0f);
  EXPECT_EQ(Ask(tc::ModbusWrite16(1, 0x8000 + 2 * 53, one)), tc::WithCrc({0x01, 0x10, 0x80, 106, 0x00, 0x02}));
  EXPECT_EQ(ReadInt(53), 1);
  const Bytes f = Ask(tc::ModbusRead(1, 3, 0x8000 + 2 * 53, 2));
  EXPECT_EQ(f, tc::WithCrc({0x01, 0x03, 0x04, 0x3F, 0x80, 0x00, 0x00}));
  // A float without a 16-bit integer value is refused, nothing written.
  EXPECT_EQ(Ask(tc::ModbusWrite16(1, 0x8000 + 2 * 53, tc::FloatWords(65537.0f))), Exception(1, 16, 3));
  EXPECT_EQ(ReadInt(53), 1);
}

TEST_F(ModbusTest, Register31EntersServiceModeOnlyByFunction16) {
  EXPECT_EQ(Ask(tc::ModbusWrite16(1, 31, {SERVICE_ENTER_WORD})), tc::WithCrc({0x01, 0x10, 0x00, 31, 0x00, 0x01}));
  EXPECT_EQ(ServiceMode, 2);
}

TEST_F(ModbusTest, BadCrcAndShortFramesGetNoAnswer) {
  Bytes bad = tc::ModbusRead(1, 3, 1, 1);
  bad[7] ^= 1;
  for (const Bytes& f : {bad, Bytes{}, Bytes{0x01}, Bytes{0xFF, 0xFF}, Bytes{0x00, 0xFF, 0xFF}}) {
    EXPECT_TRUE(Ask(f).empty()) << tc::Hex(f);
    EXPECT_EQ(device_->state.answerReady, 1);
    EXPECT_EQ(device_->lastAnswerLength & 0x7FFF, 0) << tc::Hex(f);
  }
}

TEST_F(ModbusTest, OverlongRequestGetsNoAnswer) {
  EXPECT_TRUE(device_->ExchangeRaw(tc::ModbusRead(1, 3, 1, 1), 0x8000 | 501).empty());
  EXPECT_EQ(device_->state.answerReady, 1);
}

TEST_F(ModbusTest, TunnelReadAnswersTheIsoText) {
  const Bytes a = Ask(tc::ModbusTunnel(1, 4, "41,05,20"));
  Bytes expected{0x01, 23, 8};
  for (char c : std::string("41=12.5")) expected.push_back(static_cast<std::uint8_t>(c));
  expected.push_back(0);
  EXPECT_EQ(a, tc::WithCrc(expected)) << tc::Hex(a);
  // A block answer of odd length gets a '0' before its function number.
  const Bytes m = Ask(tc::ModbusTunnel(1, 10, "B2,005,0"));
  const std::string text(m.begin() + 3, m.end() - 2);
  EXPECT_EQ(text, "B2,5,00=4,2,12.5,-3.,1,0") << tc::Hex(m);
  EXPECT_EQ(m[2], text.size());
  EXPECT_EQ(Ask(tc::ModbusTunnel(1, 0, "41,05,20")), Exception(1, 23, 3));
  EXPECT_EQ(Ask(tc::ModbusTunnel(1, 4, "41,451,20,")), Exception(1, 23, 3));
  EXPECT_EQ(Ask(tc::ModbusTunnel(1, 4, "9A,05,20")), Exception(1, 23, 2));
}

TEST_F(ModbusTest, TunnelWrite) {
  const Bytes a = Ask(tc::ModbusTunnel(1, 1, "41,5,20=12.5"));
  EXPECT_EQ(a, (Bytes{0x01, 0x17, 0x02, 0x00, 0x00, 0xBD, 0xB4})) << tc::Hex(a);
  EXPECT_EQ(Ask(tc::ModbusTunnel(1, 1, "41,5,20=2.25")), (Bytes{0x01, 0x17, 0x02, 0x00, 0x00, 0xBD, 0xB4}));
  EXPECT_FLOAT_EQ(GetFloatParam(5, 1), 2.25f);
  EXPECT_EQ(Ask(tc::ModbusTunnel(1, 1, "41,5,20=1e90")), Exception(1, 23, 3));
  EXPECT_EQ(Ask(tc::ModbusTunnel(1, 1, "41,5,20=1e9_")), Exception(1, 23, 4));
  EXPECT_EQ(Ask(tc::ModbusTunnel(1, 2, "41,5,20=1.25")), Exception(1, 23, 3));
  NvImage[33] |= 0x10;
  EXPECT_EQ(Ask(tc::ModbusTunnel(1, 1, "41,5,20=1.25")), Exception(1, 23, 7));
  EXPECT_EQ(Ask(tc::ModbusTunnel(1, 4, "41,05,20")).size(), 13u);  // reads stay open
}

TEST_F(ModbusTest, LockedDeviceRefusesProtectedRegisters) {
  // Access level 2, locked: the lock-switch codes (interface 0x46..0x48) are
  // protected; reads of block 0's low codes are not.
  NvImage[NV_ACCESS_LEVEL] = 2;
  PasswordState = PASSWORD_LOCKED;
  EXPECT_EQ(Ask(tc::ModbusWrite6(1, 53, 1)), Exception(1, 6, 2));
  EXPECT_EQ(Ask(tc::ModbusRead(1, 3, 53, 1)), Exception(1, 3, 2));
  EXPECT_EQ(Ask(tc::ModbusRead(1, 3, 2, 1)).size(), 7u);
  PasswordState = PASSWORD_NONE;
  EXPECT_EQ(ReadInt(53), 0);
}

}  // namespace
