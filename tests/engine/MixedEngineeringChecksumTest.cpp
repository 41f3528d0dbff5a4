// The device's results on the full mixed engineering must not move when the
// engine is made faster: the block data pool and the stored image after
// 1,000 device cycles, with parameter writes staged while it runs, are kept
// as checksums of known-good results.
//
// A program of its own: display areas in the pool hold indices into function
// tables that fill on first use, so a test that registers a function earlier
// in the same process would move them.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/CellSpace.h"
#include "runtime/engine/NvImage.h"
#include "support/DeviceHarness.h"
#include "support/MixedEngineering.h"

namespace {

std::uint64_t Fnv1a(const void* data, std::size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(data);
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  return h;
}

// A float and an integer parameter write through the block's para, staged
// because the engineering runs.
void WriteParams(std::int16_t floatBlock, std::int16_t intBlock) {
  ParamRequest r{};
  std::uint16_t out = 0;
  r.block = floatBlock;
  r.code = CODE_FLOAT_PARAM;
  le::StoreF32(r.data, 0, 1.5f);
  ASSERT_EQ(BlockRow(floatBlock)->para(&r, &out), PARAM_OK);
  r = ParamRequest{};
  r.block = intBlock;
  r.code = CODE_INT_PARAM;
  le::StoreI16(r.data, 0, 1);
  ASSERT_EQ(BlockRow(intBlock)->para(&r, &out), PARAM_OK);
}

struct ChecksumCase {
  MixedGroups groups;
  std::uint64_t pool;
  std::uint64_t image;
};

class MixedEngineeringChecksumTest : public ::testing::TestWithParam<ChecksumCase> {};

TEST_P(MixedEngineeringChecksumTest, PoolAndImageAfterThousandCyclesKeepTheirKnownValues) {
  DeviceHarness dev;
  dev.PinClock(2026, 12, 17, 10, 30, 15);
  const BuiltEngineering built = dev.Boot(EngineeringBuilder().Blocks(MixedEngineering(GetParam().groups)));
  ASSERT_TRUE(built.ok) << built.error;
  ASSERT_TRUE(dev.RunUntilRunning());
  dev.Cycles(300);
  WriteParams(102, 111);  // ABSV a, COUN's first integer parameter
  dev.Cycles(300);
  WriteParams(100, 101);  // the controllers
  dev.Cycles(400);
  EXPECT_EQ(Fnv1a(BlockDataPool, sizeof(BlockDataPool)), GetParam().pool);
  EXPECT_EQ(Fnv1a(NvImage, NV_IMAGE_BYTES), GetParam().image);
}

INSTANTIATE_TEST_SUITE_P(
    Groups, MixedEngineeringChecksumTest,
    ::testing::Values(ChecksumCase{MixedGroups::AllInGroupOne, 9821970823476382070ull, 1795820067985325770ull},
                      ChecksumCase{MixedGroups::Spread, 8958965851928501757ull, 5546185317243970277ull}));

}  // namespace
