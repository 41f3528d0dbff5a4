// The actions behind the menu rows, with the block lists and the CAN lists
// they build.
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
#include "runtime/display/EditItems.h"
#include "runtime/display/Menus.h"
#include "runtime/display/PageCalls.h"
#include "runtime/display/pages/BlockPages.h"

namespace {

MenuTaskState& M() { return Display.menu; }

void SetTitleText(const char* text) {
  std::memset(Layout7Title.text, 0, sizeof(Layout7Title.text));
  for (int i = 0; i < DISPLAY_LINE_CHARS - 1 && text[i] != 0; ++i)
    Layout7Title.text[i] = static_cast<unsigned char>(text[i]);
  Layout7Title.changed = 1;
}

// An id without a text gives an empty title. A longer text is cut to 16 characters, which keeps
// buf terminated.
void SetTitleId(std::uint16_t id) {
  char buf[17] = {};
  const unsigned char* t = GetText(id);
  for (int i = 0; t != nullptr && i < 16 && t[i] != 0; ++i) buf[i] = static_cast<char>(t[i]);
  SetTitleText(buf);
  SelectDisplayLayout(7, 2);
}

bool ParametersLocked() { return (NvImage[NV_LOCKS] & LOCK_PARAMETERS) != 0 || DeviceLockFlags[0] != 0; }
// Configuration is the stricter level: whatever locks the parameters also locks the configuration,
// while LOCK_CONFIGURATION and the second device flag act here alone.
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
  // The columns are fixed: a block number up to 999 takes 5 characters with colon and blank, as in
  // "007: ", the type name is padded or cut to 6, then come a blank and at most 14 characters, 26
  // in all.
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
  // The parameter and configuration lists also open in a stopped device while the linked bit is
  // set. The other three kinds need the running state.
  const bool stoppedLinked = DisplayRunState == RUN_STOPPED && (EngineeringFlags & ENG_LINKED) != 0;
  std::uint16_t title = 0;
  // A refusal returns before the title or the menu state is touched, so the present menu stays as
  // it is.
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
  // The list is built in a deferred call, and BuildBlockListMenu reads the kind again from the
  // selected row. The selection must therefore not move before that call runs.
  DeferPageCall(&BuildBlockListMenu);
}

void OpenMiscellaneous() {
  const MenuEntry* list = BuildMiscellaneousList();
  M().pageKind = KIND_MISCELLANEOUS;
  // The push must come before OpenMenuList, which replaces the list that the back row has to
  // return to.
  MenuPush();
  OpenMenuList(list);
}

namespace {
void OpenBlockOwnList(std::uint16_t kind, std::uint16_t listText, PageCallFunction build) {
  MenuTaskState& m = M();
  m.pageKind = kind;
  // ListBlocks stored the block number as the row parameter, so the selected row names a block
  // here and not a list kind. It is kept as the current block, by which BuildBlockListMenu later
  // finds the same row again.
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
  // Choice 1, offline, is the one that depends on the configuration lock. Choices 0 and 2 are
  // queued regardless.
  const bool refused = choice == 1 && ConfigurationLocked();
  if (!refused) {
    unsigned char value[2];
    // The command goes out as two bytes, low byte first: choice 2 becomes 02 00.
    le::StoreU16(value, 0, choice);
    QueueJob(0, SYS_RUN_COMMAND, value, 2, &SystemRowPara, &M().onlineJobResult);
  }
  OpenMainMenu(0);
}

void ResetCanNode() {
  MenuTaskState& m = M();
  // The row selected now is the execute row, whose parameter is 0. The node number sits in the row
  // that led here, one level up on the menu stack, so it must be read before MenuPop drops that
  // level.
  if (m.depth > 0 && m.stack[m.depth - 1].selected != nullptr)
    SelectCanNodeForReset(m.stack[m.depth - 1].selected->parameter);
  MenuPop();
  m.drawStep = 0;
}

void OpenFirstOperatingPage() {
  MenuTaskState& m = M();
  // The menu pointers are set as if the operator stood on the first main menu row.
  // BuildBlockListMenu reads its kind from that row, so this works while the user menu is in force
  // as well.
  m.header = MainMenuList;
  m.selected = MainMenuList + 1;
  m.last = MainMenuList + 5;
  PageRequest& q = Display.pageRequest;
  // Old requests are dropped, otherwise a leftover flag would make the page opened here look like
  // the target of a request or a link.
  q.requestedBlock = 0;
  q.queuedBlock = 0;
  q.flags = 0;
  m.returnBlock = 0;
  // Block 0 matches no listed row, so BuildBlockListMenu puts the selection on the first operating
  // page.
  Display.blockPage.currentBlock = 0;
  BuildBlockListMenu();
  // A selected last row with the end or empty text means that no page is listed. A single page
  // under the user menu is also the last row but carries its type label.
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
    // Configuration is refused while running even with no lock set, whereas parameters depend on
    // the locks alone.
    case KIND_CONFIG_LIST: return (DisplayRunState == RUN_RUNNING || ConfigurationLocked()) ? 1 : 0;
    default: return 0;
  }
}

// ---------------------------------------------------------------------------
// The block lists and the CAN lists.

namespace {

bool ListedIn(std::uint16_t kind, std::int16_t block, unsigned char** area) {
  const BlockTypeRow* row = BlockRow(block);
  if (row == nullptr) return false;
  const int type = BlockTypeOf(block);
  *area = BlockDisplayAreaOf(block);
  // The operating list skips this test. For the other kinds a block drops out when it has no
  // instance or its first instance word is 0.
  if (kind != KIND_OPERATING_LIST) {
    const unsigned char* inst = InstanceBytes(block);
    if (inst == nullptr || le::LoadU16(inst, 0) == 0) return false;
  }
  switch (kind) {
    case KIND_PARAMETER_BLOCKS: return row->F + row->P != 0;
    case KIND_IO_BLOCKS: return true;
    case KIND_CONFIG_BLOCKS: return row->C + row->K != 0;
    case KIND_CALIBRATION_BLOCKS:
      return (BlockPageFlagsOf(static_cast<std::int16_t>(type)) & PAGE_CALIBRATION) != 0 && *area != nullptr &&
             (*area)[0] == 0;
    case KIND_OPERATING_LIST:
      // The first area byte is not tested here, unlike for calibration, because ListBlocks has to
      // watch the hidden pages too.
      return *area != nullptr && (BlockPageFlagsOf(static_cast<std::int16_t>(type)) & PAGE_NOT_OPERATING_LIST) == 0;
    default: return false;
  }
}

MenuActionFunction ActionOf(std::uint16_t kind) {
  switch (kind) {
    case KIND_PARAMETER_BLOCKS: return &OpenBlockParamList;
    case KIND_IO_BLOCKS: return &OpenBlockIoList;
    case KIND_CONFIG_BLOCKS: return &OpenBlockConfigList;
    case KIND_CALIBRATION_BLOCKS: return &OpenCalibrationPage;
    default: return &OpenBlockPageMenu;
  }
}

std::uint16_t TitleOf(std::uint16_t kind) {
  switch (kind) {
    case KIND_OPERATING_LIST: return TXT_OPERATING_PAGES;
    case KIND_PARAMETER_BLOCKS: return TXT_PARAMETER_TITLE;
    case KIND_IO_BLOCKS: return TXT_IO_TITLE;
    case KIND_CONFIG_BLOCKS: return TXT_CONFIG_TITLE;
    case KIND_CALIBRATION_BLOCKS: return TXT_CALIBRATION;
    default: return 0;
  }
}

// The counters are references, so a second call with another range adds its rows and watches
// behind those of the first.
void ListBlocks(std::uint16_t kind, int from, int to, int& n, int& watched) {
  MenuStorageState& s = MenuStorage;
  // One row is left free for the closing entry that BuildBlockListMenu adds.
  for (int b = from; b <= to && n < BLOCK_LIST_ROWS - 1; ++b) {
    const auto block = static_cast<std::int16_t>(b);
    unsigned char* area = nullptr;
    if (!ListedIn(kind, block, &area)) continue;
    if (kind == KIND_OPERATING_LIST) {
      // A page is watched before the test that hides it. When its first byte changes later,
      // MenuPage sees the difference and asks for a rebuild, which brings the page in or takes it
      // out.
      s.watchAreas[watched] = area;
      s.watchFirstBytes[watched] = area[0];
      ++watched;
      if (area[0] != 0) continue;
    }
    MenuEntry& r = s.blockList[n++];
    r = MenuEntry{};
    r.flags = MENU_FLAG_BLOCK;
    r.kind = MENU_ACTION;
    r.parameter = static_cast<std::uint16_t>(b);
    r.action = ActionOf(kind);
    unsigned char* text = nullptr;
    if (GetBlockTextPtr(block, 1, &text)) r.text16 = text;
    r.textId = ElementLabelBase[BlockTypeOf(block) & 127];
  }
}

}  // namespace

void BuildBlockListMenu() {
  MenuTaskState& m = Display.menu;
  MenuStorageState& s = MenuStorage;
  const std::uint16_t kind = m.selected != nullptr ? m.selected->parameter : KIND_OPERATING_LIST;
  ClearLayout7Lines();
  SelectDisplayLayout(7, 0);
  RedrawDisplayFields(0);
  m.pageKind = kind;

  MenuEntry& h = s.blockList[0];
  h = MenuEntry{};
  h.kind = MENU_HEADER;
  h.parameter = kind;
  h.check = &FalseCallback;
  h.textId = TitleOf(kind);
  int n = 1;
  int watched = 0;
  if (kind == KIND_OPERATING_LIST) {
    ListBlocks(kind, 100, MAX_BLOCK, n, watched);
    ListBlocks(kind, 41, 46, n, watched);
  } else if (kind == KIND_CALIBRATION_BLOCKS) {
    ListBlocks(kind, 61, MAX_BLOCK, n, watched);
  } else {
    ListBlocks(kind, 1, MAX_BLOCK, n, watched);
  }
  if (kind == KIND_OPERATING_LIST && UserMenuCondition()) {
    // Under the user menu condition the operating list gets no back row. The last block row is
    // marked as the end instead, or a single empty row stands there if nothing is listed.
    if (n > 1) {
      s.blockList[n - 1].kind = static_cast<std::uint8_t>(s.blockList[n - 1].kind | MENU_LAST);
    } else {
      MenuEntry& last = s.blockList[n++];
      last = MenuEntry{};
      last.kind = MENU_LAST;
      last.textId = TXT_EMPTY;
    }
  } else {
    MenuEntry& last = s.blockList[n++];
    last = MenuEntry{};
    last.kind = MENU_LAST;
    last.check = &FalseCallback;
    last.textId = TXT_END;
  }
  if (kind == KIND_OPERATING_LIST) {
    // The null entry ends the watch list; MenuPage goes back to index 0 when it meets it.
    s.watchAreas[watched] = nullptr;
    s.watchIndex = 0;
  }
  MenuPush();
  OpenMenuList(s.blockList);
  // The selection goes to the row of the block worked on last.
  if (kind == KIND_OPERATING_LIST || kind == KIND_PARAMETER_BLOCKS || kind == KIND_IO_BLOCKS ||
      kind == KIND_CONFIG_BLOCKS) {
    const auto current = static_cast<std::uint16_t>(Display.blockPage.currentBlock);
    while (m.selected != m.last && !((m.selected->flags & MENU_FLAG_BLOCK) != 0 && m.selected->parameter == current)) {
      ++m.selected;
      if (m.cursorLine < 4) ++m.cursorLine;
    }
    // The loop also stops on the last row, which may itself be the block sought, so the test is
    // repeated before falling back to the first row.
    if (!((m.selected->flags & MENU_FLAG_BLOCK) != 0 && m.selected->parameter == current)) {
      m.selected = m.header + 1;
      m.cursorLine = 0;
    }
  }
}

void BuildCanStatusList() {
  MenuTaskState& m = Display.menu;
  MenuEntry* l = MenuStorage.canStatusList;
  int n = 0;
  l[n++] = MenuEntry{0, MENU_HEADER, KIND_CAN_STATUS, nullptr, nullptr, nullptr, nullptr, nullptr, TXT_STATUS_CAN};
  for (int node = 1; node <= CAN_NODES; ++node)
    l[n++] = MenuEntry{0, 0, static_cast<std::uint16_t>(node), nullptr, nullptr, nullptr, nullptr, nullptr, TXT_ITS_ME};
  if (!UserMenuCondition())
    l[n++] = MenuEntry{0, MENU_ACTION, 43, &BuildCanResetList, nullptr, nullptr, nullptr, nullptr, TXT_NODE_RESET};
  l[n++] = MenuEntry{0, MENU_LAST, 0, nullptr, nullptr, nullptr, nullptr, nullptr, TXT_END};
  m.pageKind = KIND_CAN_STATUS;
  MenuPush();
  OpenMenuList(l);
}

void BuildCanResetList() {
  MenuTaskState& m = Display.menu;
  MenuEntry* l = MenuStorage.canResetList;
  int n = 0;
  l[n++] = MenuEntry{0, MENU_HEADER, KIND_CAN_RESET, nullptr, nullptr, nullptr, nullptr, nullptr, TXT_CAN_NODE_RESET};
  for (int node = 2; node <= CAN_NODES; ++node) {
    const std::uint8_t index = CanNodeTable[node].deviceNameIndex;
    if (index < 6 || index > 9) continue;
    // The rows share CanNodeResetList, which names no node. The number is kept in this row's
    // parameter, and ResetCanNode takes it from the menu stack.
    l[n++] = MenuEntry{0,       0,        static_cast<std::uint16_t>(node), nullptr, CanNodeResetList, nullptr, nullptr,
                       nullptr, TXT_RESET};
  }
  l[n++] = MenuEntry{0, MENU_LAST, 0, nullptr, nullptr, nullptr, nullptr, nullptr, TXT_END};
  m.pageKind = KIND_CAN_RESET;
  MenuPush();
  OpenMenuList(l);
}
