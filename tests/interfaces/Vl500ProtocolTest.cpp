// The module table, the channel address and the channel value word that the
// simulator and the remote-I/O window exchange.
#include <gtest/gtest.h>

#include <cfloat>
#include <set>
#include <string>

#include "interfaces/Vl500Protocol.h"

namespace {

using K = VlPanelKind;

struct Row {
  int code;
  const char* name;
  VlPanelKind panel;
  // 0 for the head and for an empty slot, which carry no channel.
  int channels;
};

// Every row as the rack shows it (the names are what a user sees: the window
// writes "VL 524_1" where the device's pages say "VL 524-1").
const Row kRows[] = {
    {1, "VL 551", K::DigitalOutput, 8},
    {2, "VL 541", K::DigitalInput, 4},
    {4, "VL 521-0", K::AnalogInput, 4},
    {5, "VL 531-0", K::AnalogOutput, 4},
    {6, "VL 542", K::DigitalInput, 8},
    {7, "VL 552", K::DigitalOutput, 4},
    {8, "VL 524_1", K::AnalogInput, 4},
    {9, "VL 543", K::DigitalInput, 4},
    {10, "VL 525", K::AnalogInput, 4},
    {11, "VL 522-0", K::AnalogInput, 4},
    {14, "VL 524-0", K::AnalogInput, 2},
    {15, "VL 524_2", K::AnalogInput, 2},
    {64, "VL 501", K::Head, 0},
    {65, "", K::Empty, 0},
    {68, "VL 521-1", K::AnalogInput, 4},
    {69, "VL 531-2", K::AnalogOutput, 4},
    {75, "VL 522-1", K::AnalogInput, 4},
    {132, "VL 521-2", K::AnalogInput, 4},
    {133, "VL 531-1", K::AnalogOutput, 4},
    {139, "VL 522-2", K::AnalogInput, 4},
    {1046, "TC_INP", K::AnalogInput, 2},
    {1047, "I_OUT", K::AnalogOutput, 2},
    {1048, "U_OUT", K::AnalogOutput, 2},
    {1049, "DIDO", K::Dido, 2},
    {1076, "F_INP", K::AnalogInput, 2},
    {1077, "R_INP", K::AnalogInput, 2},
    {1078, "U_INP", K::AnalogInput, 2},
};

// Size and lookups work together: the codes in kRows are distinct, so equal sizes plus a hit for
// each of them leave no room for an extra table row. The strictly ascending order checked at the
// end also rules out a code listed twice.
TEST(Vl500ModuleTable, EveryCodeHasItsNamePanelAndChannels) {
  ASSERT_EQ(std::size(kRows), VL_MODULE_TABLE.size());
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.code);
    const VlModuleRow* row = FindModuleType(static_cast<VlModuleCode>(r.code));
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->name, r.name);
    EXPECT_STREQ(ModuleTypeName(row->code), r.name);
    EXPECT_EQ(row->panel, r.panel);
    EXPECT_EQ(row->channels, r.channels);
    // Option C codes are the base plus the card's block type.
    EXPECT_EQ(row->optionC, r.code > VL_OPTION_C_BASE);
  }
  for (std::size_t i = 1; i < VL_MODULE_TABLE.size(); ++i)
    EXPECT_LT(VL_MODULE_TABLE[i - 1].code, VL_MODULE_TABLE[i].code);
}

// The codes sit in the gaps and beside the ends of the known runs, such as 1045 and 1050 around
// 1046 to 1049, and include the option C base itself. An unknown code gives an empty string, not
// null; 65 has the same empty name but does have a row, so the name alone cannot tell them apart.
TEST(Vl500ModuleTable, OtherCodesMakeNoPanelAndHaveNoName) {
  for (int code : {0, 3, 12, 13, 16, 63, 66, 1000, 1045, 1050, 1079, 0xFFFF}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(FindModuleType(static_cast<VlModuleCode>(code)), nullptr);
    EXPECT_STREQ(ModuleTypeName(static_cast<VlModuleCode>(code)), "");
  }
}

// Bits 8 to 15 hold the index and bits 0 to 7 the channel: 0x0803 is index 8, channel 3. Index 9
// and channel 4 are already refused, and bits from 16 up are ignored, so 0x10001 reads as index 0,
// channel 1.
TEST(Vl500Address, LowSixteenBitsInBounds) {
  struct Case {
    std::uint64_t wParam;
    int index, channel;  // -1: no address
  } cases[] = {
      {0x0001, 0, 1},   {0x0100, 1, 0},   {0x0803, 8, 3},   {0x10001, 0, 1},  {0xFFFF0200, 2, 0},
      {0x0900, -1, -1}, {0x0004, -1, -1}, {0x00FF, -1, -1}, {0xFF00, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wParam);
    auto a = VlDecodeAddress(c.wParam);
    if (c.index < 0) {
      EXPECT_FALSE(a.has_value());
      continue;
    }
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->index, c.index);
    EXPECT_EQ(a->channel, c.channel);
    // Encoding gives back just the low word: 0xFFFF0200 decodes to index 2, channel 0, which
    // encodes to 0x0200.
    EXPECT_EQ(VlAddressWord(c.index, c.channel), c.wParam & 0xFFFFu);
  }
}

// The word holds the value in thousandths, rounded: bit 31 is the sign and bits 0 to 27 are the
// low bits of the two's complement number. -1.5 gives -1500 = 0xFFFFFA24, so the word is
// 0x8FFFFA24. Failure overrides both value and mark, the mark survives clamping, and NaN encodes
// as 0.
TEST(Vl500Value, AnalogInputWords) {
  struct Case {
    float value;
    bool failure, marked;
    VlChannelValue word;
  } cases[] = {
      {12.3456f, false, false, 12346},
      {0.5f, false, false, 500},
      {-1.5f, false, false, 0x8FFFFA24u},
      {-0.0004f, false, false, 0},
      {-0.0006f, false, false, 0x8FFFFFFFu},
      {0.0f, true, false, VL_VALUE_FAILURE},
      {0.0f, true, true, VL_VALUE_FAILURE},
      {7.0f, false, true, 0x20001B58u},
      {12.5f, false, true, 12500u | VL_VALUE_MARKED},
      // Held to the 29-bit range instead of wrapping.
      {300000.0f, false, false, 0x0FFFFFFFu},
      {268435.455f, false, false, 0x0FFFFFFFu},
      {-268435.456f, false, false, 0x80000000u},
      {-300000.0f, false, false, 0x80000000u},
      {FLT_MAX, false, false, 0x0FFFFFFFu},
      {-FLT_MAX, false, true, 0x80000000u | VL_VALUE_MARKED},
      {std::nanf(""), false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(VlEncodeAnalog(c.value, c.failure, c.marked), c.word);
  }
}

// 0xC0000001 has the sign bit and 1 in the low 28 bits, so the number is -268435456 + 1 =
// -268435455. Bit 30 reports failure and bit 29 the mark, and neither changes the number.
TEST(Vl500Value, DeviceDecodesTheNumberAndFlags) {
  struct Case {
    VlChannelValue word;
    std::int32_t number;
    bool failed, marked;
  } cases[] = {
      {12346, 12346, false, false},
      {0x8FFFFA24u, -1500, false, false},
      {0xC0000001u, -268435455, true, false},
      {0x20001B58u, 7000, false, true},
      {0x0FFFFFFFu, VL_VALUE_MAX, false, false},
      {0x80000000u, VL_VALUE_MIN, false, false},
      {0x70000000u, 0, true, true},  // bits 28..30 are no part of the number
      {0x10000005u, 5, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(VlDecodeNumber(c.word), c.number);
    EXPECT_EQ(VlValueFailed(c.word), c.failed);
    EXPECT_EQ(VlValueMarked(c.word), c.marked);
  }
  // Thousandths that survive the field's float (below 2^23) come back whole.
  for (std::int32_t n : {0, 1, -1, 999, -1000, 4000, 20000, -10000, 8000000, -8000000}) {
    SCOPED_TRACE(n);
    // Most of these quotients are not exact in float, so the way back depends on the encoder
    // rounding: 999 becomes roughly 0.999 and has to return as 999, not 998.
    EXPECT_EQ(VlDecodeNumber(VlEncodeAnalog(static_cast<float>(n) / 1000.0f, false, false)), n);
  }
}

// The literals pin values that both sides exchange, so renumbering a constant fails here even if
// code using its name still builds.
TEST(Vl500Value, MessageNumbersAndCodes) {
  EXPECT_EQ(VLM_ADD_MODULE, 2025u);
  EXPECT_EQ(VLM_READ_INPUT, 2026u);
  EXPECT_EQ(VLM_WRITE_OUTPUT, 2027u);
  EXPECT_EQ(VL_MODULE_HEAD, 64);
  EXPECT_EQ(VL_MODULE_EMPTY, 65);
  EXPECT_EQ(VL_OPTION_C_BASE, 1000);
  // The device's DIDO word for two outputs, 1 and 0: 1 + 4 + 8.
  EXPECT_EQ(1u | VL_DIDO_OUTPUT_1 | VL_DIDO_OUTPUT_2, 13u);
}

}  // namespace
