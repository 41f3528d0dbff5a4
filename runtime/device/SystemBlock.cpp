/*
 * Answers parameter reads and writes of the system block and carries accepted changes out in its
 * cyclic calc. SystemParaFn finds the row of a code in SYSTEM_CODE_TABLE and calls that row's
 * function. Many writes change just SystemRecord or NvImage and set a bit in SystemChangeMask;
 * SystemBlockCalc later brings the image up to date, queues the bytes and clears the bit once the
 * queue has taken them. SystemBlockInit has to fill the record from the image first, since setting
 * writes are compared with it. Clock writes wait in separate set values until the calc applies
 * them.
 */
#include "runtime/device/SystemBlock.h"

#include <iterator>

#include "interfaces/LeBytes.h"
#include "runtime/system/AccessLevels.h"
#include "runtime/io/AnalogInputs.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/system/DeviceClock.h"
#include "runtime/engine/DeviceIdentity.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/engine/EngineeringLinker.h"
#include "runtime/engine/EngineeringStore.h"
#include "runtime/protocols/FieldbusData.h"
#include "runtime/engine/HostServices.h"
#include "runtime/io/OptionCard.h"
#include "runtime/engine/DeviceStatus.h"
#include "runtime/engine/NvImage.h"
#include "runtime/engine/DeviceStatus.h"
#include "runtime/protocols/SerialInterface.h"
#include "runtime/system/SystemCodes.h"

// 1 while written set values wait for the calc. It also holds back the periodic clock reading,
// which would overwrite them.
DEVICE_STATE(std::uint8_t, ClockSetFlag);
// Counts calcs since the last clock reading; the tenth one reads the clock again.
DEVICE_STATE(std::uint16_t, ClockReadCounter);

namespace {

// Indexed by the setting number 1..9, with a filler at 0. The order has to match kSettingMasks,
// because StoreSetting and the setting writes use one number for both.
constexpr std::uint32_t kSettingBytes[10] = {
    0,           NV_PROTOCOL, NV_BAUD,        NV_BUS_ADDRESS,        NV_LINE_FREQUENCY,
    NV_LANGUAGE, NV_CAN_NODE, NV_CAN_SETTING, NV_WARM_START_SETTING, NV_START_DELAY};
// Settings 6 and 7 share one bit because the calc stores their two bytes with a single queued
// write.
constexpr std::uint32_t kSettingMasks[10] = {0,
                                             SYSTEM_STORE_SETTING1,
                                             SYSTEM_STORE_SETTING2,
                                             SYSTEM_STORE_SETTING3,
                                             SYSTEM_STORE_SETTING4,
                                             SYSTEM_STORE_SETTING5,
                                             SYSTEM_STORE_SETTINGS67,
                                             SYSTEM_STORE_SETTINGS67,
                                             SYSTEM_STORE_SETTING8,
                                             SYSTEM_STORE_SETTING9};

std::int16_t Setting(int n) { return static_cast<std::int16_t>(SystemRecord[SR_SETTING + n]); }
void SetSetting(int n, std::int16_t v) { SystemRecord[SR_SETTING + n] = static_cast<std::uint16_t>(v); }
std::uint8_t Options() { return NvImage[NV_OPTION_BITS]; }
bool HasProfibus() { return (Options() & OPTION_PROFIBUS) != 0; }
bool HasInterbus() { return (Options() & OPTION_INTERBUS) != 0; }
bool HasRtc() { return (Options() & OPTION_RTC) != 0; }
bool Linked() { return (EngineeringFlags & ENG_LINKED) != 0; }
bool Stopped() { return NvImage[NV_RUN_STOP] == SWITCH_STOP; }
// A lock holds when either its stored bit or its device flag is set. Lock 4 sits at 0x10 and not
// at 0x08, so the bits come from a table instead of a shift.
bool LockActive(int n) {  // locks 1..4
  static constexpr std::uint8_t kBits[5] = {0, 0x01, 0x02, 0x04, 0x10};
  return (NvImage[NV_LOCKS] & kBits[n]) != 0 || DeviceLockFlags[n - 1] != 0;
}

// True when the queue took the write. Callers clear their change bit on true alone, so a refused
// write is tried again in the next calc.
bool QueueByte(std::uint32_t offset, std::uint16_t length = 1) {
  return QueueNvWrite(offset, static_cast<std::uint16_t>(offset), length) == 0;
}

// Stores one image byte from a setting and clears its mask bit once queued.
void StoreSetting(int n, std::uint32_t mask) {
  if (!(SystemChangeMask & mask)) return;
  NvImage[kSettingBytes[n]] = static_cast<unsigned char>(Setting(n));
  // The image already holds the new value at this point; what a full queue delays is the stored
  // copy.
  if (QueueByte(kSettingBytes[n])) SystemChangeMask &= ~mask;
}

void AnswerWord(ParamRequest* r, std::uint16_t* out, std::int32_t v) {
  le::StoreI16(r->data, 0, static_cast<std::int16_t>(v));
  *out = 2;
}
void AnswerByte(ParamRequest* r, std::uint16_t* out, std::uint8_t v) {
  r->data[0] = v;
  *out = 1;
}

// The decimal number of n characters of text.
std::int32_t Digits(const unsigned char* text, int n) {
  std::int32_t v = 0;
  // The characters must be decimal digits. Leading zeros vanish: the text 0412 gives 412.
  for (int i = 0; i < n; ++i) v = v * 10 + (static_cast<std::int32_t>(text[i]) - '0');
  return v;
}

std::int16_t ByteSetting(int n) {
  // Reads of settings 1..5 answer the image bytes; the address reads 0 with
  // the INTERBUS option.
  if (n == 3 && HasInterbus()) return 0;
  return NvImage[kSettingBytes[n]];
}

// Row i belongs to the clock field at SR_YEAR + i, so the order year, month, day, hour, minute
// must be the same in the descriptors and in the record.
const IntParamRow& ClockRow(int i) { return SystemBlockDescriptors.intParams[i]; }
const IntParamRow& SettingRow(int n) { return SystemBlockDescriptors.intConfig[n - 1]; }

// Run and stop requests exclude each other: raising one drops the other, so the later command
// counts.
void RequestRun() {
  SystemChangeMask |= SYSTEM_RUN_REQUEST;
  SystemChangeMask &= ~SYSTEM_STOP_REQUEST;
}

// Two-digit years fall into 1970..2069: 25 becomes 2025 and 85 becomes 1985. Other values pass
// unchanged, so the range must be checked separately.
std::int16_t NormaliseYear(std::int16_t y) {
  if (y >= 0 && y <= 69) return static_cast<std::int16_t>(y + 2000);
  if (y >= 70 && y <= 99) return static_cast<std::int16_t>(y + 1900);
  return y;
}

// With the set values equal to the clock, a later write of one field is combined with the current
// values of the other four.
void ClockToSetValues() {
  for (int i = 0; i < 5; ++i) SystemRecord[SR_SET + i] = SystemRecord[SR_YEAR + i];
}

// Checks setting n against its row, 'l' when it does not fit.
bool SettingFits(int n, std::int16_t v) { return CheckIntLimits(v, SettingRow(n), 0); }

// Takes setting n, setting its store bit when it changes (setting 1: always).
void TakeSetting(int n, std::int16_t v) {
  // Leaving early also keeps the address lock as it is.
  if (n == 3 && HasInterbus()) return;
  // Writing setting 1 again with the same value still sets its store bit, which makes the calc
  // reset the serial line and set the protocol up once more.
  if (Setting(n) != v || n == 1) {
    SetSetting(n, v);
    SystemChangeMask |= kSettingMasks[n];
  }
  // Taking the address as a setting releases the address lock, even when the address itself did
  // not change.
  if (n == 3) {
    NvImage[NV_ADDRESS_LOCK] = 0;
    SystemChangeMask |= SYSTEM_STORE_ADDRESS_LOCK;
  }
}

// ---- reads of one value

std::int32_t DeviceStatusValue(int) {
  std::uint8_t s = 0;
  if (DeviceErrorBytes[0] != 0) s |= 0x01;
  if (Stopped()) s |= 0x02;
  if (NvImage[NV_LOCKS] & 0x20) s |= 0x04;
  if (DeviceErrorSummary & 0x02) s |= 0x08;
  if (DeviceStartFlags & 0x02) s |= 0x10;
  if (EngineeringFlags & 0x08) s |= 0x20;
  return s;
}

std::int32_t EngineeringStatusValue(int) {
  std::uint8_t s = 0;
  if (EngineeringFlags & ENG_LOADED) s |= 0x01;
  if (Linked()) s |= 0x02;
  // Lock n lands on bit 0x02 << n, so locks 1..4 fill 0x04, 0x08, 0x10 and 0x20, above the loaded
  // and linked bits.
  for (int n = 1; n <= 4; ++n)
    if (LockActive(n)) s |= static_cast<std::uint8_t>(0x02 << n);
  return s;
}

// The meaning of the bits depends on the bus option. PROFIBUS is tested first, and a device with
// neither option answers 0.
std::int32_t FieldbusStatusValue(int) {
  std::uint8_t s = 0;
  if (HasProfibus()) {
    s = BusDiagnosticBytes()[0] & 0x0F;
    if (DeviceStatusByte() & 0x04) s |= 0x10;
    if (NvImage[NV_ADDRESS_LOCK]) s |= 0x20;
  } else if (HasInterbus()) {
    // The exclusive-or inverts the three lowest diagnostic bits: 0x07 reads as 0 and 0x00 reads as
    // 7.
    s = (BusDiagnosticBytes()[0] ^ 7) & 0x1F;
    if (DeviceStatusByte() & 0x80) s |= 0x20;
  }
  return s;
}

std::int32_t StoppedValue(int) { return Stopped() ? 1 : 0; }
std::int32_t FurtherSwitchValue(int) { return (NvImage[NV_LOCKS] >> 5) & 1; }
std::int32_t StartRequestValue(int) { return (EngineeringFlags >> 3) & 1; }
std::int32_t NothingLoadedValue(int) { return (EngineeringFlags & ENG_LOADED) ? 0 : 1; }
std::int32_t LinkedValue(int) { return Linked() ? 1 : 0; }
std::int32_t InputSimulationValue(int) { return NvImage[NV_INPUT_SIMULATION]; }
std::int32_t StartStatusValue(int) { return (DeviceStartFlags >> 1) & 1; }
std::int32_t WriteLockValue(int) { return LockActive(4) ? 1 : 0; }

// The hardware code by the relays and power supply option character.
std::int32_t HardwareCodeValue(int) {
  const unsigned char c = NvImage[NV_OPTION_OUTPUTS];
  return (c == '0' || c == '1') ? 2301 : (c == '4' || c == '5') ? 2321 : 2399;
}

// The option number: hundreds by the interface module, units by the option C card.
std::int32_t OptionNumberValue(int) {
  static constexpr std::int16_t kModuleB[5] = {0, 100, 200, 1000, 1100};
  static constexpr std::int16_t kModuleC[5] = {0, 7, 7, 8, 8};
  const int b = NvImage[NV_OPTION_MODULE_B] - '0';
  const int c = NvImage[NV_OPTION_MODULE_C] - '0';
  // Characters 1 and 2 give 100 + 7 = 107. A character outside 0..4 takes the fallback of its
  // part, so two unknown ones give 9900 + 99 = 9999.
  const std::int32_t v = (b >= 0 && b <= 4) ? kModuleB[b] : 9900;
  return v + ((c >= 0 && c <= 4) ? kModuleC[c] : 99);
}

std::int32_t ZeroValue(int) { return 0; }
// The identification text is split: its first four characters form the number, the next two the
// index.
std::int32_t IdentificationNumberValue(int) { return Digits(NvImage + NV_IDENTIFICATION, 4); }
std::int32_t IdentificationIndexValue(int) { return Digits(NvImage + NV_IDENTIFICATION + 4, 2); }
std::int32_t SoftwareVersionValue(int) {
  return Digits(reinterpret_cast<const unsigned char*>(DEVICE_IDENTIFICATION_FULL) + 12, 2);
}
std::int32_t OptionCodeValue(int) { return Digits(NvImage + NV_OPTION_CODE, 4); }
std::int32_t BusAddressValue(int) { return NvImage[NV_BUS_ADDRESS]; }
std::int32_t AddressLockValue(int) { return NvImage[NV_ADDRESS_LOCK]; }
// Bit 7 is raised by the calc when it stores a bus address and by a write of 1 to this code.
std::int32_t AddressChangedValue(int) { return (DeviceStatusByte() >> 7) & 1; }
std::int32_t BlockDataFillValue(int) { return BlockDataFill; }
std::int32_t SavedImageLengthValue(int) { return SavedImageLength; }
// The codes of the run follow the slots, so the distance from the first code is the slot number.
std::int32_t CardTypeValue(int code) { return OptionCCardType(code - SYS_OPTION_C_CARD_TYPE); }
std::int32_t CardStateValue(int) { return OptionCCardState(); }
// The year is answered with two digits, 2025 as 25. NormaliseYear restores the century when such a
// value is written back.
std::int32_t ClockYearValue(int) { return SystemRecord[SR_YEAR] % 100; }
// Works because the clock codes and the record fields stand in the same order.
std::int32_t ClockFieldValue(int code) { return SystemRecord[SR_YEAR + (code - SYS_CLOCK_YEAR)]; }
// Reads the image, whereas WriteLockSwitch changes the record. A new switch value therefore shows
// here after the next calc has copied it.
std::int32_t LockSwitchValue(int code) { return (NvImage[NV_LOCKS] >> (code - SYS_LOCK_SWITCH_1)) & 1; }
std::int32_t SettingValue(int code) {
  const int n = code - SYS_SETTING_1 + 1;
  // Settings 1..5 answer the image and so show a write after the calc has taken it over; settings
  // 6..9 answer the record and show it at once.
  return n <= 5 ? ByteSetting(n) : Setting(n);
}

// ---- reads that fill the data area

ParamResult ReadAllClock(ParamRequest* r, int, std::uint16_t* out) {
  r->data[0] = 9;
  r->data[1] = 0;
  le::StoreI16(r->data, MultiWordOffset(0), 0);
  le::StoreI16(r->data, MultiWordOffset(1), static_cast<std::int16_t>(SystemRecord[SR_YEAR] % 100));
  for (int i = 1; i < 5; ++i)
    le::StoreI16(r->data, MultiWordOffset(1 + i), static_cast<std::int16_t>(SystemRecord[SR_YEAR + i]));
  for (int i = 0; i < 3; ++i)
    le::StoreI16(r->data, MultiWordOffset(6 + i), static_cast<std::int16_t>((NvImage[NV_LOCKS] >> i) & 1));
  *out = 20;
  return PARAM_OK;
}

ParamResult ReadAllSettings(ParamRequest* r, int, std::uint16_t* out) {
  r->data[0] = 10;
  r->data[1] = 0;
  le::StoreI16(r->data, MultiWordOffset(0), 0);
  // Each setting stands in the word with its own number, behind a zero word 0. That makes ten
  // words and, with the two leading bytes, 22.
  for (int n = 1; n <= 9; ++n) le::StoreI16(r->data, MultiWordOffset(n), n <= 5 ? ByteSetting(n) : Setting(n));
  *out = 22;
  return PARAM_OK;
}

// The access levels' para answers the password codes itself.
ParamResult AccessCodeRead(ParamRequest* r, int, std::uint16_t* out) { return AccessCodePara(r, out); }
ParamResult AccessCodeWrite(ParamRequest* r, int, std::int16_t, std::uint16_t* out) { return AccessCodePara(r, out); }

// ---- writes

// A failed link answers 1, not a letter.
constexpr ParamResult LINK_FAILED = 1;

// 0 asks for run, 1 for stop, and 2 boots the engineering before asking for run. The function just
// raises requests; SystemBlockCalc moves the switch and stores it.
ParamResult WriteRunCommand(ParamRequest*, int, std::int16_t v, std::uint16_t*) {
  if (v == 0) {
    // An engineering that is not linked cannot be started, so the run command is refused rather
    // than left waiting.
    if (!Linked()) return PARAM_REFUSED;
    if (Stopped()) RequestRun();
    return PARAM_OK;
  }
  if (v == 1) {
    if (!Stopped()) {
      SystemChangeMask |= SYSTEM_STOP_REQUEST;
      SystemChangeMask &= ~SYSTEM_RUN_REQUEST;
    }
    return PARAM_OK;
  }
  if (v == 2) {
    if (RunSwitch != SWITCH_STOP) return PARAM_REFUSED;
    // Only an engineering that loaded and linked may be started.
    if (BootEngineering() == 0 && Linked()) RequestRun();
    return PARAM_OK;
  }
  return PARAM_LIMITS;
}

// 501 and 507: one bit of image byte 33.
ParamResult WriteLockBit(ParamRequest*, int code, std::int16_t v, std::uint16_t*) {
  if (v != 0 && v != 1) return PARAM_LIMITS;
  const std::uint8_t bit = code == SYS_FURTHER_SWITCH ? 0x20 : 0x10;
  // The image changes at once. The calc rebuilds just the three lowest bits of this byte, so the
  // bit set here survives until it is stored.
  NvImage[NV_LOCKS] = static_cast<unsigned char>(v ? NvImage[NV_LOCKS] | bit : NvImage[NV_LOCKS] & ~bit);
  SystemChangeMask |= SYSTEM_STORE_LOCKS;
  return PARAM_OK;
}

ParamResult WriteStartRequest(ParamRequest*, int, std::int16_t v, std::uint16_t*) {
  // The request can be cleared from outside but not raised.
  if (v != 0) return PARAM_LIMITS;
  EngineeringFlags &= static_cast<std::uint8_t>(~0x08);
  return PARAM_OK;
}

ParamResult WriteClearEngineering(ParamRequest*, int, std::int16_t v, std::uint16_t*) {
  if (v != 1) return PARAM_LIMITS;
  // Clearing needs the device stopped and the password not locked; both are tested before anything
  // is touched.
  if (RunSwitch != SWITCH_STOP || PasswordState == PASSWORD_LOCKED) return PARAM_REFUSED;
  ClearEngineeringError();
  EngineeringFlags &= static_cast<std::uint8_t>(~(ENG_LOADED | ENG_LINKED));
  ClearEngineering();
  // With setting 8 at 0 the device and card outputs are reset as well; with another value this
  // write does not reset them.
  if (Setting(8) == 0) {
    ResetDeviceOutputs();
    ClearOptionCOutputs();
  }
  DeviceErrorBytes[0] = 0;
  // Drops the device's own lock flags. Locks stored in the image stay, so LockActive can still
  // report them.
  for (std::uint8_t& f : DeviceLockFlags) f = 0;
  return PARAM_OK;
}

ParamResult WriteLinkEngineering(ParamRequest*, int, std::int16_t v, std::uint16_t*) {
  if (v != 1) return PARAM_LIMITS;
  // An engineering that is already linked is accepted without linking it a second time.
  if (!(DeviceErrorSummary & 0x02) && !Linked()) {
    if (LinkEngineering() != 0) return LINK_FAILED;
    EngineeringFlags |= ENG_LOADED;
  }
  return PARAM_OK;
}

ParamResult WriteInputSimulation(ParamRequest*, int, std::int16_t v, std::uint16_t*) {
  if (v < 0 || v > 127) return PARAM_LIMITS;
  // The image takes the value at once; the calc has nothing to copy and just queues the byte.
  NvImage[NV_INPUT_SIMULATION] = static_cast<unsigned char>(v);
  SystemChangeMask |= SYSTEM_STORE_SIMULATION;
  return PARAM_OK;
}

ParamResult WriteStartStatus(ParamRequest*, int, std::int16_t v, std::uint16_t*) {
  if (v != 1) return PARAM_LIMITS;
  DeviceStartFlags |= 0x02;
  return PARAM_OK;
}

// 527 and 529: the bus address (setting 3) set over the fieldbus.
void TakeBusAddress(std::int16_t v) {
  // Unlike TakeSetting this leaves the address lock alone, so each caller decides about it:
  // WriteProfibusAddress sets it and WriteAllSettings releases it.
  if (Setting(3) != v) {
    SetSetting(3, v);
    SystemChangeMask |= SYSTEM_STORE_SETTING3;
  }
}

ParamResult WriteProfibusAddress(ParamRequest*, int, std::int16_t v, std::uint16_t*) {
  // A first accepted address sets the lock, so a second one is refused until the lock is released
  // by WriteAddressLock with 0 or by a write of the settings.
  if (NvImage[NV_ADDRESS_LOCK] != 0) return PARAM_REFUSED;
  if (!SettingFits(3, v)) return PARAM_LIMITS;
  TakeBusAddress(v);
  NvImage[NV_ADDRESS_LOCK] = 1;
  SystemChangeMask |= SYSTEM_STORE_ADDRESS_LOCK;
  return PARAM_OK;
}

ParamResult WriteAddressLock(ParamRequest*, int, std::int16_t v, std::uint16_t*) {
  if (v != 0 && v != 1) return PARAM_LIMITS;
  // An unchanged value raises no store bit, which spares a needless write to the storage.
  if (NvImage[NV_ADDRESS_LOCK] != v) {
    NvImage[NV_ADDRESS_LOCK] = static_cast<unsigned char>(v);
    SystemChangeMask |= SYSTEM_STORE_ADDRESS_LOCK;
  }
  return PARAM_OK;
}

ParamResult WriteInterbusAddress(ParamRequest*, int, std::int16_t v, std::uint16_t*) {
  if (!SettingFits(3, v)) return PARAM_LIMITS;
  TakeBusAddress(v);
  return PARAM_OK;
}

ParamResult WriteAddressChanged(ParamRequest*, int, std::int16_t v, std::uint16_t*) {
  if (v != 1) return PARAM_LIMITS;
  DeviceStatusByte() |= 0x80;
  return PARAM_OK;
}

ParamResult WriteClockYear(ParamRequest*, int, std::int16_t v, std::uint16_t*) {
  if (!IsValidClockYear(v)) return PARAM_LIMITS;
  // The set value always takes the write, also one back to the clock's own
  // value: an earlier write still waiting in it must not win over this one.
  SystemRecord[SR_SET] = static_cast<std::uint16_t>(NormaliseYear(v));
  // An equal value raises no flag, yet it does not clear one raised earlier, so changes of other
  // fields that still wait are applied.
  if (NormaliseYear(v) != static_cast<std::int16_t>(SystemRecord[SR_YEAR])) ClockSetFlag = 1;
  return PARAM_OK;
}

ParamResult WriteClockField(ParamRequest*, int code, std::int16_t v, std::uint16_t*) {
  const int i = code - SYS_CLOCK_YEAR;
  // The limits are those of the field's own row, found by the same index as its record word.
  if (!CheckIntLimits(v, ClockRow(i), 0)) return PARAM_LIMITS;
  SystemRecord[SR_SET + i] = static_cast<std::uint16_t>(v);
  if (v != static_cast<std::int16_t>(SystemRecord[SR_YEAR + i])) ClockSetFlag = 1;
  return PARAM_OK;
}

ParamResult WriteLockSwitch(ParamRequest*, int code, std::int16_t v, std::uint16_t*) {
  if (v != 0 && v != 1) return PARAM_LIMITS;
  const int n = code - SYS_LOCK_SWITCH_1 + 1;
  // The switch goes into the record; the calc merges all three switches into the image byte and
  // queues it.
  if (SystemRecord[SR_LOCK + n] != static_cast<std::uint16_t>(v)) {
    SystemRecord[SR_LOCK + n] = static_cast<std::uint16_t>(v);
    SystemChangeMask |= SYSTEM_STORE_LOCKS;
  }
  return PARAM_OK;
}

ParamResult WriteSetting(ParamRequest*, int code, std::int16_t v, std::uint16_t*) {
  const int n = code - SYS_SETTING_1 + 1;
  // Since the address reads as 0 with INTERBUS, writing that 0 back is accepted without effect and
  // another value is out of limits.
  if (n == 3 && HasInterbus()) return v == 0 ? PARAM_OK : PARAM_LIMITS;
  if (!SettingFits(n, v)) return PARAM_LIMITS;
  TakeSetting(n, v);
  return PARAM_OK;
}

ParamResult WriteAllClock(ParamRequest* r, int, std::int16_t, std::uint16_t* out) {
  if (std::uint8_t shape = CheckRequestShape(r, 9, 0)) return shape;
  std::int16_t vals[8];
  for (int i = 0; i < 8; ++i) vals[i] = le::LoadI16(r->data, MultiWordOffset(1 + i));
  int bad = 0;
  if (HasRtc()) {
    // The set values are filled before the checks because DaysInMonth works from the set year and
    // month, not from the request.
    SystemRecord[SR_SET] = static_cast<std::uint16_t>(NormaliseYear(vals[0]));
    for (int i = 1; i < 5; ++i) SystemRecord[SR_SET + i] = static_cast<std::uint16_t>(vals[i]);
    if (!IsValidClockYear(vals[0])) bad = 1;
    // The first misfit ends the search. The number kept is the word's place in the request: a
    // wrong day, i = 2, reports 3.
    for (int i = 1; i < 5 && !bad; ++i)
      if (!CheckIntLimits(vals[i], ClockRow(i), 0)) bad = i + 1;
  }
  // The lock switches are checked without a clock option too; the first of them reports 6.
  for (int i = 5; i < 8 && !bad; ++i)
    if (vals[i] != 0 && vals[i] != 1) bad = i + 1;
  if (bad) {
    // Takes back the set values filled above, so a refused request leaves no half-written date
    // waiting.
    ClockToSetValues();
    *out = static_cast<std::uint16_t>(bad);
    return PARAM_LIMITS;
  }
  if (HasRtc()) {
    bool differs = false;
    // Writing back a clock that was just read changes nothing: 1985 is read as 85, is normalised
    // to 1985 again and compares equal.
    for (int i = 0; i < 5; ++i) differs = differs || SystemRecord[SR_SET + i] != SystemRecord[SR_YEAR + i];
    if (differs)
      ClockSetFlag = 1;
    else
      ClockToSetValues();
  }
  for (int n = 1; n <= 3; ++n) {
    // Values 5..7 of the request are the switches 1..3, hence the index 4 + n.
    if (SystemRecord[SR_LOCK + n] != static_cast<std::uint16_t>(vals[4 + n])) {
      SystemRecord[SR_LOCK + n] = static_cast<std::uint16_t>(vals[4 + n]);
      SystemChangeMask |= SYSTEM_STORE_LOCKS;
    }
  }
  return PARAM_OK;
}

ParamResult WriteAllSettings(ParamRequest* r, int, std::int16_t, std::uint16_t* out) {
  if (std::uint8_t shape = CheckRequestShape(r, 10, 0)) return shape;
  std::int16_t vals[10];
  for (int n = 1; n <= 9; ++n) vals[n] = le::LoadI16(r->data, MultiWordOffset(n));
  // All nine values are checked before the first is taken, so a refused request changes no
  // setting. The answer carries the number of the setting that did not fit.
  for (int n = 1; n <= 9; ++n) {
    const bool fits = (n == 3 && HasInterbus()) ? vals[3] == 0 : SettingFits(n, vals[n]);
    if (!fits) {
      *out = static_cast<std::uint16_t>(n);
      return PARAM_LIMITS;
    }
  }
  for (int n = 1; n <= 9; ++n) {
    // The address is left to TakeBusAddress below, which is skipped with INTERBUS.
    if (n == 3) continue;
    // Here setting 1 counts as changed just when it differs, so writing back all settings as they
    // are does not restart the serial line.
    if (Setting(n) != vals[n]) {
      SetSetting(n, vals[n]);
      SystemChangeMask |= kSettingMasks[n];
    }
  }
  if (!HasInterbus()) TakeBusAddress(vals[3]);
  // Writing the settings as a whole releases the address lock whether or not the address changed.
  NvImage[NV_ADDRESS_LOCK] = 0;
  SystemChangeMask |= SYSTEM_STORE_ADDRESS_LOCK;
  return PARAM_OK;
}

bool OptionPresent(SystemOption option) {
  if (option == SYSTEM_PROFIBUS_ONLY) return HasProfibus();
  if (option == SYSTEM_INTERBUS_ONLY) return HasInterbus();
  return true;
}

// A row of byte kind is cut to its low eight bits; other kinds are answered as a 16-bit word.
void Answer(SystemValueKind kind, ParamRequest* r, std::uint16_t* out, std::int32_t v) {
  if (kind == SYSTEM_BYTE)
    AnswerByte(r, out, static_cast<std::uint8_t>(v));
  else
    AnswerWord(r, out, v);
}

constexpr std::int16_t NO_REG = NO_MODBUS_REGISTER;

// A run of codes whose reads answer one value of `kind`.
constexpr SystemCodeRow Value(SystemCode first, SystemCode last, SystemValueKind kind, SystemValueFn value,
                              SystemWriteFn write, SystemAccessGroup access, std::int16_t modbus,
                              SystemOption option = SYSTEM_ANY_OPTION) {
  return SystemCodeRow{first, last, kind, option, value, nullptr, write, access, modbus};
}
// A run of codes whose operations answer themselves.
constexpr SystemCodeRow Whole(SystemCode first, SystemCode last, SystemValueKind kind, SystemReadFn read,
                              SystemWriteFn write, SystemAccessGroup access, std::int16_t modbus) {
  // The value pointer stays null and read may be null too, as for the write-only codes.
  // SystemParaFn refuses a read of those before it would call either.
  return SystemCodeRow{first, last, kind, SYSTEM_ANY_OPTION, nullptr, read, write, access, modbus};
}

}  // namespace

// clang-format off
constexpr SystemCodeRow SYSTEM_CODE_TABLE[] = {
  //    first                         last                          answer       read                       write                  access               Modbus
  Value(SYS_DEVICE_STATUS,            SYS_DEVICE_STATUS,            SYSTEM_BYTE, DeviceStatusValue,         nullptr,               ACCESS_WRITE_LEVEL3, 1),
  Value(SYS_ENGINEERING_STATUS,       SYS_ENGINEERING_STATUS,       SYSTEM_BYTE, EngineeringStatusValue,    nullptr,               ACCESS_WRITE_LEVEL3, 2),
  Value(SYS_FIELDBUS_STATUS,          SYS_FIELDBUS_STATUS,          SYSTEM_BYTE, FieldbusStatusValue,       nullptr,               ACCESS_WRITE_LEVEL3, NO_REG),
  Value(SYS_RUN_COMMAND,              SYS_RUN_COMMAND,              SYSTEM_WORD, StoppedValue,              WriteRunCommand,       ACCESS_WRITE_LEVEL3, 5),
  Value(SYS_FURTHER_SWITCH,           SYS_FURTHER_SWITCH,           SYSTEM_WORD, FurtherSwitchValue,        WriteLockBit,          ACCESS_WRITE_LEVEL3, 6),
  Value(SYS_START_REQUEST,            SYS_START_REQUEST,            SYSTEM_WORD, StartRequestValue,         WriteStartRequest,     ACCESS_WRITE_LEVEL3, 7),
  Value(SYS_CLEAR_ENGINEERING,        SYS_CLEAR_ENGINEERING,        SYSTEM_WORD, NothingLoadedValue,        WriteClearEngineering, ACCESS_WRITE_LEVEL3, 8),
  Value(SYS_LINK_ENGINEERING,         SYS_LINK_ENGINEERING,         SYSTEM_WORD, LinkedValue,               WriteLinkEngineering,  ACCESS_WRITE_LEVEL3, 9),
  Value(SYS_INPUT_SIMULATION,         SYS_INPUT_SIMULATION,         SYSTEM_WORD, InputSimulationValue,      WriteInputSimulation,  ACCESS_WRITE_LEVEL3, 10),
  Value(SYS_START_STATUS,             SYS_START_STATUS,             SYSTEM_WORD, StartStatusValue,          WriteStartStatus,      ACCESS_WRITE_LEVEL3, 11),
  Value(SYS_INTERFACE_WRITE_LOCK,     SYS_INTERFACE_WRITE_LOCK,     SYSTEM_WORD, WriteLockValue,            WriteLockBit,          ACCESS_WRITE_LEVEL3, 12),
  Value(SYS_HARDWARE_CODE,            SYS_HARDWARE_CODE,            SYSTEM_WORD, HardwareCodeValue,         nullptr,               ACCESS_WRITE_LEVEL3, 32),
  Value(SYS_OPTION_NUMBER,            SYS_OPTION_NUMBER,            SYSTEM_WORD, OptionNumberValue,         nullptr,               ACCESS_WRITE_LEVEL3, 33),
  Value(SYS_SPARE_511,                SYS_SPARE_511,                SYSTEM_WORD, ZeroValue,                 nullptr,               ACCESS_WRITE_LEVEL3, 34),
  Value(SYS_IDENTIFICATION_NUMBER,    SYS_IDENTIFICATION_NUMBER,    SYSTEM_WORD, IdentificationNumberValue, nullptr,               ACCESS_WRITE_LEVEL3, 35),
  Value(SYS_IDENTIFICATION_INDEX,     SYS_IDENTIFICATION_INDEX,     SYSTEM_WORD, IdentificationIndexValue,  nullptr,               ACCESS_WRITE_LEVEL3, 36),
  Value(SYS_SOFTWARE_VERSION,         SYS_SOFTWARE_VERSION,         SYSTEM_WORD, SoftwareVersionValue,      nullptr,               ACCESS_WRITE_LEVEL3, 37),
  Value(SYS_SPARE_515,                SYS_SPARE_515,                SYSTEM_WORD, ZeroValue,                 nullptr,               ACCESS_WRITE_LEVEL3, 38),
  Value(SYS_OPTION_CODE,              SYS_OPTION_CODE,              SYSTEM_WORD, OptionCodeValue,           nullptr,               ACCESS_WRITE_LEVEL3, 39),
  Value(SYS_PROFIBUS_ADDRESS,         SYS_PROFIBUS_ADDRESS,         SYSTEM_WORD, BusAddressValue,           WriteProfibusAddress,  ACCESS_WRITE_LEVEL3, 16, SYSTEM_PROFIBUS_ONLY),
  Value(SYS_PROFIBUS_ADDRESS_LOCK,    SYS_PROFIBUS_ADDRESS_LOCK,    SYSTEM_WORD, AddressLockValue,          WriteAddressLock,      ACCESS_WRITE_LEVEL3, 17, SYSTEM_PROFIBUS_ONLY),
  Value(SYS_INTERBUS_ADDRESS,         SYS_INTERBUS_ADDRESS,         SYSTEM_WORD, BusAddressValue,           WriteInterbusAddress,  ACCESS_WRITE_LEVEL3, NO_REG, SYSTEM_INTERBUS_ONLY),
  Value(SYS_INTERBUS_ADDRESS_CHANGED, SYS_INTERBUS_ADDRESS_CHANGED, SYSTEM_WORD, AddressChangedValue,       WriteAddressChanged,   ACCESS_WRITE_LEVEL3, NO_REG, SYSTEM_INTERBUS_ONLY),
  Whole(SYS_ACCESS_LEVEL,             SYS_PASSWORD_LOCK,            SYSTEM_OWN,  AccessCodeRead,            AccessCodeWrite,       ACCESS_WRITE_LEVEL3, 20),
  Value(SYS_BLOCK_DATA_FILL,          SYS_BLOCK_DATA_FILL,          SYSTEM_WORD, BlockDataFillValue,        nullptr,               ACCESS_WRITE_LEVEL3, 46),
  Value(SYS_SAVED_IMAGE_LENGTH,       SYS_SAVED_IMAGE_LENGTH,       SYSTEM_WORD, SavedImageLengthValue,     nullptr,               ACCESS_WRITE_LEVEL3, NO_REG),
  Value(SYS_OPTION_C_CARD_TYPE,       SYS_OPTION_C_CARD_TYPE_3,     SYSTEM_WORD, CardTypeValue,             nullptr,               ACCESS_WRITE_LEVEL3, 40),
  Value(SYS_OPTION_C_STATE,           SYS_OPTION_C_STATE,           SYSTEM_WORD, CardStateValue,            nullptr,               ACCESS_WRITE_LEVEL3, 44),
  Value(SYS_CLOCK_YEAR,               SYS_CLOCK_YEAR,               SYSTEM_WORD, ClockYearValue,            WriteClockYear,        ACCESS_LEVEL2,       48),
  Value(SYS_CLOCK_MONTH,              SYS_CLOCK_MINUTE,             SYSTEM_WORD, ClockFieldValue,           WriteClockField,       ACCESS_LEVEL2,       49),
  Value(SYS_LOCK_SWITCH_1,            SYS_LOCK_SWITCH_3,            SYSTEM_WORD, LockSwitchValue,           WriteLockSwitch,       ACCESS_LEVEL2,       53),
  Value(SYS_SETTING_1,                SYS_SETTING_9,                SYSTEM_WORD, SettingValue,              WriteSetting,          ACCESS_LEVEL1,       64),
  Whole(SYS_ALL_CLOCK,                SYS_ALL_CLOCK,                SYSTEM_MULTI, ReadAllClock,             WriteAllClock,         ACCESS_OPEN,         NO_REG),
  Whole(SYS_ALL_SETTINGS,             SYS_ALL_SETTINGS,             SYSTEM_MULTI, ReadAllSettings,          WriteAllSettings,      ACCESS_LEVEL1,       NO_REG),
  Whole(SYS_SET_PASSWORD,             SYS_ENTER_PASSWORD,           SYSTEM_WRITE_ONLY, nullptr,             AccessCodeWrite,       ACCESS_OPEN,         NO_REG),
};
// clang-format on
const std::size_t SYSTEM_CODE_TABLE_ROWS = std::size(SYSTEM_CODE_TABLE);

namespace {
// Runs in rising order that do not overlap, so a code has at most one row.
constexpr bool RunsAscend() {
  for (std::size_t i = 0; i < std::size(SYSTEM_CODE_TABLE); ++i) {
    const SystemCodeRow& row = SYSTEM_CODE_TABLE[i];
    if (row.last < row.first) return false;
    // Comparing neighbours is enough: when each run starts above the end of the one before it, no
    // two runs can overlap.
    if (i > 0 && row.first <= SYSTEM_CODE_TABLE[i - 1].last) return false;
  }
  return true;
}
static_assert(RunsAscend());

// A name added to SystemCodes.h without a row would answer as an undefined
// code.
constexpr bool EveryCodeHasItsRow() {
  for (const SystemCode code : SYSTEM_CODES) {
    bool served = false;
    // A code counts as served when it lies inside a run, not just when it is the run's first or
    // last code.
    for (const SystemCodeRow& row : SYSTEM_CODE_TABLE) served = served || (code >= row.first && code <= row.last);
    if (!served) return false;
  }
  return true;
}
static_assert(EveryCodeHasItsRow(), "every SystemCode needs a row in SYSTEM_CODE_TABLE");
}  // namespace

const SystemCodeRow* FindSystemCode(std::int32_t code) {
  // Reads carry the negated code, so both directions look up the same row: -501 and 501 meet in
  // one entry.
  const std::int32_t c = code < 0 ? -code : code;
  for (const SystemCodeRow& row : SYSTEM_CODE_TABLE)
    if (c >= row.first && c <= row.last) return &row;
  return nullptr;
}

// Reads (code <= 0) and writes of block 0, by the table.
std::uint8_t SystemParaFn(ParamRequest* request, std::uint16_t* out) {
  *out = 0;
  const std::int32_t code = request->code;
  const bool read = code <= 0;
  const SystemCodeRow* row = FindSystemCode(code);
  // A code without a row, a read of a write-only code and a write of a code with no write function
  // get the same answer. This test also guards the calls through the row below.
  if (row == nullptr || (read ? row->kind == SYSTEM_WRITE_ONLY : row->write == nullptr)) return PARAM_UNDEFINED_CODE;
  // The code exists but the bus option it belongs to is absent; reads and writes report this
  // differently.
  if (!OptionPresent(row->option)) return read ? PARAM_NOT_ADDRESSABLE : PARAM_REFUSED;
  const int c = read ? -code : code;
  // The first data word is passed on as the value. The functions that take several words ignore it
  // and read the request themselves.
  if (!read) return row->write(request, c, le::LoadI16(request->data, 0), out);
  // A row with its own read function fills the data area and the length itself; the others supply
  // one value, which Answer writes.
  if (row->read != nullptr) return row->read(request, c, out);
  Answer(row->kind, request, out, row->value(c));
  return PARAM_OK;
}

// The name under which the catalogue row knows the operation.
std::uint8_t SystemBlockPara(ParamRequest* request, std::uint16_t* out) { return SystemParaFn(request, out); }

void SystemBlockInit() {
  SetUpSystemRecord();
  // From here the record mirrors the image, so a later write can be recognised as a change by
  // comparing it with the record.
  for (int n = 1; n <= 9; ++n) SetSetting(n, NvImage[kSettingBytes[n]]);
  for (int n = 1; n <= 3; ++n) SystemRecord[SR_LOCK + n] = (NvImage[NV_LOCKS] >> (n - 1)) & 1;
  if (HasRtc()) {
    ClockFromPc();
    ClockToSetValues();
    return;
  }
  // Without the clock option the time starts at 1970-01-01 00:00, and the calc leaves it there
  // because its clock part needs the option.
  SystemRecord[SR_YEAR] = 1970;
  SystemRecord[SR_MONTH] = 1;
  SystemRecord[SR_DAY] = 1;
  SystemRecord[SR_HOUR] = 0;
  SystemRecord[SR_MINUTE] = 0;
  SystemRecord[SR_SECOND] = 0;
  // The weekday is derived from the date, so year, month and day have to be set first.
  ComputeWeekday();
  ClockToSetValues();
}

void SystemBlockCalc() {
  // Stop is handled first and clears both requests, so it wins if both bits should be set in one
  // calc.
  if (SystemChangeMask & SYSTEM_STOP_REQUEST) {
    EngineeringFlags |= ENG_STOPPED;
    RunSwitch = SWITCH_STOP;
    NvImage[NV_RUN_STOP] = SWITCH_STOP;
    SystemChangeMask |= SYSTEM_STORE_RUN_STOP;
    SystemChangeMask &= ~(SYSTEM_STOP_REQUEST | SYSTEM_RUN_REQUEST);
  }
  if (SystemChangeMask & SYSTEM_RUN_REQUEST) {
    EngineeringFlags &= static_cast<std::uint8_t>(~ENG_STOPPED);
    RunSwitch = SWITCH_RUN;
    NvImage[NV_RUN_STOP] = SWITCH_RUN;
    SystemChangeMask |= SYSTEM_STORE_RUN_STOP;
    SystemChangeMask &= ~(SYSTEM_STOP_REQUEST | SYSTEM_RUN_REQUEST);
  }
  // The image already holds the run/stop byte; a full queue writes it in a
  // later calc instead of waiting here.
  if ((SystemChangeMask & SYSTEM_STORE_RUN_STOP) && QueueByte(NV_RUN_STOP)) SystemChangeMask &= ~SYSTEM_STORE_RUN_STOP;

  if (SystemChangeMask & SYSTEM_STORE_LOCKS) {
    // Just the three switch bits are rebuilt; lock 4 and the further switch are kept. An image
    // byte of 0x35 with switches 1 and 2 on becomes 0x30 | 0x03 = 0x33.
    unsigned char b = NvImage[NV_LOCKS] & ~0x07;
    for (int n = 1; n <= 3; ++n)
      if (SystemRecord[SR_LOCK + n]) b |= static_cast<unsigned char>(1 << (n - 1));
    NvImage[NV_LOCKS] = b;
    if (QueueByte(NV_LOCKS)) SystemChangeMask &= ~SYSTEM_STORE_LOCKS;
  }
  if ((SystemChangeMask & SYSTEM_STORE_SIMULATION) && QueueByte(NV_INPUT_SIMULATION))
    SystemChangeMask &= ~SYSTEM_STORE_SIMULATION;
  if (SystemChangeMask & SYSTEM_STORE_SETTING1) {
    // The image must hold the new protocol before the address check, because the address limits
    // read the protocol from there.
    NvImage[NV_PROTOCOL] = static_cast<unsigned char>(Setting(1));
    if (QueueByte(NV_PROTOCOL)) SystemChangeMask &= ~SYSTEM_STORE_SETTING1;
    const std::int16_t address = NvImage[NV_BUS_ADDRESS];
    // An address that the new protocol does not allow is replaced by its lowest one. Without a bus
    // option, going from protocol 0 to 3 with address 0 sets the address to 1. The step for
    // setting 3 stands further down and so stores it in the same calc.
    if (address < AddressMinLimit(0) || address > AddressMaxLimit(0)) {
      SetSetting(3, AddressMinLimit(0));
      SystemChangeMask |= SYSTEM_STORE_SETTING3;
    }
    ResetSerialLine();
    SetUpSerialProtocol();
  }
  if (SystemChangeMask & SYSTEM_STORE_SETTING2) {
    NvImage[NV_BAUD] = static_cast<unsigned char>(Setting(2));
    if (QueueByte(NV_BAUD)) SystemChangeMask &= ~SYSTEM_STORE_SETTING2;
    // The new baud value is already in the image when the serial protocol is set up again.
    SetUpSerialProtocol();
  }
  if (SystemChangeMask & SYSTEM_STORE_SETTING3) {
    NvImage[NV_BUS_ADDRESS] = static_cast<unsigned char>(Setting(3));
    if (QueueByte(NV_BUS_ADDRESS)) SystemChangeMask &= ~SYSTEM_STORE_SETTING3;
    // Marks the address as changed, for AddressChangedValue and the fieldbus status to report.
    DeviceStatusByte() |= 0x80;
  }
  if ((SystemChangeMask & SYSTEM_STORE_ADDRESS_LOCK) && QueueByte(NV_ADDRESS_LOCK))
    SystemChangeMask &= ~SYSTEM_STORE_ADDRESS_LOCK;
  StoreSetting(4, SYSTEM_STORE_SETTING4);
  StoreSetting(5, SYSTEM_STORE_SETTING5);
  // The store function answers 0 on success; otherwise the bit stays set and the next calc tries
  // again.
  if ((SystemChangeMask & SYSTEM_STORE_PASSWORD) && StorePasswordData() == 0)
    SystemChangeMask &= ~SYSTEM_STORE_PASSWORD;
  if ((SystemChangeMask & SYSTEM_STORE_ACCESS) && StoreAccessSettings() == 0) SystemChangeMask &= ~SYSTEM_STORE_ACCESS;

  if (HasRtc()) {
    // A waiting set goes before the periodic reading. Reading first would copy the old time over
    // the set values and lose the write.
    if (ClockSetFlag) {
      ApplyClockSet();
      ClockSetFlag = 0;
    } else if (++ClockReadCounter >= 10) {
      ClockReadCounter = 0;
      ClockFromPc();
      // Keeps the set values level with the running clock while no write is waiting.
      ClockToSetValues();
    }
  }

  if (SystemChangeMask & SYSTEM_STORE_SETTINGS67) {
    NvImage[NV_CAN_NODE] = static_cast<unsigned char>(Setting(6));
    NvImage[NV_CAN_SETTING] = static_cast<unsigned char>(Setting(7));
    // One write of two bytes covers both settings, so NV_CAN_SETTING has to follow NV_CAN_NODE
    // directly in the image.
    if (QueueByte(NV_CAN_NODE, 2)) SystemChangeMask &= ~SYSTEM_STORE_SETTINGS67;
  }
  StoreSetting(8, SYSTEM_STORE_SETTING8);
  StoreSetting(9, SYSTEM_STORE_SETTING9);
}

std::uint32_t GetClockSeconds() {
  return ClockSecondsOf(SystemRecord[SR_YEAR], SystemRecord[SR_MONTH], SystemRecord[SR_DAY], SystemRecord[SR_HOUR],
                        SystemRecord[SR_MINUTE], SystemRecord[SR_SECOND]);
}

void ComputeWeekday() {
  SystemRecord[SR_WEEKDAY] = WeekdayOf(SystemRecord[SR_YEAR], SystemRecord[SR_MONTH], SystemRecord[SR_DAY]);
}

void ApplyClockSet() {
  // Five fields are taken over, year to minute; the seconds run on from where they were.
  for (int i = 0; i < 5; ++i) SystemRecord[SR_YEAR + i] = SystemRecord[SR_SET + i];
  // The weekday has to be known before WriteRtc, which sends it as its last digit.
  ComputeWeekday();
  WriteRtc();
}

int ClockFromPc() {
  const HostDateTime t = HostLocalDateTime();
  // The year is folded into 1970..2069. For 2025, 125 % 100 + 1900 = 1925 lies below 1970 and
  // becomes 2025; 1985 stays as it is. A year before 1900 is treated as 1900 and ends up as 2000.
  int year = static_cast<int>(t.year) - 1900;
  if (year < 0) year = 0;
  year = year % 100 + 1900;
  if (year < 1970) year += 100;
  SystemRecord[SR_YEAR] = static_cast<std::uint16_t>(year);
  SystemRecord[SR_MONTH] = t.month;
  SystemRecord[SR_DAY] = t.day;
  SystemRecord[SR_HOUR] = t.hour;
  SystemRecord[SR_MINUTE] = t.minute;
  SystemRecord[SR_SECOND] = t.second;
  SystemRecord[SR_WEEKDAY] = t.weekday;
  DeviceErrorSummary &= static_cast<std::uint8_t>(~0x10);
  return 1;
}

void WriteRtc() {
  unsigned char digits[11];
  // The order is minute, hour, day, month, two-digit year. Each value is split into tens and
  // units, so minute 47 gives 4 and 7; the weekday follows as the eleventh digit.
  const std::uint16_t values[5] = {SystemRecord[SR_MINUTE], SystemRecord[SR_HOUR], SystemRecord[SR_DAY],
                                   SystemRecord[SR_MONTH], static_cast<std::uint16_t>(SystemRecord[SR_YEAR] % 100)};
  for (int i = 0; i < 5; ++i) {
    digits[2 * i] = static_cast<unsigned char>(values[i] / 10 % 10);
    digits[2 * i + 1] = static_cast<unsigned char>(values[i] % 10);
  }
  digits[10] = static_cast<unsigned char>(SystemRecord[SR_WEEKDAY]);
  RtcTransfer(digits, 11);
}

void RtcTransfer(const unsigned char*, int) {}

// Limit functions of the system block's rows.
std::int16_t DaysInMonth(std::int16_t) {
  // Uses the set year and month, since a day being written belongs to the date under entry and not
  // to the running clock.
  return DaysOfMonth(static_cast<std::int16_t>(SystemRecord[SR_SET + 1]),
                     static_cast<std::int16_t>(SystemRecord[SR_SET]));
}
// A bus option pins the protocol: ProtocolNext and ProtocolPrev then answer the same number.
// Without one they step between 3 and 0.
std::int16_t ProtocolNext(std::int16_t, std::int16_t) { return HasProfibus() ? 1 : HasInterbus() ? 2 : 3; }
std::int16_t ProtocolPrev(std::int16_t, std::int16_t) { return HasProfibus() ? 1 : HasInterbus() ? 2 : 0; }
// Without the baud option both limits are 0, so 0 is the one value that fits.
std::int16_t BaudMinLimit(std::int16_t) { return (Options() & OPTION_BAUD_CHOICE) ? 1 : 0; }
std::int16_t BaudMaxLimit(std::int16_t) { return (Options() & OPTION_BAUD_CHOICE) ? 4 : 0; }
// Protocol 3 starts its addresses at 1. The protocol is read from the image, so a change still
// waiting in the record does not count yet.
std::int16_t AddressMinLimit(std::int16_t) { return NvImage[NV_PROTOCOL] == 3 ? 1 : 0; }
std::int16_t AddressMaxLimit(std::int16_t) {
  // The bus options decide first; the protocol matters just for a device with neither of them.
  if (HasProfibus()) return 126;
  if (HasInterbus()) return 5;
  return NvImage[NV_PROTOCOL] == 3 ? 247 : 99;
}
// While the device is not stopped both limits equal the present value. A change is then refused,
// but writing all settings back unchanged still passes. Setting 7 follows the same pattern.
std::int16_t Setting6MinLimit(std::int16_t) { return RunSwitch == SWITCH_STOP ? 1 : Setting(6); }
std::int16_t Setting6MaxLimit(std::int16_t) { return RunSwitch == SWITCH_STOP ? 24 : Setting(6); }
std::int16_t Setting7MinLimit(std::int16_t) { return RunSwitch == SWITCH_STOP ? 0 : Setting(7); }
std::int16_t Setting7MaxLimit(std::int16_t) { return RunSwitch == SWITCH_STOP ? 8 : Setting(7); }

// The warm-start setting: setting 8 of the record.
std::uint8_t WarmStartSetting() { return static_cast<std::uint8_t>(Setting(8)); }
