/*
 * Checks how the engineering is read from the non-volatile image NvImage and written back to it.
 * An EngineeringBuilder describes an image, BootFrom boots the engine from it, and the outcome is
 * read from global engine state: EngineeringFlags, RunSwitch, the block tables and the pools. A
 * refused image can still boot with result 0, so the flags, not the result, tell whether it was
 * loaded. Because that state is global, the fixtures reset the engine before and after each test.
 * Probe types add block types whose counts fill the pools or give fields of odd length.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/engine/DeviceIdentity.h"
#include "runtime/engine/DeviceStatus.h"
#include "runtime/engine/EngineeringStore.h"
#include "runtime/engine/NvImage.h"
#include "runtime/device/DeviceRunStates.h"
#include "support/EngineHarness.h"
#include "engineering/EngineeringBuilder.h"
#include "support/ProbeTypes.h"

namespace {

// Returns a snapshot by value, so a later comparison with a fresh copy shows whether any byte of
// the image changed in between.
std::vector<unsigned char> ImageCopy() { return std::vector<unsigned char>(NvImage, NvImage + NV_IMAGE_BYTES); }

// The engine lives in globals, so it is reset on both sides of a test: nothing is inherited from
// an earlier test and nothing is left to a later one.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetEngine(); }
  void TearDown() override { ResetEngine(); }
};

// The pattern puts 1 at base 28655 and k + 2 at base + 2^k for k = 0 to 12. So k = 2 gives 4 at
// 28659, k = 11 gives 13 at 28655 + 2048, and k = 12 gives 14 at 32751.
TEST_F(StoreTest, AddressPatternBytes) {
  WriteAddressPattern();
  EXPECT_EQ(NvImage[28655], 1);
  EXPECT_EQ(NvImage[28656], 2);
  EXPECT_EQ(NvImage[28657], 3);
  EXPECT_EQ(NvImage[28659], 4);
  EXPECT_EQ(NvImage[28655 + 2048], 13);
  EXPECT_EQ(NvImage[32751], 14);
  EXPECT_TRUE(CheckAddressPattern(0));
  // One wrong byte, here the base itself, is enough for the check to fail.
  NvImage[28655] = 0;
  EXPECT_FALSE(CheckAddressPattern(0));
}

// QueueNvWrite answers 0 when it takes an entry and 1 when the ring is full. NvWritePending only
// tells whether something waits: it is 1 after all the entries, not their number.
TEST_F(StoreTest, WriteQueueRing) {
  EXPECT_EQ(NvWritePending(), 0);
  for (int i = 0; i < NV_WRITE_QUEUE_ENTRIES; ++i) ASSERT_EQ(QueueNvWrite(0, static_cast<std::uint16_t>(i), 1), 0);
  EXPECT_EQ(NvWritePending(), 1);
  EXPECT_EQ(QueueNvWrite(0, 99, 1), 1) << "full";
  ClearNvWriteQueue();
  EXPECT_EQ(NvWritePending(), 0);
  EXPECT_EQ(QueueNvWrite(0, 7, 2), 0);
  EXPECT_EQ(NvWriteQueue.entries[0].offset, 7) << "the ring wrapped to its first entry";
  unsigned char dest[4] = {1, 2, 3, 4};
  // The read back reports 0 but leaves the caller's buffer as it was, so a caller cannot take the
  // result as a sign that the buffer was filled.
  EXPECT_EQ(NvReadBack(0, 4, dest), 0);
  EXPECT_EQ(dest[0], 1) << "nothing read";
}

// With no blocks and no texts, the words at 256, 258 and 260 are all zero and the last one ends at
// byte 262, which is therefore the shortest saved length seen here.
TEST_F(StoreTest, EmptyEngineeringSavesTo262) {
  EXPECT_EQ(SaveEngineering(), 0);
  EXPECT_EQ(SavedImageLength, 262);
  EXPECT_EQ(le::LoadU16(NvImage, 256), 0);
  EXPECT_EQ(le::LoadU16(NvImage, 258), 0);
  EXPECT_EQ(le::LoadU16(NvImage, 260), 0);
}

TEST_F(StoreTest, BootResults) {
  // RunStop(2) stores the wish to run, which the boot turns into SWITCH_RUN. Block 100 has no
  // predecessor, so it becomes the head of the chain of group 1.
  const EngineeringBuilder good = EngineeringBuilder().Blocks("100 ABSV g1").RunStop(2);
  EXPECT_EQ(BootFrom(good), 0);
  EXPECT_TRUE(EngineeringFlags & ENG_LOADED);
  EXPECT_TRUE(EngineeringFlags & ENG_LINKED);
  EXPECT_EQ(RunSwitch, SWITCH_RUN);
  EXPECT_EQ(ChainHeads[1], 100);

  // The pattern found again 8 KB lower: the address lines are not sound.
  ResetEngine();
  good.Write();
  // Builds the same pattern from 28655 - 8192 = 20463 upwards, base byte included, on top of an
  // otherwise good image. Only the second copy can therefore cause result 11.
  for (std::uint32_t k = 0; k <= 12; ++k) NvImage[28655 - 8192 + (1u << k)] = static_cast<unsigned char>(k + 2);
  NvImage[28655 - 8192] = 1;
  EXPECT_EQ(BootEngineering(), 11);

  // Without the tag the boot reports 1, and the stored run wish of 2 is overwritten: both the
  // switch and its byte in the image end up at stop.
  EXPECT_EQ(BootFrom(EngineeringBuilder().Blocks("100 ABSV g1").Tag(false).RunStop(2)), 1);
  EXPECT_FALSE(BlockExists(100));
  EXPECT_EQ(RunSwitch, SWITCH_STOP);
  EXPECT_EQ(NvImage[NV_RUN_STOP], 1);

  // An image with no identification at all is still loaded, whereas one that carries a different
  // identification, as in the next case, is not.
  EXPECT_EQ(BootFrom(EngineeringBuilder().Blocks("100 ABSV g1").Identification(nullptr)), 0);
  EXPECT_TRUE(EngineeringFlags & ENG_LOADED);

  // A foreign identification does not show in the result, which stays 0. It shows in the missing
  // block and in the engineering error bit.
  EXPECT_EQ(BootFrom(EngineeringBuilder().Blocks("100 ABSV g1").Identification("5160932.9.99")), 0);
  EXPECT_FALSE(BlockExists(100));
  EXPECT_TRUE(DeviceErrorBytes[3] & ENGINEERING_ERROR_BIT);
}

class StoreProbeTest : public StoreTest {
 protected:
  // The probes are members, so they are constructed before SetUp resets the engine and destroyed
  // only after TearDown has reset it again. No block should outlive the type it was built from.
  StoreProbeTest()
      : ints_(23, "INTP",
              ProbeCounts{.I = 1, .J = 1, .A = 1, .D = 1, .F = 1, .P = 3, .C = 1, .K = 2, .T = 1, .N = 2, .M = 3},
              {{100, 450}}, 0),
        odd_(29, "ODDP", ProbeCounts{.A = 1, .T = 1}, {{100, 450}}, 0),
        fixed_(4, "FIXP", ProbeCounts{}, {{21, 99}}, 1),
        big_(105, "BIGT", ProbeCounts{.T = 60}, {{100, 450}}, 0),
        private_(106, "MANYM", ProbeCounts{.M = 1500}, {{100, 450}}, 0),
        wired_(107, "WIRED", ProbeCounts{.I = 25, .J = 25, .A = 1, .D = 1}, {{100, 450}}, 0) {}
  ProbeType ints_, odd_, fixed_, big_, private_, wired_;
};

// In memory an integer parameter is a 16-bit word, but the image holds one byte for it. Storing -1
// (0xFFFF) therefore saves 255, and the reload yields 255, not -1.
TEST_F(StoreProbeTest, IntegerParametersKeepTheirLowByte) {
  BuiltEngineering built;
  ASSERT_EQ(BootFrom(EngineeringBuilder().Blocks("100 INTP g1 i1=200 i2=7 i3=9"), &built), 0);
  EXPECT_EQ(GetIntParam(100, 1), 200);
  unsigned char* p = nullptr;
  ASSERT_TRUE(GetIntParamPtr(100, 2, &p));
  le::StoreI16(p, 0, -1);
  ASSERT_EQ(SaveEngineering(), 0);
  const std::uint32_t pField = EngineeringBuilder::FieldOffset(NvImage, built.recordOffsets[100], "P");
  // The field begins with its count, 3, followed by one byte per parameter. Three is odd, yet no
  // padding byte is added: the count of the next field stands directly at pField + 4.
  EXPECT_EQ(NvImage[pField], 3);
  EXPECT_EQ(NvImage[pField + 1], 200);
  EXPECT_EQ(NvImage[pField + 2], 255);
  EXPECT_EQ(NvImage[pField + 3], 9);
  EXPECT_EQ(NvImage[pField + 4], 1) << "C follows the three bytes";
  ASSERT_EQ(LoadEngineering(), 0);
  EXPECT_EQ(GetIntParam(100, 1), 200);
  EXPECT_EQ(GetIntParam(100, 2), 255);
}

TEST_F(StoreProbeTest, LoadThenSaveIsByteIdentical) {
  // The second image lists blocks and text records out of numeric order (120, 121, 30 and 121,
  // 455, 120), so a save that sorted them would not reproduce the bytes. Record 455 belongs to no
  // block: it is the system text.
  const EngineeringBuilder images[] = {
      EngineeringBuilder().Blocks("100 ABSV g1 x1=101.1 f1=2 f2=-0.5\n101 ADSU g1 p100 x2=100.1 f5=3"),
      EngineeringBuilder()
          .Blocks("120 INTP g2 x1=121.1 d1=120.1 f1=4.5 i1=200 i2=3 c1=-7 k1=-300 k2=12 t1=Name w1=65535 w2=4; "
                  "121 ODDP g2 p120; 30 FIXP g0")
          .Text(121, {1, 2, 3})
          .Text(455, {0x4142, 0x4344})
          .Text(120, {})
          .RunStop(2),
      EngineeringBuilder().Blocks("101 ODDP g4").Text(455, {5}),
  };
  for (const EngineeringBuilder& b : images) {
    BuiltEngineering built;
    ASSERT_EQ(BootFrom(b, &built), 0);
    ASSERT_TRUE(EngineeringFlags & ENG_LOADED);
    const std::vector<unsigned char> before = ImageCopy();
    // Marks the engineering as changed, so the save is made with the same flag that a real
    // alteration leaves behind.
    EngineeringFlags |= ENG_CHANGED;
    ASSERT_EQ(SaveEngineering(), 0);
    EXPECT_EQ(SavedImageLength, built.usedLength);
    EXPECT_TRUE(before == ImageCopy());
    // The record offsets kept in the instance table must match the places the builder chose, since
    // equal bytes alone would not show a wrong offset in memory.
    for (const auto& [block, offset] : built.recordOffsets) EXPECT_EQ(BlockInstanceTable[block].record, offset);
  }
}

// The private word count in the image is not binding. The record says 7, but the instance is laid
// out from the type with 3, and its size word is that of the type's template.
TEST_F(StoreProbeTest, ImageWithAnotherPrivateCountStillLoads) {
  ASSERT_EQ(BootFrom(EngineeringBuilder().Blocks("100 INTP g1 M=7")), 0);
  EXPECT_TRUE(EngineeringFlags & ENG_LOADED);
  std::uint16_t m = 0;
  unsigned char* p = nullptr;
  ASSERT_TRUE(GetPrivateWords(100, &p, &m));
  EXPECT_EQ(m, 3);
  EXPECT_EQ(le::LoadU16(InstanceBytes(100), 2), BlockTypeTable[23].tmpl->size);
}

struct Rejection {
  const char* name;
  EngineeringBuilder builder;
};

TEST_F(StoreProbeTest, BadImagesAreRefusedCleanly) {
  // Each list is a sound chain; only its size is wrong.
  auto chain = [](const char* type, int count) {
    std::ostringstream d;
    // The first block gets predecessor 0 and every later one the block before it: chain("WIRED",
    // 95) runs from "100 ... p0" to "194 ... p193".
    for (int b = 100; b < 100 + count; ++b) d << b << " " << type << " g1 p" << (b == 100 ? 0 : b - 1) << "\n";
    return d.str();
  };
  // Each image differs from a loadable one in the single point its name gives. The size word of a
  // text record includes its two header words: 99 words of text make 101, and a size of 1 cannot
  // even hold the header. The link word 0xFFFE is -2 when read as signed.
  std::vector<Rejection> cases = {
      {"predecessor 500", EngineeringBuilder().Blocks("100 ABSV g1 p500")},
      {"empty type row", EngineeringBuilder().Blocks("100 ABSV g1; 101 #4 g1")},
      {"T 61", EngineeringBuilder().Blocks("100 ABSV g1 T=61")},
      {"F differs from the type", EngineeringBuilder().Blocks("100 ABSV g1 F=3")},
      {"number not allowed", EngineeringBuilder().Blocks("50 ABSV g1")},
      {"fixed type in a group", EngineeringBuilder().Blocks("30 FIXP g3")},
      {"chain type without group", EngineeringBuilder().Blocks("100 ABSV g0")},
      {"predecessor a fixed number", EngineeringBuilder().Blocks("100 ABSV g1 p30")},
      {"duplicate", EngineeringBuilder().Blocks("100 ABSV g1; 101 ABSV g1 p100; 100 ABSV g2")},
      {"no terminator before 28650", EngineeringBuilder().Blocks(chain("BIGT", 29)).DropBlockTerminator()},
      {"instances beyond the data pool", EngineeringBuilder().Blocks(chain("MANYM", 20))},
      {"wirings beyond the wiring pool", EngineeringBuilder().Blocks(chain("WIRED", 95))},
      {"negative system text link", EngineeringBuilder().Blocks("100 ABSV g1").SystemTextLinkWord(0xFFFE)},
      {"text record of 101 words",
       EngineeringBuilder().Blocks("100 ABSV g1").Text(100, std::vector<std::uint16_t>(99, 1))},
      {"text record of block 451", EngineeringBuilder().Blocks("100 ABSV g1").Text(451, {1})},
      {"text record of a missing block", EngineeringBuilder().Blocks("100 ABSV g1").Text(101, {1})},
      {"text record of 1 word", EngineeringBuilder().Blocks("100 ABSV g1").Text(100, {}, 1)},
      {"input from a missing block", EngineeringBuilder().Blocks("100 ABSV g1 x1=300.1")},
  };
  for (Rejection& c : cases) {
    SCOPED_TRACE(c.name);
    BuiltEngineering built;
    // The image asks for run, so the stop found below must come from the refusal. The result is 0
    // all the same.
    ASSERT_EQ(BootFrom(c.builder.RunStop(2), &built), 0);
    // Shows that the builder could express the image, so the refusal comes from the engine and not
    // from a description that failed to build.
    ASSERT_TRUE(built.ok);
    EXPECT_FALSE(EngineeringFlags & ENG_LOADED);
    EXPECT_FALSE(EngineeringFlags & ENG_LINKED);
    EXPECT_TRUE(EngineeringFlags & ENG_STOPPED);
    EXPECT_EQ(RunSwitch, SWITCH_STOP);
    EXPECT_EQ(NvImage[NV_RUN_STOP], 1);
    EXPECT_EQ(GetSystemTextLink(), 0);
    // Started by force, as a host restart does: refused, nothing saved.
    const std::vector<unsigned char> before = ImageCopy();
    RunSwitch = SWITCH_RUN;
    EngineCycles(2);
    EXPECT_EQ(RunState, RUN_STOPPED);
    EXPECT_TRUE(before == ImageCopy()) << "not saved";
  }
}

// Records or texts refused part way leave no block placed, so that neither
// the link command nor a save takes the part for the whole; a failed link
// keeps the blocks read for the link command.
TEST_F(StoreProbeTest, ARefusedImageLeavesNoPartOfItsBlocks) {
  const struct {
    const char* name;
    EngineeringBuilder builder;
    // Whether blocks 100 and 101 are still present after the refusal: true only where the records
    // were all read and linking failed.
    bool kept;
  } cases[] = {
      {"third record refused", EngineeringBuilder().Blocks("100 ABSV g1; 101 ABSV g1 p100; 102 ABSV g1 F=3"), false},
      {"duplicate", EngineeringBuilder().Blocks("100 ABSV g1; 101 ABSV g1 p100; 100 ABSV g2"), false},
      {"text of a missing block", EngineeringBuilder().Blocks("100 ABSV g1").Text(455, {1}).Text(101, {1}), false},
      {"link failed", EngineeringBuilder().Blocks("100 ABSV g1 x1=300.1; 101 ABSV g1 p100"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(BootFrom(c.builder), 0);
    EXPECT_FALSE(EngineeringFlags & (ENG_LOADED | ENG_LINKED));
    EXPECT_EQ(BlockExists(100), c.kept);
    EXPECT_EQ(BlockExists(101), c.kept);
    // In the third case the system text 455 comes before the refused record 101, so its link has
    // to be taken back as well.
    EXPECT_EQ(GetSystemTextLink(), 0);
  }
}

TEST_F(StoreProbeTest, PoolsFilledToTheirEdgeStillLoad) {
  // One block below the refused counts: 19 MANYM blocks take 19 * 1500 = 28500 private words, and
  // 94 WIRED blocks stand against 95. The first pair is spelled out because the list's element
  // type is deduced from it.
  for (auto [type, count] : {std::pair<const char*, int>{"MANYM", 19}, {"WIRED", 94}}) {
    std::ostringstream d;
    for (int b = 100; b < 100 + count; ++b) d << b << " " << type << " g1 p" << (b == 100 ? 0 : b - 1) << "\n";
    ASSERT_EQ(BootFrom(EngineeringBuilder().Blocks(d.str())), 0);
    EXPECT_TRUE(EngineeringFlags & ENG_LOADED) << type;
  }
}

// An engineering larger than the pools is refused and shows the engineering
// error; a record refused for a bad field does not.
TEST_F(StoreProbeTest, ImagesBeyondThePoolsShowTheEngineeringError) {
  auto chain = [](const char* type, int count) {
    std::ostringstream d;
    for (int b = 100; b < 100 + count; ++b) d << b << " " << type << " g1 p" << (b == 100 ? 0 : b - 1) << "\n";
    return d.str();
  };
  EngineeringBuilder texts;
  texts.Blocks(chain("MANYM", 19));
  // These 19 blocks fit by themselves, so only the texts can overflow the pool. Each record has 98
  // words and a header of 2, which is 100 words, the largest size below the refused 101.
  for (int b = 100; b < 119; ++b) texts.Text(b, std::vector<std::uint16_t>(98, 1));
  const struct {
    const char* name;
    EngineeringBuilder builder;
    bool error;
  } cases[] = {
      {"instances beyond the data pool", EngineeringBuilder().Blocks(chain("MANYM", 20)), true},
      {"wirings beyond the wiring pool", EngineeringBuilder().Blocks(chain("WIRED", 95)), true},
      {"texts beyond the data pool", texts, true},
      {"F differs from the type", EngineeringBuilder().Blocks("100 ABSV g1 F=3"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so that the bit set by one image cannot count for the next.
    DeviceErrorBytes[3] = 0;
    BuiltEngineering built;
    ASSERT_EQ(BootFrom(c.builder, &built), 0);
    ASSERT_TRUE(built.ok) << built.error;
    EXPECT_FALSE(EngineeringFlags & ENG_LOADED);
    EXPECT_EQ((DeviceErrorBytes[3] & ENGINEERING_ERROR_BIT) != 0, c.error);
  }
}

TEST_F(StoreProbeTest, TextsThatDoNotFitFailTheSaveAndChangeNothing) {
  std::ostringstream d;
  // 28 large blocks and 17 small ones, in two chains that each start at predecessor 0, push the
  // start of the texts to within 150 bytes of the limit at 28650.
  for (int b = 100; b < 128; ++b) d << b << " BIGT g1 p" << (b == 100 ? 0 : b - 1) << "\n";
  for (int b = 200; b < 217; ++b) d << b << " ABSV g2 p" << (b == 200 ? 0 : b - 1) << "\n";
  BuiltEngineering built;
  ASSERT_EQ(BootFrom(EngineeringBuilder().Blocks(d.str()), &built), 0);
  ASSERT_TRUE(EngineeringFlags & ENG_LOADED);
  ASSERT_LE(built.textStart, 28550u);
  ASSERT_GE(built.textStart, 28500u);
  // A text record written over the interface after loading: 60 words.
  std::uint32_t w = BlockTextStart;
  // A record is the block number, its size in words with these two included, and the content. The
  // zero at w + 60 ends the list. 60 words are 120 bytes, so from a start of 28550 they would
  // reach 28670.
  BlockDataPool[w] = 200;
  BlockDataPool[w + 1] = 60;
  BlockDataPool[w + 60] = 0;
  // An arbitrary value other than 0, so that the 0 found after the failed save is known to have
  // been written by it.
  SavedImageLength = 5;
  const std::vector<unsigned char> before = ImageCopy();
  EXPECT_EQ(SerializeBlockTexts(NvImage, static_cast<std::uint16_t>(built.textStart)), TEXTS_OVERFLOW);
  EXPECT_TRUE(before == ImageCopy()) << "nothing written at or beyond 28650";
  EngineeringFlags |= ENG_CHANGED;
  EXPECT_EQ(SaveEngineering(), 1);
  EXPECT_EQ(SavedImageLength, 0);
  EXPECT_TRUE(before == ImageCopy());
}

// The queue is filled beforehand, yet the save still has to put the tag and the identification
// into the image, report 0 and clear ENG_CHANGED.
TEST_F(StoreTest, FullQueueDoesNotStopTheSave) {
  ASSERT_EQ(BootFrom(EngineeringBuilder().Blocks("100 ABSV g1")), 0);
  for (int i = 0; i < NV_WRITE_QUEUE_ENTRIES; ++i) QueueNvWrite(0, 0, 1);
  EngineeringFlags |= ENG_CHANGED;
  EXPECT_EQ(SaveEngineering(), 0);
  EXPECT_EQ(std::memcmp(NvImage, "TQ63", 4), 0);
  EXPECT_EQ(std::memcmp(NvImage + 11, DeviceIdentification, 12), 0);
  EXPECT_FALSE(EngineeringFlags & ENG_CHANGED);
}

TEST_F(StoreTest, ClearEmptiesEverythingOfTheEngineering) {
  // Text 455 gives the system text link a value other than 0, without which the check after
  // clearing would prove nothing.
  ASSERT_EQ(BootFrom(EngineeringBuilder().Blocks("100 ABSV g1").Text(455, {7}).RunStop(2)), 0);
  ASSERT_NE(GetSystemTextLink(), 0);
  ClearEngineering();
  EXPECT_FALSE(BlockExists(100));
  EXPECT_EQ(ChainHeads[1], 0);
  EXPECT_EQ(GetSystemTextLink(), 0);
  // An empty data pool has fill 1, not 0, while the wiring pool goes back to 0.
  EXPECT_EQ(BlockDataFill, 1);
  EXPECT_EQ(BlockWiringFill, 0);
  EXPECT_EQ(le::LoadU16(NvImage, 258), 0);
  EXPECT_EQ(NvImage[28655], 1) << "the pattern stays";
  EXPECT_FALSE(EngineeringFlags & (ENG_LOADED | ENG_LINKED));
  EXPECT_TRUE(DeviceStartFlags & START_COLD);
}

}  // namespace
