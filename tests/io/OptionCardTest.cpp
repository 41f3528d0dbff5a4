// The option C card slots, their exchange with the option C window and the
// seven card blocks, on a small engineering with the host fake.
#include <cmath>
#include <limits>

#include "IoBlockFixture.h"
#include "interfaces/Vl500Protocol.h"
#include "runtime/engine/DeviceStatus.h"
#include "runtime/display/AnalogInputDisplayArea.h"
#include "runtime/io/OptionCard.h"
#include "runtime/io/RemoteIoRecords.h"
#include "blocks/BlockSupport.h"
#include "runtime/engine/BlockAdmission.h"
#include "runtime/system/DeviceTexts.h"
#include "support/FakeHost.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Fixture that joins the block loading of IoBlockTest with a fake host that records the window
// calls. The usual order is LoadCards, Init, ExchangeOptionCard, Calc: a slot counts as present
// only after an exchange, and writes to an absent card are dropped. Blocks 67 to 70 are slots 0 to
// 3, and slot s owns the input channels 6 + 2s and 7 + 2s, so block 68 is slot 1 with channels 8
// and 9.
class OptionCardTest : public IoBlockTest {
 protected:
  // Loads the blocks on a unit with option C and collects the cards.
  void LoadCards(const std::string& blocks) {
    // The option bit and the run switch must be set before ConfigureOptionCard: without the bit it
    // closes the window and collects no cards. The 7 is an arbitrary argument that a later test
    // finds again in the host's start call.
    Load(blocks);
    NvImage[NV_BOARD_OPTIONS] = BOARD_OPTION_C;
    Start();
    RunSwitch = SWITCH_RUN;
    ConfigureOptionCard(7);
  }
  static void SetChannel(int channel, std::uint16_t code, std::uint16_t failMode, float start, float end,
                         float substitute = 0.0f) {
    // Fills the channel's configuration directly, so that the conversion can be tested without a
    // loaded block.
    AnalogChannelConfig.inputType[channel] = code;
    AnalogChannelConfig.failMode[channel] = failMode;
    AnalogChannelConfig.rangeStart[channel] = start;
    AnalogChannelConfig.rangeEnd[channel] = end;
    AnalogChannelConfig.substituteValue[channel] = substitute;
  }
  // The words written to the window in the last exchange, by (position, channel).
  std::int32_t Written(int position, int channel) const {
    // The log keeps the writes of earlier exchanges as well, so the search runs from its end and
    // finds the newest one.
    for (auto it = fake_.host.optionCWrites.rbegin(); it != fake_.host.optionCWrites.rend(); ++it)
      if (std::get<0>(*it) == position && std::get<1>(*it) == channel) return std::get<2>(*it);
    // ASSERT macros cannot be used in a function that returns a value, so the failure is recorded
    // and 0 returned.
    ADD_FAILURE() << "nothing written to " << position << "." << channel;
    return 0;
  }
  // Built anew for each test, after the base class and destroyed before it, so call counts and
  // logs do not carry over.
  ScopedFakeHost fake_;
};

// ---- conversion -----------------------------------------------------------------

TEST_F(OptionCardTest, ScaleCardInputByCodeAndFailMode) {
  struct Case {
    std::uint16_t code, failMode;
    float x;
    bool fail, marked;
    float expected;
  };
  // A marked value is still in the sensor's unit and gets rescaled: 15 of 0..30 mV is one half,
  // hence 500 of 0..1000. On failure, mode 1 gives the upper end, 2 the lower end, 3 the
  // substitute, and 0 keeps the value.
  const Case cases[] = {
      {27, 0, 15.0f, false, true, 500.0f},  // 15 of 0..30 mV on a 0..1000 scale
      {27, 0, 15.0f, false, false, 15.0f},  // unmarked: already in the scale
      {2, 0, 15.0f, false, true, 15.0f},    // a thermocouple value is not rescaled
      {2, 1, 7.0f, true, false, 1350.0f},   // type K upscale
      {2, 2, 7.0f, true, false, -200.0f},   // downscale
      {2, 3, 7.0f, true, false, 42.0f},     // substitute value
      {2, 0, 7.0f, true, false, 7.0f},      // disabled: the value stays
      {15, 1, 7.0f, true, false, 1000.0f},  // a placeholder range: the channel's
      {51, 2, 7.0f, true, false, -200.0f},  // Pt100 100 has a range of its own
      {45, 1, 7.0f, true, true, 1000.0f},   // a code without range: the channel's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << " mode " << c.failMode);
    // The channel's 0..1000 and 42 differ from the sensors' own limits, so the result shows its
    // source: 1350 comes from the sensor's range, 1000 from the channel's.
    SetChannel(8, c.code, c.failMode, 0.0f, 1000.0f, 42.0f);
    ScaleCardInput(c.x, c.fail, c.marked, 8);
    EXPECT_FLOAT_EQ(AnalogInputValue[8], c.expected);
    EXPECT_EQ(AnalogInputFail[8], c.fail ? 1 : 0);
  }
  // Four slots with two channels each, from 6 on, make 6 to 13 the card channels; 5 and 14 are the
  // nearest numbers outside.
  ScaleCardInput(1.0f, false, false, 5);  // not a card channel
  ScaleCardInput(1.0f, false, false, 14);
  // A code without a sensor range yields null, so the pointer has to be tested before use.
  EXPECT_EQ(SensorRangeOf(73), nullptr);
  EXPECT_EQ(SensorRangeOf(41), nullptr);
  EXPECT_FLOAT_EQ(SensorRangeOf(20)->lower, -99.9f);
}

TEST_F(OptionCardTest, AnalogInputCardDecodesTheWindowWords) {
  // k1=2 selects type K and k2=1 the upscale mode, which is why failed words below end at 1350.
  LoadCards("67 TC_INP k1=2 k2=1");
  Init(67);
  struct Case {
    std::uint32_t word;
    float value;
    std::uint8_t fail;
  };
  const Case cases[] = {
      {0xC0000001u, 1350.0f, 1},  // -268435455 thousandths, failed: upscale of type K
      {0x8FFFFFFFu, -0.001f, 0},
      {VlEncodeAnalog(123.4f, false, false), 123.4f, 0},
      {0xFFFFFFFFu, 1350.0f, 1},  // any 32 bits: failure bit set
  };
  // The top bit counts as -2^28 and the low 28 bits are added: 0xC0000001 gives -268435456 + 1,
  // and 0x8FFFFFFF gives -268435456 + 268435455 = -1, which is -0.001 in thousandths.
  EXPECT_EQ(VlDecodeNumber(0xC0000001u), -268435455);
  EXPECT_TRUE(VlValueFailed(0xC0000001u));
  EXPECT_EQ(VlDecodeNumber(0x8FFFFFFFu), -1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    fake_.host.optionCInputs[{0, 0}] = static_cast<std::int32_t>(c.word);
    // The exchange alone decodes the word and stores value and failure for channel 6, slot 0
    // channel a; no Calc is needed.
    ExchangeOptionCard();
    EXPECT_FLOAT_EQ(AnalogInputValue[6], c.value);
    EXPECT_EQ(AnalogInputFail[6], c.fail);
  }
}

// ---- slots ------------------------------------------------------------------------

TEST_F(OptionCardTest, SlotServicesNeedAPresentCard) {
  // Enabled first, so that the missing card is the one reason left for the refused writes.
  OutputsEnabled = 1;
  WriteCardOutputs(0, 5, 6);
  WriteCardControl(0, 1, 1);
  EXPECT_EQ(OptionCardTable[0].outputA, 0u) << "no card marked";
  SetCardModule(0, MODULE_ANALOG_OUTPUT);
  WriteCardOutputs(0, 5, 6);
  EXPECT_EQ(OptionCardTable[0].outputB, 6u);
  OutputsEnabled = 0;
  WriteCardOutputs(0, 7, 8);
  EXPECT_EQ(OptionCardTable[0].outputA, 5u) << "outputs not enabled";
  // Unlike WriteCardOutputs, WriteCardValues does not depend on OutputsEnabled; it still gets its
  // values into the slot here.
  WriteCardValues(0, 7, 8);
  EXPECT_EQ(OptionCardTable[0].outputA, 7u);
  // Slot 1 has no module, so both setters have no effect and the reads give 0.
  SetCardInputBits(1, 3);
  SetCardStatus(1, 1);
  EXPECT_EQ(ReadCardInputBits(1), 0);
  EXPECT_EQ(ReadCardStatus(1), 0);
  // Slot numbers outside 0..3 must be harmless for setter and getters: the module reads as 0 and
  // the name as null.
  for (int bad : {-1, 4, 1000}) {
    SetCardModule(bad, 0x7FFF);
    EXPECT_EQ(ReadCardModule(bad), 0);
    EXPECT_EQ(GetCardName(bad), nullptr);
  }
  // The name needs only this first identification word, while the block type also depends on the
  // second.
  SetCardId(2, 0x6002);
  EXPECT_STREQ(GetCardName(2), "R_INP");
  EXPECT_EQ(GetCardBlockType(2), 0) << "the second identification word stays 0";
  EXPECT_EQ(GetCardState(-1), 1);
  EXPECT_EQ(IsCardControllerPresent(), 0);
}

TEST_F(OptionCardTest, AnAnalogInputSlotGetsItsChannelCodeAtTheStartPass) {
  SetCardModule(1, MODULE_ANALOG_INPUT);
  SetCardModule(2, MODULE_DIGITAL);
  // The start pass looks at the module of the slot before it sends anything: slot 1 gets the words
  // of channels 8 and 9, but the same code 27 on channel 10 stays unsent because slot 2 is
  // digital.
  AnalogChannelConfig.inputType[8] = 27;  // slot 1 channel a: code 3
  AnalogChannelConfig.inputType[9] = 52;  // slot 1 channel b: its cold-junction word
  AnalogChannelConfig.coldJunction[9] = 770;
  AnalogChannelConfig.inputType[10] = 27;  // slot 2 is no analog input card
  NvImage[NV_LINE_FREQUENCY] = 1;
  SetUpInputChannels();
  EXPECT_EQ(OptionCardTable[1].outputA, 3u);
  EXPECT_EQ(OptionCardTable[1].outputB, 770u);
  EXPECT_EQ(OptionCardTable[1].control1, 1);
  EXPECT_EQ(OptionCardTable[1].control2, 1);
  EXPECT_EQ(OptionCardTable[2].outputA, 0u);
  // Channel 9 belongs to slot 1, since (9 - 6) / 2 = 1; channel 5 lies below the card channels and
  // reads 0.
  EXPECT_EQ(ReadChannelModule(9), MODULE_ANALOG_INPUT);
  EXPECT_EQ(ReadChannelModule(5), 0);
}

// ---- exchange -------------------------------------------------------------------------

TEST_F(OptionCardTest, OutputCardsScaleWithoutClampingInTheWindow) {
  LoadCards("67 I_OUT k1=1 k2=2 x1=100.1 x2=100.2\n68 U_OUT k1=2 x1=100.3");
  Init(67);
  Init(68);
  OutputsEnabled = 1;
  ExchangeOptionCard();  // marks the slots present
  struct Case {
    float x;
    std::int32_t window;
    std::uint32_t word;
  };
  // Mode 1 puts 0..100 on 4000..20000, so 200 gives 4000 + 2 * 16000 = 36000. The window gets that
  // number in full, while the slot's own word stops at 32767.
  for (const Case& c : {Case{0.0f, 4000, 4000}, Case{100.0f, 20000, 20000}, Case{200.0f, 36000, 32767}}) {
    SCOPED_TRACE(c.x);
    SetSource({c.x, 0.0f});
    // Calc forms the output from the source and the exchange sends it, so both must run after each
    // SetSource.
    Calc(67);
    ExchangeOptionCard();
    EXPECT_EQ(Written(0, 0), c.window);
    EXPECT_EQ(OptionCardTable[0].outputA, c.word);
  }
  EXPECT_EQ(Written(0, 1), -20000) << "channel b in mode 2 at x0";
  EXPECT_EQ(Written(1, 0), -10000) << "U_OUT mode 2 at x0";
  EXPECT_EQ(Written(1, 1), 0) << "U_OUT mode 0, unconnected";
  EXPECT_EQ(GetDigitalOutput(67, 1), 0);

  // An empty range puts out the start of the scale; NaN sends 0.
  ASSERT_EQ(WriteFloat(67, 3051, 0.0f), 0);
  // Init takes over the float just written. The range is now 0..0, so a quotient over its width
  // cannot be formed and 50 yields the 4000 of the scale's start.
  Init(67);
  SetSource({50.0f, kNaN});
  Calc(67);
  ExchangeOptionCard();
  EXPECT_EQ(Written(0, 0), 4000);
  EXPECT_EQ(OptionCardTable[0].outputA, 4000u);
  EXPECT_EQ(Written(0, 1), 0);
  EXPECT_EQ(OptionCardTable[0].outputB, 0u);
}

TEST_F(OptionCardTest, DidoWritesStatesAndModesAndReadsInputs) {
  LoadCards("67 DIDO k5=1 k6=1 d1=100.1 d2=100.2\n68 DIDO k4=1 k6=1 d2=100.2");
  Init(67);
  Init(68);
  OutputsEnabled = 1;
  SetSource({}, {1, 0});
  // Presets the output so that a Calc without a present card can be seen to leave it alone. Output
  // 1 is 1 until the first exchange.
  SetDigitalOutput(67, 2, 1);
  Calc(67);
  EXPECT_EQ(GetDigitalOutput(67, 2), 1) << "before the first exchange z_a keeps its value";
  EXPECT_EQ(GetDigitalOutput(67, 1), 1);
  fake_.host.optionCInputs[{1, 0}] = 0xFFFFFF01;  // channel a input set; other bits ignored
  ExchangeOptionCard();
  // 1 and 2 are the states of a and b, 4 and 8 mark them as outputs. Block 67 drives both with a
  // on and b off, hence 1 + 4 + 8. Its input bits show the driven states, here 1 for a.
  EXPECT_EQ(Written(0, 0), 13) << "1 + 4 + 8";
  EXPECT_EQ(OptionCardTable[0].inputBits, 1);
  EXPECT_EQ(Written(1, 0), 2 + 8) << "b output, inverted 0 -> 1; a input";
  EXPECT_EQ(OptionCardTable[1].inputBits, 3);
  // A second Calc is needed to carry the input bits to the blocks' digital outputs and to fill
  // control1, which an absent card did not accept in the first one.
  Calc(67);
  Calc(68);
  EXPECT_EQ(OptionCardTable[0].control1, 1 + 4 + 8);
  EXPECT_EQ(GetDigitalOutput(67, 2), 1);
  EXPECT_EQ(GetDigitalOutput(67, 3), 0);
  EXPECT_EQ(GetDigitalOutput(68, 2), 1);
  EXPECT_EQ(GetDigitalOutput(68, 3), 1);
  EXPECT_EQ(GetDigitalOutput(67, 1), 0);

  // Outputs not enabled: the states last written stay.
  OutputsEnabled = 0;
  // With outputs enabled the swapped sources would give 2 + 4 + 8 = 14; the word must remain 13.
  SetSource({}, {0, 1});
  Calc(67);
  EXPECT_EQ(OptionCardTable[0].control1, 1 + 4 + 8);
}

TEST_F(OptionCardTest, WithoutTheOptionBitNothingIsExchanged) {
  // Does the steps of LoadCards by hand, because that helper sets the option bit which this test
  // needs cleared.
  Load("67 TC_INP\n68 I_OUT");
  Start();
  RunSwitch = SWITCH_RUN;
  NvImage[NV_BOARD_OPTIONS] = 0;
  ConfigureOptionCard(7);
  EXPECT_EQ(fake_.host.Calls("CloseOptionCSimulator"), 1);
  EXPECT_EQ(fake_.host.Calls("StartOptionCSimulator"), 0);
  ExchangeOptionCard();
  EXPECT_EQ(fake_.host.Calls("ReadOptionCChannel"), 0);
  EXPECT_EQ(fake_.host.Calls("WriteOptionCChannel"), 0);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(OptionCConfigRecord.cardType[s], 0);

  // A stop found by the exchange empties the configuration.
  NvImage[NV_BOARD_OPTIONS] = BOARD_OPTION_C;
  // With the bit set, the same blocks are collected after all, so the emptied entry below is the
  // effect of the stop and not of the first half of the test.
  ConfigureOptionCard(7);
  EXPECT_EQ(OptionCConfigRecord.cardType[0], 46);
  RunSwitch = SWITCH_STOP;
  ExchangeOptionCard();
  EXPECT_EQ(OptionCConfigRecord.cardType[0], 0);
  EXPECT_EQ(fake_.host.Calls("ReadOptionCChannel"), 0);
}

TEST_F(OptionCardTest, ConfigurationCollectsOnlyCardTypes) {
  // Block 68 is missing on purpose: its slot must stay empty with NO_CARD_REF, and the cards
  // behind it must not move up.
  LoadCards("67 TC_INP\n69 R_INP\n70 F_INP");
  ASSERT_EQ(fake_.host.optionCStarts.size(), 1u);
  const OptionCConfig& c = fake_.host.optionCStarts[0];
  EXPECT_EQ(c.cardType[0], 46);
  EXPECT_EQ(c.cardType[1], 0);
  EXPECT_EQ(c.cardType[2], 77);
  EXPECT_EQ(c.cardType[3], 76);
  EXPECT_EQ(c.cardRef[0], static_cast<std::uint32_t>(InstanceWord(67)));
  EXPECT_EQ(c.cardRef[1], NO_CARD_REF);
  EXPECT_EQ(c.cardBlock[3], 70);
  EXPECT_EQ(fake_.host.startedWith.back(), 7u);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(ReadCardModule(s), 0) << "cleared until the first exchange";
}

TEST_F(OptionCardTest, FrequencyCardTakesMarkedValuesWhole) {
  LoadCards("67 F_INP d1=100.1");
  Init(67);
  fake_.host.optionCInputs[{0, 0}] = static_cast<std::int32_t>(VlEncodeAnalog(2.5f, false, false));
  // A marked word is taken as a whole number: 7 arrives as 7.0, not as 0.007. The failure bit sets
  // the flag but leaves the value as it is.
  fake_.host.optionCInputs[{0, 1}] = static_cast<std::int32_t>(7u | VL_VALUE_MARKED | VL_VALUE_FAILURE);
  ExchangeOptionCard();
  EXPECT_FLOAT_EQ(AnalogInputValue[6], 2.5f);
  EXPECT_FLOAT_EQ(AnalogInputValue[7], 7.0f);
  EXPECT_EQ(AnalogInputFail[7], 1);
  EXPECT_EQ(ReadCardStatus(0), 1);
  // The digital source resets channel a alone; channel b still shows its 7.
  SetSource({}, {1});
  Calc(67);
  EXPECT_FLOAT_EQ(GetAnalogOutput(67, 1), 0.0f) << "reseta";
  EXPECT_EQ(GetDigitalOutput(67, 3), 1) << "z_a follows the channel";
  EXPECT_FLOAT_EQ(GetAnalogOutput(67, 2), 7.0f);
  EXPECT_EQ(GetDigitalOutput(67, 6), 1);
  // The set-up words reach a present card at the next init.
  Init(67);
  EXPECT_EQ(OptionCardTable[0].outputA, 25601u) << "Time 10 s, Func_a 1";
  EXPECT_EQ(OptionCardTable[0].control1, 0x33);
}

// ---- blocks ------------------------------------------------------------------------------

TEST_F(OptionCardTest, InputCardCorrectionAndSlotId) {
  // The correction maps two input points to two output points. For block 67 they are 0 to 10 and
  // 100 to 110, a gain of 1 and an offset of 10, so 50 becomes 60.
  LoadCards("67 TC_INP k3=1 f2=10 f4=110\n68 U_INP k3=1 f3=0 f4=50");
  Init(67);
  Init(68);
  // Written straight into the channels without an exchange, so the values get corrected although
  // no card is present yet.
  AnalogInputValue[6] = 50.0f;
  AnalogInputValue[8] = 50.0f;
  Calc(67);
  Calc(68);
  EXPECT_FLOAT_EQ(GetAnalogOutput(67, 1), 60.0f);
  EXPECT_FLOAT_EQ(GetAnalogOutput(68, 1), 50.0f) << "equal input points: gain 1, offset 0";
  EXPECT_EQ(GetDigitalOutput(67, 1), 1) << "no card yet";
  ExchangeOptionCard();
  Calc(67);
  EXPECT_EQ(GetDigitalOutput(67, 1), 0);
  EXPECT_EQ(AnalogChannelConfig.inputType[8], 70);
  EXPECT_EQ(AnalogChannelConfig.inputType[7], 2);
}

TEST_F(OptionCardTest, CardParaWrites) {
  LoadCards("67 TC_INP\n68 DIDO\n69 I_OUT\n70 R_INP");
  struct Case {
    std::int16_t block, code, value;
    std::uint8_t result;
  };
  // The rows build on each other: R_INP first accepts Mode 2 (code 3008), then the potentiometer
  // type 13 puts Mode back to 0, and after that Mode 1 is refused.
  const Case cases[] = {
      {67, 3000, 15, 'l'}, {67, 3000, 27, 0}, {67, 3005, 31, 0},  {67, 3005, 32, 'l'},
      {67, 3001, 4, 'l'},  {68, 3004, 1, 0},  {68, 3005, 2, 'l'}, {70, 500, 1, 0},
      {70, 501, 2, 'l'},   {70, 3008, 2, 0},  {70, 3000, 13, 0},  // a potentiometer: the stored Mode 2 goes back to 0
      {70, 3008, 1, 'l'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.block << " " << c.code << "=" << c.value);
    EXPECT_EQ(WriteInt(c.block, c.code, c.value), c.result);
  }
  // Code 3000 + n addresses integer n + 1, so 3008 is the ninth.
  EXPECT_EQ(GetNewIntConfig(70, 9), 0);
  // DIDO refuses a single float write. In the write-all requests a surplus float gives 'z' for
  // both blocks; without floats DIDO answers 'y', while I_OUT accepts the empty request.
  EXPECT_EQ(WriteFloat(68, 3050, 1.0f), 'l');
  EXPECT_EQ(WriteMulti(68, 4000, {}, {}), 'y');
  EXPECT_EQ(WriteMulti(68, 4000, {1}, {}), 'y');
  EXPECT_EQ(WriteMulti(68, 4000, {}, {1.0f}), 'z');
  EXPECT_EQ(WriteMulti(69, 4000, {}, {}), 0);
  EXPECT_EQ(WriteMulti(69, 4000, {}, {1.0f}), 'z');
  ParamRequest r{};
  r.block = 70;
  // A negated code reads the parameter instead of writing it. The value is still 0, as the write
  // of 2 to code 501 was refused.
  r.code = -501;
  std::uint16_t out = 0;
  EXPECT_EQ(Para(r, &out), 0);
  EXPECT_EQ(out, 2);
  EXPECT_EQ(le::LoadI16(r.data, 0), 0);
  // 4010 judges Mode by the request's own types.
  std::uint16_t index = 0;
  EXPECT_EQ(
      WriteMulti(70, 4010, {10, 1, 0, 1, 0, 1, 0, 1, 2}, {0, 100, 0, 0.5f, 0, 100, 0, 100, 0, 0.5f, 0, 100}, &index),
      'l');
  // Counted from 1: the ninth integer, Mode 2, does not go with the potentiometer type 10 at the
  // head of the same request.
  EXPECT_EQ(index, 9);
  EXPECT_EQ(GetNewIntConfig(70, 1), 13) << "a refused write-all leaves the earlier write";
  // Accepted although the stored type is still 13, because this request brings type 0 along with
  // Mode 2.
  EXPECT_EQ(WriteMulti(70, 4010, {0, 1, 0, 1, 0, 1, 0, 1, 2}, {0, 100, 0, 0.5f, 0, 100, 0, 100, 0, 0.5f, 0, 100}), 0);
}

TEST_F(OptionCardTest, ResistanceCardChannelsFollowTheConductors) {
  LoadCards("67 R_INP k9=2\n68 R_INP k1=3 k5=12");
  Init(67);
  Init(68);
  // A four-conductor sensor uses both channels of the slot, so both carry the same word, and
  // output 2 of the block stays 0.
  EXPECT_EQ(AnalogChannelConfig.coldJunction[6], 770) << "Pt100 850, four conductors";
  EXPECT_EQ(AnalogChannelConfig.coldJunction[7], 770);
  EXPECT_EQ(AnalogChannelConfig.inputType[7], 50);
  EXPECT_EQ(AnalogChannelConfig.coldJunction[8], 256 + 1);
  // The channel code is the block's type number plus 50: type 12 gives 62, and type 0 gives 50.
  EXPECT_EQ(AnalogChannelConfig.inputType[9], 62);
  EXPECT_EQ(AnalogChannelConfig.coldJunction[9], 256 + 1);
  EXPECT_EQ(BlockInstanceTable[67].displayArea, nullptr) << "no calibration with four conductors";
  Calc(67);
  EXPECT_EQ(GetDigitalOutput(67, 6), 1);
  EXPECT_FLOAT_EQ(GetAnalogOutput(67, 2), 0.0f);
}

TEST_F(OptionCardTest, ResistanceCardPotentiometerAndCalibration) {
  LoadCards("67 R_INP k1=10 c5=10 c6=110\n68 R_INP k1=2 k5=10 c11=5 c12=5");
  Init(67);
  Init(68);
  AnalogInputValue[6] = 50.0f;
  AnalogInputValue[9] = 50.0f;
  Calc(67);
  Calc(68);
  EXPECT_FLOAT_EQ(GetAnalogOutput(67, 1), 50.0f);
  // With c11 equal to c12 there is no span to divide by, so the output shows 999999 and digital
  // output 6 reports the failure.
  EXPECT_FLOAT_EQ(GetAnalogOutput(68, 2), 999999.0f) << "equal calibration points";
  EXPECT_EQ(GetDigitalOutput(68, 6), 1);

  // "Set Dif" on the Pt1000 channel stores 10 x the channel's entry.
  unsigned char* priv = nullptr;
  std::uint16_t count = 0;
  ASSERT_TRUE(GetPrivateWords(68, &priv, &count));
  // The display area starts 16 bytes into the block's private memory, and the 32-bit number of the
  // displayed channel follows right behind it.
  const AnalogInputDisplayArea area{priv + 16};
  ASSERT_EQ(BlockInstanceTable[68].displayArea, area.p);
  EXPECT_EQ(area.TemperatureSensor(), 1);
  AnalogChannelConfig.externalColdJunction[8] = 1.5f;
  // The command takes effect in Calc only once its commit flag is set. Calc then stores 10 * 1.5 =
  // 15 in both the active and the new configuration, and clears the flag so that it runs once.
  area.Calibration().SetValue(CAL_SET_DIFFERENCE);
  area.Calibration().SetCommitted(1);
  Calc(68);
  EXPECT_FLOAT_EQ(GetFloatConfig(68, 5), 15.0f);
  EXPECT_FLOAT_EQ(GetNewFloatConfig(68, 5), 15.0f);
  EXPECT_EQ(area.Calibration().Value(), CAL_DIFFERENCE_DONE);
  EXPECT_EQ(area.Calibration().Committed(), 0);

  // Values that are no number or lie outside 0..999999 are not stored.
  for (float r : {kNaN, -1.0f, 2e6f, std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(r);
    AnalogChannelConfig.externalColdJunction[8] = r;
    area.Calibration().SetValue(CAL_SET_START);
    area.Calibration().SetCommitted(1);
    Calc(68);
    EXPECT_FLOAT_EQ(GetFloatConfig(68, 5), 15.0f);
    EXPECT_EQ(area.Calibration().Value(), CAL_SET_START) << "the command stays";
    EXPECT_EQ(area.Calibration().Committed(), 0);
  }

  // Choosing channel b shows the potentiometer.
  area.Channel().SetValue(1);
  area.Channel().SetCommitted(1);
  Calc(68);
  EXPECT_EQ(le::LoadU32(priv, 16 + analog_input_area::kSize), 1u);
  EXPECT_EQ(area.TemperatureSensor(), 0);
  EXPECT_FLOAT_EQ(area.X100().Value(), 100.0f);
  EXPECT_EQ(area.Channel().Committed(), 0);
}

TEST_F(OptionCardTest, ResistanceCardSteppingFunctions) {
  LoadCards("67 R_INP k5=10");
  Init(67);
  unsigned char* priv = nullptr;
  std::uint16_t count = 0;
  ASSERT_TRUE(GetPrivateWords(67, &priv, &count));
  const AnalogInputDisplayArea area{priv + 16};
  // The stepping functions take the block number and the present command and return the one to
  // show next.
  const EnumStepFn prev = area.Calibration().Previous();
  const EnumStepFn next = area.Calibration().Next();
  ASSERT_NE(prev, nullptr);
  ASSERT_NE(next, nullptr);
  struct Step {
    std::int16_t from, prevA, nextA;
  };
  // Channel a is a Pt100; channel b a potentiometer.
  const Step onA[] = {{0, 0, 1}, {1, 0, 1}, {2, 0, 3}, {3, 2, 3}, {4, 0, 0}, {6, 0, 0}, {-5, 0, 0}};
  for (const Step& s : onA) {
    EXPECT_EQ(prev(67, s.from), s.prevA) << s.from;
    EXPECT_EQ(next(67, s.from), s.nextA) << s.from;
  }
  // The functions read the displayed channel from the private memory. With b chosen, a
  // potentiometer, the step from 0 skips 1 and goes to 2.
  le::StoreU32(priv, 16 + analog_input_area::kSize, 1);
  EXPECT_EQ(next(67, 0), 2);
  EXPECT_EQ(next(67, 1), 2);
  EXPECT_EQ(area.Channel().Previous()(67, 1), 0);
  EXPECT_EQ(area.Channel().Next()(67, 0), 1);
}

TEST_F(OptionCardTest, CatalogueRows) {
  struct Row {
    int type;
    const char* name;
    std::uint16_t size, M, group;
  };
  const Row rows[] = {{46, "TC_INP", 131, 8, 106}, {78, "U_INP", 115, 8, 106}, {76, "F_INP", 59, 9, 106},
                      {47, "I_OUT", 49, 0, 107},   {48, "U_OUT", 49, 0, 107},  {49, "DIDO", 43, 0, 107},
                      {77, "R_INP", 211, 68, 106}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const BlockTypeRow& row = BlockTypeTable[r.type];
    ASSERT_NE(row.tmpl, nullptr);
    EXPECT_EQ(row.tmpl->size, r.size);
    EXPECT_EQ(row.tmpl->M, r.M);
    EXPECT_EQ(row.T, 1);
    EXPECT_EQ(row.tmpl->N, 0);
    EXPECT_EQ(row.group, r.group);
    // The seven card types share the key 1.
    EXPECT_EQ(row.fixedKey, 1);
    EXPECT_GE(row.cost, 1);
    EXPECT_LE(row.cost, 115);
    EXPECT_EQ(std::string(row.tmpl->texts, 16).substr(0, std::strlen(r.name)), r.name);
    EXPECT_STREQ(FindCardType(r.type)->name, r.name);
    // Probes beyond both ends of the range: exactly 67 to 70, one number for each slot, are
    // admitted for each card type.
    for (int b = 60; b <= 75; ++b) EXPECT_EQ(CheckBlockNumberAllowed(b, r.type), b >= 67 && b <= 70) << b;
    EXPECT_NE(ElementLabelBase[r.type], 0);
  }
}

}  // namespace
