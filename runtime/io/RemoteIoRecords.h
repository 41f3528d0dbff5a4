// The records the host's simulator launcher reads to build the option C
// window and the remote-I/O rack windows.
//
// The device fills them at the coupling start (ConfigureOptionCard,
// ConfigureCouplers) and then calls StartOptionCSimulator or
// StartRackSimulators; the launcher reads the configuration, keeps its window
// handles in them and copies what it built into the "previous" fields, so
// that an unchanged configuration reuses its windows. Both live in the device
// state. The option C window's handle is kept by the launcher alone.
#pragma once

#include <cstdint>

// A window handle as the host's window link gives it; 0 = none.
using SimulatorWindow = std::uintptr_t;

constexpr int OPTION_C_SLOTS = 4;
constexpr int OPTION_C_FIRST_BLOCK = 67;  // the card in slot s is block 67 + s

// cardRef entries that name no card instance.
constexpr std::uint32_t NO_CARD_REF = 0xFFFFFFFFu;

struct OptionCConfig {
  std::uint32_t cardRef[OPTION_C_SLOTS];  // pool offset of the card block's instance, or NO_CARD_REF
  std::int16_t cardType[OPTION_C_SLOTS];  // block type of the card; 0 = no card
  // The card types the option C window was last built with (the launcher's).
  std::int16_t windowCardType[OPTION_C_SLOTS];
  std::int16_t cardBlock[OPTION_C_SLOTS];  // 67 + slot
};

constexpr int VL_RACKS = 5;       // couplers at blocks 21..25
constexpr int VL_RACK_SLOTS = 9;  // module slots 1..9 (arrays 0..8)
constexpr int VL_SLOT_CHANNELS = 4;
constexpr int VL_FIRST_COUPLER_BLOCK = 21;

struct VlRackNode {
  char title[80];                              // "VL500 - #<NodeId>"
  SimulatorWindow window;                      // the rack window (the launcher's)
  std::int16_t couplerBlock;                   // 21 + coupler index
  std::int16_t moduleCount;                    // modules found; -1 = record free
  std::int16_t moduleCode[VL_RACK_SLOTS];      // module code of slot 1..9; 0 = empty
  std::int16_t moduleBlock[VL_RACK_SLOTS];     // block number of the slot's module
  std::int16_t prevModuleCode[VL_RACK_SLOTS];  // as last handed to the launcher
  std::int16_t prevModuleBlock[VL_RACK_SLOTS];
  std::uint16_t bitPattern[VL_RACK_SLOTS];  // digital modules: bit k = channel k + 1 inverted
  float slope[VL_RACK_SLOTS][VL_SLOT_CHANNELS];
  float offset[VL_RACK_SLOTS][VL_SLOT_CHANNELS];
  float liveZero[VL_RACK_SLOTS][VL_SLOT_CHANNELS];
  float failValue[VL_RACK_SLOTS][VL_SLOT_CHANNELS];
};

extern OptionCConfig OptionCConfigRecord;
extern VlRackNode VlRackNodes[VL_RACKS];
