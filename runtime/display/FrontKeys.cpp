/*
 * Turns the sampled key bits into press, hold and release information in Display.keys.
 * DecodeFrontKeys clears the step events and then calls the one handler the bits select, so a
 * handler runs once per cycle and counts cycles. AH and OK recognise a new press by their own zero
 * count, DN and UP by a nonzero idleCycles.
 */
#include "runtime/display/FrontKeys.h"

#include "runtime/engine/SharedState.h"

namespace {

FrontKeyState& K() { return Display.keys; }

// Stops at 255, since wrapping to 0 would make a long hold look like a new press.
std::uint8_t Increment(std::uint8_t v) { return v < 255 ? static_cast<std::uint8_t>(v + 1) : v; }

// A released key shows its hold count for one cycle.
void Latch() {
  K().lastAhPressLength = K().ahHoldCount;
  K().lastOkPressLength = K().okHoldCount;
}

// Lets a count fade by 3 per key-free cycle: 10, 7, 4, 1, 0.
std::uint8_t Decay(std::uint8_t v) { return v >= 4 ? static_cast<std::uint8_t>(v - 3) : 0; }

}  // namespace

void KeysReleased() {
  FrontKeyState& k = K();
  Latch();
  k.ahHoldCount = 0;
  k.okHoldCount = 0;
  k.dnHoldCount = Decay(k.dnHoldCount);
  k.upHoldCount = Decay(k.upHoldCount);
  if (k.idleCycles < KEY_IDLE_LIMIT) ++k.idleCycles;
}

void KeyAhHeld() {
  FrontKeyState& k = K();
  if (k.ahHoldCount == 0) {
    k.idleCycles = 0;
    // Going straight from OK to AH skips KeysReleased, so OK's release length is recorded here.
    k.lastOkPressLength = k.okHoldCount;
    k.okHoldCount = 0;
    k.dnHoldCount = 0;
    k.upHoldCount = 0;
    k.ahHoldCount = 1;
  } else {
    k.ahHoldCount = Increment(k.ahHoldCount);
  }
}

void KeyOkHeld() {
  FrontKeyState& k = K();
  if (k.okHoldCount == 0) {
    k.lastAhPressLength = k.ahHoldCount;
    k.idleCycles = 0;
    k.dnHoldCount = 0;
    k.lastOkPressLength = 0;
    k.ahHoldCount = 0;
    k.upHoldCount = 0;
    k.okHoldCount = 1;
  } else {
    k.okHoldCount = Increment(k.okHoldCount);
  }
}

void KeyDnPressed() {
  FrontKeyState& k = K();
  if (k.idleCycles != 0) {
    Latch();
    k.idleCycles = 0;
    k.dnStepEvent = 1;
    k.ahHoldCount = 0;
    k.okHoldCount = 0;
    // A reversal continues the other key's remaining count: UP at 10, one free cycle leaves 7, and
    // DN goes on at 8.
    if (k.upHoldCount != 0) {
      k.dnHoldCount = k.upHoldCount;
      k.upHoldCount = 0;
    }
  }
  k.dnHoldCount = Increment(k.dnHoldCount);
}

void KeyUpPressed() {
  FrontKeyState& k = K();
  if (k.idleCycles != 0) {
    Latch();
    k.idleCycles = 0;
    k.upStepEvent = 1;
    k.ahHoldCount = 0;
    k.okHoldCount = 0;
    if (k.dnHoldCount != 0) {
      k.upHoldCount = k.dnHoldCount;
      k.dnHoldCount = 0;
    }
  }
  k.upHoldCount = Increment(k.upHoldCount);
}

const FrontKeyHandler FrontKeyHandlerTable[16] = {
    KeysReleased, KeyAhHeld,    KeyDnPressed, KeysReleased,  // 0..3
    KeyUpPressed, KeysReleased, KeysReleased, KeysReleased,  // 4..7
    KeyOkHeld,    KeysReleased, KeysReleased, KeysReleased,  // 8..11
    KeysReleased, KeysReleased, KeysReleased, KeysReleased,  // 12..15
};

void ResetFrontKeys() {
  const std::uint8_t raw = K().rawKeyBits;
  K() = FrontKeyState{};
  K().rawKeyBits = raw;
}

void DecodeFrontKeys() {
  FrontKeyState& k = K();
  // Without shared state the bits are 0, which decodes as no key.
  const std::uint16_t bits = Shared != nullptr ? Shared->keyBits : 0;
  k.rawKeyBits = static_cast<std::uint8_t>(bits & 15u);
  k.dnStepEvent = 0;
  k.upStepEvent = 0;
  FrontKeyHandlerTable[k.rawKeyBits]();
}
