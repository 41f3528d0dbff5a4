// The operating menu: its lists, the menu page, the list lines, the block
// entry lists and the display cycle that runs them.
//
// The menu page (MenuPage) is the display cycle's page function whenever a
// list is shown. It draws the list into layout 7 in stages (title, then all
// eight lines, then one line a cycle with the title's run-state word after
// every eighth), moves the inverse cursor with DN and UP, and on a short OK
// runs the selected row's action, opens its submenu, starts the value editor
// or goes back. BuildPageLines writes one line of a list in the format its
// kind calls for.
//
// Lists built at run time live in fixed storages (MenuStorage): the filtered
// Miscellaneous list and user menu, the block list, the CAN lists and the four
// block entry lists. Each build overwrites its storage.
//
// The files stand in an order, each calling only the ones before it: the
// block entry lists (BlockEntryLists.cpp, with MenuStorage), the shown list
// (ListPages.cpp), then the menu actions (MenuActions.cpp) and the menu page
// (MenuPage.cpp), which call each other. The block page manager stands below
// all of them and reaches the menu through MainMenuHook (BlockPages.h).
#pragma once

#include <cstdint>

#include "runtime/engine/BlockTypes.h"
#include "runtime/display/DisplayTypes.h"

// ---------------------------------------------------------------------------
// Block entry lists. Element k of a list uses row k, item k and limit row k;
// row 0 is the head, the end row follows the last element. The sizes hold the
// largest types of the catalogue (a test checks every type against them);
// the builders stop at the bound.
constexpr int IO_LIST_ELEMENTS = 70;
constexpr int PARAM_LIST_ELEMENTS = 70;
constexpr int CONFIG_LIST_ELEMENTS = 40;
constexpr int VPARA_LINES = 6;
constexpr int VPARA_TYPE = 98;

struct IoEntryListStorage {
  MenuEntry rows[IO_LIST_ELEMENTS + 2];
  EditItem items[IO_LIST_ELEMENTS + 1];
};
struct ParamEntryListStorage {
  MenuEntry rows[PARAM_LIST_ELEMENTS + 2];
  EditItem items[PARAM_LIST_ELEMENTS + 1];
  EditLimitRow limits[PARAM_LIST_ELEMENTS + 1];
};
struct ConfigEntryListStorage {
  MenuEntry rows[CONFIG_LIST_ELEMENTS + 2];
  EditItem items[CONFIG_LIST_ELEMENTS + 1];
  EditLimitRow limits[CONFIG_LIST_ELEMENTS + 1];
};
struct VparaEntryListStorage {
  MenuEntry rows[VPARA_LINES + 1];
  EditItem items[VPARA_LINES + 1];
  EditLimitRow limits[VPARA_LINES + 1];
};

// VPARA display area after the common head: six i16 block numbers, six i16
// element numbers, six 16-character line texts (label in 0..5, unit in
// 10..15).
constexpr int VPARA_AREA_BLOCKS = 22;
constexpr int VPARA_AREA_ELEMENTS = 34;
constexpr int VPARA_AREA_TEXTS = 46;

// ---------------------------------------------------------------------------
// Lists built at run time.
constexpr int BLOCK_LIST_ROWS = 1 + MAX_BLOCK + 1;
constexpr int CAN_NODES = 42;
constexpr int MISC_LIST_ROWS = 12;
constexpr int USER_MENU_ROWS = 8;

struct MenuStorageState {
  MenuEntry miscList[MISC_LIST_ROWS];
  MenuEntry userMenu[USER_MENU_ROWS];
  MenuEntry blockList[BLOCK_LIST_ROWS];
  MenuEntry canStatusList[1 + CAN_NODES + 2];
  MenuEntry canResetList[1 + CAN_NODES + 1];
  // Operating-list watch: display areas of the listed blocks and their first
  // bytes when the list was built, ended by a null reference.
  unsigned char* watchAreas[BLOCK_LIST_ROWS];
  std::uint8_t watchFirstBytes[BLOCK_LIST_ROWS];
  std::uint16_t watchIndex;
  IoEntryListStorage io;
  ParamEntryListStorage param;
  ConfigEntryListStorage config;
  VparaEntryListStorage vpara;
};
extern MenuStorageState MenuStorage;

// IoEntryList, ParamEntryList, ConfigEntryList, VparaEntryList: the heads of
// the four storages.
inline MenuEntry* IoEntryList() { return MenuStorage.io.rows; }
inline MenuEntry* ParamEntryList() { return MenuStorage.param.rows; }
inline MenuEntry* ConfigEntryList() { return MenuStorage.config.rows; }
inline MenuEntry* VparaEntryList() { return MenuStorage.vpara.rows; }

// ---------------------------------------------------------------------------
// Static lists. A MenuList is the header row of a list.
using MenuList = const MenuEntry*;
extern const MenuEntry MainMenuList[];
extern const MenuEntry UserMenuList[];
extern const MenuEntry MiscellaneousList[];
extern const MenuEntry OnlineOfflineList[];
extern const MenuEntry InfoList[];
extern const MenuEntry ProfibusStatusList[];
extern const MenuEntry InterbusStatusList[];
extern const MenuEntry ModCStatusList[];
extern const MenuEntry CanNodeResetList[];

// ---------------------------------------------------------------------------
// Menu tree and menu page (MenuPage.cpp).

// True while the user menu replaces the main menu: NvImage byte 33 bit 2 or
// device lock flag 3.
bool UserMenuCondition();
// The Miscellaneous list without the rows of absent options.
const MenuEntry* BuildMiscellaneousList();
// mode 1: the operating pages list is built at once; others leave the
// drawing to MenuPage.
void OpenMainMenu(int mode);
void ResetMenuState();
// 0 the menu stays, 1 used once after a page request is answered.
std::uint8_t MenuPage();
void OpenBlockPageMenu();

// ---------------------------------------------------------------------------
// The shown list and its lines (ListPages.cpp).
void OpenMenuList(const MenuEntry* list);
bool MenuPush();
bool MenuPop();
// Number of rows of the shown list, header excluded.
int MenuRowCount();
void BuildPageLines(int line);
// The texts and attributes of layout 7's eight lines := 0, marked changed.
void ClearLayout7Lines();
// The six deferred builds of OpenBlockItemList.
void OpenBlockParamItems();
void OpenBlockIoItems();
void OpenBlockConfigItems();
void OpenDateTimeItems();
void OpenDeviceDataItems();
void OpenVparaItems();

// ---------------------------------------------------------------------------
// Menu actions, and the block lists and CAN lists they build (MenuActions.cpp).
void OpenBlockList();
void OpenMiscellaneous();
void OpenBlockParamList();
void OpenBlockIoList();
void OpenBlockConfigList();
void OpenDateTime();
void OpenDeviceData();
void OpenCalibrationPage();
void SetOnlineOffline();
void ResetCanNode();
void OpenFirstOperatingPage();
std::uint8_t EditRefused();
void BuildBlockListMenu();
void BuildCanStatusList();
void BuildCanResetList();

// The block page manager (runtime/display/pages/BlockPages.h).
void OpenBlockPage(std::int16_t block, unsigned char* area);
std::uint8_t BlockPageHandler();
void InitBlockPages();

// ---------------------------------------------------------------------------
// Block entry lists.
//   result -1 no such block, -2 unknown kind, else 1.
void BuildBlockEntryList(std::int16_t kind, std::int16_t block, std::int16_t& result);
void BuildIoEntryList(std::int16_t block);
void BuildParamEntryList(std::int16_t block);
void BuildConfigEntryList(std::int16_t block);
void BuildVparaEntryList(std::int16_t block);
// The text id of element `index` (0-based in the order analog inputs,
// digital inputs, analog outputs, digital outputs, float parameters, integer
// parameters, float configuration, integer configuration) of a type.
std::uint16_t ElementLabel(int type, int index);
