/*
 * Sends password and setting requests to the system block of a booted device and checks the lock
 * state, the error letters and the stored image that follow. A password is set with 4080 and
 * entered with 4081, while plain integer writes choose the level, the number of wrong entries and
 * the lock. The tests share the device's global state, such as PasswordState and NvImage, so the
 * order of requests inside a test matters: settings come before the lock, which refuses them
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "interfaces/LeBytes.h"
#include "runtime/system/AccessLevels.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/EngineeringStore.h"
#include "runtime/engine/NvImage.h"
#include "runtime/device/DeviceRunStates.h"
#include "runtime/device/SystemBlock.h"
#include "support/DeviceHarness.h"

namespace {

// Builds a multi-value request of nine words and no floats: the type word, then eight words
// holding 16 text bytes. Longer text is cut at 16, and shorter text stays padded with zeros from
// the cleared request.
std::uint8_t Password(std::int16_t code, const std::string& text, std::uint16_t* out = nullptr,
                      std::int16_t typeWord = 0) {
  ParamRequest r{};
  r.code = code;
  r.data[0] = 9;
  r.data[1] = 0;
  le::StoreI16(r.data, MultiWordOffset(0), typeWord);
  std::memcpy(r.data + MultiWordOffset(1), text.data(), text.size() < 16 ? text.size() : 16);
  std::uint16_t o = 0;
  const std::uint8_t result = SystemParaFn(&r, &o);
  if (out) *out = o;
  return result;
}

// A single value lies at byte 0 of the data, without the two count bytes that Password has to
// fill.
std::uint8_t Write(std::int16_t code, std::int16_t value) {
  ParamRequest r{};
  r.code = code;
  le::StoreI16(r.data, 0, value);
  std::uint16_t o = 0;
  return SystemParaFn(&r, &o);
}

class AccessLevels : public ::testing::Test {
 protected:
  void SetUp() override {
    dev_.Boot(EngineeringBuilder().Blocks("100 ABSV g1"));
    ASSERT_TRUE(dev_.RunUntilRunning());
  }
  // Runs one system block pass with an empty write queue. The restart test expects the password's
  // store flag to be gone after it.
  void Store() {
    ClearNvWriteQueue();
    SystemBlockCalc();
  }
  DeviceHarness dev_;
};

TEST_F(AccessLevels, LockedLevelTwoKeeps178OfBlockZero) {
  ASSERT_EQ(Password(4080, "Secret"), 0);
  ASSERT_EQ(Write(536, 2), 0);
  // 538 = 2 sets the lock. It needs a password, so 4080 comes first, and the level has to be
  // written before it.
  ASSERT_EQ(Write(538, 2), 0);
  ASSERT_EQ(PasswordState, PASSWORD_LOCKED);
  EXPECT_TRUE(AccessAllowed(178, 0, 0));
  EXPECT_FALSE(AccessAllowed(178, 5, 0));
  EXPECT_FALSE(AccessAllowed(65, 5, 1));
  EXPECT_TRUE(AccessAllowed(177, 5, 1));
  EXPECT_EQ(Write(536, 0), 'g') << "settings are refused while locked";
  EXPECT_EQ(Password(4080, "Other"), 'g');
  // Level 0 protects only 180.
  NvImage[NV_ACCESS_LEVEL] = 0;
  // The level was changed directly in the image because 536 answers 'g' under the lock;
  // PasswordState stays locked.
  EXPECT_FALSE(AccessAllowed(180, 0, 0));
  EXPECT_TRUE(AccessAllowed(113, 5, 1));
}

TEST_F(AccessLevels, FourthWrongEntryWipesARightOneResetsTheCount) {
  // The limit of 3 tolerates three wrong entries in a row, and the next one wipes.
  ASSERT_EQ(Write(537, 3), 0);
  ASSERT_EQ(Password(4080, "Secret"), 0);
  ASSERT_EQ(Write(538, 2), 0);
  std::uint16_t out = 0;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Password(4081, "wrong", &out), 'l');
    // The out value points at the refused part: 2 is the text, while a bad type word gives 1.
    EXPECT_EQ(out, 2);
  }
  EXPECT_EQ(Password(4081, "SECRET"), 0) << "letters count without case";
  EXPECT_EQ(PasswordState, PASSWORD_UNLOCKED);
  EXPECT_EQ(FailedEntryCounter, 0);
  // The count starts again from 0, so three more wrong entries are tolerated. They also turn the
  // unlocked state back into locked without a write to 538.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Password(4081, "wrong"), 'l');
  EXPECT_EQ(PasswordState, PASSWORD_LOCKED);
  EXPECT_TRUE(EngineeringFlags & ENG_LOADED);
  // The answer is the same 'l' as before; the wipe shows in the state, the engineering flags and
  // the stop switch, which is also kept in the image.
  EXPECT_EQ(Password(4081, "wrong"), 'l');
  EXPECT_EQ(PasswordState, PASSWORD_NONE);
  EXPECT_FALSE(EngineeringFlags & (ENG_LOADED | ENG_LINKED));
  EXPECT_EQ(RunSwitch, SWITCH_STOP);
  EXPECT_EQ(NvImage[NV_RUN_STOP], 1);
}

TEST_F(AccessLevels, UnlimitedEntriesOnlyKeepTheLock) {
  ASSERT_EQ(Password(4080, "Secret"), 0);
  // No limit was written to 537 here. 150 tries go beyond 100, a value that 537 itself refuses.
  for (int i = 0; i < 150; ++i) EXPECT_EQ(Password(4081, "wrong"), 'l');
  EXPECT_EQ(PasswordState, PASSWORD_LOCKED);
  EXPECT_TRUE(EngineeringFlags & ENG_LOADED);
}

TEST_F(AccessLevels, RequestShapeAndBlankPassword) {
  std::uint16_t out = 0;
  EXPECT_EQ(Password(4080, "Secret", &out, 3), 'l');
  EXPECT_EQ(out, 1);
  EXPECT_EQ(Password(4081, "anything"), 0) << "no password set: nothing happens";
  ASSERT_EQ(Password(4080, "Secret"), 0);
  EXPECT_EQ(PasswordState, PASSWORD_UNLOCKED);
  // A leading blank removes the password, whatever text follows it.
  ASSERT_EQ(Password(4080, " whatever"), 0);
  EXPECT_EQ(PasswordState, PASSWORD_NONE);
  EXPECT_EQ(Write(538, 2), 'g');
  // With no password, 2 gets 'g' but 1 gets 'l', so an invalid value is reported ahead of the
  // missing password.
  EXPECT_EQ(Write(538, 1), 'l');
  EXPECT_EQ(Write(536, 4), 'l');
  EXPECT_EQ(Write(537, 100), 'l');
}

TEST_F(AccessLevels, RestartLocksWithAStoredDigestAndForgetsWithout) {
  ASSERT_EQ(Password(4080, "Secret"), 0);
  Store();
  ASSERT_FALSE(SystemChangeMask & SYSTEM_STORE_PASSWORD);
  // Plays the restart: the state was unlocked before this call, and the stored digest alone brings
  // the lock back.
  AccessLevelSetup();
  EXPECT_EQ(PasswordState, PASSWORD_LOCKED);
  EXPECT_EQ(Password(4081, "secret"), 0);

  // An image without a digest: the lock of the previous one goes.
  ASSERT_EQ(Write(538, 2), 0);
  // The digest is spread over the image in pairs of bytes, so both bytes at each listed offset are
  // blanked.
  for (std::uint32_t off : PASSWORD_DIGEST_OFFSETS) {
    NvImage[off] = 0xFF;
    NvImage[off + 1] = 0xFF;
  }
  AccessLevelSetup();
  EXPECT_EQ(PasswordState, PASSWORD_NONE);
  EXPECT_EQ(FailedEntryCounter, 0);
}

TEST_F(AccessLevels, StoringKeepsPatternAndBitmap) {
  // A known pattern in the bitmap makes a stray write from the refill visible.
  for (std::uint32_t i = NV_BITMAP; i < NV_BITMAP + 1600; ++i) NvImage[i] = static_cast<unsigned char>(i * 7);
  const std::vector<unsigned char> before(NvImage, NvImage + NV_IMAGE_BYTES);
  ASSERT_EQ(Password(4080, "Secret"), 0);
  ASSERT_EQ(StorePasswordData(), 0);
  EXPECT_TRUE(CheckAddressPattern(0));
  for (std::uint32_t i = NV_BITMAP; i < NV_BITMAP + 1600; ++i) ASSERT_EQ(NvImage[i], before[i]) << i;
  int changed = 0;
  // A refilled byte may happen to equal its old value, so the test asks for a large number of
  // changes and not for a change everywhere.
  for (std::uint32_t i = NV_PASSWORD_FILL_FIRST; i <= NV_PASSWORD_FILL_LAST; ++i) changed += NvImage[i] != before[i];
  EXPECT_GT(changed, 1000) << "the area is refilled";
  // The image still boots.
  EXPECT_NE(BootEngineering(), 11);
}

}  // namespace
