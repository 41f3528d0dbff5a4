// The remote-I/O couplers: rack records from the engineering and the
// per-cycle conversions between rack windows and slot records.
#include <cmath>
#include <cstring>
#include <map>

#include "blocks/CanBlockFixture.h"
#include "interfaces/Vl500Protocol.h"
#include "runtime/io/Couplers.h"
#include "runtime/io/RemoteIoRecords.h"
#include "runtime/io/VlSlotRecord.h"
#include "support/FakeHost.h"

namespace {

constexpr int VL_DI = 15, VL_DO = 16, VL_AI = 17, VL_AO = 18;
constexpr std::int16_t kCoupler = 21;
constexpr std::int16_t kNode = 32;

// Places one coupler, block 21 for node 32, before each test. Tests add modules, let
// ConfigureCouplers build the rack records, then let ExchangeCouplers move data between the fake
// host's windows and the slot records.
class CouplersTest : public CanBlockFixture {
 protected:
  void SetUp() override {
    CanBlockFixture::SetUp();
    Place(VL_COUPLER_TYPE, kCoupler, 0);
    SetInt(kCoupler, 1, kNode);
    Init(kCoupler);
  }
  FakeHost& Host() { return fake_.host; }

  // A module block of type at block, wired to slot n of the coupler.
  std::int16_t Module(int type, std::int16_t block, int slot, std::int16_t coupler = kCoupler) {
    Place(type, block);
    WireAnalog(block, 1, coupler, static_cast<std::uint16_t>(slot));
    return block;
  }
  // Active configuration values, as a started engineering holds them.
  static void SetInt(std::int16_t block, std::uint8_t n, std::int16_t v) {
    unsigned char* p = nullptr;
    ASSERT_TRUE(GetIntConfigPtr(block, n, &p));
    le::StoreI16(p, 0, v);
  }
  static void SetFloat(std::int16_t block, std::uint8_t n, float v) {
    unsigned char* p = nullptr;
    ASSERT_TRUE(GetFloatConfigPtr(block, n, &p));
    le::StoreF32(p, 0, v);
  }
  // VL_AI channel k: sensor code, unit, fail mode, x0, x100.
  static void AnalogChannel(std::int16_t block, int k, std::int16_t code, std::int16_t unit, std::int16_t fail,
                            float x0, float x100) {
    // k counts from 1. Codes and units alternate from integer 2 on, fail modes follow from integer
    // 10, and the float pairs start at 2: channel 2 uses integers 4, 5 and 11 and floats 5 and 6.
    SetInt(block, static_cast<std::uint8_t>(2 * k), code);
    SetInt(block, static_cast<std::uint8_t>(2 * k + 1), unit);
    SetInt(block, static_cast<std::uint8_t>(9 + k), fail);
    SetFloat(block, static_cast<std::uint8_t>(3 * k - 1), x0);
    SetFloat(block, static_cast<std::uint8_t>(3 * k), x100);
  }
  static unsigned char* Record(int slot) { return VlSlotRecordOf(kCoupler, slot); }
  // Slots count from 1 but channels from 0, and each input takes two bytes.
  static std::int16_t Input(int slot, int ch) { return le::LoadI16(Record(slot), VL_SLOT_INPUTS + 2u * ch); }
  static std::uint8_t Fail(int slot, int ch) { return Record(slot)[VL_SLOT_FAIL + ch]; }
  void Window(int slot, int ch, std::uint32_t v) {
    // The host keys its windows by rack, slot and channel, all from 0, hence slot - 1.
    Host().rackInputs[{0, slot - 1, ch}] = static_cast<std::int32_t>(v);
  }

 private:
  ScopedFakeHost fake_;
};

TEST(VlChannelValueTest, DecodesTwentyNineBitsWithFlags) {
  // Bit 31 subtracts 2^28 from the low 28 bits: 1 - 268435456 = -268435455, and 0x0FFFFFFF becomes
  // -1. Bit 30 is the failure flag and must not leak into the number.
  EXPECT_EQ(VlDecodeNumber(0xC0000001u), -268435455);
  EXPECT_TRUE(VlValueFailed(0xC0000001u));
  EXPECT_EQ(VlDecodeNumber(0x8FFFFFFFu), -1);
  EXPECT_FALSE(VlValueFailed(0x8FFFFFFFu));
  EXPECT_TRUE(VlValueMarked(0x20000000u | 12000u));
}

TEST_F(CouplersTest, RackRecordOfACouplerAndItsModules) {
  Module(VL_AI, 100, 1);
  Module(VL_AO, 101, 2);
  Module(VL_DI, 102, 3);
  // This block also names slot 1 and has a higher number than block 100. If it were taken for a
  // module of the coupler, slot 1 would not keep code 4 and the count would not be 3.
  Module(VL_DO, 103, 1, AnalogSource(21000));  // wired to a block other than a coupler
  ConfigureCouplers(7);
  ASSERT_EQ(Host().Calls("StartRackSimulators"), 1);
  EXPECT_EQ(Host().startedWith.back(), 7u);
  const VlRackNode& n = Host().rackSnapshots.back()[0];
  EXPECT_STREQ(n.title, "VL500 - #32");
  EXPECT_EQ(n.couplerBlock, 21);
  EXPECT_EQ(n.moduleCount, 3);
  const std::int16_t codes[9] = {4, 5, 2, 0, 0, 0, 0, 0, 0};
  const std::int16_t blocks[3] = {100, 101, 102};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(n.moduleCode[i], codes[i]) << i;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(n.moduleBlock[i], blocks[i]) << i;
  // -1 marks a free record, unlike 0, which a coupler without modules has.
  for (int c = 1; c < VL_RACKS; ++c) EXPECT_EQ(Host().rackSnapshots.back()[c].moduleCount, -1) << c;
  const CanNodeRow& row = CanNodeTable[kNode];
  EXPECT_EQ(row.nodeState, 3u);
  EXPECT_EQ(row.nmtState, 3u);
  EXPECT_EQ(row.deviceNameIndex, 6);
  EXPECT_STREQ(row.deviceName, CanDeviceNameTable[6]);
  EXPECT_NE(row.deviceName[0], '\0');
  EXPECT_EQ(VlCouplerTable.instanceWord[0], static_cast<std::uint32_t>(InstanceWord(kCoupler)));
  EXPECT_EQ(VlCouplerTable.instanceWord[1], VL_NO_COUPLER);
}

// A known mtyp selects its own code within the block type; others fall back, as 9 does to 4 for
// VL_AI. Types 14 and 22 are not modules and give 0, the code an empty slot holds.
TEST_F(CouplersTest, ModuleCodesFollowMTypAndAnUnknownOneTakesTheFirst) {
  struct Case {
    int type;
    std::int16_t mtyp;
    std::uint16_t code;
  } cases[] = {{VL_DI, 1, 6},   {VL_DI, 2, 9},  {VL_DI, 3, 2}, {VL_DO, 1, 7},   {VL_DO, -1, 1},
               {VL_AI, 6, 8},   {19, 7, 14},    {19, 8, 15},   {VL_AI, 5, 139}, {VL_AI, 9, 4},
               {VL_AO, 1, 133}, {VL_AO, 2, 69}, {VL_AO, 7, 5}, {22, 0, 0},      {14, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(VlModuleCodeFor(c.type, c.mtyp), c.code) << c.type << " " << c.mtyp;
}

// The count grows per block, not per occupied slot, so it can exceed the number of codes set. Code
// 7 belongs to block 120 with module type 1; block 100 shows only in the count.
TEST_F(CouplersTest, TwoBlocksInOneSlotShowTheHigherAndCountTwice) {
  Module(VL_DI, 100, 5);
  SetInt(Module(VL_DO, 120, 5), 1, 1);
  ConfigureCouplers(0);
  const VlRackNode& n = VlRackNodes[0];
  EXPECT_EQ(n.moduleCount, 2);
  EXPECT_EQ(n.moduleCode[4], 7);
  EXPECT_EQ(n.moduleBlock[4], 120);
}

TEST_F(CouplersTest, WithoutTheCanBitEveryRecordIsFreeAndTheLauncherIsCalled) {
  Module(VL_DI, 100, 1);
  NvImage[NV_BOARD_OPTIONS] = 0;
  ConfigureCouplers(0);
  EXPECT_EQ(Host().Calls("StartRackSimulators"), 1);
  for (const VlRackNode& n : Host().rackSnapshots.back()) EXPECT_EQ(n.moduleCount, -1);
  EXPECT_EQ(CanNodeTable[kNode].nodeState, 0u);
  ExchangeCouplers();
  EXPECT_EQ(Host().Calls("ReadRackChannel"), 0);
}

TEST_F(CouplersTest, TheUnitsOwnNodeKeepsItsRow) {
  SetInt(kCoupler, 1, kOwnNode);
  // The coupler claims the unit's own node number. Configuring must then leave this row byte for
  // byte as it was, whereas a remote node's row gets new states and a device name.
  const CanNodeRow before = CanNodeTable[kOwnNode];
  ConfigureCouplers(0);
  EXPECT_EQ(std::memcmp(&before, &CanNodeTable[kOwnNode], sizeof(before)), 0);
}

TEST_F(CouplersTest, AStoredNodeOutsideTheTableLeavesTheRecordFreeAndNoRowTouched) {
  Module(VL_DI, 100, 1);
  SetInt(kCoupler, 1, 50);
  // Node 50 has no row of its own to compare, so the whole table is kept.
  CanNodeRow before[CAN_NODE_ROWS];
  std::memcpy(before, CanNodeTable, sizeof(before));
  ConfigureCouplers(0);
  EXPECT_EQ(VlRackNodes[0].moduleCount, -1);
  EXPECT_EQ(VlCouplerTable.instanceWord[0], VL_NO_COUPLER);
  EXPECT_EQ(std::memcmp(before, CanNodeTable, sizeof(before)), 0);
}

// The per-channel data of an analog input channel.
TEST_F(CouplersTest, AnalogInputChannelData) {
  struct Case {
    std::int16_t code, unit, fail;
    float x0, x100;
    // The slope is the raw span over x100 - x0, and the offset is -x0 times the slope: code 52
    // from -50 to 50 gives 20000 / 100 = 200 and 50 * 200 = 10000. Failure values follow the unit:
    // -270 degrees is -270 * 1.8 + 32 = -454, and 1370 + 273.1 = 1643.1.
    float slope, offset, liveZero, failValue;
  } cases[] = {
      {51, 0, 0, 0, 100, 160, 0, 4000, 16000},  // 4..20 mA: raw 0..16000 above the live zero
      {51, 0, 1, 0, 100, 160, 0, 4000, 0},     {52, 0, 0, -50, 50, 200, 10000, 0, 20000},
      {2, 0, 0, 0, 100, 1, 0, 0, 1370},  // thermocouples: the identity
      {2, 1, 1, 0, 100, 1, 0, 0, -454},        {2, 2, 0, 0, 100, 1, 0, 0, 1643.1f},
      {2, 7, 0, 0, 100, 1, 0, 0, 1643.1f},  // a unit out of row acts as the nearest (K)
      {30, 0, 0, 50, 50, 1, 0, 0, 850},     // x0 = x100 below code 40: still the identity
      {20, 0, 0, 0, 100, 1, 0, 0, 100},     // a code without a range reads (0, 100)
      {60, 0, 1, 0, 100, 1, 0, 0, 0},       // a code outside the table too
  };
  const std::int16_t b = Module(VL_AI, 100, 1);
  for (const Case& c : cases) {
    AnalogChannel(b, 2, c.code, c.unit, c.fail, c.x0, c.x100);
    ConfigureCouplers(0);
    const VlRackNode& n = VlRackNodes[0];
    EXPECT_FLOAT_EQ(n.slope[0][1], c.slope) << c.code;
    EXPECT_FLOAT_EQ(n.offset[0][1], c.offset) << c.code;
    EXPECT_EQ(n.liveZero[0][1], c.liveZero) << c.code;
    EXPECT_FLOAT_EQ(n.failValue[0][1], c.failValue) << c.code << " " << c.unit;
  }
  AnalogChannel(b, 2, 41, 0, 0, 5, 5);  // no slope at all
  ConfigureCouplers(0);
  // NaN is unequal even to itself, so this case cannot be a row of the table above.
  EXPECT_TRUE(std::isnan(VlRackNodes[0].slope[0][1]));
}

TEST_F(CouplersTest, PatternsOfDigitalModulesAndLiveZerosOfOutputs) {
  const std::int16_t di = Module(VL_DI, 100, 1);
  SetInt(di, 2, 1);  // "Inv 1"
  SetInt(di, 9, 1);  // "Inv 8"
  const std::int16_t dout = Module(VL_DO, 101, 2);
  // Output channels take three parameters apiece, with the inversion just before the fail mode:
  // channel 3 has them at 8 and 9. Only the inversion feeds the pattern.
  SetInt(dout, 2 + 3 * 2, 1);  // "Inv 3"
  SetInt(dout, 3 + 3 * 2, 1);  // "FMode3" is no inversion
  const std::int16_t ao = Module(VL_AO, 102, 3);
  for (int k = 1; k <= 4; ++k) SetInt(ao, static_cast<std::uint8_t>(1 + k), k == 2 ? 21 : 20);
  ConfigureCouplers(0);
  const VlRackNode& n = VlRackNodes[0];
  // Inverting channel k sets bit k - 1: channels 1 and 8 give 0x81, channel 3 gives 0x04.
  EXPECT_EQ(n.bitPattern[0], 0x81);
  EXPECT_EQ(n.bitPattern[1], 0x04);
  EXPECT_EQ(n.liveZero[2][0], 0.0f);
  EXPECT_EQ(n.liveZero[2][1], 4000.0f);
}

// The edge cases of the conversion, through the rack record a VL_AI gives.
TEST_F(CouplersTest, AnalogInputsReachTheSlotRecord) {
  // Windows count in thousandths. Code 51 turns 50000 into 50 * 160 = 8000, while a marked 12000
  // is already the signal and only loses its live zero, 12000 - 4000 = 8000. Module type 6 stores
  // tenths, 123400 / 100 = 1234; type 0 with the same sensor stores whole degrees, 123.
  struct Case {
    std::int16_t mtyp, code, fail;
    float x0, x100;
    std::uint32_t window;
    std::int16_t raw;
    std::uint8_t failed;
  } cases[] = {
      {0, 51, 0, 0, 100, 50000, 8000, 0},                    // "50"
      {0, 51, 0, 0, 100, VL_VALUE_MARKED | 12000, 8000, 0},  // "#12"
      {0, 51, 0, 0, 100, VL_VALUE_FAILURE, 16000, 1},        // "F", upscale
      {0, 51, 1, 0, 100, VL_VALUE_FAILURE, 0, 1},            // "F", downscale
      {6, 2, 0, 0, 100, 123400, 1234, 0},                    // "VL 524-1" 123.4
      {6, 2, 0, 0, 100, VL_VALUE_FAILURE, 13700, 1},         // type K upscale
      {6, 2, 0, 0, 100, 0x8FFFFF9Cu, -1, 0},                 // -0.1 degrees
      {0, 2, 0, 0, 100, 123400, 123, 0},                     // "VL 521-0": the identity
      {0, 52, 0, 0, 100, 200000, -25536, 0},                 // raw 40000 keeps its low 16 bits
      {0, 41, 0, 7, 7, 5000, 0, 0},                          // x0 = x100: no slope, raw 0
      {0, 30, 0, 7, 7, 77000, 77, 0},                        // below code 40 the identity
      {0, 52, 0, 0, 1e-30f, 200000, 0, 0},                   // beyond 32 bits: indefinite, 0
  };
  const std::int16_t b = Module(VL_AI, 100, 1);
  for (const Case& c : cases) {
    SetInt(b, 1, c.mtyp);
    AnalogChannel(b, 3, c.code, 0, c.fail, c.x0, c.x100);
    // The scaling is derived here, so this has to follow the parameter changes and precede the
    // exchange.
    ConfigureCouplers(0);
    Window(1, 2, c.window);
    ExchangeCouplers();
    EXPECT_EQ(Input(1, 2), c.raw) << c.code << " " << std::hex << c.window;
    EXPECT_EQ(Fail(1, 2), c.failed) << c.code << " " << std::hex << c.window;
  }
}

// Every module code the exchange knows, with rack data set directly.
TEST_F(CouplersTest, ExchangeByModuleCode) {
  // With no modules placed, this only ties record 0 to the coupler; codes and scaling are then set
  // by hand. The module count is left alone, so the exchange has to go by the codes.
  ConfigureCouplers(0);
  VlRackNode& n = VlRackNodes[0];
  auto set = [&](int i, std::int16_t code, float lz, float fv) {
    n.moduleCode[i] = code;
    for (int ch = 0; ch < 4; ++ch) {
      n.slope[i][ch] = 1.0f;
      n.offset[i][ch] = 0.0f;
      n.liveZero[i][ch] = lz;
      n.failValue[i][ch] = fv;
    }
  };
  set(0, 15, 100, 12);  // two-channel: channel 0 analog, channel 1 temperature
  set(1, 10, 0, 3);     // strain gauge
  set(2, 14, 0, -5);    // two-channel temperature
  set(3, 0x108, 0, 0);  // only the low byte counts: 8
  Window(1, 0, VL_VALUE_MARKED | 1500);
  Window(1, 1, 2500);
  Window(2, 0, 123456);
  Window(2, 1, VL_VALUE_FAILURE);
  Window(3, 1, VL_VALUE_FAILURE);
  Window(3, 2, 999);          // code 14 reads channels 0 and 1 only
  Window(4, 0, 0x8FFFFF9Cu);  // -0.1 degrees
  ExchangeCouplers();
  EXPECT_EQ(Record(1)[VL_SLOT_MODULE_CODE], 15);
  // A marked analog value is multiplied by 10 and loses its live zero; a temperature is divided by
  // 100, 2500 to 25. Failure values scale by module code too: 3 becomes 3000 for code 10, -5
  // becomes -50 for code 14.
  EXPECT_EQ(Input(1, 0), 15000 - 100);
  EXPECT_EQ(Input(1, 1), 25);
  EXPECT_EQ(Input(2, 0), -7616);  // 123456 keeps its low 16 bits
  EXPECT_EQ(Input(2, 1), 3000);
  EXPECT_EQ(Fail(2, 1), 1);
  EXPECT_EQ(Input(3, 1), -50);
  EXPECT_EQ(Input(3, 2), 0);
  EXPECT_EQ(Record(4)[VL_SLOT_MODULE_CODE], 8);
  EXPECT_EQ(Input(4, 0), -1);
}

TEST_F(CouplersTest, OutputsReachTheRackWindow) {
  Module(VL_DI, 100, 1);
  const std::int16_t dout = Module(VL_DO, 101, 2);
  SetInt(dout, 2 + 3 * 2, 1);  // "Inv 3"
  const std::int16_t ao = Module(VL_AO, 102, 3);
  SetInt(ao, 2, 21);
  SetInt(ao, 3, 20);
  SetInt(Module(VL_DI, 103, 4), 2, 1);  // "Inv 1"
  ConfigureCouplers(0);
  Record(2)[VL_SLOT_OUTPUTS] = 0x04 | 0x01;
  le::StoreI16(Record(3), VL_SLOT_OUTPUTS, 12000);
  le::StoreI16(Record(3), VL_SLOT_OUTPUTS + 2, -300);
  Window(1, 0, 0x1FF05);
  ExchangeCouplers();
  EXPECT_EQ(Record(1)[VL_SLOT_INPUTS], 0x05);  // digital patterns by their low byte
  EXPECT_EQ(Record(4)[VL_SLOT_INPUTS], 0x01);  // "Inv 1" on an unchecked channel reads 1
  std::map<std::pair<int, int>, std::int32_t> written;
  for (const auto& [c, s, ch, v] : Host().rackWrites) written[{s, ch}] = v;
  // The pattern works as an exclusive or: 0x05 with mask 0x04 leaves 0x01. Analog outputs get
  // their live zero added, 12000 + 4000 = 16000 for code 21 and nothing for code 20.
  EXPECT_EQ(written.at({1, 0}), 0x01);  // "do 3" with "Inv 3": channel 3 off
  EXPECT_EQ(written.at({2, 0}), 16000);
  EXPECT_EQ(written.at({2, 1}), -300);
  EXPECT_EQ(written.count({0, 0}), 0u);
}

TEST_F(CouplersTest, EveryExchangeCompletesTheCouplersRequest) {
  ConfigureCouplers(0);
  for (int cycle = 0; cycle < 3; ++cycle) {
    // The request is made busy again in each cycle, so completion cannot be a one-time effect. The
    // pending count goes from 7 to 1: it is set, not counted down.
    le::StoreU32(VlCouplerRequestRecord(kCoupler), SDO_STATE, SDO_BUSY);
    CanPendingRequests = 7;
    ExchangeCouplers();
    EXPECT_EQ(le::LoadU32(VlCouplerRequestRecord(kCoupler), SDO_STATE), SDO_DONE);
    EXPECT_EQ(CanPendingRequests, 1);
  }
}

TEST_F(CouplersTest, ACouplerGoneSinceTheStartIsNotServed) {
  ConfigureCouplers(0);
  Window(1, 0, 1);
  // A module code is needed here, because an empty slot would give nothing to read even from a
  // served coupler.
  VlRackNodes[0].moduleCode[0] = 2;
  VlCouplerTable.instanceWord[0] += 1;  // the table names another instance now
  ExchangeCouplers();
  EXPECT_EQ(Host().Calls("ReadRackChannel"), 0);
}

// Request lists are found only inside one live instance.
TEST_F(CouplersTest, RequestListReferences) {
  unsigned char* w = PrivateWordsOf(kCoupler);
  unsigned char* list = w + 600;
  const std::uint32_t ref = VlListRefOf(list);
  std::int16_t count = -1;
  le::StoreI16(list, 0, 3);
  // A list is a 16-bit count followed by its entries, so the result lies two bytes past the
  // referenced address.
  EXPECT_EQ(VlRequestList(ref, &count), list + 2);
  EXPECT_EQ(count, 3);
  le::StoreI16(list, 0, 17);
  EXPECT_EQ(VlRequestList(ref, &count), nullptr);
  // A refused list also zeroes the count, so a loop bounded by it does nothing.
  EXPECT_EQ(count, 0);
  le::StoreI16(list, 0, 16);  // runs past the instance's end
  EXPECT_EQ(VlRequestList(ref, &count), nullptr);
  EXPECT_EQ(VlRequestList(VL_NO_LIST, &count), nullptr);
  EXPECT_EQ(VlRequestList(2 * BLOCK_DATA_POOL_WORDS - 1, &count), nullptr);
  EXPECT_EQ(VlListRefOf(reinterpret_cast<const unsigned char*>(&count)), VL_NO_LIST);
  // Resolving a single entry ignores the count, which still holds the refused 16.
  EXPECT_EQ(VlRequestEntry(ref), list);
}

}  // namespace
