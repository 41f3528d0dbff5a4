// The operating menu tree and the menu page.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "runtime/system/DeviceTexts.h"
#include "runtime/engine/DeviceStatus.h"
#include "runtime/display/BlockDisplayArea.h"
#include "runtime/display/DevicePages.h"
#include "runtime/engine/NvImage.h"
#include "runtime/display/DisplayLayouts.h"
#include "runtime/display/Menus.h"
#include "runtime/display/PageCalls.h"
#include "runtime/display/InfoTitle.h"
#include "runtime/display/ValueEditor.h"
#include "runtime/display/pages/BlockPages.h"

namespace {

MenuTaskState& M() { return Display.menu; }

constexpr MenuEntry Action(std::uint16_t parameter, MenuActionFunction f, std::uint16_t text, std::uint8_t last = 0) {
  return MenuEntry{0,   static_cast<std::uint8_t>(MENU_ACTION | last), parameter, f, nullptr, nullptr, nullptr, nullptr,
                   text};
}
constexpr MenuEntry Submenu(std::uint16_t parameter, const MenuEntry* list, std::uint16_t text) {
  return MenuEntry{0, 0, parameter, nullptr, list, nullptr, nullptr, nullptr, text};
}
constexpr MenuEntry Plain(std::uint16_t parameter, std::uint16_t text) {
  return MenuEntry{0, 0, parameter, nullptr, nullptr, nullptr, nullptr, nullptr, text};
}
constexpr MenuEntry Header(std::uint16_t kind, std::uint16_t text) {
  return MenuEntry{0, MENU_HEADER, kind, nullptr, nullptr, nullptr, nullptr, nullptr, text};
}
constexpr MenuEntry End() { return MenuEntry{0, MENU_LAST, 0, nullptr, nullptr, nullptr, nullptr, nullptr, TXT_END}; }

// Line records of layout 7.
DisplayLine& Line(int i) { return Layout7Lines[std::clamp(i, 0, LAYOUT7_LINES - 1)]; }

void SetCursor(int line, signed char level) {
  DisplayLine& l = Line(line);
  std::memset(l.attribute, level, DISPLAY_LINE_CHARS - 1);
  l.changed = 1;
}

void CopyTitle(const unsigned char* text) {
  std::memset(Layout7Title.text, 0, sizeof(Layout7Title.text));
  if (text != nullptr) {
    for (int i = 0; i < DISPLAY_LINE_CHARS - 1 && text[i] != 0; ++i) Layout7Title.text[i] = text[i];
  }
  Layout7Title.changed = 1;
}

void ClearLayout7Texts() {
  std::memset(Layout7Title.text, 0, sizeof(Layout7Title.text));
  Layout7Title.changed = 1;
  for (DisplayLine& l : Layout7Lines) {
    std::memset(l.text, 0, sizeof(l.text));
    std::memset(l.attribute, 0, sizeof(l.attribute));
    l.changed = 1;
  }
}

// A row that reads as the end but has an action is no back row. The closing row of UserMenuList is
// such a case: OK there opens the operating pages.
bool IsBackRow(const MenuEntry* r) { return r->textId == TXT_END && (r->kind & MENU_ACTION) == 0; }

bool DnActs(const FrontKeyState& k, bool blockPageMenu) {
  if (k.dnStepEvent != 0) return true;
  // A held key repeats from count 8 on. In ordinary lists each call then moves a row; in a block
  // page menu only counts divisible by 4 do, such as 8, 12 and 16.
  if (k.dnHoldCount < 8) return false;
  return !blockPageMenu || (k.dnHoldCount % 4) == 0;
}
bool UpActs(const FrontKeyState& k, bool blockPageMenu) {
  if (k.upStepEvent != 0) return true;
  if (k.upHoldCount < 8) return false;
  return !blockPageMenu || (k.upHoldCount % 4) == 0;
}

// The user menu and the Miscellaneous list without the rows of absent options.
bool OptionPresent(const MenuEntry& r) {
  // A row whose parameter is none of these option kinds stays in the list.
  switch (r.parameter) {
    case KIND_DATE_TIME: return (NvImage[NV_OPTION_BITS] & OPTION_RTC) != 0;
    case KIND_PROFIBUS: return (NvImage[NV_OPTION_BITS] & OPTION_PROFIBUS) != 0;
    case KIND_INTERBUS: return (NvImage[NV_OPTION_BITS] & OPTION_INTERBUS) != 0;
    case KIND_CAN_STATUS: return (NvImage[NV_BOARD_OPTIONS] & BOARD_CAN) != 0;
    case KIND_MODC: return (NvImage[NV_BOARD_OPTIONS] & BOARD_OPTION_C) != 0;
    default: return true;
  }
}

const MenuEntry* FilterList(const MenuEntry* source, MenuEntry* target, int capacity) {
  int n = 0;
  target[n++] = source[0];
  for (const MenuEntry* r = source + 1; n < capacity; ++r) {
    // The row marked MENU_LAST is copied without regard to its option, and so is the header above.
    // The menu walks from header to last row, so a list without either end could not be used.
    if ((r->kind & MENU_LAST) != 0 || OptionPresent(*r)) target[n++] = *r;
    if ((r->kind & MENU_LAST) != 0) break;
  }
  return target;
}

void HideSelectedCursor() { SetCursor(M().cursorLine, ATTR_NORMAL); }
void ShowSelectedCursor() { SetCursor(M().cursorLine, ATTR_SELECTED); }

void RunStateWord(unsigned char* out) {
  const char* word = "wait!";
  if (DisplayRunState == RunSwitch) word = DisplayRunState == RUN_RUNNING ? "     " : "(off)";
  const unsigned char* t = GetText(M().header->textId);
  char buf[64];
  // The text is padded or cut to 21 characters and the word fills the next 5, so the word keeps
  // its place whatever the length of the title.
  std::snprintf(buf, sizeof(buf), "%-21.21s%5s", reinterpret_cast<const char*>(t), word);
  std::memcpy(out, buf, DISPLAY_LINE_CHARS - 1);
  out[DISPLAY_LINE_CHARS - 1] = 0;
}

unsigned char* CurrentBlockArea() { return BlockDisplayAreaOf(Display.blockPage.currentBlock); }

}  // namespace

// ---------------------------------------------------------------------------
// Static lists.

const MenuEntry InfoList[] = {Header(KIND_INFO, TXT_INFO), Plain(1, TXT_HWCODE), Plain(2, TXT_SWCODE),
                              Plain(3, TXT_SWVERS),        Plain(4, TXT_OPVERS), End()};
const MenuEntry ProfibusStatusList[] = {Header(KIND_PROFIBUS, TXT_STATUS_PROFIBUS),
                                        Plain(1, TXT_BUS_ACCESS),
                                        Plain(2, TXT_PARAMETER_TITLE),
                                        Plain(3, TXT_CONFIGURAT),
                                        Plain(4, TXT_DATA_EXCHANGE),
                                        End()};
const MenuEntry InterbusStatusList[] = {Header(KIND_INTERBUS, TXT_STATUS_INTERBUS),
                                        Plain(1, TXT_INTERFACE_MOD),
                                        Plain(2, TXT_MASTER_CONNEC),
                                        Plain(3, TXT_BUS_STATUS),
                                        Plain(4, TXT_PCP_ACTIVAT),
                                        End()};
const MenuEntry ModCStatusList[] = {
    Header(KIND_MODC, TXT_STATUS_MODC), Plain(1, 0), Plain(2, 0), Plain(3, 0), Plain(4, 0), Plain(5, 0), End()};
const MenuEntry CanNodeResetList[] = {Header(KIND_CAN_RESET, TXT_CAN_NODE_RESET),
                                      Action(0, &ResetCanNode, TXT_EXECUTE_RESET), End()};
const MenuEntry OnlineOfflineList[] = {
    Header(KIND_ONLINE_OFFLINE, TXT_ONLINE_OFFLINE), Action(0, &SetOnlineOffline, TXT_ONLINE),
    Action(1, &SetOnlineOffline, TXT_OFFLINE), Action(2, &SetOnlineOffline, TXT_ESCAPE_CONFIG), End()};
// OpenFirstOperatingPage addresses rows 1 and 5 of this list by index. The operating pages must
// stay directly behind the header and Miscellaneous must stay last; a row added between them
// shifts the end.
const MenuEntry MainMenuList[] = {Header(KIND_MAIN_MENU, TXT_MAIN_MENU),
                                  Action(KIND_OPERATING_LIST, &OpenBlockList, TXT_OPERATING_PAGES),
                                  Action(KIND_PARAMETER_BLOCKS, &OpenBlockList, TXT_PARAMETER_TITLE),
                                  Action(KIND_IO_BLOCKS, &OpenBlockList, TXT_IO_TITLE),
                                  Action(KIND_CONFIG_BLOCKS, &OpenBlockList, TXT_ROW_CONFIGURATION),
                                  Action(0, &OpenMiscellaneous, TXT_MISCELLANEOUS, MENU_LAST)};
const MenuEntry UserMenuList[] = {Header(KIND_MAIN_MENU, TXT_USER_MENU),
                                  Submenu(KIND_INFO, InfoList, TXT_INFO),
                                  Action(KIND_DATE_TIME, &OpenDateTime, TXT_DATE_TIME),
                                  Action(KIND_CAN_STATUS, &BuildCanStatusList, TXT_STATUS_CAN),
                                  Submenu(KIND_PROFIBUS, ProfibusStatusList, TXT_STATUS_PROFIBUS),
                                  Submenu(KIND_INTERBUS, InterbusStatusList, TXT_STATUS_INTERBUS),
                                  Submenu(KIND_MODC, ModCStatusList, TXT_STATUS_MODC),
                                  Action(KIND_OPERATING_LIST, &OpenBlockList, TXT_END, MENU_LAST)};
const MenuEntry MiscellaneousList[] = {Header(KIND_MISCELLANEOUS, TXT_MISCELL_TITLE),
                                       Action(KIND_DATE_TIME, &OpenDateTime, TXT_DATE_TIME),
                                       Action(KIND_DEVICE_DATA, &OpenDeviceData, TXT_DEVICE_DATA),
                                       Submenu(KIND_ONLINE_OFFLINE, OnlineOfflineList, TXT_ONLINE_OFFLINE),
                                       Action(KIND_CALIBRATION_BLOCKS, &OpenBlockList, TXT_CALIBRATION),
                                       Submenu(KIND_INFO, InfoList, TXT_INFO),
                                       Action(KIND_CAN_STATUS, &BuildCanStatusList, TXT_STATUS_CAN),
                                       Submenu(KIND_PROFIBUS, ProfibusStatusList, TXT_STATUS_PROFIBUS),
                                       Submenu(KIND_INTERBUS, InterbusStatusList, TXT_STATUS_INTERBUS),
                                       Submenu(KIND_MODC, ModCStatusList, TXT_STATUS_MODC),
                                       Action(0, &ShowContrastTestImage, TXT_ADJUST_CONTRAST),
                                       End()};
// The filtered copies need room for the full lists, since a device with all options keeps all
// rows. With less room FilterList would stop before the last row.
static_assert(sizeof(MiscellaneousList) / sizeof(MenuEntry) <= MISC_LIST_ROWS);
static_assert(sizeof(UserMenuList) / sizeof(MenuEntry) <= USER_MENU_ROWS);

// ---------------------------------------------------------------------------

bool UserMenuCondition() { return (NvImage[NV_LOCKS] & LOCK_USER_MENU) != 0 || DeviceLockFlags[2] != 0; }

const MenuEntry* BuildMiscellaneousList() {
  return FilterList(MiscellaneousList, MenuStorage.miscList, MISC_LIST_ROWS);
}

void OpenMainMenu(int mode) {
  MenuTaskState& m = M();
  // Taking over the present run state keeps MenuPage from treating it as a change on its next
  // call.
  m.runStateSeen = DisplayRunState;
  m.menuTaskRunning = 0;
  m.depth = 0;
  m.pageKind = KIND_MAIN_MENU;
  m.rebuildTimer = 0;
  m.rebuildRequest = 0;
  m.programEditorActive = 0;
  m.programEditorLeave = 0;
  const bool user = UserMenuCondition();
  if (DisplayRunState == RUN_RUNNING) m.userMenuMode = user ? 1 : 0;
  // An empty watch list keeps the change watch away from the areas of the former block list until
  // BuildBlockListMenu fills it again.
  MenuStorage.watchAreas[0] = nullptr;
  MenuStorage.watchIndex = 0;
  if (user) {
    OpenMenuList(FilterList(UserMenuList, MenuStorage.userMenu, USER_MENU_ROWS));
  } else {
    OpenMenuList(MainMenuList);
  }
  // Mode 1 goes straight on into a block list. BuildBlockListMenu takes the kind from the row
  // selected in the menu just opened, so that menu has to be opened first.
  if (mode == 1) {
    m.cursorLine = 0;
    BuildBlockListMenu();
  }
}

namespace {
// The block page manager hands page requests and links back to the menu
// through this.
const HookRegistrar MainMenu(MainMenuHook, &OpenMainMenu);
}  // namespace

void ResetMenuState() {
  OpenMainMenu(0);
  M().userMenuMode = 0;
  Display.cycle.rotationCounter = 0;
  Display.cycle.rotationIndex = 0;
  M().returnBlock = 0;
}

void OpenBlockPageMenu() {
  MenuTaskState& m = M();
  const std::int16_t block = static_cast<std::int16_t>(m.selected->parameter);
  Display.blockPage.currentBlock = block;
  unsigned char* area = BlockDisplayAreaOf(block);
  // Other block types have a page of their own and leave the menu here. Step 0 makes the menu
  // start with a full redraw when it comes back.
  if (BlockTypeOf(block) != VPARA_TYPE) {
    m.pageKind = KIND_BLOCK_PAGE;
    m.drawStep = 0;
    OpenBlockPage(block, area);
    return;
  }
  m.pageKind = KIND_BLOCK_PAGE_MENU;
  Display.cycle.currentPageFn = &MenuPage;
  unsigned char title[DISPLAY_LINE_CHARS] = {};
  if (area != nullptr) std::memcpy(title, area + 6, 16);
  CopyTitle(title);
  std::memcpy(m.savedTitle, Layout7Title.text, DISPLAY_LINE_CHARS);
  SelectDisplayLayout(7, 2);
  DeferPageCall(&OpenVparaItems);
}

namespace {

// Page requests of the CALLPG block and of link lines.
bool HandlePageRequests() {
  MenuTaskState& m = M();
  PageRequest& q = Display.pageRequest;
  // Requests are served from the operating pages list, whose rows show whether the block can be
  // opened. One that arrives on a block page menu first goes back to the list, further down, and
  // is served on a later call. When both are set, requestedBlock goes before linkedBlock.
  if (m.pageKind == KIND_OPERATING_LIST && (q.requestedBlock != 0 || q.linkedBlock != 0)) {
    const bool linked = q.requestedBlock == 0;
    const std::int16_t wanted = linked ? q.linkedBlock : q.requestedBlock;
    // The block selected in the list is remembered, and MenuPage returns to it once the flags are
    // 0 again. A block already remembered is not replaced, so a chain of pages leads back to its
    // start.
    if (m.returnBlock == 0 && (m.selected->flags & MENU_FLAG_BLOCK) != 0)
      m.returnBlock = static_cast<std::int16_t>(m.selected->parameter);
    OpenMainMenu(1);
    for (const MenuEntry* r = m.header + 1; r <= m.last; ++r) {
      if ((r->flags & MENU_FLAG_BLOCK) == 0 || r->parameter != static_cast<std::uint16_t>(wanted)) continue;
      m.selected = r;
      if (linked) {
        if ((q.flags & 4) == 0) {
          // The current block is still the page that held the link, because OpenBlockPageMenu
          // changes it only below. Value 2 then marks a linked page. The mask 0xD9 clears 0x02,
          // 0x04 and 0x20, so flags 0x21 become 0x03.
          q.returnBlock = Display.blockPage.currentBlock;
          q.flags = static_cast<std::uint16_t>((q.flags & 0xD9) | 2);
        } else {
          // With 4 set this is the way back, so no new return block is stored; flags 6 become 0.
          q.flags = static_cast<std::uint16_t>(q.flags & 0xD9);
        }
        q.linkedBlock = 0;
      } else {
        if ((q.flags & 4) != 0) {
          // The way back from a requested page: 0xAA clears 0x01, 0x04, 0x10 and 0x40, so flags 5
          // become 0.
          q.flags = static_cast<std::uint16_t>(q.flags & 0xAA);
        } else {
          // Say page 101 is open and 102 is requested: the flags get 0x10, 101 is queued here and
          // the flags become 1. A further request for 103 sets 0x40 instead, 101 stays queued, and
          // leaving 103 leads back to 101.
          if ((q.flags & 0x10) != 0) {
            q.queuedBlock = Display.blockPage.currentBlock;
          } else if ((q.flags & 0x40) == 0) {
            q.queuedBlock = 0;
          }
          q.flags = static_cast<std::uint16_t>((q.flags & 0xAA) | 1);
        }
        q.requestedBlock = 0;
      }
      OpenBlockPageMenu();
      return true;
    }
    // The wanted block is not in the list, for instance because its page is hidden. The request is
    // dropped whole, otherwise it would be tried again and rebuild the list each time.
    m.returnBlock = 0;
    q = PageRequest{};
    return false;
  }
  if (m.pageKind == KIND_BLOCK_PAGE_MENU && q.requestedBlock != 0) {
    if ((q.flags & 1) != 0) {
      q.flags = static_cast<std::uint16_t>(q.flags | 0x40);
    } else if ((q.flags & 4) != 0) {
      m.cursorHidden = 0;
    } else {
      q.flags = static_cast<std::uint16_t>(q.flags | 0x10);
    }
    MenuPop();
    OpenMainMenu(1);
    // The request itself stays pending. This kind sends a later call into the list branch above,
    // which opens the block.
    m.pageKind = KIND_OPERATING_LIST;
    return true;
  }
  return false;
}

void MoveDown(const FrontKeyState& k) {
  MenuTaskState& m = M();
  const bool blockMenu = m.pageKind == KIND_BLOCK_PAGE_MENU;
  if (m.selected == m.last) {
    // Wrapping to the first row needs a fresh key step, so a held key stops at the last row. In a
    // block page menu the cursor disappears instead, and OK then leaves the page unless the row
    // has an action.
    if (k.dnStepEvent == 0 && !blockMenu) return;
    // MenuPage passes Display.keys as k, so clearing the count here makes the key repeat start
    // over.
    Display.keys.dnHoldCount = 0;
    HideSelectedCursor();
    if (blockMenu) {
      m.cursorHidden = 1;
    } else {
      m.selected = m.header + 1;
      m.cursorLine = 0;
      m.cursorHidden = 0;
      m.drawStep = 1;
    }
    return;
  }
  if (m.cursorHidden != 0) {
    m.cursorHidden = 0;
    ShowSelectedCursor();
    return;
  }
  HideSelectedCursor();
  ++m.selected;
  if ((m.cursorLine < 6 || m.selected == m.last) && m.cursorLine < LAYOUT7_LINES - 1) {
    ++m.cursorLine;
  } else {
    for (int i = 0; i < LAYOUT7_LINES - 1; ++i) {
      std::memcpy(Line(i).text, Line(i + 1).text, DISPLAY_LINE_CHARS);
      Line(i).changed = 1;
    }
    BuildPageLines(LAYOUT7_LINES - 1);
  }
  ShowSelectedCursor();
}

void MoveUp(const FrontKeyState& k) {
  MenuTaskState& m = M();
  const bool blockMenu = m.pageKind == KIND_BLOCK_PAGE_MENU;
  if (m.selected - 1 == m.header) {
    if (k.upStepEvent == 0 && !blockMenu) return;
    Display.keys.upHoldCount = 0;
    HideSelectedCursor();
    if (blockMenu) {
      m.cursorHidden = 1;
    } else {
      m.selected = m.last;
      m.cursorLine = static_cast<std::uint8_t>(std::min(MenuRowCount() - 1, LAYOUT7_LINES - 1));
      m.cursorHidden = 0;
      m.drawStep = 1;
    }
    return;
  }
  if (m.cursorHidden != 0) {
    m.cursorHidden = 0;
    ShowSelectedCursor();
    return;
  }
  HideSelectedCursor();
  --m.selected;
  if (m.cursorLine > 0 && (m.cursorLine >= 2 || m.selected - 1 == m.header)) {
    --m.cursorLine;
  } else {
    for (int i = LAYOUT7_LINES - 1; i > 0; --i) {
      std::memcpy(Line(i).text, Line(i - 1).text, DISPLAY_LINE_CHARS);
      Line(i).changed = 1;
    }
    BuildPageLines(0);
  }
  ShowSelectedCursor();
}

std::uint8_t HandleOk() {
  MenuTaskState& m = M();
  const MenuEntry* r = m.selected;
  const bool action = (r->kind & MENU_ACTION) != 0;
  if ((IsBackRow(r) || m.cursorHidden != 0) && !action) {
    PageRequest& q = Display.pageRequest;
    if (m.depth == 0) {
      m.drawStep = 0;
    } else if ((q.flags & 1) != 0) {
      // Leaving a requested page turns the queued block into a new request with 4 set, so
      // HandlePageRequests opens it as the way back. With nothing queued the menu is opened
      // afresh. Linked pages do the same through returnBlock and linkedBlock.
      if (q.queuedBlock == 0) {
        q.flags = static_cast<std::uint16_t>(q.flags & 0xAA);
        OpenMainMenu(1);
      } else {
        q.requestedBlock = q.queuedBlock;
        q.queuedBlock = 0;
        q.flags = static_cast<std::uint16_t>(q.flags | 4);
        OpenMainMenu(1);
        m.cursorHidden = 0;
        return 1;
      }
    } else if ((q.flags & 2) != 0) {
      if (q.returnBlock == 0) {
        q.flags = static_cast<std::uint16_t>(q.flags & 0xD9);
        OpenMainMenu(1);
      } else {
        q.linkedBlock = q.returnBlock;
        q.returnBlock = 0;
        q.flags = static_cast<std::uint16_t>(q.flags | 4);
        OpenMainMenu(1);
        m.cursorHidden = 0;
        return 1;
      }
    } else {
      MenuPop();
      m.drawStep = 0;
      m.cursorHidden = 0;
    }
    return 0;
  }
  if (action) {
    if (r->action != nullptr) r->action();
    return 0;
  }
  if ((r->kind & MENU_VALUE) != 0) {
    EditItem* item = r->item;
    if (item == nullptr || (item->floatLimits == nullptr && item->intLimits == nullptr)) return 0;
    if (!StartValueEdit(item, item->block)) return 0;
    DisplayLine& l = Line(m.cursorLine);
    // The choice texts are found by number: for textId 200 the count is asked for 201, and if that
    // is not 0 the edit field gets 202 as its text id.
    const bool hasEnum = r->textId != 0 && GetTextCount(static_cast<std::uint16_t>(r->textId + 1)) != 0;
    const std::uint16_t enumId = hasEnum ? static_cast<std::uint16_t>(r->textId + 2) : 0;
    if (m.pageKind == KIND_BLOCK_PAGE_MENU) {
      SetEditField(l.text + 13, l.attribute + 13, hasEnum ? 9 : 6, &l.changed, enumId, nullptr, nullptr);
    } else {
      SetEditField(l.text + 17, l.attribute + 17, 9, &l.changed, enumId, nullptr, nullptr);
    }
    // A refused edit still gets its field, but the menu task is not started, so the keys go on
    // moving the cursor. Once started, the task is called by MenuPage until it returns nonzero.
    if (EditRefused() == 0 && (r->flags & MENU_FLAG_NO_TAKEOVER) == 0) {
      m.menuTaskRunning = 1;
      HideSelectedCursor();
    }
    return 0;
  }
  if (r->submenu != nullptr) {
    MenuPush();
    OpenMenuList(r->submenu);
  }
  return 0;
}

void Publish() {
  MenuTaskState& m = M();
  if (m.selected == nullptr) return;
  m.publishedParameter = m.selected->parameter;
  if (m.selected->item != nullptr) m.publishedBlock = m.selected->item->block;
  Display.editor.accessCode = static_cast<std::int16_t>(m.publishedParameter);
}

}  // namespace

std::uint8_t MenuPage() {
  MenuTaskState& m = M();
  DisplayCycleState& c = Display.cycle;
  FrontKeyState& k = Display.keys;
  if (m.header == nullptr) OpenMainMenu(0);

  // Back from a block page opened out of the operating pages list.
  if (m.returnBlock != 0 && m.pageKind == KIND_OPERATING_LIST && Display.pageRequest.flags == 0) {
    // The block is made current before the list is rebuilt, because BuildBlockListMenu puts the
    // selection on the row of the current block.
    Display.blockPage.currentBlock = m.returnBlock;
    m.returnBlock = 0;
    OpenMainMenu(1);
    return 0;
  }
  // Run state change.
  if (DisplayRunState != m.runStateSeen) {
    m.runStateSeen = DisplayRunState;
    m.userMenuMode = UserMenuCondition() ? 1 : 0;
    const bool userShown = m.header == MenuStorage.userMenu;
    const bool mainShown = m.header == MainMenuList;
    if ((m.userMenuMode != 0 && !userShown) || (m.userMenuMode == 0 && !mainShown)) {
      if (m.userMenuMode != 0) {
        OpenMenuList(FilterList(UserMenuList, MenuStorage.userMenu, USER_MENU_ROWS));
      } else {
        OpenMenuList(MainMenuList);
      }
    }
    return 0;
  }
  // The clock is not set: straight to the date and time.
  if (c.displayCycleCounter == 20 && (DeviceErrorSummary & 0x10) != 0) {
    OpenMiscellaneous();
    OpenDateTime();
    return 0;
  }
  // The operating pages open by themselves after going online.
  if (c.onlineCounter == 40 && k.idleCycles >= 40 && m.pageKind == KIND_MAIN_MENU &&
      (UserMenuCondition() || m.cursorLine == 0) && DisplayRunState == RUN_RUNNING) {
    DeferPageCall(&OpenFirstOperatingPage);
    return 0;
  }
  // Change watch.
  if (DisplayRunState == RUN_RUNNING) {
    if (m.pageKind == KIND_OPERATING_LIST) {
      MenuStorageState& s = MenuStorage;
      // One area is checked per call. With three watched areas the index runs 0, 1, 2, then meets
      // the null entry and starts again at 0. With an empty list it stays at 0.
      if (s.watchIndex >= BLOCK_LIST_ROWS || s.watchAreas[s.watchIndex] == nullptr) s.watchIndex = 0;
      if (s.watchAreas[s.watchIndex] != nullptr) {
        if (s.watchAreas[s.watchIndex][0] != s.watchFirstBytes[s.watchIndex]) m.rebuildRequest = 1;
        ++s.watchIndex;
      }
    }
    // On block pages a change of the user menu condition has to wait, so that a rebuild does not
    // close the page. The stored mode stays old, and the difference is found after leaving.
    if (m.pageKind != KIND_BLOCK_PAGE && m.pageKind != KIND_BLOCK_PAGE_MENU) {
      const std::uint8_t mode = UserMenuCondition() ? 1 : 0;
      if (mode != m.userMenuMode) {
        m.userMenuMode = mode;
        m.rebuildRequest = 1;
      }
    }
  }
  // Rebuild.
  if (m.rebuildTimer < 50) ++m.rebuildTimer;
  // The timer stays at 50, so a request after a quiet time is served at once, while frequent
  // changes rebuild the list at most once in 50 calls. A request that comes too early is kept.
  if (m.rebuildTimer == 50 && m.rebuildRequest != 0) {
    m.rebuildTimer = 0;
    OpenMainMenu(1);
    return 0;
  }
  // Block page menu and the operating pages list.
  if (m.pageKind == KIND_BLOCK_PAGE_MENU) {
    unsigned char* area = CurrentBlockArea();
    // A nonzero first byte also keeps a page out of the operating list, so a page that becomes
    // hidden while open is left here.
    if (area != nullptr && area[0] != 0) {
      OpenMainMenu(1);
      return 0;
    }
    if (k.idleCycles == EDIT_TIMEOUT_CYCLES && m.cursorHidden == 0) {
      m.cursorHidden = 1;
      m.menuTaskRunning = 0;
      HideSelectedCursor();
    }
    RotateInfoTitle();
  } else if (m.pageKind == KIND_OPERATING_LIST) {
    RotateInfoTitle();
  }
  // Staged drawing.
  const std::uint8_t step = m.drawStep;
  if (step == 0) {
    m.drawStep = 1;
    if (m.header->parameter != 0) m.pageKind = m.header->parameter;
    ClearLayout7Texts();
    CopyTitle(m.header->textId != 0 ? GetText(m.header->textId) : nullptr);
    SelectDisplayLayout(7, 2);
    std::memcpy(m.savedTitle, Layout7Title.text, DISPLAY_LINE_CHARS);
    c.rotationCounter = 0;
    return 0;
  }
  if (step == 1) {
    m.drawStep = 2;
    for (int i = 0; i < LAYOUT7_LINES; ++i) {
      SetCursor(i, ATTR_NORMAL);
      BuildPageLines(i);
      if (m.selected + (i - m.cursorLine) >= m.last) {
        for (int j = i + 1; j < LAYOUT7_LINES; ++j) {
          std::memset(Line(j).text, 0, DISPLAY_LINE_CHARS);
          SetCursor(j, ATTR_NORMAL);
        }
        break;
      }
    }
    if (m.cursorHidden == 0) ShowSelectedCursor();
    SelectDisplayLayout(7, 0);
    return 0;
  }
  if (step == 2) {
    m.drawStep = 3;
    // While the rotation index is not 0 the title may hold another text, so the run state word is
    // written at index 0 only.
    if (m.header->textId != 0 && c.rotationIndex == 0) {
      RunStateWord(Layout7Title.text);
      Layout7Title.changed = 1;
    }
  } else {
    const int line = step - 3;
    // The line under edit is left out, since a rebuild would overwrite what the value editor shows
    // there.
    if (!(m.menuTaskRunning != 0 && line == m.cursorLine)) BuildPageLines(line);
    m.drawStep = static_cast<std::uint8_t>(step + 1);
    if (m.drawStep >= 11 || m.selected + (line + 1 - m.cursorLine) > m.last) m.drawStep = 2;
  }
  // The running task (the value editor) has the keys.
  if (m.menuTaskRunning != 0) {
    if (m.menuTaskFn != nullptr && m.menuTaskFn() != 0) {
      m.menuTaskRunning = 0;
      if (m.cursorHidden == 0) ShowSelectedCursor();
    }
    Publish();
    return 0;
  }
  // Page requests.
  if (HandlePageRequests()) return 0;
  const bool blockMenu = m.pageKind == KIND_BLOCK_PAGE_MENU;
  std::uint8_t result = 0;
  // Down goes before up and up before OK, so one call handles one key. OK counts for press lengths
  // from 1 to 29, and only while the run state agrees with the run switch.
  if (DnActs(k, blockMenu)) {
    MoveDown(k);
  } else if (UpActs(k, blockMenu)) {
    MoveUp(k);
  } else if (k.lastOkPressLength >= 1 && k.lastOkPressLength <= 29 && DisplayRunState == RunSwitch) {
    result = HandleOk();
  }
  // Publishing comes after the key handling, so it reports the row selected now and not the one
  // before the key.
  Publish();
  return result;
}
