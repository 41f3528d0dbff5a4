// Services of other device areas that the block engine calls.
//
// Each is defined by its owner or, until the owner builds it, by a stub in a
// file named after the owner area (DisplayStubs.cpp, DeviceCycleStubs.cpp,
// SystemBlockStubs.cpp, CanStubs.cpp, FieldbusStubs.cpp). The stubs do nothing;
// an owner who builds the real service deletes its stub and keeps these
// declarations (or declares the same signature in its own header). The device
// input and output services are already their owners' (AnalogInputs.cpp,
// OptionCardSlots.cpp, SharedState.cpp).
#pragma once

#include <cstdint>

// Device cycle and restart.
void ShowIdentificationPage();

// System block (block 0, type 0).
void SystemBlockCalc();
void SystemBlockInit();
std::uint8_t SystemBlockPara(struct ParamRequest* request, std::uint16_t* out);

// Display: menus, pages, LCD.
void DisplayCycle();
void CopyAllLcdBands();
void UpdateDeviceStatusByte();
// Clears the five operating-page request words of the page manager.
void ClearPageRequestWords();

// CANopen manager.
void CanManagerCycle();

// Device inputs and outputs.
void SetOutputsEnabled(std::uint8_t enabled);
void SetUpInputChannels();
// The input type of a measuring channel (channel 0 is analog input 1).
void SetChannelInputType(int channel, std::uint8_t type);
// DeviceIoImage.ledByte := 0.
void ClearLedByte();
// SharedState.lcdColour := 0.
void ClearLcdColour();

// Fieldbus data blocks: the records of DPREAD (blocks 1..4) and DPWRIT
// (blocks 11..14).
void ClearFieldbusDataRecords();
