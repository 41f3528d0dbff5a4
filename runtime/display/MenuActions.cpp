// The actions behind the menu rows.
#include <cstdio>
#include <cstring>

#include "interfaces/LeBytes.h"
#include "runtime/system/DeviceTexts.h"
#include "runtime/engine/JobQueue.h"
#include "runtime/can/CanManager.h"
#include "runtime/engine/DeviceStatus.h"
#include "runtime/engine/NvImage.h"
#include "runtime/system/SystemCodes.h"
#include "runtime/display/BlockDisplayArea.h"
#include "runtime/display/DisplayLayouts.h"
#include "runtime/display/Menus.h"
#include "runtime/display/PageCalls.h"

namespace {

MenuTaskState& M() { return Display.menu; }

void SetTitleText(const char* text) {
  std::memset(Layout7Title.text, 0, sizeof(Layout7Title.text));
  for (int i = 0; i < DISPLAY_LINE_CHARS - 1 && text[i] != 0; ++i)
    Layout7Title.text[i] = static_cast<unsigned char>(text[i]);
  Layout7Title.changed = 1;
}

void SetTitleId(std::uint16_t id) {
  char buf[17] = {};
  const unsigned char* t = GetText(id);
  for (int i = 0; t != nullptr && i < 16 && t[i] != 0; ++i) buf[i] = static_cast<char>(t[i]);
  SetTitleText(buf);
  SelectDisplayLayout(7, 2);
}

bool ParametersLocked() { return (NvImage[NV_LOCKS] & LOCK_PARAMETERS) != 0 || DeviceLockFlags[0] != 0; }
bool ConfigurationLocked() {
  return (NvImage[NV_LOCKS] & (LOCK_PARAMETERS | LOCK_CONFIGURATION)) != 0 || DeviceLockFlags[0] != 0 ||
         DeviceLockFlags[1] != 0;
}

// The title of a block's own lists: number, type name and list name.
void BlockListTitle(std::int16_t block, std::uint16_t listText) {
  char name[17] = {};
  char list[17] = {};
  const int type = BlockTypeOf(block);
  const unsigned char* t = GetText(type >= 0 ? ElementLabelBase[type] : 0);
  for (int i = 0; t != nullptr && i < 16 && t[i] != 0; ++i) name[i] = static_cast<char>(t[i]);
  t = GetText(listText);
  for (int i = 0; t != nullptr && i < 16 && t[i] != 0; ++i) list[i] = static_cast<char>(t[i]);
  char buf[64];
  std::snprintf(buf, sizeof(buf), "%03d: %-6.6s %.14s", block, name, list);
  SetTitleText(buf);
  SelectDisplayLayout(7, 2);
}

}  // namespace

// ---------------------------------------------------------------------------
// Menu actions.

void OpenBlockList() {
  const std::uint16_t kind = M().selected->parameter;
  const bool online = DisplayRunState == RUN_RUNNING;
  const bool stoppedLinked = DisplayRunState == RUN_STOPPED && (EngineeringFlags & ENG_LINKED) != 0;
  std::uint16_t title = 0;
  switch (kind) {
    case KIND_OPERATING_LIST:
      if (!online) return;
      title = TXT_OPERATING_PAGES;
      break;
    case KIND_CALIBRATION_BLOCKS:
      if (!online) return;
      title = TXT_CALIBRATION;
      break;
    case KIND_IO_BLOCKS:
      if (!online || ParametersLocked()) return;
      title = TXT_IO_TITLE;
      break;
    case KIND_PARAMETER_BLOCKS:
      if (!(online || stoppedLinked) || ParametersLocked()) return;
      title = TXT_PARAMETER_TITLE;
      break;
    case KIND_CONFIG_BLOCKS:
      if (!(online || stoppedLinked) || ConfigurationLocked()) return;
      title = TXT_CONFIG_TITLE;
      break;
    default: return;
  }
  SetTitleId(title);
  M().pageKind = kind;
  DeferPageCall(&BuildBlockListMenu);
}

void OpenMiscellaneous() {
  const MenuEntry* list = BuildMiscellaneousList();
  M().pageKind = KIND_MISCELLANEOUS;
  MenuPush();
  OpenMenuList(list);
}

namespace {
void OpenBlockOwnList(std::uint16_t kind, std::uint16_t listText, PageCallFunction build) {
  MenuTaskState& m = M();
  m.pageKind = kind;
  Display.blockPage.currentBlock = static_cast<std::int16_t>(m.selected->parameter);
  BlockListTitle(Display.blockPage.currentBlock, listText);
  DeferPageCall(build);
}
}  // namespace

void OpenBlockParamList() { OpenBlockOwnList(KIND_PARAMETER_LIST, TXT_LIST_PARAMETER, &OpenBlockParamItems); }
void OpenBlockIoList() { OpenBlockOwnList(KIND_IO_LIST, TXT_LIST_IO, &OpenBlockIoItems); }
void OpenBlockConfigList() { OpenBlockOwnList(KIND_CONFIG_LIST, TXT_LIST_CONFIG, &OpenBlockConfigItems); }

void OpenDateTime() {
  M().pageKind = KIND_DATE_TIME;
  SetTitleId(TXT_DATE_TIME);
  DeferPageCall(&OpenDateTimeItems);
}

void OpenDeviceData() {
  M().pageKind = KIND_DEVICE_DATA;
  SetTitleId(TXT_DEVICE_DATA);
  DeferPageCall(&OpenDeviceDataItems);
}

void OpenCalibrationPage() {
  MenuTaskState& m = M();
  m.pageKind = KIND_CALIBRATION_PAGE;
  const auto block = static_cast<std::int16_t>(m.selected->parameter);
  Display.blockPage.currentBlock = block;
  m.drawStep = 0;
  OpenBlockPage(block, BlockDisplayAreaOf(block));
}

void SetOnlineOffline() {
  const std::uint16_t choice = M().selected->parameter;
  const bool refused = choice == 1 && ConfigurationLocked();
  if (!refused) {
    unsigned char value[2];
    le::StoreU16(value, 0, choice);
    QueueJob(0, SYS_RUN_COMMAND, value, 2, &SystemRowPara, &M().onlineJobResult);
  }
  OpenMainMenu(0);
}

void ResetCanNode() {
  MenuTaskState& m = M();
  if (m.depth > 0 && m.stack[m.depth - 1].selected != nullptr)
    SelectCanNodeForReset(m.stack[m.depth - 1].selected->parameter);
  MenuPop();
  m.drawStep = 0;
}

void OpenFirstOperatingPage() {
  MenuTaskState& m = M();
  m.header = MainMenuList;
  m.selected = MainMenuList + 1;
  m.last = MainMenuList + 5;
  PageRequest& q = Display.pageRequest;
  q.requestedBlock = 0;
  q.queuedBlock = 0;
  q.flags = 0;
  m.returnBlock = 0;
  Display.blockPage.currentBlock = 0;
  BuildBlockListMenu();
  if (m.selected == m.last && (m.selected->textId == TXT_END || m.selected->textId == TXT_EMPTY)) {
    OpenMainMenu(1);
  } else {
    OpenBlockPageMenu();
  }
}

std::uint8_t EditRefused() {
  switch (M().pageKind) {
    case KIND_BLOCK_PAGE_MENU: {
      const unsigned char* area = BlockDisplayAreaOf(Display.blockPage.currentBlock);
      return area != nullptr ? area[1] : 0;
    }
    case KIND_PARAMETER_LIST: return ParametersLocked() ? 1 : 0;
    case KIND_CONFIG_LIST: return (DisplayRunState == RUN_RUNNING || ConfigurationLocked()) ? 1 : 0;
    default: return 0;
  }
}
