// The type -> page table of the block page manager.
#include "runtime/display/BlockDisplayArea.h"
#include "runtime/display/pages/BlockPages.h"
#include "runtime/display/pages/DisplayBlockAreas.h"

PageEntryTable EmptyEntryTable = {PageEntry{nullptr, nullptr, 0, 0, 0}};

// clang-format off
const BlockPageRow BlockPageTable[] = {
  {24, 2, ProgramEntryTable, &ProgramPageBuild, &ProgramPageDraw, nullptr, nullptr, nullptr},
  {27, 2, ProgramEntryTable, &ProgramPageBuild, &ProgramPageDraw, nullptr, nullptr, nullptr},
  {19, 7, VlAiEntryTable, &InputPageBuild, &InputPageDraw, nullptr, nullptr, nullptr},
  {77, 7, RInpEntryTable, &InputPageBuild, &InputPageDraw, nullptr, nullptr, nullptr},
  {90, 1, ContrEntryTable, &ControllerPageBuild, &ControllerPageDraw, nullptr, nullptr, nullptr},
  {91, 1, ContrPlusEntryTable, &ControllerPageBuild, &ControllerPageDraw, nullptr, nullptr, nullptr},
  {93, 1, ContrEntryTable, &ControllerPageBuild, &ControllerPageDraw, nullptr, nullptr, nullptr},
  {1090, 7, ContrSecondaryTable, &ControllerSecondaryBuild, &ContrSecondaryDraw, nullptr, nullptr, nullptr},
  {1091, 7, ContrPlusSecondaryTable, &ControllerSecondaryBuild, &ContrSecondaryDraw, nullptr, nullptr, nullptr},
  {1093, 7, DurovSecondaryTable, &ControllerSecondaryBuild, &DurovSecondaryDraw, nullptr, nullptr, nullptr},
  {96, 8, VwertEntryTable, &VwertPageBuild, &VwertPageDraw, &VwertButtonAction, &VwertSkipLines, nullptr},
  {97, 4, HBarEntryTable, &HBarPageBuild, &HBarPageDraw, nullptr, &HBarSkipEntries, nullptr},
  {97, 3, VBarEntryTable, &VBarPageBuild, &VBarPageDraw, nullptr, &VBarSkipEntries, nullptr},
  {99, 5, EmptyEntryTable, &TrendPageBuild, &TrendPageDraw, nullptr, nullptr, &TrendPageKeys},
  {110, 7, AinpEntryTable, &InputPageBuild, &InputPageDraw, nullptr, nullptr, nullptr},
  {115, 7, AinpEntryTable, &InputPageBuild, &InputPageDraw, nullptr, nullptr, nullptr},
  {109, 7, EmptyEntryTable, &AlarmListBuild, &AlarmListRedraw, nullptr, nullptr, &AlarmListKey},
};
// clang-format on

const BlockPageRow* FindBlockPageRow(std::int16_t type, const unsigned char* area) {
  for (const BlockPageRow& row : BlockPageTable) {
    if (row.type != type || row.build == nullptr) continue;
    // VBAR: the vertical row when the area's orientation byte is set.
    if (type == 97 && area != nullptr && (area[bar_area::kOrientation] != 0) != (row.layout == 3)) continue;
    return &row;
  }
  return nullptr;
}
