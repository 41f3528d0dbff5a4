/*
 * Keeps a table of device state pieces and resets, saves or restores them by walking it in
 * registration order. A snapshot is the pieces' bytes packed end to end, without names or sizes.
 * Save and restore must therefore see the same table, so registration has to be finished before
 * the first snapshot.
 */
#include "runtime/engine/DeviceState.h"

#include <cstdio>
#include <cstdlib>

namespace {
constexpr int kMaxPieces = 1024;

struct Piece {
  DeviceResetFn reset;
  void* address;
  std::size_t size;
};

// Function-local so that registration from any translation unit's static
// initialisation finds the table ready.
struct StateTable {
  Piece pieces[kMaxPieces];
  int count;
  std::size_t bytes;
};
StateTable& Table() {
  static StateTable table{};
  return table;
}
}  // namespace

int RegisterDeviceState(DeviceResetFn fn, void* address, std::size_t size) {
  StateTable& t = Table();
  if (t.count >= kMaxPieces) {
    std::fputs("EMU63: too many device state registrations\n", stderr);
    std::abort();
  }
  t.pieces[t.count] = Piece{fn, address, size};
  // The running total is the exact snapshot length, since pieces are packed without padding.
  t.bytes += size;
  return t.count++;
}

void ResetDevice() {
  StateTable& t = Table();
  for (int i = 0; i < t.count; ++i) t.pieces[i].reset();
}

std::size_t DeviceStateSize() { return Table().bytes; }

bool SaveDeviceState(void* buffer, std::size_t size) {
  const StateTable& t = Table();
  if (buffer == nullptr || size < t.bytes) return false;
  auto* out = static_cast<unsigned char*>(buffer);
  for (int i = 0; i < t.count; ++i) {
    std::memcpy(out, t.pieces[i].address, t.pieces[i].size);
    out += t.pieces[i].size;
  }
  return true;
}

bool RestoreDeviceState(const void* buffer, std::size_t size) {
  const StateTable& t = Table();
  // Save accepts a larger buffer, but restore needs the exact length: pass DeviceStateSize(), not
  // the buffer's capacity.
  if (buffer == nullptr || size != t.bytes) return false;
  const auto* in = static_cast<const unsigned char*>(buffer);
  for (int i = 0; i < t.count; ++i) {
    std::memcpy(t.pieces[i].address, in, t.pieces[i].size);
    in += t.pieces[i].size;
  }
  return true;
}
