// The plug-in's records are the bytes host and library agree on: each record
// filled by its fields must give exactly the little-endian bytes of its
// documented layout, and the bound function types must match the exports.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <string>
#include <type_traits>

#include "interfaces/KvxPlugin.h"
#include "interfaces/LeBytes.h"

namespace {

// Copies the object representation with memcpy, padding included. The array length is
// sizeof(Record), so comparing the result with a fixed-size expectation does not compile if the
// record grows or gains padding.
template <typename Record>
std::array<unsigned char, sizeof(Record)> BytesOf(const Record& r) {
  std::array<unsigned char, sizeof(Record)> out{};
  std::memcpy(out.data(), &r, sizeof(Record));
  return out;
}

// The value arrives as a double, so a number written at the call is converted before le::Store
// sees it.
void StoreF64(void* base, std::size_t offset, double v) { le::Store(base, offset, v); }

TEST(KvxPluginLayout, ParaIsTwoIntsAndFourDoubles) {
  KvxPara para{};
  para.direction = 1;
  para.stepping = -2;
  para.travelTime = 60.0;
  para.cycleTime = 0.1;
  para.rangeStart = -50.25;
  para.rangeEnd = 1200.0;

  // Two four-byte ints and four doubles make 2 * 4 + 4 * 8 = 40 bytes, which leaves no room for
  // padding between or after the fields.
  std::array<unsigned char, 40> expected{};
  le::StoreI32(expected.data(), 0, 1);
  le::StoreI32(expected.data(), 4, -2);
  StoreF64(expected.data(), 8, 60.0);
  StoreF64(expected.data(), 16, 0.1);
  StoreF64(expected.data(), 24, -50.25);
  StoreF64(expected.data(), 32, 1200.0);
  EXPECT_EQ(BytesOf(para), expected);
  // Spot bytes, independent of the helpers: 1 as LE int, 60.0 = 0x404E000000000000.
  EXPECT_EQ(expected[0], 0x01);
  // -2 is 0xFFFFFFFE, so its low byte FE comes first, at offset 4, and an FF ends it at offset 7.
  EXPECT_EQ(expected[4], 0xFE);
  EXPECT_EQ(expected[7], 0xFF);
  EXPECT_EQ(expected[15], 0x40);
  EXPECT_EQ(expected[14], 0x4E);
}

TEST(KvxPluginLayout, InputAndOutputRecords) {
  KvxInput input{};
  input.up = -1;
  input.down = 1;
  input.input1 = 12.5;
  input.input2 = 100.0;
  std::array<unsigned char, 24> in{};
  le::StoreI32(in.data(), 0, -1);
  le::StoreI32(in.data(), 4, 1);
  StoreF64(in.data(), 8, 12.5);
  StoreF64(in.data(), 16, 100.0);
  EXPECT_EQ(BytesOf(input), in);

  KvxOutput output{};
  // 1e300 lies far beyond the range of float, so a field narrowed to float could not give these
  // bytes.
  output.processValue = 1e300;
  output.position = 33.0;
  std::array<unsigned char, 16> out{};
  StoreF64(out.data(), 0, 1e300);
  StoreF64(out.data(), 8, 33.0);
  EXPECT_EQ(BytesOf(output), out);
}

// The typedefs the host binds with are the exported declarations.
static_assert(std::is_same_v<decltype(&KvxSetRegistry), KvxSetRegistryFn>);
// is_same allows no conversion, so a changed parameter or return type stops the build. decltype
// does not evaluate its operand, so these lines call nothing.
static_assert(std::is_same_v<decltype(&KvxCreate), KvxCreateFn>);
static_assert(std::is_same_v<decltype(&KvxDestroy), KvxDestroyFn>);
static_assert(std::is_same_v<decltype(&KvxSetLanguage), KvxSetLanguageFn>);
static_assert(std::is_same_v<decltype(&KvxSettingsDialog), KvxSettingsDialogFn>);
static_assert(std::is_same_v<decltype(&KvxSetPara), KvxSetParaFn>);
static_assert(std::is_same_v<decltype(&KvxSetInput), KvxSetInputFn>);
static_assert(std::is_same_v<decltype(&KvxGetOutput), KvxGetOutputFn>);
static_assert(std::is_same_v<decltype(&KvxCycle), KvxCycleFn>);

TEST(KvxPluginLayout, EntryNamesAreTheNineFunctions) {
  const std::set<std::string> expected = {"KvxSetRegistry",    "KvxCreate",  "KvxDestroy",
                                          "KvxSetLanguage",    "KvxSetPara", "KvxSetInput",
                                          "KvxSettingsDialog", "KvxCycle",   "KvxGetOutput"};
  // Going through a set makes the comparison independent of the order in which the table lists the
  // names.
  std::set<std::string> names(std::begin(KVX_ENTRY_NAMES), std::end(KVX_ENTRY_NAMES));
  EXPECT_EQ(names, expected);
}

}  // namespace
