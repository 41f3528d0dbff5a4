// The remote-I/O module blocks VL_DI, VL_DO, VL_AI, VL_AO, VL_AI+ and VL_DMS.
//
// The fixture places a C_VL5x coupler at 21 and drives a module block
// through the coupler states by writing the slot record as the coupler
// would: restart (1), reading the module types (2), download (4) with the
// module code, variant and position the node reported, then the cyclic
// exchange (7).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "CanBlockFixture.h"
#include "blocks/AinpCommon.h"
#include "runtime/io/Couplers.h"
#include "runtime/system/DeviceTexts.h"
#include "runtime/display/AnalogInputDisplayArea.h"
#include "runtime/io/RemoteIoRecords.h"
#include "runtime/io/VlSlotRecord.h"
#include "support/FakeHost.h"
#include "interfaces/Vl500Protocol.h"

// Declared at global scope because a declaration inside the anonymous namespace below would name
// different functions with internal linkage. The stepping test calls them through EnumStepFn.
std::int16_t VlAiPlusChannelPrevious(std::int16_t block, std::int16_t value);
std::int16_t VlAiPlusChannelNext(std::int16_t block, std::int16_t value);

namespace {
constexpr int VL_DI = 15, VL_DO = 16, VL_AI = 17, VL_AO = 18, VL_AI_PLUS = 19, VL_DMS = 22;
constexpr std::int16_t COUPLER = 21;
// Numbers of the digital outputs the module blocks share: engineering error, wrong module in the
// slot, and values valid. In the digital and VL_AI blocks the channel outputs follow from 4.
enum : std::uint8_t { ET_ERR = 1, SLOTID = 2, VALID = 3 };

// Expected catalogue entry of one module type. The size counts 16-bit words, so an instance takes
// twice as many bytes.
struct ModuleRow {
  int type;
  const char* name;
  std::uint16_t size, M, cost, group;
};
constexpr ModuleRow Modules[] = {
    {VL_DI, "VL_DI", 65, 10, 2, 19},   {VL_DO, "VL_DO", 125, 22, 2, 19},         {VL_AI, "VL_AI", 208, 92, 10, 0},
    {VL_AO, "VL_AO", 135, 44, 13, 19}, {VL_AI_PLUS, "VL_AI+", 407, 223, 10, 19}, {VL_DMS, "VL_DMS", 223, 97, 10, 19},
};

// Byte offset of the request list in each type's private words.
std::uint32_t ListOffset(int type) {
  // Each type keeps its own data in front of the list. With a wrong offset Entries would take
  // unrelated bytes for the count.
  switch (type) {
    case VL_AI: return 38;
    case VL_AO: return 38;
    case VL_AI_PLUS: return 134;
    case VL_DMS: return 22;
    default: return 6;
  }
}

// Decoded copy of one request: what to send, to which object and sub-index, and whether it is
// waiting (send) or finished (done).
struct Entry {
  std::uint8_t send, done, sub;
  std::uint16_t object, size;
  std::uint32_t data;
};

class VlModuleTest : public CanBlockFixture {
 protected:
  // The coupler is initialised before a test wires a module to it, as the modules find their slot
  // record through the coupler's analog outputs.
  void SetUp() override {
    CanBlockFixture::SetUp();
    Place(14, COUPLER);
    Init(COUPLER);
  }

  // Points into the live record, so a write through it is what the block sees in its next Calc.
  static unsigned char* Slot(int n) { return VlSlotRecordOf(COUPLER, n); }

  // A module block of type at block, its slot input wired to "Slot n".
  void PlaceModule(int type, std::int16_t block, int n) {
    Place(type, block);
    WireAnalog(block, 1, COUPLER, static_cast<std::uint16_t>(n));
  }

  // The coupler restarts, reads the node and starts the download with the
  // module the node reports in slot n; one calc of the block per state.
  static void Judge(std::int16_t block, int n, std::uint8_t code, std::uint8_t variant = 2, std::uint8_t position = 1) {
    // The order matters: state 1 marks the requests for sending, and state 4 makes the block
    // compare the reported module with its configuration. Code, variant and position must
    // therefore be in the record before the last Calc.
    unsigned char* r = Slot(n);
    r[VL_SLOT_STATE] = 1;
    Calc(block);
    r[VL_SLOT_STATE] = 2;
    Calc(block);
    r[VL_SLOT_MODULE_CODE] = code;
    r[VL_SLOT_VARIANT] = variant;
    r[VL_SLOT_POSITION] = position;
    r[VL_SLOT_STATE] = 4;
    Calc(block);
  }
  // The coupler runs its cyclic exchange and serves the slot.
  static void Run(std::int16_t block, int n, int cycles = 2) {
    // Call it after Judge, since a block that has not accepted its module keeps its outputs at 0
    // here.
    Slot(n)[VL_SLOT_STATE] = 7;
    Slot(n)[VL_SLOT_VALID] = 1;
    Calc(block, cycles);
  }
  static void SetInput(int n, int k, std::int16_t raw) {
    // Channels count from 1 and take two bytes each, so channel 3 lies 4 bytes into the inputs.
    le::StoreI16(Slot(n), VL_SLOT_INPUTS + 2u * static_cast<std::uint32_t>(k - 1), raw);
  }
  static std::int16_t Output(int n, int k) {
    return le::LoadI16(Slot(n), VL_SLOT_OUTPUTS + 2u * static_cast<std::uint32_t>(k - 1));
  }

  // Returns a snapshot, so it has to be called again after a Calc to see changed flags or data.
  static std::vector<Entry> Entries(std::int16_t block) {
    const unsigned char* w = PrivateWordsOf(block);
    const std::uint32_t list = ListOffset(BlockTypeOf(block));
    std::vector<Entry> out;
    // The list starts with a 16-bit count, followed by entries of 12 bytes: send, done, sub-index,
    // object at 3, size at 5 and data at 8. Byte 7 is not read.
    for (int i = 0; i < le::LoadI16(w, list); ++i) {
      const unsigned char* e = w + list + 2 + 12u * static_cast<std::uint32_t>(i);
      out.push_back({e[0], e[1], e[2], le::LoadU16(e, 3), le::LoadU16(e, 5), le::LoadU32(e, 8)});
    }
    return out;
  }
};

using ModuleCatalogue = VlModuleTest;
}  // namespace

TEST_F(ModuleCatalogue, RowsTemplatesAndDefaults) {
  std::int16_t b = 100;
  for (const ModuleRow& m : Modules) {
    SCOPED_TRACE(m.name);
    const BlockTypeRow& r = BlockTypeTable[m.type];
    ASSERT_NE(r.tmpl, nullptr);
    EXPECT_EQ(r.tmpl->size, m.size);
    // The size stored in the template must agree with the one computed from its parts.
    EXPECT_EQ(TemplateSizeWords(*r.tmpl), m.size);
    EXPECT_EQ(r.tmpl->M, m.M);
    EXPECT_EQ(r.cost, m.cost);
    EXPECT_EQ(r.group, m.group);
    EXPECT_EQ(r.fixedKey, 0);
    EXPECT_EQ(r.allowed[0].lo, 100);
    EXPECT_EQ(r.allowed[0].hi, 450);
    // Template names fill 16 characters padded with blanks, so the expected name is padded before
    // the comparison.
    std::string name(m.name);
    name.resize(16, ' ');
    EXPECT_EQ(std::string(r.tmpl->texts, 16), name);
    Place(m.type, b);
    // The values right after Place are the defaults, and each must pass the limit check that
    // belongs to it.
    for (std::uint8_t n = 1; n <= r.F; ++n)
      EXPECT_TRUE(CheckFloatLimits(GetFloatParam(b, n), r.descriptors->floatParams[n - 1], b)) << "F" << int(n);
    for (std::uint8_t n = 1; n <= r.K; ++n)
      EXPECT_TRUE(CheckIntLimits(GetIntConfig(b, n), r.descriptors->intConfig[n - 1], b)) << "K" << int(n);
    for (std::uint8_t n = 1; n <= r.C; ++n)
      EXPECT_TRUE(CheckFloatLimits(GetFloatConfig(b, n), r.descriptors->floatConfig[n - 1], b)) << "C" << int(n);
    // No slot is wired here, so this shows that a block without a module gets through Init and
    // three cycles.
    Init(b);
    Calc(b, 3);
    ++b;
  }
}

// ---- the mechanism ------------------------------------------------------------------------

TEST_F(VlModuleTest, ClaimsItsSlotAndHandsItsListToTheCoupler) {
  PlaceModule(VL_DI, 100, 3);
  SetNewIntConfig(100, 2, 1);  // "Inv 1"
  SetNewIntConfig(100, 9, 1);  // "Inv 8"
  Init(100);
  EXPECT_EQ(GetDigitalOutput(100, ET_ERR), 0);
  EXPECT_EQ(Slot(3)[VL_SLOT_CLAIMED], 1);
  std::int16_t count = 0;
  // The record stores a 32-bit reference instead of a pointer. Resolving it must lead back to the
  // block's list and its count.
  const unsigned char* list = VlRequestList(le::LoadU32(Slot(3), VL_SLOT_PARAM_LIST), &count);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(count, 1);
  const std::vector<Entry> e = Entries(100);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].object, 0x6002);
  EXPECT_EQ(e[0].size, 1);
  // Each inversion setting is one bit of a single byte: channel 1 gives 0x01 and channel 8 gives
  // 0x80, together 0x81.
  EXPECT_EQ(e[0].data, 0x81u);
  // Nothing is marked for sending yet, because the coupler has not gone through its restart state.
  EXPECT_EQ(e[0].send, 0);
  EXPECT_EQ(le::LoadI16(PrivateWordsOf(100), 0), COUPLER);
  EXPECT_EQ(le::LoadI16(PrivateWordsOf(100), 2), 101);  // slot 3 at word 47 + 54
}

TEST_F(VlModuleTest, ASecondBlockOnTheSameSlotIsAnEngineeringError) {
  PlaceModule(VL_DI, 100, 1);
  PlaceModule(VL_DI, 101, 1);
  // The first Init claims the slot and keeps it; the second finds the claim set and reports the
  // error.
  Init(100);
  Init(101);
  EXPECT_EQ(GetDigitalOutput(100, ET_ERR), 0);
  EXPECT_EQ(GetDigitalOutput(101, ET_ERR), 1);
}

TEST_F(VlModuleTest, LocatorsThatNameNoSlotRecordAreRefused) {
  // 21..25 may hold other types: a CSEND at 23 must stay untouched.
  Place(57, 23);
  // Copies the whole instance, two bytes per word of the template size, to prove later that no
  // locator made a block write into it.
  std::vector<unsigned char> before(InstanceBytes(23), InstanceBytes(23) + 2 * BlockRow(23)->tmpl->size);
  // A locator is the coupler's block number times 1000 plus the word offset of the record, which
  // is 47 + 27 * (n - 1). Slot 1 of block 21 is thus 21047. 21048 misses the start of a record,
  // and 21290 would be a tenth slot, past the last one at 21263.
  struct Case {
    const char* what;
    float locator;
  } cases[] = {{"a constant", 21500.0f},        {"inside a record", 21048.0f}, {"past the records", 21290.0f},
               {"no coupler at 24", 24047.0f},  {"a CSEND at 23", 23047.0f},   {"a CSEND's later slot", 23074.0f},
               {"not a number", std::nanf("")}, {"block 20", 20047.0f}};
  std::int16_t b = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Place(VL_DI, b);
    FeedAnalog(b, 1, c.locator);
    Init(b);
    EXPECT_EQ(GetDigitalOutput(b, ET_ERR), 1);
    // A refused block still runs its cycles, and these must neither report valid values nor touch
    // foreign memory.
    Calc(b, 3);
    EXPECT_EQ(GetDigitalOutput(b, VALID), 0);
    ++b;
  }
  EXPECT_EQ(std::memcmp(before.data(), InstanceBytes(23), before.size()), 0);
  Place(VL_DI, 120);
  Init(120);  // unconnected
  EXPECT_EQ(GetDigitalOutput(120, ET_ERR), 1);
}

TEST_F(VlModuleTest, AWrongModuleSendsNothingAndExchangesNothing) {
  PlaceModule(VL_DI, 100, 1);
  SetNewIntConfig(100, 1, 1);  // "VL 542" (code 6)
  Init(100);
  Judge(100, 1, 2);
  EXPECT_EQ(GetDigitalOutput(100, SLOTID), 1);
  EXPECT_EQ(Slot(1)[VL_SLOT_ACCEPTANCE], 2);
  // The requests stay unsent although Judge went through the restart state, which marks them for a
  // module that matches.
  EXPECT_EQ(Entries(100)[0].send, 0);
  // With each input bit set, outputs that stay 0 prove the exchange is blocked and not merely
  // idle.
  Slot(1)[VL_SLOT_INPUTS] = 0xFF;
  Run(100, 1);
  EXPECT_EQ(GetDigitalOutput(100, VALID), 0);
  for (std::uint8_t k = 4; k <= 11; ++k) EXPECT_EQ(GetDigitalOutput(100, k), 0);
}

TEST_F(VlModuleTest, DigitalInputsFollowTheRecordAfterAMatch) {
  PlaceModule(VL_DI, 100, 2);
  Init(100);
  Judge(100, 2, 2, 2, 3);
  EXPECT_EQ(GetDigitalOutput(100, SLOTID), 0);
  EXPECT_EQ(Slot(2)[VL_SLOT_ACCEPTANCE], 1);
  EXPECT_EQ(Entries(100)[0].send, 1);  // marked when the coupler restarted
  // The sub-index is the position the node reported, filled in during the download.
  EXPECT_EQ(Entries(100)[0].sub, 3);
  // Bits 0 and 2 are set, so channels 1 and 3 must read 1.
  Slot(2)[VL_SLOT_INPUTS] = 0x05;
  Run(100, 2);
  EXPECT_EQ(GetDigitalOutput(100, VALID), 1);
  const std::uint16_t expected[8] = {1, 0, 1, 0, 0, 0, 0, 0};
  for (std::uint8_t k = 0; k < 8; ++k) EXPECT_EQ(GetDigitalOutput(100, 4 + k), expected[k]) << int(k);
  // A restart of the coupler marks the entries to be sent again.
  PrivateWordsOf(100)[6 + 2] = 0;  // send flag cleared as the coupler does
  Slot(2)[VL_SLOT_STATE] = 1;
  Calc(100, 2);
  EXPECT_EQ(Entries(100)[0].send, 1);
}

TEST_F(VlModuleTest, DigitalOutputsWriteTheirByte) {
  // Each channel has three settings in a row: inversion at 2 + 3 * (k - 1), then failure mode,
  // then failure state. Channel 3's inversion is number 8, and channel 8's failure state is number
  // 25.
  PlaceModule(VL_DO, 100, 1);
  SetNewIntConfig(100, 2 + 3 * 2, 1);  // "Inv 3"
  SetNewIntConfig(100, 3, 1);          // "FMode1"
  SetNewIntConfig(100, 4 + 3 * 7, 1);  // "FStat8"
  Init(100);
  const std::vector<Entry> e = Entries(100);
  // Each kind of setting is gathered into one byte and sent as one request, with channel k in bit
  // k - 1: 0x04 for channel 3, 0x80 for channel 8.
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].object, 0x6202);
  EXPECT_EQ(e[0].data, 0x04u);
  EXPECT_EQ(e[1].object, 0x6206);
  EXPECT_EQ(e[1].data, 0x01u);
  EXPECT_EQ(e[2].object, 0x6207);
  EXPECT_EQ(e[2].data, 0x80u);
  FeedDigital(100, 3, 1);               // "do 3"
  Slot(1)[VL_SLOT_OUTPUTS + 1] = 0x5A;  // the high byte is not the module's
  Judge(100, 1, 1);
  Calc(100);
  // Output 3 gives 0x04 in the low byte although it is set to be inverted: the inversion goes to
  // the node as a request and is not applied here. The high byte must survive the write.
  EXPECT_EQ(Output(1, 1), 0x5A04);  // written in the download state already
  // Status words: "VL 551" serves two outputs per word.
  le::StoreU16(Slot(1), VL_SLOT_STATUS + 2, 1);
  Run(100, 1);
  // The second status word covers outputs 3 and 4, so both report the failure.
  const std::uint16_t fails[8] = {0, 0, 1, 1, 0, 0, 0, 0};
  for (std::uint8_t k = 0; k < 8; ++k) EXPECT_EQ(GetDigitalOutput(100, 4 + k), fails[k]) << int(k);
}

// ---- VL_AI ------------------------------------------------------------------------------

TEST_F(VlModuleTest, AnalogInputConversions) {
  // The raw span depends on the sensor code: 16000 for 51, 20000 for 52, 10000 for 40 and 41. So
  // 8000 on code 51 is half of 0..100, and -25536 / 16000 * 100 = -159.6 is not clamped. Codes 2
  // and 6 ignore the scale and count tenths, 1234 giving 123.4; code 6 with unit 1 adds 2000.
  struct Case {
    std::int16_t mtyp, code, unit;
    float x0, x100;
    std::int16_t raw;
    float value;
  } cases[] = {
      {0, 51, 0, 0, 100, 8000, 50.0f},     {0, 51, 0, 0, 100, 16000, 100.0f}, {1, 41, 0, -100, 100, -10000, -100.0f},
      {1, 41, 0, -100, 100, 0, 0.0f},      {6, 2, 0, 0, 100, 1234, 123.4f},   {6, 6, 1, 0, 100, 1234, 2123.4f},
      {6, 2, 1, 0, 100, 1234, 123.4f},     {1, 40, 0, 0, 50, 5000, 25.0f},    {2, 52, 0, 0, 200, 10000, 100.0f},
      {0, 51, 0, 0, 100, -25536, -159.6f},
  };
  std::int16_t b = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << " raw " << c.raw);
    ASSERT_TRUE(Slot(1) != nullptr);
    // The block of the previous round still claims the slot, and without this the new one would
    // end in an engineering error.
    Slot(1)[VL_SLOT_CLAIMED] = 0;
    PlaceModule(VL_AI, b, 1);
    SetNewIntConfig(b, 1, c.mtyp);
    SetNewIntConfig(b, 2, c.code);
    SetNewIntConfig(b, 3, c.unit);
    SetNewFloatConfig(b, 2, c.x0);
    SetNewFloatConfig(b, 3, c.x100);
    Init(b);
    Judge(b, 1, static_cast<std::uint8_t>(VlModuleCodeFor(VL_AI, c.mtyp)));
    SetInput(1, 1, c.raw);
    // Bit 0 marks channel 1 as failed. The converted value must still appear next to the fail
    // output.
    Slot(1)[VL_SLOT_FAIL] = 1;
    Run(b, 1);
    EXPECT_NEAR(GetAnalogOutput(b, 1), c.value, 1e-4);
    EXPECT_EQ(GetDigitalOutput(b, 4), 1);  // "fail 1"
    ++b;
  }
}

TEST_F(VlModuleTest, AnalogInputRequestList) {
  // Sensor codes sit at 2k, units at 2k + 1 and the downscale choices from 10 on, each for channel
  // k.
  PlaceModule(VL_AI, 100, 1);
  SetNewIntConfig(100, 1, 6);  // "VL 524-1"
  SetNewIntConfig(100, 2, 2);  // channel 1 type K in degF, downscale
  SetNewIntConfig(100, 3, 1);
  SetNewIntConfig(100, 10, 1);
  SetNewIntConfig(100, 4, 30);  // channel 2 PT100 in K
  SetNewIntConfig(100, 5, 2);
  SetNewIntConfig(100, 6, 40);  // channels 3, 4 at codes the model does not allow, as stored
  SetNewIntConfig(100, 8, 51);
  SetNewFloatConfig(100, 1, 0.0f);  // "Tf 1"
  Init(100);
  const std::vector<Entry> e = Entries(100);
  // A temperature channel needs three requests, for sensor, unit and filter; the others have no
  // unit. That makes 3 + 3 + 2 + 2 = 10.
  ASSERT_EQ(e.size(), 10u);
  // The sensor word is the code itself, with 0x2000 added for downscale: code 2 gives 0x2002 and
  // code 30 gives 0x001E. A filter time of 0 is sent as 255, the default as 42.
  const Entry expected[10] = {
      {0, 0, 0, 0x6110, 2, 0x2002}, {0, 0, 0, 0x6131, 2, 0x3020}, {0, 0, 0, 0x5100, 1, 255},
      {0, 0, 0, 0x6110, 2, 0x001E}, {0, 0, 0, 0x6131, 2, 0x3030}, {0, 0, 0, 0x5100, 1, 42},
      {0, 0, 0, 0x6110, 2, 0x0028}, {0, 0, 0, 0x5100, 1, 42},     {0, 0, 0, 0x6110, 2, 0x0033},
      {0, 0, 0, 0x5100, 1, 42},
  };
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(e[i].object, expected[i].object);
    EXPECT_EQ(e[i].size, expected[i].size);
    EXPECT_EQ(e[i].data, expected[i].data);
  }
  // Variant 0: the fail bit of 0x6110 becomes 0x40 from code 31 on; the
  // entries of channel k take position + k - 1.
  Judge(100, 1, 8, 0, 5);
  // With variant 0 channel 1 loses its 0x2000, and channel 3 at code 40 (0x28) gets 0x4000. Entry
  // 4 belongs to channel 2 and entry 9 to channel 4, hence sub-indexes 6 and 8 from position 5.
  const std::vector<Entry> j = Entries(100);
  EXPECT_EQ(j[0].data, 0x0002u);
  EXPECT_EQ(j[3].data, 0x001Eu);
  EXPECT_EQ(j[6].data, 0x4028u);
  EXPECT_EQ(j[0].sub, 5);
  EXPECT_EQ(j[4].sub, 6);
  EXPECT_EQ(j[9].sub, 8);
}

TEST_F(VlModuleTest, TwoChannelModelsServeOnlyTwoChannels) {
  PlaceModule(VL_AI, 100, 1);
  SetNewIntConfig(100, 1, 7);  // "VL 524-0"
  for (int k = 1; k <= 4; ++k) SetNewIntConfig(100, static_cast<std::uint8_t>(2 * k), k <= 2 ? 1 : 0);
  Init(100);
  // Two channels with three requests each; channels 3 and 4 add none.
  EXPECT_EQ(Entries(100).size(), 6u);
  Judge(100, 1, 14);
  // Channels 3 and 4 get raw values as well, so their zeros below show that the block ignores
  // them.
  for (int k = 1; k <= 4; ++k) SetInput(1, k, 500);
  Run(100, 1);
  EXPECT_FLOAT_EQ(GetAnalogOutput(100, 2), 50.0f);
  EXPECT_EQ(GetAnalogOutput(100, 3), 0.0f);
  EXPECT_EQ(GetAnalogOutput(100, 4), 0.0f);
}

// A model may accept more than one module code, as model 0 does with 4 and 11. The variant counts
// too: variant 20, which the VL_DMS tests use, makes codes 8 and 14 unfit for VL_AI. Model 9,
// beyond the models 0 to 7, still accepts code 4.
TEST_F(VlModuleTest, AnalogInputJudgement) {
  struct Case {
    std::int16_t mtyp;
    std::uint8_t code, variant;
    std::uint16_t slotid;
  } cases[] = {{0, 4, 2, 0},  {0, 11, 2, 0},  {3, 4, 2, 0},   {0, 68, 2, 1}, {6, 8, 2, 0},
               {6, 8, 20, 1}, {7, 14, 20, 1}, {5, 139, 0, 0}, {9, 4, 2, 0}};
  std::int16_t b = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "MTyp " << c.mtyp << " code " << int(c.code));
    Slot(1)[VL_SLOT_CLAIMED] = 0;
    PlaceModule(VL_AI, b, 1);
    SetNewIntConfig(b, 1, c.mtyp);
    Init(b);
    Judge(b, 1, c.code, c.variant);
    EXPECT_EQ(GetDigitalOutput(b, SLOTID), c.slotid);
    ++b;
  }
}

TEST_F(VlModuleTest, AModelWriteReplacesTheSensorCodesItDoesNotAllow) {
  Place(VL_AI, 100);
  // Number 3000 is the first integer setting, the model, and 3001 the sensor code of channel 1.
  // Model 1 does not allow the default codes, so the write puts 41 into each channel.
  EXPECT_EQ(WriteInt(100, 3000, 1), 0);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(GetNewIntConfig(100, static_cast<std::uint8_t>(2 * k)), 41);
  EXPECT_EQ(WriteInt(100, 3000, 6), 0);
  EXPECT_EQ(GetNewIntConfig(100, 2), 30);
  EXPECT_EQ(WriteInt(100, 3001, 5), 0);  // type T is allowed for "VL 524-1"
  EXPECT_EQ(WriteInt(100, 3001, 40), 'l');
  EXPECT_EQ(WriteInt(100, 3000, 7), 0);
  // Code 5 is allowed for model 7 too and survives. Channel 2 drops from 30 to 1, and channel 3,
  // which this model does not serve, becomes 0.
  EXPECT_EQ(GetNewIntConfig(100, 2), 5);
  EXPECT_EQ(GetNewIntConfig(100, 4), 1);
  EXPECT_EQ(GetNewIntConfig(100, 6), 0);
  // A refused model write replaces too, by the model it keeps.
  SetNewIntConfig(100, 2, 52);
  EXPECT_EQ(WriteInt(100, 3000, 8), 'l');  // VL_AI's models end at 7
  EXPECT_EQ(GetNewIntConfig(100, 1), 7);
  // The 52 stored before is not allowed for model 7, so it is replaced although the write itself
  // was refused.
  EXPECT_EQ(GetNewIntConfig(100, 2), 1);
}

TEST_F(VlModuleTest, ARefusedWriteAllKeepsAnEarlierAcceptedWrite) {
  Place(VL_AI, 100);
  EXPECT_EQ(WriteFloat(100, 3050, 2.0f), 0);  // "Tf 1"
  std::uint16_t index = 0;
  // The request's own model decides its sensor codes: 41 is right for 1 ...
  EXPECT_EQ(WriteAll(100, 4010, {1, 41, 0, 41, 0, 40, 0, 40, 0, 0, 0, 0, 0},
                     {3, 0, 100, 0.5f, 0, 100, 0.5f, 0, 100, 0.5f, 0, 100}, &index),
            0);
  // The model and its codes are accepted together, and the filter time of 3.0 replaces the 2.0
  // written before.
  EXPECT_EQ(GetNewIntConfig(100, 1), 1);
  EXPECT_FLOAT_EQ(GetNewFloatConfig(100, 1), 3.0f);
  // ... and wrong for 0: the whole request is refused at its index.
  EXPECT_EQ(WriteAll(100, 4010, {0, 41, 0, 52, 0, 52, 0, 52, 0, 0, 0, 0, 0},
                     {9, 0, 100, 0.5f, 0, 100, 0.5f, 0, 100, 0.5f, 0, 100}, &index),
            'l');
  // Position 2 is the 41 of channel 1, which model 0 does not allow. Nothing of the request is
  // stored, so the filter time stays 3.0 and does not become 9.0.
  EXPECT_EQ(index, 2);
  EXPECT_EQ(GetNewIntConfig(100, 1), 1);
  EXPECT_FLOAT_EQ(GetNewFloatConfig(100, 1), 3.0f);
  EXPECT_EQ(WriteAll(100, 4010, {1}, {}, &index), 'y');
  EXPECT_EQ(WriteInt(100, 1000, 1), 'i');
  // The type has 13 integer settings, 3000 to 3012, so this number is one past the end.
  EXPECT_EQ(WriteInt(100, 3013, 1), 'i');
}

// ---- VL_AO ------------------------------------------------------------------------------

TEST_F(VlModuleTest, AnalogOutputWords) {
  // The word is the share of x0..x100 times the span of the output type, 16000 for 21: 50 gives
  // 8000, while 150 and -5 are clamped to the ends. Type 11 is bipolar, so the middle gives 0 and
  // the lower end -10000. With x0 = x100 = 5 there is no slope: a value above gives full scale,
  // others 0. The unknown type 99 gives 0.
  struct Case {
    std::int16_t otyp;
    float x0, x100, ao;
    std::int16_t word;
  } cases[] = {{21, 0, 100, 50, 8000}, {21, 0, 100, 150, 16000},   {21, 0, 100, -5, 0},      {10, 0, 100, 25, 2500},
               {11, -50, 50, 0, 0},    {11, -50, 50, -50, -10000}, {20, 0, 100, 100, 20000}, {10, 5, 5, 6, 10000},
               {10, 5, 5, 5, 0},       {10, 5, 5, 4, 0},           {99, 0, 100, 50, 0}};
  std::int16_t b = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.otyp << " AO " << c.ao);
    Slot(2)[VL_SLOT_CLAIMED] = 0;
    PlaceModule(VL_AO, b, 2);
    SetNewIntConfig(b, 2, c.otyp);
    SetNewFloatConfig(b, 1, c.x0);
    SetNewFloatConfig(b, 2, c.x100);
    // Input 1 carries the slot, so channel 1 is fed through input 2.
    FeedAnalog(b, 2, c.ao);
    Init(b);
    Judge(b, 2, 5);
    Run(b, 2);
    EXPECT_EQ(Output(2, 1), c.word);
    ++b;
  }
}

TEST_F(VlModuleTest, AnalogOutputEntriesAndTypes) {
  Place(VL_AO, 100);
  EXPECT_EQ(WriteInt(100, 3001, 11), 'l');  // -10..10 V is not a channel 1 type of "VL 531-0"
  EXPECT_EQ(WriteInt(100, 3003, 10), 0);
  // The type 10 just written for channel 3 does not fit the new model, so the model write replaces
  // it with 20. Going back to model 0 does the same to channel 4's 11.
  EXPECT_EQ(WriteInt(100, 3000, 1), 0);  // "VL 531-1": channels 3, 4 are bipolar
  EXPECT_EQ(GetNewIntConfig(100, 4), 20);
  EXPECT_EQ(WriteInt(100, 3004, 11), 0);
  EXPECT_EQ(WriteInt(100, 3000, 0), 0);
  EXPECT_EQ(GetNewIntConfig(100, 5), 20);
  PlaceModule(VL_AO, 101, 1);
  SetNewIntConfig(101, 3, 21);
  SetNewIntConfig(101, 7, 1);  // "Fail 2" freeze
  Init(101);
  const std::vector<Entry> e = Entries(101);
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[1].object, 0x6310);
  // Type 21 is 0x15, and freezing on failure adds 0x8000. The download with variant 0 removes that
  // bit again.
  EXPECT_EQ(e[1].data, 0x8015u);
  Judge(101, 1, 5, 0, 9);
  EXPECT_EQ(Entries(101)[1].data, 0x0015u);
  // There is one request per channel, so the fourth gets position 9 + 3 = 12.
  EXPECT_EQ(Entries(101)[3].sub, 12);
}

// ---- VL_AI+ ----------------------------------------------------------------------------

class VlAiPlusTest : public VlModuleTest {
 protected:
  // A VL_AI+ at 100 in slot 1 of model mtyp, channel 1 at code, judged and
  // running.
  void Start(std::int16_t mtyp, std::int16_t code, float x0, float x100) {
    // Channel k has its sensor code at 2k and its scale ends at 3k - 1 and 3k. Judge leaves the
    // slot in the download state, so a test calls Run before it reads values.
    PlaceModule(VL_AI_PLUS, 100, 1);
    SetNewIntConfig(100, 1, mtyp);
    for (int k = 1; k <= 4; ++k) SetNewIntConfig(100, static_cast<std::uint8_t>(2 * k), code);
    for (int k = 1; k <= 4; ++k) {
      SetNewFloatConfig(100, static_cast<std::uint8_t>(3 * k - 1), x0);
      SetNewFloatConfig(100, static_cast<std::uint8_t>(3 * k), x100);
    }
    Init(100);
    Judge(100, 1, static_cast<std::uint8_t>(VlModuleCodeFor(VL_AI_PLUS, mtyp)));
  }
  // A new start pass: the coupler's start clears the claims first.
  static void Restart() {
    Slot(1)[VL_SLOT_CLAIMED] = 0;
    Init(100);
    Judge(100, 1, static_cast<std::uint8_t>(VlModuleCodeFor(VL_AI_PLUS, GetIntConfig(100, 1))));
  }
  // Wraps the block's live display memory, so what a test sets here reaches the next Calc. The
  // pointer is null for models without a page.
  AnalogInputDisplayArea Area() { return {BlockInstanceTable[100].displayArea}; }
};

TEST_F(VlAiPlusTest, ScalesThroughItsRangeAndCorrection) {
  // With code 41 the raw range -10000..10000 maps to -50..50, so 5000 is three quarters of the
  // way: -50 + 0.75 * 100 = 25.
  Start(4, 41, -50, 50);
  SetInput(1, 1, 5000);
  Run(100, 1);
  EXPECT_FLOAT_EQ(GetAnalogOutput(100, 1), 25.0f);
  // Points (0, 10) and (100, 30): y = 0.2 x + 10.
  SetFloatParam(100, 2, 10.0f);
  SetFloatParam(100, 4, 30.0f);
  Restart();
  Run(100, 1);
  // The scaled 25 goes through the correction line: 0.2 * 25 + 10 = 15.
  EXPECT_FLOAT_EQ(GetAnalogOutput(100, 1), 15.0f);
  // Equal inputs of the two points: no correction.
  SetFloatParam(100, 3, 0.0f);
  // Both points now have the input 0, which leaves no slope to compute, so the scaled value passes
  // unchanged.
  Restart();
  Run(100, 1);
  EXPECT_FLOAT_EQ(GetAnalogOutput(100, 1), 25.0f);
  // A failed channel shows its value through the plain scale.
  SetFloatParam(100, 3, 100.0f);
  Restart();
  Slot(1)[VL_SLOT_FAIL] = 1;
  Run(100, 1);
  EXPECT_FLOAT_EQ(GetAnalogOutput(100, 1), 25.0f);
  EXPECT_EQ(GetDigitalOutput(100, 4), 1);
}

TEST_F(VlAiPlusTest, RequestListAndVariant) {
  Start(6, 2, 0, 100);
  std::vector<Entry> e = Entries(100);
  // Each of the four channels has four requests, and 0x7124 is the last of each group.
  ASSERT_EQ(e.size(), 16u);
  EXPECT_EQ(e[3].object, 0x7124);
  EXPECT_EQ(e[3].done, 0);
  EXPECT_EQ(e[3].sub, 1);
  // Restart is not used because it reports the default variant 2, and this case needs variant 1.
  Slot(1)[VL_SLOT_CLAIMED] = 0;
  Init(100);
  Judge(100, 1, 8, 1);
  e = Entries(100);
  // With variant 1 this request is marked done from the start and not sent, and its sub-index
  // stays 0 (entry 7), while its neighbours are numbered as usual.
  EXPECT_EQ(e[3].done, 1);
  EXPECT_EQ(e[3].send, 0);
  EXPECT_EQ(e[7].sub, 0);
  EXPECT_EQ(e[6].sub, 2);
}

TEST_F(VlAiPlusTest, CapturesACorrectionPoint) {
  Start(4, 41, -100, 100);
  ASSERT_NE(BlockInstanceTable[100].displayArea, nullptr);
  SetInput(1, 1, 4800);  // 48.0 uncorrected
  Run(100, 1);
  EXPECT_FLOAT_EQ(Area().X().Value(), 48.0f);
  EXPECT_EQ(Area().Head().PageClosed(), 0);
  // Stands for an entry on the display: the value says what is wanted, and the committed flag
  // hands it to the block, which clears the flag once it has dealt with it.
  Area().Calibration().SetValue(CAL_SET_START);
  Area().Calibration().SetCommitted(1);
  Calc(100);
  // The uncorrected 48.0 becomes the input of the first point and -100, the start of the range,
  // its output. The parameters change within this Calc and leave no pending flag behind.
  EXPECT_FLOAT_EQ(GetFloatParam(100, 1), 48.0f);
  EXPECT_FLOAT_EQ(GetFloatParam(100, 2), -100.0f);
  EXPECT_EQ(Area().Calibration().Value(), CAL_START_DONE);
  EXPECT_EQ(Area().Calibration().Committed(), 0);
  EXPECT_EQ(PendingParamFlags.floatFlag[100], 0);
}

TEST_F(VlAiPlusTest, ACaptureOnAFlatLineStoresNothing) {
  Start(4, 41, -100, 100);
  SetFloatParam(100, 2, 20.0f);  // "x1out 1" = "x2out 1": every input gives 20
  SetFloatParam(100, 4, 20.0f);
  Restart();
  Run(100, 1);
  Area().Calibration().SetValue(CAL_SET_END);
  Area().Calibration().SetCommitted(1);
  Calc(100);
  EXPECT_FLOAT_EQ(GetFloatParam(100, 3), 100.0f);
  EXPECT_FLOAT_EQ(GetFloatParam(100, 4), 20.0f);
  // The request keeps its value and does not turn into a done state, yet its flag is cleared, so
  // the capture is not tried again in each cycle.
  EXPECT_EQ(Area().Calibration().Value(), CAL_SET_END);
  EXPECT_EQ(Area().Calibration().Committed(), 0);
  EXPECT_EQ(PendingParamFlags.floatFlag[100], 0);
}

TEST_F(VlAiPlusTest, ThePageBelongsToTheVoltageModels) {
  Start(0, 52, 0, 100);
  EXPECT_EQ(BlockInstanceTable[100].displayArea, nullptr);
  Run(100, 1);
  EXPECT_EQ(le::LoadU8(PrivateWordsOf(100), 328), 1);  // pageClosed
}

TEST_F(VlAiPlusTest, ThePageOfAVl5222StartsAtChannelThree) {
  Start(5, 41, 0, 100);
  ASSERT_NE(BlockInstanceTable[100].displayArea, nullptr);
  // The page counts channels from 0, so 2 is channel 3.
  EXPECT_EQ(Area().Channel().Value(), 2);
  FeedDigital(100, 2, 1);  // "hide"
  Run(100, 1);
  EXPECT_EQ(Area().Head().PageClosed(), 1);
  // Choosing channel 4 sets the page up for it.
  Area().Channel().SetValue(3);
  Area().Channel().SetCommitted(1);
  Calc(100);
  // The block keeps the chosen channel in its private words as well, and both must agree.
  EXPECT_EQ(le::LoadI16(PrivateWordsOf(100), 444), 3);
  EXPECT_EQ(Area().Channel().Committed(), 0);
}

TEST_F(VlAiPlusTest, SteppingFunctions) {
  Place(VL_AI_PLUS, 100);
  SetNewIntConfig(100, 1, 5);
  // The stepping functions go by the active model, so the new settings have to be taken over
  // first.
  TakeOverNewConfig(100);
  Place(VL_AI_PLUS, 101);
  SetNewIntConfig(101, 1, 4);
  TakeOverNewConfig(101);
  // Steps stop at the ends of the range and skip values the block does not offer: calibration goes
  // from 0 straight to 2, and finished or unknown states fall back to 0. Model 5 steps between
  // channels 2 and 3, while model 4 can go down to 0.
  struct Case {
    EnumStepFn fn;
    std::int16_t block, value, result;
  } cases[] = {
      {AinpStartEndCalibrationNext, 100, 0, 2}, {AinpStartEndCalibrationNext, 100, 2, 3},
      {AinpStartEndCalibrationNext, 100, 3, 3}, {AinpStartEndCalibrationNext, 100, 4, 0},
      {AinpCalibrationPrevious, 100, 3, 2},     {AinpCalibrationPrevious, 100, 2, 0},
      {AinpCalibrationPrevious, 100, 5, 0},     {VlAiPlusChannelNext, 100, 2, 3},
      {VlAiPlusChannelNext, 100, 3, 3},         {VlAiPlusChannelPrevious, 100, 3, 2},
      {VlAiPlusChannelPrevious, 100, 2, 2},     {VlAiPlusChannelPrevious, 101, 1, 0},
      {VlAiPlusChannelPrevious, 101, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.fn(c.block, c.value), c.result) << c.block << " " << c.value;
}

TEST_F(VlModuleTest, AiPlusModelEightSets) {
  Place(VL_AI_PLUS, 100);
  EXPECT_EQ(WriteInt(100, 3000, 8), 0);
  // Model 8 mixes its channels: code 42 for the first, 1 for the second and 0 for the third. That
  // is why channel 2 takes 10 below but refuses 30.
  EXPECT_EQ(GetNewIntConfig(100, 2), 42);
  EXPECT_EQ(GetNewIntConfig(100, 4), 1);
  EXPECT_EQ(GetNewIntConfig(100, 6), 0);
  EXPECT_EQ(WriteInt(100, 3003, 10), 0);
  EXPECT_EQ(WriteInt(100, 3003, 30), 'l');
}

// ---- VL_DMS ----------------------------------------------------------------------------

TEST_F(VlModuleTest, StrainGaugeEntries) {
  PlaceModule(VL_DMS, 100, 1);
  SetNewFloatConfig(100, 4, 2.5f);  // "Cn 1"
  SetNewIntConfig(100, 7, 1);       // "Fail 2"
  Init(100);
  EXPECT_EQ(GetDigitalOutput(100, 6), 1);  // "ready"
  const std::vector<Entry> e = Entries(100);
  ASSERT_EQ(e.size(), 12u);
  const std::uint16_t objects[6] = {0x6110, 0x6131, 0x5100, 0x9121, 0x9122, 0x9123};
  // Six requests for each of two channels. Code 71 is 0x47, and "Fail 2" adds 0x2000. The
  // characteristic value is sent times 100000, so 2.5 becomes 250000 and the untouched 1.0 gives
  // 100000.
  const std::uint32_t data[12] = {71, 0x702D, 42, 0, 250000, 100000, 0x2047, 0x702D, 42, 0, 100000, 100000};
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(e[i].object, objects[i % 6]) << i;
    EXPECT_EQ(e[i].data, data[i]) << i;
  }
  Judge(100, 1, 10, 2);
  EXPECT_EQ(GetDigitalOutput(100, SLOTID), 1);  // only a strain-gauge node carries it
}

TEST_F(VlModuleTest, StrainGaugeValuesAndCommands) {
  PlaceModule(VL_DMS, 100, 1);
  SetNewFloatConfig(100, 2, 0.0f);
  Init(100);
  Slot(1)[VL_SLOT_STRAIN_POSITION] = 3;
  Judge(100, 1, 10, 20, 5);
  ASSERT_EQ(GetDigitalOutput(100, SLOTID), 0);
  // Channel 2's common requests count from the position, 5 + 1 = 6. The strain-gauge objects count
  // from their own position, 3 + 1 = 4.
  EXPECT_EQ(Entries(100)[6].sub, 6);
  EXPECT_EQ(Entries(100)[9].sub, 4);
  // Strain-gauge inputs take four bytes per channel, and -70000 would not fit into 16 bits.
  le::StoreI32(Slot(1), VL_SLOT_INPUTS + 4, -70000);
  const std::int16_t tare = FeedDigital(100, 1, 0);
  const std::int16_t zero2 = FeedDigital(100, 6, 0);
  Run(100, 1);
  EXPECT_FLOAT_EQ(GetAnalogOutput(100, 2), -70000.0f);
  // A separate entry for commands at run time, outside the start list. The pointer stays on live
  // memory, so the checks below see each change.
  const unsigned char* entry = PrivateWordsOf(100) + 168;
  EXPECT_EQ(le::LoadU32(Slot(1), VL_SLOT_RUNTIME_LIST), VlListRefOf(entry));
  // 0 -> 1 -> 1 raises one tare; 2 on the zero input raises nothing.
  SetDigitalOutput(tare, 1, 1);
  SetDigitalOutput(zero2, 1, 2);
  Calc(100);
  EXPECT_EQ(entry[VL_ENTRY_SEND], 1);
  EXPECT_EQ(le::LoadU16(entry, VL_ENTRY_INDEX), 0x6139);
  EXPECT_EQ(entry[VL_ENTRY_SUB_INDEX], 3);
  // Ready drops while a command is under way and returns when the coupler has marked it done.
  EXPECT_EQ(GetDigitalOutput(100, 6), 0);
  PrivateWordsOf(100)[168] = 0;  // the coupler takes it
  PrivateWordsOf(100)[169] = 1;  // and completes it
  Calc(100);
  EXPECT_EQ(GetDigitalOutput(100, 6), 1);
  // The tare input is still 1, but without a new edge the finished command is not raised again.
  EXPECT_EQ(entry[VL_ENTRY_SEND], 0);
  SetDigitalOutput(zero2, 1, 1);
  Calc(100);
  EXPECT_EQ(entry[VL_ENTRY_SEND], 0);  // 2 -> 1 is no rising edge
  SetDigitalOutput(zero2, 1, 0);
  Calc(100);
  SetDigitalOutput(zero2, 1, 1);
  Calc(100);
  EXPECT_EQ(le::LoadU16(entry, VL_ENTRY_INDEX), 0x6125);
  EXPECT_EQ(entry[VL_ENTRY_SUB_INDEX], 4);
}

// ---- labels ------------------------------------------------------------------------------

namespace {
// Text id of element e (from 1, in label order) of a type's run.
std::uint16_t LabelId(int type, int element) {
  // Starts at the type's name and walks label by label. If the text after a label has a count n,
  // it heads a list of n value texts that must be skipped: a label at 100 with 3 values has its
  // list head at 101, its values at 102 to 104, and the next label at 105.
  std::uint16_t id = ElementLabelBase[type];
  for (int k = 0; k < element; ++k) {
    const std::uint8_t n = GetTextCount(static_cast<std::uint16_t>(id + 1));
    id = static_cast<std::uint16_t>(n ? id + 2 + n : id + 1);
  }
  return id;
}
std::string Text(std::uint16_t id) { return reinterpret_cast<const char*>(GetText(id)); }
}  // namespace

TEST_F(ModuleCatalogue, EveryElementHasALabelAndTheEnumerationsTheirTexts) {
  SelectTextLanguageByte(1);
  for (const ModuleRow& m : Modules) {
    SCOPED_TRACE(m.name);
    const BlockTypeRow& r = BlockTypeTable[m.type];
    ASSERT_NE(ElementLabelBase[m.type], 0);
    EXPECT_EQ(Text(ElementLabelBase[m.type]), m.name);
    const int elements = ElementCount(r);
    for (int e = 1; e <= elements; ++e) {
      const std::uint16_t id = LabelId(m.type, e);
      // A count here would mean the walk landed on the head of a value list and not on a label.
      EXPECT_EQ(GetTextCount(id), 0) << e;
      EXPECT_FALSE(Text(id).empty()) << e;
    }
    // Every enumeration value the rows allow has a text.
    for (int k = 1; k <= r.K; ++k) {
      // The integer settings are the last elements in label order, so K1 is element elements - K +
      // 1.
      const std::uint16_t id = LabelId(m.type, elements - r.K + k);
      const std::uint8_t count = GetTextCount(static_cast<std::uint16_t>(id + 1));
      ASSERT_GT(count, 0) << "K" << k;
    }
  }
  struct Case {
    int type, element, value;
    const char* text;
  } cases[] = {
      {VL_DI, 13, 1, "VL 542"},
      {VL_DO, 23, 1, "fail st."},
      {VL_DO, 24, 1, "on"},
      {VL_AI, 27, 51, "4...20mA"},
      {VL_AI, 33, 0, "no"},
      {VL_AO, 22, 21, "4...20mA"},
      {VL_AI_PLUS, 44, 8, "VL 524-2"},
      {VL_AI_PLUS, 45, 42, "-3...3V"},
      {VL_DMS, 35, 71, "-4 +4mV/V"},
  };
  for (const Case& c : cases) {
    const std::uint16_t id = LabelId(c.type, c.element);
    // The value texts start two after the label, so value 0 is at id + 2 and value 1 at id + 3.
    EXPECT_EQ(Text(static_cast<std::uint16_t>(id + 2 + c.value)), c.text) << c.type << " " << c.element;
  }
}

// ---- with the coupler and the rack exchange ---------------------------------------------

namespace {
// Runs the real coupler against a simulated host, so the slot records are filled by the coupler
// and not by the test.
class VlRackTest : public CanBlockFixture {
 protected:
  void SetUp() override {
    CanBlockFixture::SetUp();
    Place(VL_COUPLER_TYPE, COUPLER, 0);
  }
  // The start pass, the coupling start, then cycles of coupler, modules and
  // the exchange, as the device runs them.
  void Start(std::initializer_list<std::int16_t> modules) {
    modules_ = modules;
    // The coupler comes first so that the modules find its slots, and the coupling starts once
    // they have claimed them and handed over their requests.
    Init(COUPLER);
    for (std::int16_t b : modules_) Init(b);
    ConfigureCouplers(0);
  }
  void Cycle(int n = 1) {
    for (int i = 0; i < n; ++i) {
      Calc(COUPLER);
      for (std::int16_t b : modules_) Calc(b);
      // The exchange comes last, so what it reads from the rack reaches the blocks in the next
      // cycle.
      ExchangeCouplers();
    }
  }
  ScopedFakeHost fake_;
  std::vector<std::int16_t> modules_;
};
}  // namespace

TEST_F(VlRackTest, AnInputTravelsFromTheRackWindowToTheModuleOutput) {
  Place(VL_AI, 100);
  WireAnalog(100, 1, COUPLER, 1);
  SetNewIntConfig(100, 2, 51);  // channel 1: 4..20 mA, 0..100
  Place(VL_DI, 101);
  WireAnalog(101, 1, COUPLER, 2);
  SetNewIntConfig(101, 2, 1);  // "Inv 1"
  Start({100, 101});
  // 12 mA lies halfway between 4 and 20 mA, which must come out as 50 on the scale 0..100. The
  // middle index of the key is the slot, counted from 0.
  fake_.host.rackInputs[{0, 0, 0}] = static_cast<std::int32_t>(VlEncodeAnalog(12.0f, false, true));
  // The coupler needs many cycles to pass through its start states, so the values are checked once
  // it has reached the cyclic exchange.
  Cycle(60);
  ASSERT_EQ(CanBlockFixture::State(COUPLER), 7);
  EXPECT_EQ(GetDigitalOutput(100, VALID), 1);
  EXPECT_FLOAT_EQ(GetAnalogOutput(100, 1), 50.0f);
  EXPECT_EQ(GetDigitalOutput(101, VALID), 1);
  EXPECT_EQ(GetDigitalOutput(101, 4), 1);  // unchecked channel 1, inverted
}

TEST_F(VlRackTest, NineAnalogModulesLeaveOtherInstancesUnchanged) {
  std::vector<std::int16_t> blocks;
  // Nine modules fill each slot of the coupler, so a wrong record or list offset has the best
  // chance to hit foreign memory.
  for (int n = 1; n <= 9; ++n) {
    const auto b = static_cast<std::int16_t>(100 + n);
    Place(VL_AI, b);
    WireAnalog(b, 1, COUPLER, static_cast<std::uint16_t>(n));
    blocks.push_back(b);
  }
  // Neighbours in the pool on both sides of the coupler and the modules.
  Place(57, 23);
  Place(1, 300);
  // Taken before Start so that the comparison covers Init, the download and the exchange. Neither
  // neighbour is initialised or calculated, so any difference comes from the coupler or its
  // modules.
  const std::vector<unsigned char> before23(InstanceBytes(23), InstanceBytes(23) + 2 * BlockRow(23)->tmpl->size);
  const std::vector<unsigned char> before300(InstanceBytes(300), InstanceBytes(300) + 2 * BlockRow(300)->tmpl->size);
  Start({101, 102, 103, 104, 105, 106, 107, 108, 109});
  for (int i = 0; i < 9; ++i)
    fake_.host.rackInputs[{0, i, 0}] = static_cast<std::int32_t>(VlEncodeAnalog(10.0f, false, true));
  Cycle(120);
  EXPECT_EQ(CanBlockFixture::State(COUPLER), 7);
  EXPECT_EQ(std::memcmp(before23.data(), InstanceBytes(23), before23.size()), 0);
  EXPECT_EQ(std::memcmp(before300.data(), InstanceBytes(300), before300.size()), 0);
  for (std::int16_t b : blocks) {
    EXPECT_EQ(GetDigitalOutput(b, ET_ERR), 0) << b;
    EXPECT_EQ(GetDigitalOutput(b, SLOTID), 0) << b;
  }
  EXPECT_EQ(GetDigitalOutput(101, VALID), 1);
  EXPECT_FLOAT_EQ(GetAnalogOutput(101, 1), 50.0f);  // 10 mA on 0..20 mA
}
