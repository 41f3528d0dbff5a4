// A standard Modbus RTU master (libmodbus) talks to the device over a
// pseudo-terminal pair. A small bridge thread owns the device: it frames the
// master's bytes by function code, length and CRC (not by silence timing),
// hands each frame to the device through SharedState, runs the device cycle
// and writes the answer back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <modbus.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <thread>
#include <vector>

#include "support/TelegramClient.h"
#include "support/TelegramDevice.h"

namespace {

// Length of the complete request at the start of buf, or 0 while it is not
// complete yet.
std::size_t RequestLength(const Bytes& buf) {
  if (buf.size() < 2) return 0;
  std::size_t n = 0;
  switch (buf[1]) {
    case 3:
    case 4:
    case 6: n = 8; break;
    case 16:
      if (buf.size() < 7) return 0;
      n = 9u + buf[6];
      break;
    default:
      // Any other function: the shortest prefix whose CRC checks.
      for (std::size_t k = 4; k <= buf.size(); ++k)
        if (tc::Crc16(Bytes(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(k))) == 0) return k;
      return 0;
  }
  return buf.size() >= n ? n : 0;
}

class Bridge {
 public:
  Bridge() {
    if (openpty(&master_, &slave_, name_, nullptr, nullptr) != 0) return;
    termios t{};
    tcgetattr(master_, &t);
    cfmakeraw(&t);
    tcsetattr(master_, TCSANOW, &t);
    ok_ = device_.Boot(EngineeringBuilder().Blocks("1 L1WRIT g1"), 3, true);
  }
  ~Bridge() {
    Stop();
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  bool ok() const { return ok_; }
  const char* path() const { return name_; }
  void Start() {
    thread_ = std::thread([this] { Run(); });
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int frames() const { return frames_; }

 private:
  void Run() {
    Bytes buf;
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      std::uint8_t chunk[256];
      const ssize_t got = read(master_, chunk, sizeof chunk);
      if (got <= 0) continue;
      buf.insert(buf.end(), chunk, chunk + got);
      while (std::size_t n = RequestLength(buf)) {
        const Bytes frame(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(n));
        buf.erase(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(n));
        const Bytes answer = device_.Binary(frame);
        ++frames_;
        if (!answer.empty() && write(master_, answer.data(), answer.size()) < 0) return;
      }
      if (buf.size() > 600) buf.clear();
    }
  }

  int master_ = -1;
  int slave_ = -1;
  char name_[128] = {};
  bool ok_ = false;
  TelegramDevice device_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> frames_{0};
};

class ModbusInteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bridge_.ok());
    bridge_.Start();
    ctx_ = modbus_new_rtu(bridge_.path(), 115200, 'N', 8, 1);
    ASSERT_NE(ctx_, nullptr);
    modbus_set_slave(ctx_, 1);
    modbus_set_response_timeout(ctx_, 5, 0);
    ASSERT_EQ(modbus_connect(ctx_), 0) << modbus_strerror(errno);
  }
  void TearDown() override {
    if (ctx_) {
      modbus_close(ctx_);
      modbus_free(ctx_);
    }
    bridge_.Stop();
  }
  Bridge bridge_;
  modbus_t* ctx_ = nullptr;
};

TEST_F(ModbusInteropTest, ReadsWritesAndExceptions) {
  // Registers 80..88: L1WRIT block 1, codes 300..308; 53: lock switch 1.
  std::uint16_t regs[9] = {};
  ASSERT_EQ(modbus_write_register(ctx_, 80, 5), 1) << modbus_strerror(errno);
  ASSERT_EQ(modbus_read_registers(ctx_, 80, 1, regs), 1) << modbus_strerror(errno);
  EXPECT_EQ(regs[0], 5);
  const std::uint16_t values[3] = {7, 12, 0xFFFF};  // 0xFFFF = -1 for value 2
  ASSERT_EQ(modbus_write_registers(ctx_, 80, 3, values), 3) << modbus_strerror(errno);
  ASSERT_EQ(modbus_read_input_registers(ctx_, 80, 3, regs), 3) << modbus_strerror(errno);
  EXPECT_EQ(regs[0], 7);
  EXPECT_EQ(regs[1], 12);
  EXPECT_EQ(regs[2], 0xFFFF);
  // A float view of value 1 (register index 81): high word first.
  std::uint16_t f[2] = {};
  ASSERT_EQ(modbus_read_registers(ctx_, 0x8000 + 2 * 81, 2, f), 2) << modbus_strerror(errno);
  EXPECT_EQ(modbus_get_float_abcd(f), 12.0f);
  // Index 0 maps nothing: illegal data address.
  errno = 0;
  EXPECT_EQ(modbus_read_registers(ctx_, 0, 1, regs), -1);
  EXPECT_EQ(errno, EMBXILADD);
  EXPECT_GE(bridge_.frames(), 6);
}

}  // namespace
