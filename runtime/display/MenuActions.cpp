// The display cycle, the display initialisation, the actions behind the menu
// rows and the device status byte of the fieldbus option.
#include <cstdio>
#include <cstring>

#include "interfaces/LeBytes.h"
#include "runtime/system/DeviceTexts.h"
#include "runtime/protocols/FieldbusData.h"
#include "runtime/engine/JobQueue.h"
#include "runtime/can/CanManager.h"
#include "runtime/engine/DeviceStatus.h"
#include "runtime/protocols/FieldbusRecords.h"
#include "runtime/engine/NvImage.h"
#include "runtime/system/SystemCodes.h"
#include "runtime/display/DisplayFont.h"
#include "runtime/display/DisplayLayouts.h"
#include "runtime/display/FrontKeys.h"
#include "runtime/display/Lcd.h"
#include "runtime/display/Menus.h"
#include "runtime/display/NumberFormat.h"
#include "runtime/display/PageCalls.h"
#include "runtime/display/ValueEditor.h"

namespace {

MenuTaskState& M() { return Display.menu; }
DisplayCycleState& C() { return Display.cycle; }

constexpr int INFO_BLOCK = 97;
constexpr int INFO_TRIGGERS = 22;  // u8[12] after the display-area head
constexpr int INFO_TEXTS = 34;     // char[12][16]
constexpr int INFO_COUNT = 12;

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

void ShowMenuPage() { C().currentPageFn = &MenuPage; }

// What the recipe record names need of the engine, the TEXT blocks and the
// pages.
int RecordBlockType(int block) {
  return block >= 0 && block <= MAX_BLOCK ? BlockTypeOf(static_cast<std::int16_t>(block)) : -1;
}
const unsigned char* RecordBlockText(int block, int text) {
  if (block < 0 || block > MAX_BLOCK || text < 1 || text > 255) return nullptr;
  unsigned char* p = nullptr;
  return GetBlockTextPtr(static_cast<std::int16_t>(block), static_cast<std::uint8_t>(text), &p) ? p : nullptr;
}
int RecordPageLayout() { return Display.menu.pageLayout; }
// A TEXT block names the TEXT block of its user language in private word 2.
int RecordLanguageLink(int block) {
  if (!LiveBlockOfType(block, TEXT_BLOCK_TYPE)) return 0;
  unsigned char* w = nullptr;
  std::uint16_t count = 0;
  if (!GetPrivateWords(static_cast<std::int16_t>(block), &w, &count) || count < 2) return 0;
  return le::LoadU16(w, 2);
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

unsigned char* BlockDisplayAreaOf(std::int16_t block) {
  if (block < 0 || block > MAX_BLOCK || !BlockExists(block)) return nullptr;
  return BlockInstanceTable[block].displayArea;
}

// ---------------------------------------------------------------------------

void InitDisplay() {
  ResetDeferredPageCall();
  InitBlockPages();
  ResetEditPacing();
  ResetFrontKeys();
  EditEnumerationText = &GetText;
  RecordNames.blockType = &RecordBlockType;
  RecordNames.blockText = &RecordBlockText;
  RecordNames.pageLayoutNumber = &RecordPageLayout;
  RecordNames.languageLink = &RecordLanguageLink;
  RecordNames.textSetSelector = StatusTextSetSelectorHook.fn;
  SelectTextLanguage();
  ResetMenuState();
  DisplayCycleState& c = C();
  c.seenOnline = DisplayRunState == RUN_RUNNING ? 1 : 0;
  c.seenLinked = (EngineeringFlags & ENG_LINKED) != 0 ? 1 : 0;
  c.seenLanguage = NvImage[NV_LANGUAGE];
  c.onlineCounter = 0;
  c.displayCycleCounter = 0;
  ClearLayoutBuffers();
  c.currentPageFn = &MenuPage;
  ClearLcd();
}

void DisplayCycle() {
  DisplayCycleState& c = C();
  if (c.currentPageFn == nullptr) c.currentPageFn = &MenuPage;
  if (Display.deferredCall.pending != 0) {
    RunDeferredPageCall();
  } else {
    if (c.currentPageFn == &BlockPageHandler) {
      unsigned char* area = BlockDisplayAreaOf(Display.blockPage.currentBlock);
      if (area == nullptr || area[0] != 0) {
        OpenMainMenu(1);
        ShowMenuPage();
      }
    }
    const std::uint8_t online = DisplayRunState == RUN_RUNNING ? 1 : 0;
    const std::uint8_t linked = (EngineeringFlags & ENG_LINKED) != 0 ? 1 : 0;
    const std::uint8_t language = NvImage[NV_LANGUAGE];
    if (c.onlineCounter < 65535) ++c.onlineCounter;
    if (c.displayCycleCounter < 65535) ++c.displayCycleCounter;
    if (online != 0 && online != c.seenOnline && M().pageKind == KIND_MAIN_MENU) c.onlineCounter = 0;
    if (online != c.seenOnline || linked != c.seenLinked || language != c.seenLanguage) {
      if (!(M().pageKind == KIND_MAIN_MENU && language == c.seenLanguage)) {
        SelectTextLanguage();
        OpenMainMenu(online != 0 ? 2 : 0);
        ShowMenuPage();
      }
      c.seenOnline = online;
      c.seenLinked = linked;
      c.seenLanguage = language;
    }
    DecodeFrontKeys();
    if (Display.keys.okHoldCount == 30) {
      OpenMainMenu(0);
      ShowMenuPage();
    }
    if (c.currentPageFn() != 0) ShowMenuPage();
    if (Display.deferredCall.pending == 0 && DisplayHoldCounter == 0) RedrawDisplayFields(0);
  }
  const PageRequest& q = Display.pageRequest;
  const bool blockShown = c.currentPageFn == &BlockPageHandler ||
                          (c.currentPageFn == &MenuPage && M().pageKind == KIND_BLOCK_PAGE_MENU) ||
                          q.requestedBlock != 0 || q.linkedBlock != 0;
  c.shownPageBlock = blockShown ? static_cast<std::uint16_t>(Display.blockPage.currentBlock) : 0;
}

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

void RotateInfoTitle() {
  unsigned char* area = BlockDisplayAreaOf(INFO_BLOCK);
  if (area == nullptr) return;
  DisplayCycleState& c = C();
  if (++c.rotationCounter < 50) return;
  c.rotationCounter = 0;
  int index = c.rotationIndex + 1;
  while (index <= INFO_COUNT && area[INFO_TRIGGERS + index - 1] == 0) ++index;
  if (index <= INFO_COUNT && area[0] == 0) {
    c.rotationIndex = static_cast<std::uint16_t>(index);
    unsigned char* title = Layout7Title.text;
    std::memset(title, 0, DISPLAY_LINE_CHARS);
    std::memset(title, GLYPH_MARKER, 4);
    title[4] = ' ';
    const unsigned char* text = area + INFO_TEXTS + 16 * (index - 1);
    for (int i = 0; i < 16; ++i) title[5 + i] = text[i] != 0 ? text[i] : ' ';
  } else {
    c.rotationIndex = 0;
    std::memcpy(Layout7Title.text, M().savedTitle, DISPLAY_LINE_CHARS);
    Layout7Title.text[DISPLAY_LINE_CHARS - 1] = 0;
  }
  Layout7Title.changed = 1;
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
