// The type -> page table of the block page manager, filled by the types.
#include <cstdio>
#include <cstdlib>

#include "runtime/display/BlockDisplayArea.h"
#include "runtime/display/pages/BlockPages.h"
#include "runtime/display/pages/DisplayBlockAreas.h"

PageEntryTable EmptyEntryTable = {PageEntry{nullptr, nullptr, 0, 0, 0}};

namespace {
// Rows in the order their files registered them; constant-initialised, so a
// registrar in any file may run first.
constexpr int BLOCK_PAGE_ROWS = 24;
BlockPageRow Rows[BLOCK_PAGE_ROWS];
int RowCount;
}  // namespace

BlockPageRegistrar::BlockPageRegistrar(const BlockPageRow& row) {
  for (int i = 0; i < RowCount; ++i) {
    if (Rows[i].type == row.type && Rows[i].layout == row.layout) {
      std::fprintf(stderr, "block page of type %d, layout %d registered twice\n", row.type, row.layout);
      std::abort();
    }
  }
  if (RowCount == BLOCK_PAGE_ROWS) {
    std::fprintf(stderr, "block page table full at type %d\n", row.type);
    std::abort();
  }
  Rows[RowCount++] = row;
}

const BlockPageRow* FindBlockPageRow(std::int16_t type, const unsigned char* area) {
  for (int i = 0; i < RowCount; ++i) {
    const BlockPageRow& row = Rows[i];
    if (row.type != type || row.build == nullptr) continue;
    // VBAR: the vertical row when the area's orientation byte is set.
    if (type == bar_area::kType && area != nullptr && (area[bar_area::kOrientation] != 0) != (row.layout == 3))
      continue;
    return &row;
  }
  return nullptr;
}

std::uint8_t BlockPageFlagsOf(std::int16_t type) {
  const BlockPageRow* row = FindBlockPageRow(type, nullptr);
  return row != nullptr ? row->flags : static_cast<std::uint8_t>(PAGE_PLAIN);
}
