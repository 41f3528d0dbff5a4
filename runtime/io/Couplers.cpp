// The remote-I/O couplers: rack configuration and the per-cycle exchange.
//
// Conversions run in extended precision (long double) with the 32-bit
// constants 0.001 and 0.01 and are truncated once; a result outside the
// 32-bit range or not a number gives the integer-indefinite value, whose low
// 16 bits are 0.
#include "runtime/io/Couplers.h"

#include <cstdio>
#include <limits>

#include "interfaces/FloatToInt.h"
#include "interfaces/LeBytes.h"
#include "interfaces/Vl500Protocol.h"
#include "runtime/can/CanManager.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/io/RemoteIoRecords.h"
#include "runtime/io/VlSlotRecord.h"

// Written by ConfigureCouplers and read by the cyclic exchange. Entries of a slot are meaningful
// only while its moduleCode is non-zero.
DEVICE_STATE_ARRAY(VlRackNode, VlRackNodes, VL_RACKS);
DEVICE_STATE(VlCouplerEntries, VlCouplerTable);

// Called with the coupler's block number and a slot number counted from 1, whereas the code here
// counts slots from 0.
constinit Hook<unsigned char* (*)(std::int32_t coupler, int n)> VlSlotRecordHook;
constinit Hook<unsigned char* (*)(std::int32_t coupler)> VlCouplerRequestHook;

namespace {
// CollectModules tests the module types as one range from VL_DI to VL_AI_PLUS, so the numbers must
// stay contiguous.
constexpr int VL_DI = 15, VL_DO = 16, VL_AI = 17, VL_AO = 18, VL_AI_PLUS = 19;
constexpr long double MILLI = 0.001f;  // the 32-bit constants
constexpr long double CENTI = 0.01f;
constexpr float LIVE_ZERO_4_20 = 4000.0f;
constexpr std::int16_t SENSOR_4_20 = 51;
constexpr std::int16_t FIRST_RAW_SENSOR = 40;  // codes from here give the channel's raw range
constexpr std::int16_t OUTPUT_4_20 = 21;

// The "MTyp" rows; -1 ends a row.
constexpr std::int16_t DigitalInCodes[] = {2, 6, 9, -1};
constexpr std::int16_t DigitalOutCodes[] = {1, 7, -1};
// The position in the row is the block's module setting: setting 3 selects code 11. Reordering
// entries would change the meaning of stored projects.
constexpr std::int16_t AnalogInCodes[] = {4, 68, 132, 11, 75, 139, 8, 14, 15, -1};
constexpr std::int16_t AnalogOutCodes[] = {5, 133, 69, -1};

// Truncation toward zero keeping the low 16 bits; NaN and values outside the
// 32-bit range give 0x80000000 first, so 0.
std::int16_t TruncLow16(long double x) {
  // The negated form also catches NaN, for which both comparisons are false. The lower bound is
  // one below the 32-bit minimum because -2147483648.9 still truncates into range.
  if (!(x > -2147483649.0L && x < 2147483648.0L)) return 0;
  const auto n = static_cast<std::int64_t>(x);
  // Values beyond 16 bits wrap instead of saturating: 70000 becomes 4464.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(n) & 0xFFFFu));
}

// ---- configuration ------------------------------------------------------------------------

void FillDigital(VlRackNode& node, int i, std::int16_t block, int firstInv, int step) {
  // Bit k is set when setting firstInv + step * k is non-zero. Inputs use settings 2, 3, 4 and so
  // on, outputs 2, 5, 8 and so on. ExchangeSlot XORs the pattern with the data, so a set bit
  // inverts that channel.
  std::uint16_t pattern = 0;
  for (int k = 0; k < 8; ++k)
    if (GetIntConfig(block, static_cast<std::uint8_t>(firstInv + step * k)) != 0)
      pattern = static_cast<std::uint16_t>(pattern | (1u << k));
  node.bitPattern[i] = pattern;
}

void FillAnalogIn(VlRackNode& node, int i, std::int16_t block) {
  // Channels count from 1 here because the setting numbers derive from k: channel 2 has integer
  // settings 4, 5 and 11 and float settings 5 and 6. The arrays are indexed with k - 1.
  for (int k = 1; k <= VL_SLOT_CHANNELS; ++k) {
    const std::int16_t t = GetIntConfig(block, static_cast<std::uint8_t>(2 * k));
    const std::int16_t u = GetIntConfig(block, static_cast<std::uint8_t>(2 * k + 1));
    const std::int16_t f = GetIntConfig(block, static_cast<std::uint8_t>(9 + k));
    const long double x0 = GetFloatConfig(block, static_cast<std::uint8_t>(3 * k - 1));
    const long double x100 = GetFloatConfig(block, static_cast<std::uint8_t>(3 * k));
    float slope = 1.0f, offset = 0.0f;  // below the raw codes the conversion is the identity
    if (t >= FIRST_RAW_SENSOR) {
      const VlSensorRange celsius = VlSensorRangeOf(t, 0);
      if (x100 == x0) {
        // No slope: the channel reads raw 0.
        slope = offset = std::numeric_limits<float>::quiet_NaN();
      } else {
        // Maps the configured span x0..x100 onto the sensor's raw span. Code 52 (0..20000) with x0
        // = -50 and x100 = 50 gives slope 200 and offset 10000, so a value of 0 reads raw 10000.
        const long double s = (static_cast<long double>(celsius.max) - celsius.min) / (x100 - x0);
        slope = static_cast<float>(s);
        // Uses the unrounded s, so the rounding of the stored slope does not enter the offset.
        offset = static_cast<float>(celsius.min - s * x0);
      }
    }
    // The fail value follows the configured unit, unlike the slope above, which is always built
    // from unit 0.
    const VlSensorRange range = VlSensorRangeOf(t, u);
    node.slope[i][k - 1] = slope;
    node.offset[i][k - 1] = offset;
    // ExchangeSlot subtracts this from marked values: with code 51, a raw 12000 becomes 8000, the
    // middle of 0..16000.
    node.liveZero[i][k - 1] = t == SENSOR_4_20 ? LIVE_ZERO_4_20 : 0.0f;
    node.failValue[i][k - 1] = f == 0 ? range.max : range.min;
  }
}

// The live zero is added on output, the reverse of the input direction: with code 21, a word of
// 8000 is written as 12000.
void FillAnalogOut(VlRackNode& node, int i, std::int16_t block) {
  for (int k = 1; k <= VL_SLOT_CHANNELS; ++k)
    node.liveZero[i][k - 1] =
        GetIntConfig(block, static_cast<std::uint8_t>(1 + k)) == OUTPUT_4_20 ? LIVE_ZERO_4_20 : 0.0f;
}

// A module belongs to this rack when its input 1 is wired to the coupler block, and the number of
// the coupler output it is wired to is its slot. Two modules on one slot are both counted, but the
// higher block number leaves its code and block there.
void CollectModules(VlRackNode& node, std::int16_t coupler) {
  for (std::int16_t b = 100; b <= MAX_BLOCK; ++b) {
    const int type = BlockTypeOf(b);
    if (type < VL_DI || type > VL_AI_PLUS) continue;
    // Output starts at 0, which fails the slot test below, so an input for which no source is
    // filled in is skipped.
    std::uint16_t source = 0, output = 0;
    FindInputSource(b, 1, &source, &output);
    if (source != static_cast<std::uint16_t>(coupler) || output < 1 || output > VL_RACK_SLOTS) continue;
    const int i = output - 1;
    ++node.moduleCount;
    switch (type) {
      case VL_DI: FillDigital(node, i, b, 2, 1); break;
      case VL_DO: FillDigital(node, i, b, 2, 3); break;
      case VL_AO: FillAnalogOut(node, i, b); break;
      default: FillAnalogIn(node, i, b); break;
    }
    node.moduleCode[i] = static_cast<std::int16_t>(VlModuleCodeFor(type, GetIntConfig(b, 1)));
    node.moduleBlock[i] = b;
  }
}

// ---- exchange -----------------------------------------------------------------------------

struct Channel {
  bool failed;
  bool marked;
  long double n;
};

Channel ReadChannel(int c, int i, int ch) {
  const auto v = static_cast<VlChannelValue>(
      ReadRackChannel(static_cast<std::int16_t>(c), static_cast<std::int16_t>(i), static_cast<std::int16_t>(ch)));
  return {VlValueFailed(v), VlValueMarked(v), static_cast<long double>(VlDecodeNumber(v))};
}

// The thermocouple modules: hundredths of a degree, nudged away from zero so
// that truncation keeps the shown digit.
long double TemperatureRaw(const Channel& v, float failValue) {
  // The fail value is scaled by 10 to match the readings: 1200 becomes 12000, just as n = 25300
  // becomes 253.
  const long double x = v.failed ? failValue * 10.0L : v.n * CENTI;
  // The 32-bit 0.01 is slightly too small, so 25300 * CENTI is just under 253 and would truncate
  // to 252. Adding 0.001 brings it back to 253, and negative values are shifted the other way.
  return x > 0 ? x + MILLI : x - MILLI;
}

void StoreInput(unsigned char* r, int ch, bool failed, long double raw) {
  // The flag and the word are both written on failure, so a reader that ignores the flag sees the
  // fail value.
  r[VL_SLOT_FAIL + ch] = failed ? 1 : 0;
  le::StoreI16(r, VL_SLOT_INPUTS + 2u * static_cast<std::uint32_t>(ch), TruncLow16(raw));
}

// Moves one slot's data between its record r and the rack, in the direction set by the module
// code. The code is written to r even for an empty slot, so r must be a valid record for every
// slot.
void ExchangeSlot(int c, int i, unsigned char* r, const VlRackNode& node) {
  const int code = node.moduleCode[i] & 0xFF;
  r[VL_SLOT_MODULE_CODE] = static_cast<std::uint8_t>(code);
  const auto pattern = static_cast<std::uint8_t>(node.bitPattern[i] & 0xFF);
  const auto cc = static_cast<std::int16_t>(c);
  const auto ii = static_cast<std::int16_t>(i);
  switch (code) {
    case 1:
    // With outputs 0x05 and pattern 0x01 the rack receives 0x04.
    case 7: WriteRackChannel(cc, ii, 0, static_cast<std::uint8_t>(r[VL_SLOT_OUTPUTS] ^ pattern)); break;
    case 2:
    case 6:
    case 9: {
      const auto v = static_cast<std::uint32_t>(ReadRackChannel(cc, ii, 0));
      r[VL_SLOT_INPUTS] = static_cast<std::uint8_t>((v & 0xFFu) ^ pattern);
      break;
    }
    case 4:
    case 11:
    case 68:
    case 75:
    case 132:
    case 139:
    case 15:
      // Code 15 mixes two kinds: channel 0 is handled as an analog input here, and channel 1 as a
      // temperature after the loop.
      for (int ch = 0; ch < (code == 15 ? 1 : VL_SLOT_CHANNELS); ++ch) {
        const Channel v = ReadChannel(c, i, ch);
        const long double liveZero = node.liveZero[i][ch];
        // Three sources in order of priority: a failed channel gives its prepared fail value, a
        // marked one is already raw and only loses the live zero, and any other is a number in
        // thousandths that goes through slope and offset. With slope 200 and offset 0, n = 50000
        // gives 10000.
        long double raw;
        if (v.failed)
          raw = node.failValue[i][ch];
        else if (v.marked)
          raw = (code == 15 ? v.n * 10.0L : v.n) - liveZero;
        else
          raw = v.n * MILLI * node.slope[i][ch] + node.offset[i][ch];
        StoreInput(r, ch, v.failed, raw);
      }
      if (code == 15) {
        const Channel v = ReadChannel(c, i, 1);
        StoreInput(r, 1, v.failed, TemperatureRaw(v, node.failValue[i][1]));
      }
      break;
    case 8:
    case 14:
      // Code 14 has two temperature channels, while code 8 uses the full channel count.
      for (int ch = 0; ch < (code == 8 ? VL_SLOT_CHANNELS : 2); ++ch) {
        const Channel v = ReadChannel(c, i, ch);
        StoreInput(r, ch, v.failed, TemperatureRaw(v, node.failValue[i][ch]));
      }
      break;
    case 10:
      for (int ch = 0; ch < VL_SLOT_CHANNELS; ++ch) {
        const Channel v = ReadChannel(c, i, ch);
        StoreInput(r, ch, v.failed, v.failed ? node.failValue[i][ch] * 1000.0L : v.n);
      }
      break;
    case 5:
    case 69:
    case 133:
      for (int ch = 0; ch < VL_SLOT_CHANNELS; ++ch) {
        const long double word = le::LoadI16(r, VL_SLOT_OUTPUTS + 2u * static_cast<std::uint32_t>(ch));
        // The sum is formed in 32 bits, so a word of 32767 plus the live zero of 4000 is written
        // as 36767 without wrapping.
        const std::int32_t value = fconv::TruncToInt32(static_cast<double>(word + node.liveZero[i][ch]));
        WriteRackChannel(cc, ii, static_cast<std::int16_t>(ch), value);
      }
      break;
    default: break;
  }
}
}  // namespace

// A setting outside the row falls back to the first code: for VL_DO, 1 gives 7, while 5 or -1
// gives 1. Types that are not modules give 0, which ExchangeSlot treats as empty.
std::uint16_t VlModuleCodeFor(int type, std::int16_t mtyp) {
  const std::int16_t* row = nullptr;
  switch (type) {
    case VL_DI: row = DigitalInCodes; break;
    case VL_DO: row = DigitalOutCodes; break;
    case VL_AI:
    case VL_AI_PLUS: row = AnalogInCodes; break;
    case VL_AO: row = AnalogOutCodes; break;
    default: return 0;
  }
  for (std::int16_t k = 0; row[k] >= 0; ++k)
    if (k == mtyp) return static_cast<std::uint16_t>(row[k]);
  return static_cast<std::uint16_t>(row[0]);
}

void ConfigureCouplers(HostInstanceHandle instance) {
  for (int c = 0; c < VL_RACKS; ++c) {
    VlRackNode& node = VlRackNodes[c];
    // Each rack is marked free before the checks, so a rack skipped by a later continue is also
    // skipped by ExchangeCouplers. A moduleCount of -1 means free, 0 a coupler without modules.
    VlCouplerTable.instanceWord[c] = VL_NO_COUPLER;
    node.moduleCount = -1;
    // Clearing the codes disables slots left from an earlier configuration; their other fields may
    // keep old values.
    for (std::int16_t& code : node.moduleCode) code = 0;
    const auto block = static_cast<std::int16_t>(VL_FIRST_COUPLER_BLOCK + c);
    if (!CanInterfacePresent() || !LiveBlockOfType(block, VL_COUPLER_TYPE)) continue;
    // A stored node outside 2..42 has no row: the record stays free.
    const std::int16_t nodeId = GetIntConfig(block, 1);
    CanNodeRow* row = VlCouplerNodeRow(nodeId);
    if (row == nullptr) continue;
    // Remembered so that ExchangeCouplers can tell whether the block still has the instance
    // configured here.
    VlCouplerTable.instanceWord[c] = static_cast<std::uint32_t>(InstanceWord(block));
    node.couplerBlock = block;
    node.moduleCount = 0;
    // The unit's own row stays its own: such a coupler never runs (its
    // start step reports "id_err").
    if (nodeId != static_cast<std::int16_t>(OwnCanNode())) {
      row->nodeState = 3;
      row->nmtState = 3;
      SetCanNodeName(row, 6);  // "BOX I/O": index and shown name together
    }
    std::snprintf(node.title, sizeof(node.title), "VL500 - #%d", nodeId);
    CollectModules(node, block);
  }
  // Called once after the loop, when all racks are filled in, and also when none is in use.
  StartRackSimulators(instance);
}

void ExchangeCouplers() {
  CanPendingRequests = 1;
  for (int c = 0; c < VL_RACKS; ++c) {
    if (VlCouplerTable.instanceWord[c] == VL_NO_COUPLER) continue;
    const auto block = static_cast<std::int16_t>(VL_FIRST_COUPLER_BLOCK + c);
    // The instance may have gone with a new engineering since the start.
    unsigned char* request = VlCouplerRequestHook(block);
    // The null test comes first. A differing instance word means the block was replaced, so the
    // rack stays idle until ConfigureCouplers runs again.
    if (request == nullptr || static_cast<std::uint32_t>(InstanceWord(block)) != VlCouplerTable.instanceWord[c])
      continue;
    le::StoreU32(request, SDO_STATE, SDO_DONE);
    for (int i = 0; i < VL_RACK_SLOTS; ++i) ExchangeSlot(c, i, VlSlotRecordHook(block, i + 1), VlRackNodes[c]);
  }
}

// ---- sensor ranges ------------------------------------------------------------------------

namespace {
constexpr VlSensorRange P = {0.0f, 100.0f};  // rows without a range of their own
struct SensorRow {
  int code;
  VlSensorRange c, f, k;
};
constexpr SensorRow SensorRows[] = {
    {1, {-210, 1200}, {-346, 2192}, {63.1f, 1473.1f}},
    {2, {-270, 1370}, {-454, 2498}, {3.1f, 1643.1f}},
    {3, {-200, 900}, {-328, 1652}, {73.1f, 1173.1f}},
    {4, {-270, 1000}, {-454, 1832}, {3.1f, 1273.1f}},
    {5, {-270, 400}, {-454, 752}, {3.1f, 673.1f}},
    {6, {-50, 1760}, {-58, 3200}, {223.1f, 2033.1f}},
    {7, {-50, 1760}, {-58, 3200}, {223.1f, 2033.1f}},
    {8, {25, 1820}, {77, 3308}, {298.1f, 2093.1f}},
    {9, {-196, 1299.6f}, {-320.8f, 2371.2f}, {77.1f, 1572.7f}},
    {10, {0, 2299.3f}, {32, 4170.7f}, {273.1f, 2572.4f}},
    {30, {-200, 850}, {-328, 1562}, {73.1f, 1123.1f}},
    {40, {0, 10000}, {0, 10000}, {0, 10000}},
    {41, {-10000, 10000}, {-10000, 10000}, {-10000, 10000}},
    {42, {-30000, 30000}, {-30000, 30000}, {-30000, 30000}},
    {51, {0, 16000}, {0, 16000}, {0, 16000}},
    {52, {0, 20000}, {0, 20000}, {0, 20000}},
};

// Fills everything with 0..100 first and then overlays the listed codes, so gaps such as code 20
// have a defined range. The table is built at compile time, where a code beyond its end would be a
// compile error.
constexpr VlSensorRangeRows BuildSensorTable() {
  VlSensorRangeRows t{};
  for (auto& row : t.rows)
    for (auto& unit : row) unit = P;
  for (const SensorRow& r : SensorRows) {
    t.rows[r.code][0] = r.c;
    t.rows[r.code][1] = r.f;
    t.rows[r.code][2] = r.k;
  }
  return t;
}
}  // namespace

constexpr VlSensorRangeRows VlSensorRangeTable = BuildSensorTable();

// Accepts any input: an unknown code gives 0..100, and the unit is clamped to 0..2, so -1 reads as
// 0 and 5 as 2.
VlSensorRange VlSensorRangeOf(std::int16_t code, std::int16_t unit) {
  if (code < 0 || code >= VL_SENSOR_CODES) return P;
  return VlSensorRangeTable.rows[code][unit < 0 ? 0 : (unit > 2 ? 2 : unit)];
}

CanNodeRow* VlCouplerNodeRow(std::int16_t nodeId) {
  return nodeId >= 2 && nodeId <= 42 ? CanRow(static_cast<std::uint32_t>(nodeId)) : nullptr;
}

// ---- references into the pool -------------------------------------------------------------

unsigned char* VlPoolBytes(std::uint32_t ref, std::uint32_t size) {
  // The pool is counted in 16-bit words but references are byte offsets, hence the factor 2 here
  // and the divisions by 2 below.
  constexpr std::uint32_t poolBytes = 2 * BLOCK_DATA_POOL_WORDS;
  // Comparing size with poolBytes - ref avoids the overflow that ref + size could have. The
  // subtraction cannot wrap because ref was checked first.
  if (ref == VL_NO_LIST || size == 0 || ref >= poolBytes || size > poolBytes - ref) return nullptr;
  const std::int16_t first = LiveBlockAtPoolWord(ref / 2, -1);
  // The first and last byte must lie in the same live block, so a range cannot run into a
  // neighbour. For ref 10 and size 4 these are words 5 and 6.
  if (first == 0 || LiveBlockAtPoolWord((ref + size - 1) / 2, -1) != first) return nullptr;
  return reinterpret_cast<unsigned char*>(BlockDataPool) + ref;
}

// The inverse of VlPoolBytes for pointers into the pool; a pointer outside it gives VL_NO_LIST,
// which VlPoolBytes turns back into null.
std::uint32_t VlListRefOf(const unsigned char* p) {
  const auto* pool = reinterpret_cast<const unsigned char*>(BlockDataPool);
  if (p < pool || p >= pool + 2 * BLOCK_DATA_POOL_WORDS) return VL_NO_LIST;
  return static_cast<std::uint32_t>(p - pool);
}

unsigned char* VlRequestList(std::uint32_t ref, std::int16_t* count) {
  *count = 0;
  // The count is read only after its own bytes are known to be in a live block, and the whole list
  // is checked again once its length is known.
  const unsigned char* head = VlPoolBytes(ref, VL_LIST_COUNT_BYTES);
  if (head == nullptr) return nullptr;
  const std::int16_t n = le::LoadI16(head, 0);
  // Bounding n first keeps a negative count from turning into a huge size in the unsigned
  // multiplication.
  if (n < 0 || n > VL_MAX_LIST_ENTRIES) return nullptr;
  unsigned char* list = VlPoolBytes(ref, VL_LIST_COUNT_BYTES + VL_ENTRY_BYTES * static_cast<std::uint32_t>(n));
  if (list == nullptr) return nullptr;
  *count = n;
  // An empty list gives a non-null pointer with count 0, so callers can tell it from an invalid
  // reference, which gives null.
  return list + VL_LIST_COUNT_BYTES;
}

// The reference points directly at one entry, with no count in front of it; null when the entry is
// not wholly inside one live block.
unsigned char* VlRequestEntry(std::uint32_t ref) { return VlPoolBytes(ref, VL_ENTRY_BYTES); }
