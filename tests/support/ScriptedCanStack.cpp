/*
 * Implements the stack's operation table with free functions that work on the one ScriptedCanStack
 * in current. What the device sends is recorded, and Next hands it the events queued by the test
 * or by Answer. Answers are never delivered directly: they join the end of the same queue, so
 * earlier events are seen first. The functions dereference current unchecked, so a stack must be
 * installed before any of them is called.
 */
#include "ScriptedCanStack.h"

#include <cstring>

ScriptedCanStack* ScriptedCanStack::current = nullptr;

namespace {
ScriptedCanStack& S() { return *ScriptedCanStack::current; }

CanMessage Event(std::uint16_t kind) {
  CanMessage e;
  e.fill(0);
  // The kind is stored low byte first: 18 gives bytes 18, 0. All other bytes start as zero.
  e[0] = static_cast<unsigned char>(kind & 0xFF);
  e[1] = static_cast<unsigned char>(kind >> 8);
  return e;
}

// The answer to a transfer of node/index/sub-index, as the bus would bring it.
void Answer(std::uint8_t node, std::uint16_t index, std::uint8_t sub, bool read) {
  ScriptedCanStack& s = S();
  auto abort = s.readAborts.find(node);
  // An entry in readAborts takes precedence over a name, and affects reads only; a write to the
  // same node still ends normally.
  if (read && abort != s.readAborts.end()) {
    CanMessage e = Event(18);
    e[2] = 3;
    e[3] = node;
    std::memcpy(&e[4], &abort->second, 4);
    e[9] = sub;
    e[10] = static_cast<unsigned char>(index & 0xFF);
    e[11] = static_cast<unsigned char>(index >> 8);
    s.events.push_back(e);
    return;
  }
  CanMessage e = Event(read ? 9 : 6);
  e[2] = node;
  e[3] = sub;
  e[4] = static_cast<unsigned char>(index & 0xFF);
  e[5] = static_cast<unsigned char>(index >> 8);
  if (read) {
    // The name is sent whatever index was read. count avoids adding an entry for an unnamed node,
    // which answers with length 0.
    const std::string name = s.names.count(node) ? s.names[node] : std::string();
    e[10] = static_cast<unsigned char>(name.size());
    std::memcpy(&e[12], name.data(), name.size() < 54 ? name.size() : 54);
  }
  s.events.push_back(e);
}

bool Send(unsigned char* m) {
  ScriptedCanStack& s = S();
  // A refused message is not recorded in sent.
  if (s.busy) return false;
  CanMessage c;
  std::memcpy(c.data(), m, CAN_MESSAGE_BYTES);
  s.sent.push_back(c);
  // Kind 7 is handled as a read: node in byte 2, sub-index in byte 3, index in bytes 4 and 5, low
  // byte first, so 0x08, 0x10 gives 0x1008.
  if (m[0] == 7 && s.answerTransfers) Answer(m[2], static_cast<std::uint16_t>(m[4] | m[5] << 8), m[3], true);
  return true;
}
void Start() { S().calls.push_back("start"); }
void Poll() {}
std::uint16_t Next(unsigned char* e) {
  ScriptedCanStack& s = S();
  // 0 reports an empty queue and leaves the caller's buffer untouched.
  if (s.events.empty()) return 0;
  const CanMessage m = s.events.front();
  s.events.pop_front();
  std::memcpy(e, m.data(), CAN_MESSAGE_BYTES);
  return static_cast<std::uint16_t>(m[0] | m[1] << 8);
}
int StartSdo(std::uint8_t node, std::uint16_t index, std::uint8_t sub, std::uint16_t size, const unsigned char* data) {
  ScriptedCanStack& s = S();
  // A refused transfer leaves no record and no answer.
  if (s.refuseTransfers) return 0;
  s.transfers.push_back(ScriptedSdo{node, index, sub, size, std::vector<unsigned char>(data, data + size)});
  if (s.answerTransfers) Answer(node, index, sub, false);
  return 1;
}
void Remove(std::uint8_t h) { S().calls.push_back("remove " + std::to_string(h)); }
void Add(std::uint8_t h, std::uint16_t guard, std::uint8_t retry) {
  S().calls.push_back("add " + std::to_string(h) + " " + std::to_string(guard) + " " + std::to_string(retry));
}
void SetState(std::uint8_t h, std::uint8_t st) {
  S().calls.push_back("state " + std::to_string(h) + " " + std::to_string(st));
  // Only state 5 shows up in what NodeState reports; other states are just logged, and the test
  // sets nodeStates itself.
  if (st == 5) S().nodeStates[h] = 5;
}
void Local(std::uint8_t c) { S().calls.push_back("local " + std::to_string(c)); }
std::uint8_t NodeState(std::uint8_t h) {
  auto it = S().nodeStates.find(h);
  return it == S().nodeStates.end() ? 0 : it->second;
}
std::uint8_t OwnNmt() { return S().ownNmt; }
std::uint8_t Status() { return S().statusByte; }
void Abort(std::uint32_t id, std::uint32_t code) { S().aborts.emplace_back(id, code); }
void Confirm(std::uint32_t id, std::uint16_t, std::uint8_t) { S().confirms.push_back(id); }
void ReadAnswer(std::uint32_t, std::uint16_t, std::uint8_t, std::uint32_t length, const unsigned char* data) {
  S().readAnswers.emplace_back(data, data + length);
}
}  // namespace

// Filled by position, so the order must match CanStackOps. Start and Poll share a signature, as do
// OwnNmt and Status; swapping either pair would still compile.
const CanStackOps ScriptedCanStack::ops{Send,  Start,     Poll,   Next,   StartSdo, Remove,  Add,       SetState,
                                        Local, NodeState, OwnNmt, Status, Abort,    Confirm, ReadAnswer};

void ScriptedCanStack::Queue(std::uint16_t kind, std::initializer_list<int> bytes, std::size_t at) {
  CanMessage e = Event(kind);
  // Queue(18, {3, 5}) gives 18, 0, 3, 5 and zeros. The index is unchecked, so the bytes must fit
  // in the message.
  for (int b : bytes) e[at++] = static_cast<unsigned char>(b);
  events.push_back(e);
}

std::vector<CanMessage> ScriptedCanStack::Sent(int kind) const {
  std::vector<CanMessage> out;
  for (const CanMessage& m : sent)
    if (m[0] == kind) out.push_back(m);
  return out;
}
