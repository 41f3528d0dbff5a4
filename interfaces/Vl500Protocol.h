// The remote-I/O simulator's window protocol.
//
// One VL500 process shows one rack: up to VL_MAX_MODULES module panels side
// by side, for a node of the remote-I/O system (slot 0 the head module) or
// for the option C card (four slots, no head). The simulator sends three
// synchronous window messages to its window:
//
//   message            number  wParam                    lParam           result
//   VLM_ADD_MODULE     2025    VlModuleCode (low 16)     block shown, -1  0
//                                                        = none
//   VLM_READ_INPUT     2026    index * 256 + channel     unused           VlChannelValue,
//                                                                         0 when none
//   VLM_WRITE_OUTPUT   2027    index * 256 + channel     VlChannelValue   0
//
// Address (low 16 bits of wParam): channel = low byte, below 4; index = high
// byte, below 9; anything else reads 0 and writes nothing. The index counts
// the modules after the head: slot index + 1 in a rack, slot index itself once
// an option C code was added.
//
// VlChannelValue, 32 bits:
//
//   analog      bits 0..27 and the sign in bit 31: the value in thousandths
//               as a 29-bit two's-complement number (bits 28..30 are not part
//               of it); bit 30 VL_VALUE_FAILURE: input failed (value 0);
//               else bit 29 VL_VALUE_MARKED: a marked value. An analog
//               output arrives as a plain signed int in thousandths.
//   digital     bit n = channel n + 1 (0..7), in and out alike
//   DIDO (1049) read: bit 0 input 1, bit 1 input 2; write: VL_DIDO_OUTPUT_1
//               makes channel 1 an output with bit 0 its state, likewise
//               VL_DIDO_OUTPUT_2 and bit 1 for channel 2
//
// VlEncodeAnalog is the simulator window's side (field value to word),
// VlDecodeNumber the device's (word to thousandths).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

constexpr std::uint32_t VLM_ADD_MODULE = 2025;
constexpr std::uint32_t VLM_READ_INPUT = 2026;
constexpr std::uint32_t VLM_WRITE_OUTPUT = 2027;

constexpr int VL_MAX_MODULES = 10;   // panels in one rack
constexpr int VL_INDEX_COUNT = 9;    // request indexes 0..8
constexpr int VL_CHANNEL_COUNT = 4;  // request channels 0..3

// ---- Module codes --------------------------------------------------------

using VlModuleCode = std::uint16_t;

constexpr VlModuleCode VL_MODULE_HEAD = 64;
constexpr VlModuleCode VL_MODULE_EMPTY = 65;
// An option C card's code: this plus the card's device block type.
constexpr VlModuleCode VL_OPTION_C_BASE = 1000;

enum class VlPanelKind : std::uint8_t {
  DigitalInput,
  DigitalOutput,
  AnalogInput,
  AnalogOutput,
  Head,
  Empty,
  Dido,  // combined digital in/out of the option C card
};

struct VlModuleRow {
  VlModuleCode code;
  const char* name;  // shown on the panel
  VlPanelKind panel;
  std::uint8_t channels;  // visible channels; the panel's others are hidden
  bool optionC;           // addresses slots without a head from then on
};

// Every code that makes a panel, ascending. Any other code has the empty
// name and makes none.
inline constexpr std::array<VlModuleRow, 27> VL_MODULE_TABLE = {{
    {1, "VL 551", VlPanelKind::DigitalOutput, 8, false},
    {2, "VL 541", VlPanelKind::DigitalInput, 4, false},
    {4, "VL 521-0", VlPanelKind::AnalogInput, 4, false},
    {5, "VL 531-0", VlPanelKind::AnalogOutput, 4, false},
    {6, "VL 542", VlPanelKind::DigitalInput, 8, false},
    {7, "VL 552", VlPanelKind::DigitalOutput, 4, false},
    {8, "VL 524_1", VlPanelKind::AnalogInput, 4, false},
    {9, "VL 543", VlPanelKind::DigitalInput, 4, false},
    {10, "VL 525", VlPanelKind::AnalogInput, 4, false},
    {11, "VL 522-0", VlPanelKind::AnalogInput, 4, false},
    {14, "VL 524-0", VlPanelKind::AnalogInput, 2, false},
    {15, "VL 524_2", VlPanelKind::AnalogInput, 2, false},
    {VL_MODULE_HEAD, "VL 501", VlPanelKind::Head, 0, false},
    {VL_MODULE_EMPTY, "", VlPanelKind::Empty, 0, false},
    {68, "VL 521-1", VlPanelKind::AnalogInput, 4, false},
    {69, "VL 531-2", VlPanelKind::AnalogOutput, 4, false},
    {75, "VL 522-1", VlPanelKind::AnalogInput, 4, false},
    {132, "VL 521-2", VlPanelKind::AnalogInput, 4, false},
    {133, "VL 531-1", VlPanelKind::AnalogOutput, 4, false},
    {139, "VL 522-2", VlPanelKind::AnalogInput, 4, false},
    {VL_OPTION_C_BASE + 46, "TC_INP", VlPanelKind::AnalogInput, 2, true},
    {VL_OPTION_C_BASE + 47, "I_OUT", VlPanelKind::AnalogOutput, 2, true},
    {VL_OPTION_C_BASE + 48, "U_OUT", VlPanelKind::AnalogOutput, 2, true},
    {VL_OPTION_C_BASE + 49, "DIDO", VlPanelKind::Dido, 2, true},
    {VL_OPTION_C_BASE + 76, "F_INP", VlPanelKind::AnalogInput, 2, true},
    {VL_OPTION_C_BASE + 77, "R_INP", VlPanelKind::AnalogInput, 2, true},
    {VL_OPTION_C_BASE + 78, "U_INP", VlPanelKind::AnalogInput, 2, true},
}};

// The row of a code, null when the code makes no panel.
constexpr const VlModuleRow* FindModuleType(VlModuleCode code) {
  for (const VlModuleRow& row : VL_MODULE_TABLE)
    if (row.code == code) return &row;
  return nullptr;
}

// The name shown for a code; "" for the empty slot and for unknown codes.
constexpr const char* ModuleTypeName(VlModuleCode code) {
  const VlModuleRow* row = FindModuleType(code);
  return row ? row->name : "";
}

// ---- Channel address -----------------------------------------------------

struct VlChannelAddress {
  int index;
  int channel;
};

constexpr std::uint32_t VlAddressWord(int index, int channel) {
  return static_cast<std::uint32_t>(index) * 256u + static_cast<std::uint32_t>(channel);
}

// The address in wParam (low 16 bits), none when out of bounds.
constexpr std::optional<VlChannelAddress> VlDecodeAddress(std::uint64_t wParam) {
  int channel = static_cast<int>(wParam & 0xFFu);
  int index = static_cast<int>((wParam >> 8) & 0xFFu);
  if (index >= VL_INDEX_COUNT || channel >= VL_CHANNEL_COUNT) return std::nullopt;
  return VlChannelAddress{index, channel};
}

// ---- Channel values ------------------------------------------------------

using VlChannelValue = std::uint32_t;

constexpr VlChannelValue VL_VALUE_FAILURE = 0x40000000u;
constexpr VlChannelValue VL_VALUE_MARKED = 0x20000000u;
constexpr VlChannelValue VL_VALUE_NUMBER_BITS = 0x8FFFFFFFu;  // bits 0..27 and the sign
constexpr std::int32_t VL_VALUE_MIN = -268435456;             // -2^28 thousandths
constexpr std::int32_t VL_VALUE_MAX = 268435455;              //  2^28 - 1

constexpr VlChannelValue VL_DIDO_OUTPUT_1 = 0x04u;
constexpr VlChannelValue VL_DIDO_OUTPUT_2 = 0x08u;

// An analog input's word: value x 1000 rounded half away from zero, held to
// the 29-bit range (a larger value would wrap into a wrong one), plus the
// failure flag, or else the marked flag. NaN gives the number 0.
inline VlChannelValue VlEncodeAnalog(float value, bool failure, bool marked) {
  double scaled = static_cast<double>(value) * 1000.0;
  std::int32_t n = 0;
  if (scaled >= VL_VALUE_MAX)
    n = VL_VALUE_MAX;
  else if (scaled <= VL_VALUE_MIN)
    n = VL_VALUE_MIN;
  else if (scaled == scaled)
    n = static_cast<std::int32_t>(std::llround(scaled));
  VlChannelValue word = static_cast<VlChannelValue>(n) & VL_VALUE_NUMBER_BITS;
  if (failure) return word | VL_VALUE_FAILURE;
  if (marked) return word | VL_VALUE_MARKED;
  return word;
}

// The thousandths of a word: bits 28..30 dropped, and set again for a
// negative number (sign in bit 31).
constexpr std::int32_t VlDecodeNumber(VlChannelValue word) {
  VlChannelValue n = word & VL_VALUE_NUMBER_BITS;
  if (n & 0x80000000u) n |= 0x70000000u;
  return static_cast<std::int32_t>(n);
}

constexpr bool VlValueFailed(VlChannelValue word) { return (word & VL_VALUE_FAILURE) != 0; }
constexpr bool VlValueMarked(VlChannelValue word) { return (word & VL_VALUE_MARKED) != 0; }

static_assert(sizeof(VlChannelValue) == 4 && sizeof(VlModuleCode) == 2);
static_assert(VlDecodeNumber(0xC0000001u) == -268435455);
static_assert(VlDecodeNumber(0x8FFFFA24u) == -1500);
