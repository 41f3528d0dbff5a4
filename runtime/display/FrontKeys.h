// The front-key decoder.
//
// The host samples the four operated keys once per simulation step into
// SharedState.keyBits (bit 0 AH, 1 DN, 2 UP, 3 OK; 1 while held). Once per
// display cycle DecodeFrontKeys turns the low four bits into FrontKeyState
// (Display.keys): one-cycle step events for DN and UP, hold counts for all
// four keys, one-cycle release lengths for AH and OK and the key-free cycles.
// Menus, the value editor and the pages read only FrontKeyState.
//
// Two or more keys together decode like no key.
#pragma once

#include "runtime/display/DisplayTypes.h"

using FrontKeyHandler = void (*)();

// Indexed by the four raw key bits: 1 KeyAhHeld, 2 KeyDnPressed, 4
// KeyUpPressed, 8 KeyOkHeld, every other value KeysReleased.
extern const FrontKeyHandler FrontKeyHandlerTable[16];

void KeysReleased();
void KeyAhHeld();
void KeyOkHeld();
void KeyDnPressed();
void KeyUpPressed();

// Every field except the raw key bits := 0 (display initialisation).
void ResetFrontKeys();

// Once per display cycle, before the current page runs.
void DecodeFrontKeys();

constexpr std::uint16_t KEY_IDLE_LIMIT = 65000;
