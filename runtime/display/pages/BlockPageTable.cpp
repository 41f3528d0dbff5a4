// The type -> page table of the block page manager.
#include "runtime/display/BlockDisplayArea.h"
#include "runtime/display/pages/BlockPages.h"

PageEntryTable EmptyEntryTable = {PageEntry{nullptr, nullptr, 0, 0, 0}};

// clang-format off
const BlockPageRow BlockPageTable[BLOCK_PAGE_ROWS] = {
  {96, 8, VwertEntryTable, &VwertPageBuild, &VwertPageDraw, &VwertButtonAction, &VwertSkipLines, nullptr},
  {109, 7, EmptyEntryTable, &AlarmListBuild, &AlarmListRedraw, nullptr, nullptr, &AlarmListKey},
};
// clang-format on

const BlockPageRow* FindBlockPageRow(std::int16_t type, const unsigned char* area) {
  for (const BlockPageRow& row : BlockPageTable) {
    if (row.type != type || row.build == nullptr) continue;
    return &row;
  }
  (void)area;
  return nullptr;
}
