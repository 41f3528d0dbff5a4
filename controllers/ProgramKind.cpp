#include "controllers/ProgramKind.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Empty before any registrar runs, whatever the order of the files'
// initialisers.
constinit const ProgramKind* Kinds[BLOCK_TYPE_COUNT] = {};

}  // namespace

ProgramKindRegistrar::ProgramKindRegistrar(const ProgramKind& kind) {
  if (kind.type < 0 || kind.type >= BLOCK_TYPE_COUNT || Kinds[kind.type] != nullptr) {
    std::fprintf(stderr, "EMU63: program kind of type %d registered twice or out of range\n", kind.type);
    std::abort();
  }
  Kinds[kind.type] = &kind;
}

const ProgramKind* ProgramKindOfType(int type) { return type >= 0 && type < BLOCK_TYPE_COUNT ? Kinds[type] : nullptr; }

const ProgramKind* ProgramKindOf(std::int32_t block) {
  if (block < 1 || block > MAX_BLOCK) return nullptr;
  const ProgramKind* k = ProgramKindOfType(BlockTypeOf(static_cast<std::int16_t>(block)));
  if (k == nullptr) return nullptr;
  unsigned char* w = nullptr;
  std::uint16_t count = 0;
  if (!GetPrivateWords(static_cast<std::int16_t>(block), &w, &count) || 2 * count < k->priv.size) return nullptr;
  return k;
}
