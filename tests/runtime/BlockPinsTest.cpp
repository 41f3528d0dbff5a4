/*
 * Checks that BlockPins, whose layout is fixed by a block template at compile time, reaches the
 * same bytes as the BlockView of the same instance. The fixture installs two small types, creates
 * a block of each and fills the first with a pattern, so a wrong offset reads a different value.
 * The second test covers how a view finds its instance, either through CurrentInstance or by
 * lookup. Both test types are taken out of the table again after each test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "engineering/EngineeringBuilder.h"
#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockPins.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/engine/EngineeringLinker.h"
#include "support/EngineHarness.h"

namespace {

// A type with every area, so that each accessor meets a count of its own.
constexpr float PinFloats[] = {1.5f, 2.5f};
constexpr std::int16_t PinInts[] = {7, 8, 9};
constexpr float PinFloatConfig[] = {3.5f};
constexpr std::int16_t PinIntConfig[] = {4, 5};
constexpr std::uint16_t PinWords[] = {0x1234};
constexpr char PinTexts[] = "PINS            ";
// The areas add up to 62 words, ending with the text link. A and D have different counts, as do F
// and P, so swapping the counts of such a pair would show.
constexpr BlockTemplate PinTemplate{
    .size = static_cast<std::uint16_t>(InstanceSizeWords(2, 3, 2, 1, 2, 3, 1, 2, 1, 1, 2)),
    .type = 105,
    .A = 2,
    .D = 3,
    .I = 2,
    .J = 1,
    .F = 2,
    .floatParams = PinFloats,
    .P = 3,
    .intParams = PinInts,
    .C = 1,
    .floatConfig = PinFloatConfig,
    .K = 2,
    .intConfig = PinIntConfig,
    .T = 1,
    .texts = PinTexts,
    .N = 1,
    .dataWords = PinWords,
    .M = 2};
constexpr char OtherTexts[] = "OTHER           ";
// A type with one analog output and one text, used to ask for a block under the wrong type.
constexpr BlockTemplate OtherTemplate{static_cast<std::uint16_t>(InstanceSizeWords(1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0)),
                                      106, 1, 0, 0, 0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 1,
                                      OtherTexts, 0, nullptr, 0};
constexpr BlockNumberRange Numbers[] = {{100, 450}, {0, 0}};
void NoCalc() {}

class BlockPinsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngine();
    // Installing returns the row that was there, and TearDown needs it to restore the table.
    oldPins_ = InstallBlockTypeForTest(105, RowFromTemplate(PinTemplate, NoCalc, nullptr, nullptr, nullptr, Numbers, 0, 0, 0));
    oldOther_ =
        InstallBlockTypeForTest(106, RowFromTemplate(OtherTemplate, NoCalc, nullptr, nullptr, nullptr, Numbers, 0, 0, 0));
    ASSERT_EQ(CreateBlockInstance(105, 120), 0);
    ASSERT_EQ(CreateBlockInstance(106, 130), 0);
    // Every byte of the instance behind its header gets a value of its own.
    unsigned char* inst = InstanceBytes(120);
    // The pattern also runs over the count words but stops before the last word, the text link. A
    // new pattern must not form a NaN in a float cell, because a NaN never equals itself and the
    // comparisons would fail.
    for (std::uint32_t i = 8; i < 2u * PinTemplate.size - 2; ++i) inst[i] = static_cast<unsigned char>(i * 7 + 3);
  }
  void TearDown() override {
    InstallBlockTypeForTest(105, oldPins_);
    InstallBlockTypeForTest(106, oldOther_);
    ResetEngine();
  }
  BlockTypeRow oldPins_{}, oldOther_{};
};

TEST_F(BlockPinsTest, EveryAccessorReadsAndWritesWhatTheBlockViewDoes) {
  const BlockView view = ViewOfBlock(120);
  const auto pins = BlockPins<PinTemplate>::Of(120);
  ASSERT_TRUE(pins.Exists());
  EXPECT_EQ(pins.Bytes(), view.inst);
  // The largest count in the template is 3, so 0 to 4 covers the numbers below and beyond each
  // area as well as the valid ones; both views must agree on what a number out of range reads.
  for (unsigned n = 0; n <= 4; ++n) {
    SCOPED_TRACE(n);
    const auto u8 = static_cast<std::uint8_t>(n);
    EXPECT_EQ(pins.FloatParam(n), view.FloatParam(u8));
    EXPECT_EQ(pins.PendingFloatParam(n), view.PendingFloatParam(u8));
    EXPECT_EQ(pins.IntParam(n), view.IntParam(u8));
    EXPECT_EQ(pins.PendingIntParam(n), view.PendingIntParam(u8));
    EXPECT_EQ(pins.FloatConfig(n), view.FloatConfig(u8));
    EXPECT_EQ(pins.NewFloatConfig(n), view.NewFloatConfig(u8));
    EXPECT_EQ(pins.IntConfig(n), view.IntConfig(u8));
    EXPECT_EQ(pins.NewIntConfig(n), view.NewIntConfig(u8));
    EXPECT_EQ(pins.AnalogOutput(n), view.AnalogOutput(u8));
    EXPECT_EQ(pins.DigitalOutput(n), view.DigitalOutput(u8));
    EXPECT_EQ(pins.AnalogSlotCell(n), view.AnalogSlotCell(u8));
    EXPECT_EQ(pins.DigitalSlotCell(n), view.DigitalSlotCell(u8));
    // Goes through the areas by number as well, so that Element is held to the same addresses as
    // the named accessors.
    for (int area = 0; area < AREA_COUNT; ++area)
      EXPECT_EQ(pins.Element(static_cast<BlockArea>(area), n), view.Element(static_cast<BlockArea>(area), u8))
          << "area " << area;
  }
  EXPECT_EQ(pins.PrivateWords(), view.PrivateWords());

  // Writes land where the view's writes land; writes beyond a count do nothing.
  std::uint8_t before[2 * PinTemplate.size];
  // The copy is as long as the instance, so a refused write that landed elsewhere in the block
  // would show too.
  std::memcpy(before, view.inst, sizeof(before));
  // F and A are 2 and D is 3, so these numbers are one too high, and 0 is below the first
  // parameter.
  pins.SetFloatParam(3, 9.0f);
  pins.SetPendingIntParam(0, 9);
  pins.SetAnalogOutput(3, 9.0f);
  pins.SetDigitalOutput(4, 1);
  EXPECT_EQ(std::memcmp(before, view.inst, sizeof(before)), 0);
  // Every value written from here on is different apart from the digital 1, so a write to a
  // neighbouring cell or to the wrong copy is noticed.
  pins.SetFloatParam(2, 11.0f);
  pins.SetPendingFloatParam(1, 12.0f);
  pins.SetIntParam(3, 13);
  pins.SetPendingIntParam(2, 14);
  pins.SetNewFloatConfig(1, 15.0f);
  pins.SetNewIntConfig(2, 16);
  pins.SetAnalogOutput(2, 17.0f);
  pins.SetDigitalOutput(3, 1);
  EXPECT_EQ(view.FloatParam(2), 11.0f);
  EXPECT_EQ(view.PendingFloatParam(1), 12.0f);
  EXPECT_EQ(view.IntParam(3), 13);
  EXPECT_EQ(view.PendingIntParam(2), 14);
  EXPECT_EQ(view.NewFloatConfig(1), 15.0f);
  EXPECT_EQ(view.NewIntConfig(2), 16);
  EXPECT_EQ(view.AnalogOutput(2), 17.0f);
  EXPECT_EQ(view.DigitalOutput(3), 1);
}

TEST_F(BlockPinsTest, TheRunningInstanceServesOnlyItsOwnBlockAndType) {
  // The normal lookup result is kept to recognise later when CurrentInstance has been passed over.
  const auto looked = BlockPins<PinTemplate>::Of(120);
  // The walk's instance is taken for the running block of the type...
  unsigned char stand[2 * PinTemplate.size] = {};
  // The key joins block and type. When it matches, the view takes this pointer without a lookup,
  // which the address of the local array proves.
  CurrentInstance = RunningInstance{RunningKey(120, 105), stand};
  EXPECT_EQ(BlockPins<PinTemplate>::Of(120).Bytes(), stand);
  // ...and for no other block, nor for the block read as another type.
  EXPECT_EQ(BlockPins<PinTemplate>::Of(121).Bytes(), nullptr);
  // Block 120 is of type 105, so the key for 106 does not match and the view falls back to the
  // lookup.
  CurrentInstance = RunningInstance{RunningKey(120, 106), stand};
  EXPECT_EQ(BlockPins<PinTemplate>::Of(120).Bytes(), looked.Bytes());
  // Clearing it also removes the pointer to the local array before the test ends.
  CurrentInstance = RunningInstance{};
  EXPECT_EQ(BlockPins<PinTemplate>::Of(120).Bytes(), looked.Bytes());
  EXPECT_FALSE(BlockPins<OtherTemplate>::Of(120).Exists()) << "a block of another type gives an empty view";

  // An empty view reads 0 and ignores writes.
  const BlockPins<PinTemplate> none = BlockPins<PinTemplate>::Of(140);
  EXPECT_FALSE(none.Exists());
  EXPECT_EQ(none.FloatParam(1), 0.0f);
  // A slot cell of an empty view is the unconnected analog cell and not 0, so an input read
  // through it still has a valid cell.
  EXPECT_EQ(none.AnalogSlotCell(1), static_cast<std::uint32_t>(UnconnectedAnalog));
  EXPECT_EQ(none.DigitalInput(1), 0);
  // There is no instance behind this view, so the write has to be dropped before an address is
  // formed.
  none.SetAnalogOutput(1, 5.0f);
  EXPECT_EQ(none.PrivateWords(), nullptr);
}

}  // namespace
