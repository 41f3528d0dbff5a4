// A scripted CAN protocol stack for device tests: records every call the
// manager makes, hands out queued events and can answer transfers by itself.
// Install with ScopedCanStack (no GoogleTest inside).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "runtime/can/CanManager.h"

using CanMessage = std::array<unsigned char, CAN_MESSAGE_BYTES>;

struct ScriptedSdo {
  std::uint8_t node;
  std::uint16_t index;
  std::uint8_t subIndex;
  std::uint16_t size;
  std::vector<unsigned char> data;
};

struct ScriptedCanStack {
  // Script.
  bool busy = false;                        // the send slot refuses
  bool refuseTransfers = false;             // startSdo answers 0
  bool answerTransfers = false;             // every write ends with event 6, every read with event 9
  std::map<int, std::string> names;         // the name a node answers to a read of 0x1008
  std::map<int, std::uint32_t> readAborts;  // a node's read ends with this abort (event 18/3)
  std::map<int, std::uint8_t> nodeStates;   // what nodeState reports
  std::uint8_t ownNmt = 0;
  std::uint8_t statusByte = 0;
  std::deque<CanMessage> events;  // byte 0..1 of each: the event kind (LE)

  // Records.
  std::vector<CanMessage> sent;
  std::vector<ScriptedSdo> transfers;
  std::vector<std::string> calls;  // "start", "remove 3", "add 3", "state 3 5", "local 1", ...
  std::vector<std::pair<std::uint32_t, std::uint32_t>> aborts;  // (id, code)
  std::vector<std::uint32_t> confirms;
  std::vector<std::vector<unsigned char>> readAnswers;

  // Queues an event of kind with bytes from byte 2 on.
  void Queue(std::uint16_t kind, std::initializer_list<int> bytes, std::size_t at = 2);
  // Messages of one kind that were sent.
  std::vector<CanMessage> Sent(int kind) const;

  static ScriptedCanStack* current;
  static const CanStackOps ops;
};

class ScopedCanStack {
 public:
  ScopedCanStack() {
    ScriptedCanStack::current = &stack;
    SetCanStack(&ScriptedCanStack::ops);
  }
  ~ScopedCanStack() {
    SetCanStack(nullptr);
    ScriptedCanStack::current = nullptr;
  }
  ScopedCanStack(const ScopedCanStack&) = delete;
  ScopedCanStack& operator=(const ScopedCanStack&) = delete;
  ScriptedCanStack stack;
};
