// The device's display cycle and the display initialisation that precedes it.
#include "runtime/display/DisplayCycle.h"

#include "interfaces/LeBytes.h"
#include "runtime/system/DeviceTexts.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/engine/DeviceStatus.h"
#include "runtime/engine/NvImage.h"
#include "runtime/display/BlockDisplayArea.h"
#include "runtime/display/DisplayLayouts.h"
#include "runtime/display/FrontKeys.h"
#include "runtime/display/Lcd.h"
#include "runtime/display/Menus.h"
#include "runtime/display/NumberFormat.h"
#include "runtime/display/PageCalls.h"
#include "runtime/display/ValueEditor.h"
#include "runtime/display/pages/BlockPages.h"

namespace {

MenuTaskState& M() { return Display.menu; }
DisplayCycleState& C() { return Display.cycle; }

void ShowMenuPage() { C().currentPageFn = &MenuPage; }

// What the recipe record names need of the engine, the TEXT blocks and the
// pages.
int RecordBlockType(int block) {
  // The range is checked before the cast to 16 bits, where 65537 would turn into block 1; -1
  // stands for no block.
  return block >= 0 && block <= MAX_BLOCK ? BlockTypeOf(static_cast<std::int16_t>(block)) : -1;
}
const unsigned char* RecordBlockText(int block, int text) {
  // Text numbers run from 1 to 255 because the lookup takes eight bits: 256 would wrap to 0.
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
  // Word 2 is read at offset 2, so a block with fewer than two words has no link and gives 0.
  if (!GetPrivateWords(static_cast<std::int16_t>(block), &w, &count) || count < 2) return 0;
  return le::LoadU16(w, 2);
}

}  // namespace

void InitDisplay() {
  ResetDeferredPageCall();
  InitBlockPages();
  // The pages that keep state of their own beside the manager's.
  TrendPageInit();
  InitProgramEditor();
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
  // Starting from the present state keeps the first cycle from seeing a change and reopening the
  // main menu.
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
  // A pending deferred call takes the place of all the steps in the other branch. A change of
  // state meanwhile is found by the next ordinary cycle, as the seen values stay old.
  if (Display.deferredCall.pending != 0) {
    RunDeferredPageCall();
  } else {
    if (c.currentPageFn == &BlockPageHandler) {
      // A block page without a display area, or with a non-zero first byte in it, gives way to the
      // main menu before its handler can run.
      unsigned char* area = BlockDisplayAreaOf(Display.blockPage.currentBlock);
      if (area == nullptr || area[0] != 0) {
        OpenMainMenu(1);
        ShowMenuPage();
      }
    }
    const std::uint8_t online = DisplayRunState == RUN_RUNNING ? 1 : 0;
    const std::uint8_t linked = (EngineeringFlags & ENG_LINKED) != 0 ? 1 : 0;
    const std::uint8_t language = NvImage[NV_LANGUAGE];
    // Both counters stop at 65535 instead of wrapping to 0.
    if (c.onlineCounter < 65535) ++c.onlineCounter;
    if (c.displayCycleCounter < 65535) ++c.displayCycleCounter;
    // Must precede the update of seenOnline, which would hide the change to running.
    if (online != 0 && online != c.seenOnline && M().pageKind == KIND_MAIN_MENU) c.onlineCounter = 0;
    if (online != c.seenOnline || linked != c.seenLinked || language != c.seenLanguage) {
      // An open main menu stays as it is when the run state or the link changes; a new language
      // reopens it. The seen values are taken over either way.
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
    // The page may just have requested a deferred call or a hold; the redraw is then left out.
    if (Display.deferredCall.pending == 0 && DisplayHoldCounter == 0) RedrawDisplayFields(0);
  }
  const PageRequest& q = Display.pageRequest;
  const bool blockShown = c.currentPageFn == &BlockPageHandler ||
                          (c.currentPageFn == &MenuPage && M().pageKind == KIND_BLOCK_PAGE_MENU) ||
                          q.requestedBlock != 0 || q.linkedBlock != 0;
  c.shownPageBlock = blockShown ? static_cast<std::uint16_t>(Display.blockPage.currentBlock) : 0;
}
