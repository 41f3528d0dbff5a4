/*
 * Looks up program kinds by type number or by block, in a table that is constant-initialised so
 * that registrars in other files can fill it in any order.
 */
#include "controllers/ProgramKind.h"

#include "runtime/engine/Hook.h"

namespace {

constinit TypeRows<ProgramKind, BLOCK_TYPE_COUNT> Kinds;

}  // namespace

ProgramKindRegistrar::ProgramKindRegistrar(const ProgramKind& kind) { Kinds.Enter(kind.type, kind, "program kind"); }

const ProgramKind* ProgramKindOfType(int type) { return Kinds.Of(type); }

const ProgramKind* ProgramKindOf(std::int32_t block) {
  if (block < 1 || block > MAX_BLOCK) return nullptr;
  const ProgramKind* k = ProgramKindOfType(BlockTypeOf(static_cast<std::int16_t>(block)));
  if (k == nullptr) return nullptr;
  unsigned char* w = nullptr;
  std::uint16_t count = 0;
  // count is in two-byte words and priv.size in bytes; a block with too few private words gets
  // nullptr.
  if (!GetPrivateWords(static_cast<std::int16_t>(block), &w, &count) || 2 * count < k->priv.size) return nullptr;
  return k;
}
