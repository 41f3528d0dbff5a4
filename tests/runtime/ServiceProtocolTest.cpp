// The service protocol through SharedState: binary frames with the client's
// own check byte, one device cycle each.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "runtime/display/DevicePages.h"
#include "runtime/io/AnalogInputs.h"
#include "runtime/device/DeviceCycle.h"
#include "runtime/engine/NvImage.h"
#include "runtime/device/DeviceRunStates.h"
#include "runtime/protocols/SerialInterface.h"
#include "runtime/protocols/ServiceProtocol.h"
#include "support/TelegramClient.h"
#include "support/TelegramDevice.h"

namespace {

const Bytes ACK{6};
const Bytes NAK{21};

// Each test gets its own device, booted with an empty engineering and then switched to service
// mode. A failed ASSERT in SetUp keeps the test body from running on a half-started device.
class ServiceProtocolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = std::make_unique<TelegramDevice>();
    ASSERT_TRUE(device_->Boot(EngineeringBuilder(), 0, false));
    ASSERT_TRUE(device_->EnterServiceMode());
    ASSERT_EQ(ServiceMode, 2);
  }
  Bytes Ask(const Bytes& frame) { return device_->Binary(frame); }
  // ACK, then STX, count, data, check.
  static Bytes Answer(const Bytes& data) {
    Bytes a{6, 2, static_cast<std::uint8_t>(data.size())};
    for (std::uint8_t b : data) a.push_back(b);
    // The check starts at the count byte and leaves out ACK and STX. For the data "5160" it is 04
    // xor 35 xor 31 xor 36 xor 30 = 06 in hex.
    a.push_back(tc::Xor(a, 2, a.size()));
    return a;
  }
  std::unique_ptr<TelegramDevice> device_;
};

TEST_F(ServiceProtocolTest, IdentificationAnswer) {
  // The length byte 6 counts the command, four address bytes and the count. The check covers
  // everything after the first byte: 06 xor 28 xor 04 = 2A in hex.
  const Bytes frame{0x04, 0x06, 0x28, 0x00, 0x00, 0x00, 0x00, 0x04, 0x2A};
  EXPECT_EQ(frame, tc::ServiceFrame(40, 0, 4));
  const Bytes a = Ask(frame);
  EXPECT_EQ(a, (Bytes{0x06, 0x02, 0x04, '5', '1', '6', '0', 0x06})) << tc::Hex(a);
  // The top bit is set beside the byte count: ACK, STX, count, four data bytes and check make 8.
  EXPECT_EQ(device_->lastAnswerLength, 0x8008);
  // Beyond the identification's end: zero bytes.
  const Bytes longer = Ask(tc::ServiceFrame(40, 0, 16));
  EXPECT_EQ(longer, Answer({'5', '1', '6', '0', '9', '3', '2', '.', '4', '.', '0', '0', '0', '2', 0, 0}));
  EXPECT_EQ(Ask(tc::ServiceFrame(40, 0xFFFFF, 1)), NAK);
}

TEST_F(ServiceProtocolTest, BadFrameIsNakUntilTheNextGoodCommand) {
  Bytes bad = tc::ServiceFrame(53);
  bad.back() ^= 1;
  EXPECT_EQ(Ask(bad), NAK);
  // The flag outlasts the refused frames that follow, until a status command has reported it.
  EXPECT_EQ(ServiceErrorFlags, 1);
  Bytes wrongLength = tc::ServiceFrame(53);
  wrongLength[1] = 2;
  EXPECT_EQ(Ask(wrongLength), NAK);
  EXPECT_EQ(Ask(Bytes{4, 0, 0}), NAK);
  // The status reports the flags as they were before it.
  EXPECT_EQ(Ask(tc::ServiceFrame(53)),
            Answer({DeviceErrorBytes[0], DeviceErrorBytes[1], DeviceErrorBytes[2], DeviceErrorBytes[3], 1}));
  // Reading the status clears the flags, so the answer above still carries 1 while the variable is
  // already 0.
  EXPECT_EQ(ServiceErrorFlags, 0);
  EXPECT_EQ(Ask(tc::ServiceFrame(53)).back() != 21, true);
}

TEST_F(ServiceProtocolTest, ImageWritesKeepInsideTheImage) {
  // 32740 + 12 = 32752 is one byte too far; with 11 bytes the last one lands on 32750, the highest
  // offset written here.
  EXPECT_EQ(Ask(tc::ServiceFrame(30, 32740, 12, Bytes(12, 0xAB))), NAK);
  // A refused write leaves the image untouched, without storing the part that would have fitted.
  EXPECT_EQ(NvImage[32740], 0);
  EXPECT_EQ(Ask(tc::ServiceFrame(30, 32740, 11, Bytes(11, 0xAB))), ACK);
  EXPECT_EQ(NvImage[32740], 0xAB);
  EXPECT_EQ(NvImage[32750], 0xAB);
  // An accepted write must also queue its range for the NV memory, as one entry and not byte by
  // byte.
  int queued = 0;
  for (const NvWriteEntry& e : NvWriteQueue.entries)
    if (e.busy && e.offset == 32740 && e.length == 11) ++queued;
  EXPECT_EQ(queued, 1);
  // An address whose sum with the count wraps 32 bits is refused.
  EXPECT_EQ(Ask(tc::ServiceFrame(30, 0xFFFFFFF8u, 10, Bytes(10, 1))), NAK);
  // The frame length must match the count.
  Bytes mismatch = tc::ServiceFrame(30, 100, 4, Bytes(3, 1));
  EXPECT_EQ(Ask(mismatch), NAK);
  EXPECT_EQ(Ask(tc::ServiceFrame(31, 32740, 11)), Answer(Bytes(11, 0xAB)));
}

TEST_F(ServiceProtocolTest, ImageReadLimits) {
  // One surplus data byte makes the read frame ten bytes long, and it is refused although address
  // and count are valid.
  Bytes ten = tc::ServiceFrame(31, 0, 4, Bytes{0});
  EXPECT_EQ(ten.size(), 10u);
  EXPECT_EQ(Ask(ten), NAK);
  EXPECT_EQ(Ask(tc::ServiceFrame(31, 0, 253)), NAK);
  // 252 is the largest count accepted: with ACK, STX, count and check the answer is 256 bytes
  // long, and 253 would make it 257.
  const Bytes a = Ask(tc::ServiceFrame(31, 0, 252));
  ASSERT_EQ(a.size(), 256u);
  EXPECT_EQ(device_->lastAnswerLength, 0x8000 | 256);
  EXPECT_EQ(Bytes(a.begin() + 3, a.begin() + 7), (Bytes{'T', 'Q', '6', '3'}));
}

TEST_F(ServiceProtocolTest, MemoryWriteThenReadReturnsTheBytes) {
  const Bytes data{1, 2, 3, 4, 5};
  EXPECT_EQ(Ask(tc::ServiceFrame(20, 0x900000, 5, data)), ACK);
  EXPECT_EQ(Ask(tc::ServiceFrame(21, 0x900000, 5)), Answer(data));
  // Any address of the window reaches the scratch from its start.
  EXPECT_EQ(Ask(tc::ServiceFrame(21, 0x93FFF0, 5)), Answer(data));
  // Address plus count may reach 0x93FFFF but not 0x940000, so one byte passes here and two are
  // refused.
  EXPECT_EQ(Ask(tc::ServiceFrame(20, 0x93FFFE, 1, {9})), ACK);
  EXPECT_EQ(Ask(tc::ServiceFrame(20, 0x93FFFE, 2, {9, 9})), NAK);
  EXPECT_EQ(Ask(tc::ServiceFrame(20, 0x8FFFFF, 1, {9})), NAK);
  // The longest frame the length byte can name carries 249 data bytes.
  EXPECT_EQ(Ask(tc::ServiceFrame(20, 0x900000, 249, Bytes(249, 7))), ACK);
  // Index 248 is the last of the 249 bytes. The length byte was 255: six for command, address and
  // count, plus the data.
  EXPECT_EQ(ServiceScratch[248], 7);
}

TEST_F(ServiceProtocolTest, EepromTestPassesAndEmptiesTheImage) {
  EXPECT_EQ(Ask(tc::ServiceFrame(32)), Answer({0}));
  // The test overwrites the stored engineering: byte 0 held 'T' after the boot. A test that needs
  // the engineering afterwards must boot again.
  EXPECT_EQ(NvImage[0], 0);
  EXPECT_EQ(NvImage[300], 0xFF);
  EXPECT_EQ(ServiceErrorFlags, 0);
  EXPECT_EQ(DeviceIoImage.ledByte, 0);
}

TEST_F(ServiceProtocolTest, ChecksAndTests) {
  const Bytes check = Ask(tc::ServiceFrame(41));
  ASSERT_EQ(check.size(), 13u);
  // The nine data bytes are two four-byte values that must agree, followed by a byte that must be
  // 0.
  EXPECT_EQ(Bytes(check.begin() + 3, check.begin() + 7), Bytes(check.begin() + 7, check.begin() + 11));
  EXPECT_EQ(check[11], 0);
  EXPECT_EQ(Ask(tc::ServiceFrame(65)), Answer({0}));
  EXPECT_EQ(Ask(tc::ServiceFrame(54)).size(), 3u + 24u + 1u);
  EXPECT_EQ(Ask(tc::ServiceFrame(67)), Answer({0}));
}

TEST_F(ServiceProtocolTest, CommandsWithoutAnswerData) {
  EXPECT_EQ(Ask(tc::ServiceFrame(0)), ACK);
  Bytes zero{4, 2, 0, 200};  // command 0 with a length byte: still ACK alone
  // The check runs over bytes 1 to 3, here 2 xor 0 xor 200 = 202, so the frame is refused neither
  // for its check nor for its length.
  zero.push_back(tc::Xor(zero, 1, 4));
  EXPECT_EQ(Ask(zero), ACK);
  EXPECT_EQ(Ask(tc::ServiceFrame(99)), ACK);
  // Command 66 needs a value byte: without one it is refused, with one the five-byte frame below
  // is acknowledged.
  EXPECT_EQ(Ask(tc::ServiceFrame(66)), NAK);
  Bytes five{4, 2, 66, 0};
  five.push_back(tc::Xor(five, 1, 4));
  EXPECT_EQ(Ask(five), ACK);
}

TEST_F(ServiceProtocolTest, OnlyAValidEndFrameRestarts) {
  Bytes corrupt = tc::ServiceFrame(90);
  // Only the check byte is damaged; the command byte is still 'Z', which is 90. A restart that
  // looked at the command before the check would show up here.
  corrupt.back() ^= 0x20;
  EXPECT_EQ(corrupt[2], 'Z');
  EXPECT_EQ(Ask(corrupt), NAK);
  EXPECT_EQ(device_->state.restartRequest, 0);
  EXPECT_EQ(device_->state.newEngineering, 0);
  device_->Cycles(1);
  EXPECT_EQ(ServiceMode, 2);
  EXPECT_EQ(Ask(tc::ServiceFrame(90)), ACK);
  // The ACK goes out in the cycle that sets the request; the mode falls back to 1 only in the next
  // cycle, so the client still gets its answer.
  EXPECT_EQ(device_->state.restartRequest, 1);
  device_->Cycles(1);
  EXPECT_EQ(ServiceMode, 1);
}

TEST_F(ServiceProtocolTest, OverlongRequestIsNakWithFlag1) {
  // The bytes are a good status frame; the stated length of 600 alone causes the refusal.
  EXPECT_EQ(device_->ExchangeRaw(tc::ServiceFrame(53), 0x8000 | 600), NAK);
  EXPECT_EQ(ServiceErrorFlags & 1, 1);
}

TEST(SerialLengths, OverlongIsoRequestIsNak) {
  TelegramDevice device;
  ASSERT_TRUE(device.Boot(EngineeringBuilder(), 0, false));
  Bytes big = tc::IsoRead("01", "41,12,20");
  big.resize(500, '1');
  EXPECT_EQ(device.ExchangeRaw(big, 501), NAK);
  // The refusal is still handed over as a finished answer, so a waiting client is not left without
  // one.
  EXPECT_EQ(device.state.answerReady, 1);
}

}  // namespace

#include "runtime/device/DeviceRunStates.h"
#include "runtime/protocols/ServiceProtocol.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/engine/SharedState.h"

TEST(ContrastTestImage, HoldsTheDisplayAndShowsThePicture) {
  ResetDevice();
  SharedState state{};
  Shared = &state;
  ShowContrastTestImage();
  EXPECT_EQ(DisplayHoldCounter, 1);
  // Some row of the picture is dark, and every row is marked changed.
  bool anyDark = false;
  for (const auto& row : state.lcdRows)
    for (std::uint8_t b : row) anyDark = anyDark || b != 0;
  EXPECT_TRUE(anyDark);
  for (std::uint8_t changed : state.lcdRowChanged) EXPECT_EQ(changed, 1);
  // Shared points at a local variable, so it must be cleared before that variable goes out of
  // scope.
  Shared = nullptr;
  ResetDevice();
}
