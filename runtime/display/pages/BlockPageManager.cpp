// The block page manager: opening a page by its type, the cursor, value edits,
// links and page requests.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "runtime/display/BlockDisplayArea.h"
#include "runtime/display/DisplayLayouts.h"
#include "runtime/display/EditItems.h"
#include "runtime/display/InfoTitle.h"
#include "runtime/display/PageCalls.h"
#include "runtime/display/ValueEditor.h"
#include "runtime/display/pages/BlockPages.h"
#include "runtime/display/pages/DisplayBlockAreas.h"
#include "runtime/engine/BlockTypes.h"
#include "interfaces/FloatToInt.h"

// Runs one block's operating page at a time from the shared state in Page(). OpenBlockPage looks
// up the page row by type, copies its table and functions into that state and makes
// BlockPageHandler the current page function. In the handler a running edit comes first, then page
// requests, cursor timeout, reopening, the program editor, pages with their own keys, and last the
// cursor and OK. A return of 1 leaves the page, 0 stays. An edit passes from SetUpEntryEdit
// through StartEntryEdit to ValueEditCycle, whose end starts a short hold on the edited field.
constinit Hook<void (*)()> ProgramEditorPageHook;
constinit Hook<bool (*)()> ProgramEditorEditingHook;
constinit Hook<const std::uint16_t* (*)(const unsigned char* area, int* count)> ProgramNameBlocksHook;
constinit Hook<void (*)(int mode)> MainMenuHook;

namespace {

// Stands in for a field a layout does not have, so callers of PageLine need no null test.
// ClearPageBuffers recognises it by its address.
DisplayLine SpareLine;

// Does no range check: the table must be set and n must lie in 0..EntryCount(), where 0 is the
// head row.
PageEntry& Entry(int n) { return Page().table[n]; }
int EntryCount() {
  // The head row's field width holds the entry count. The clamp keeps it within the rows of a
  // PageEntryTable, and a head without a field, as in EmptyEntryTable, counts as no entries.
  const PageEntry* t = Page().table;
  return t != nullptr && t[0].field != nullptr ? std::clamp<int>(t[0].field->width, 0, PAGE_MAX_ENTRIES) : 0;
}
unsigned char* ValueRecord(const PageEntry& e) {
  // Offset 0 means no record, so a value record can't sit at the very start of the area.
  return e.valueOffset != 0 && Page().area != nullptr ? Page().area + e.valueOffset : nullptr;
}

// Looks the type up without an area, so the first registered row of that type with a build
// function supplies the flags.
bool PageIs(std::uint8_t flag) { return (BlockPageFlagsOf(Page().type) & flag) != 0; }
bool ProgramPage() { return PageIs(PAGE_PROGRAM); }
bool ValuePage() { return PageIs(PAGE_VALUE); }

// The menu page serves a request or a link after this.
void BackToMenuForRequest() { MainMenuHook(1); }

// Is entry n hidden (not selectable)?
bool EntryHidden(int n) {
  const PageEntry& e = Entry(n);
  const unsigned char* v = ValueRecord(e);
  // The lock is read through the view that fits the kind's record. An entry without a record, or
  // of a kind not listed, such as a page link, stays selectable.
  switch (e.kind) {
    case ENTRY_SECONDARY_LINK: return v != nullptr && v[0] != 0;
    case ENTRY_ENUM: return v != nullptr && PageEnumValue{const_cast<unsigned char*>(v)}.Locked() != 0;
    case ENTRY_NUMBER:
    case ENTRY_MIN_SEC:
    case ENTRY_HOUR_MIN_SEC:
    case ENTRY_RECORD_NAME: return v != nullptr && PageFloatValue{const_cast<unsigned char*>(v)}.Locked() != 0;
    case ENTRY_INTEGER:
    case ENTRY_PUSH_BUTTON:
    case ENTRY_TOGGLE:
    case ENTRY_CHOICE:
    case ENTRY_LINK_LINE: return v != nullptr && PageIntValue{const_cast<unsigned char*>(v)}.Locked() != 0;
    default: return false;
  }
}

std::int16_t StepSelection(std::int16_t s, int n) {
  // The direction comes from the UP key itself, so repeated calls keep moving the same way. The
  // ring includes the title at 0: with n = 3, up from 0 gives 3 and down from 3 gives 0.
  s = static_cast<std::int16_t>(Display.keys.upHoldCount != 0 ? s - 1 : s + 1);
  if (s < 0) s = static_cast<std::int16_t>(n);
  if (s > n) s = 0;
  return s;
}

// Searched anew because OpenBlockPage does not copy the row's skip and keys functions into the
// page state.
const BlockPageRow* CurrentRow() { return FindBlockPageRow(Page().type, Page().area); }

// Starts the edit of the selected entry; 1 when the page leaves.
void StartEntryEdit(int n) {
  BlockPageState& s = Page();
  PageEntry& e = Entry(n);
  // Null for an entry with no value record or a locked one; the page then carries on without an
  // edit.
  EditItem* item = SetUpEntryEdit(&e);
  if (item == nullptr) return;
  if (!StartValueEdit(item, s.currentBlock)) return;
  // Drops the access code and name list of an earlier edit; the list is filled again below for
  // record names.
  Display.editor.accessCode = 0;
  Display.editor.recordBlocks = nullptr;
  Display.editor.recordBlockCount = 0;
  // These lines leave s.editing at 0, so the handler does not give the keys to ValueEditCycle and
  // the page's action function can still act on AH.
  if (ValuePage() &&
      (e.kind == ENTRY_PUSH_BUTTON || e.kind == ENTRY_TOGGLE || e.kind == ENTRY_CHOICE || e.kind == ENTRY_LINK_LINE))
    return;
  DisplayLine* field = e.field->line;
  std::int16_t width = e.field->width;
  const unsigned char* zero = nullptr;
  const unsigned char* one = nullptr;
  std::uint16_t textId = e.textId;
  if (ProgramPage() && e.kind == ENTRY_RECORD_NAME) {
    int count = 0;
    Display.editor.recordBlocks = ProgramNameBlocksHook(s.area, &count);
    Display.editor.recordBlockCount = static_cast<std::uint8_t>(count);
  }
  // A value line brings its own texts from the display area, so the table's textId is dropped.
  if (ValuePage() && e.line != nullptr) {
    const int k = e.line->line;
    textId = 0;
    if (e.kind == ENTRY_RECORD_NAME) {
      Display.editor.recordBlocks = VwertEditorTextList(s.area, k);
    } else if (e.kind == ENTRY_INTEGER) {
      zero = s.area + vwert_area::Text1(k);
      one = s.area + vwert_area::Text2(k);
    } else if (e.line->valueField != nullptr) {
      // Edits just the value part of the line; the line's format function writes the whole line
      // anew when the edit ends.
      field = e.line->valueField->line;
      width = e.line->valueField->width;
    }
  }
  SetEditField(field->text, field->attribute, width, &field->changed, textId, zero, one);
  s.editedText = field->text;
  s.editing = 1;
  // Stops a hold still counting from the previous edit, which would otherwise clear editedText in
  // the middle of this one.
  s.editHold = 0;
  MarkPageField(*field, ATTR_NORMAL);
}

}  // namespace

// ---------------------------------------------------------------------------

DisplayLine& PageLine(int layout, int field) {
  LayoutBuffers& b = Display.buffers;
  auto pick = [&](DisplayLine* lines, int n) -> DisplayLine& {
    return field >= 0 && field < n ? lines[field] : SpareLine;
  };
  switch (layout) {
    case 1: return pick(b.layout1, 17);
    case 2: return pick(b.layout2, 20);
    case 3: return pick(b.layout3, 28);
    case 4: return pick(b.layout4, 28);
    case 5: return pick(b.layout5, 15);
    case 7:
      // Layout 7 is split over two arrays: field 12 is layout7Lines[0] and field 19 is
      // layout7Lines[7]. Fields below 12 come from layout7, and 20 or more gives the spare line.
      if (field >= 12 && field < 20) return b.layout7Lines[field - 12];
      return pick(b.layout7, 12);
    case 8: return pick(b.layout8, 16);
    default: return SpareLine;
  }
}

void SetPageTextBytes(DisplayLine& line, const unsigned char* text, int length) {
  // Clearing the whole buffer first removes the rest of a longer old text and supplies the closing
  // zero, since the loop stops one character short of the end.
  std::memset(line.text, 0, sizeof line.text);
  for (int i = 0; i < length && i < DISPLAY_LINE_CHARS - 1 && text[i] != 0; ++i) line.text[i] = text[i];
  line.changed = 1;
}

void SetPageText(DisplayLine& line, const char* text) {
  SetPageTextBytes(line, reinterpret_cast<const unsigned char*>(text), DISPLAY_LINE_CHARS - 1);
}

void MarkPageField(DisplayLine& line, signed char level) {
  std::memset(line.attribute, level, sizeof line.attribute);
  line.changed = 1;
}

bool PageFieldEdited(const DisplayLine& line) {
  const BlockPageState& s = Page();
  // Compares buffer addresses, not contents. The first test also holds after the edit has ended,
  // until the hold runs out; the second covers the buffer the editor is working in.
  return s.editedText == line.text || (s.editing != 0 && Display.editor.text == line.text);
}

void ClearPageBuffers(int layout) {
  int rows = 0;
  if (DisplayLayoutTable(layout, &rows) == nullptr) return;
  for (int f = 0; f < rows && f < 40; ++f) {
    DisplayLine& l = PageLine(layout, f);
    if (&l == &SpareLine) continue;
    std::memset(l.text, 0, sizeof l.text);
    std::memset(l.attribute, 0, sizeof l.attribute);
    l.changed = 1;
  }
}

// ---------------------------------------------------------------------------

void InitBlockPages() {
  BlockPageState& s = Page();
  // The current block is carried over the reset; everything else starts from its defaults.
  const std::int16_t block = s.currentBlock;
  s = BlockPageState{};
  s.currentBlock = block;
  s.item.kind = EDIT_NUMBER;
  // Points into the same state object, so it must be set after the assignment above, which
  // overwrites it.
  s.item.floatLimits = &s.limitRow;
  s.limitRow.decimals = EditDecimalsTable;
}

void OpenBlockPage(std::int16_t block, unsigned char* area) {
  BlockPageState& s = Page();
  s.selected = 0;
  s.editedText = nullptr;
  s.editing = 0;
  s.lineCounter = 0;
  s.titleLink = nullptr;
  std::int16_t type = 0;
  // An area opens the block's main page. Null opens the secondary page of the area already shown:
  // type 90 becomes 1090. With no area shown yet there is nothing to open.
  if (area != nullptr) {
    s.area = area;
    type = BlockDisplayArea{area}.Type();
  } else {
    if (s.area == nullptr) return;
    type = static_cast<std::int16_t>(BlockDisplayArea{s.area}.Type() + SECONDARY_PAGE_TYPE);
  }
  const BlockPageRow* row = FindBlockPageRow(type, s.area);
  if (row == nullptr) return;
  (void)block;
  s.type = type;
  s.layout = row->layout;
  s.table = row->table;
  s.build = row->build;
  s.draw = row->draw;
  s.action = row->action;
  Display.menu.pageLayout = row->layout;
  // A new page never inherits the program editor of the page before.
  Display.menu.programEditorActive = 0;
  Display.menu.programEditorLeave = 0;
  Display.cycle.rotationCounter = 0;
  Display.cycle.currentPageFn = &BlockPageHandler;
  unsigned char* title = Display.menu.savedTitle;
  // The name is copied with a fixed length and no terminator, so the zeros laid down here end it.
  std::memset(title, 0, DISPLAY_LINE_CHARS);
  std::memcpy(title, s.area + display_area::kName, display_area::kNameLength);
  DisplayLine& t = PageLine(row->layout, 0);
  std::memset(t.text, 0, sizeof t.text);
  std::memcpy(t.text, title, display_area::kNameLength);
  t.changed = 1;
  SelectDisplayLayout(row->layout, 2);
  DeferPageCall(row->build);
}

EditItem* SetUpEntryEdit(const PageEntry* entry) {
  BlockPageState& s = Page();
  if (entry == nullptr) return nullptr;
  unsigned char* v = ValueRecord(*entry);
  if (v == nullptr) return nullptr;
  // There is one shared item with one set of limit rows, so the returned pointer describes the
  // latest call and a second edit can't be prepared beside a running one.
  EditItem& item = s.item;
  item = EditItem{};
  item.block = s.currentBlock;
  // The ENTRY_ kinds are all below 128, so the mask leaves their numbers unchanged.
  switch (entry->kind & 0x7F) {
    case ENTRY_ENUM: {
      const PageEnumValue r{v};
      if (r.Locked() != 0) return nullptr;
      item.kind = EDIT_INTEGER;
      item.value = v + PageEnumValue::kValue;
      // An enumeration has no numeric range of its own: both limits are ENUM_LIMITS, and the
      // record's Previous and Next go along in the row.
      s.intRow = IntParamRow{ENUM_LIMITS, ENUM_LIMITS, nullptr, nullptr, r.Previous(), r.Next()};
      item.intLimits = &s.intRow;
      Display.editor.committedByte = v + PageEnumValue::kCommitted;
      return &item;
    }
    case ENTRY_INTEGER:
    case ENTRY_PUSH_BUTTON:
    case ENTRY_TOGGLE:
    case ENTRY_CHOICE:
    case ENTRY_LINK_LINE: {
      const PageIntValue r{v};
      if (r.Locked() != 0) return nullptr;
      item.kind = EDIT_INTEGER;
      item.value = v + PageIntValue::kValue;
      // A value line's integer is a digital value, limited to 0 and 1; other integer entries take
      // their limits from the record.
      if (entry->line != nullptr) {
        s.intRow = IntParamRow{0, 1, nullptr, nullptr, nullptr, nullptr};
      } else {
        s.intRow = IntParamRow{r.Minimum(), r.Maximum(), nullptr, nullptr, nullptr, nullptr};
      }
      item.intLimits = &s.intRow;
      Display.editor.committedByte = v + PageIntValue::kCommitted;
      return &item;
    }
    case ENTRY_NUMBER:
    case ENTRY_MIN_SEC:
    case ENTRY_HOUR_MIN_SEC:
    case ENTRY_RECORD_NAME: {
      const PageFloatValue r{v};
      if (r.Locked() != 0) return nullptr;
      // The entry kind is handed on as the edit kind, so the numbers of these ENTRY_ constants
      // must stay in step with what the editor expects.
      item.kind = static_cast<std::uint8_t>(entry->kind & 0x7F);
      item.value = v + PageFloatValue::kValue;
      EditLimitRow& row = s.limitRow;
      row = EditLimitRow{};
      row.minimum = r.Minimum();
      if (entry->kind == ENTRY_MIN_SEC) {
        // The record's real maximum is kept aside and supplied through SavedEditMaximum, while the
        // row itself holds LIMIT_MIN_SEC.
        s.savedMaximum = r.Maximum();
        row.maximum = LIMIT_MIN_SEC;
        row.maxFn = &SavedEditMaximum;
      } else {
        row.maximum = r.Maximum();
      }
      // Record numbers are whole; other values get at most three decimals. The table is stepped by
      // two per decimal, so 2 decimals start at offset 4 and 5 are cut to 3, offset 6.
      const int d = entry->kind == ENTRY_RECORD_NAME ? 0 : std::min<int>(r.Decimals(), 3);
      row.decimals = EditDecimalsTable + 2 * d;
      item.floatLimits = &row;
      Display.editor.committedByte = v + PageFloatValue::kCommitted;
      return &item;
    }
    default: return nullptr;
  }
}

void SkipHiddenEntries() {
  BlockPageState& s = Page();
  const int n = EntryCount();
  // The guard bounds the walk to n + 1 steps. With n = 4 and entries 2 and 3 hidden, moving down
  // from 1 passes 2 and 3 and stops at 4; reaching the title also ends it.
  for (int guard = 0; guard <= n && s.selected != 0 && EntryHidden(s.selected); ++guard)
    s.selected = StepSelection(s.selected, n);
  if (s.selected != 0 && EntryHidden(s.selected)) s.selected = 0;
}

// The block number is ignored: the value is the one SetUpEntryEdit stored for the current minutes
// and seconds entry.
float SavedEditMaximum(std::int16_t) { return Page().savedMaximum; }

void ReturnFromRequestedPage() {
  PageRequest& q = Display.pageRequest;
  // Bit 1 marks a requested page and is served before bit 2, a linked page. A waiting block moves
  // into the request and the menu takes over; otherwise the chain ends and its bits are cleared,
  // so flags 0x51 become 0.
  if ((q.flags & 1) != 0) {
    if (q.queuedBlock != 0) {
      q.flags = static_cast<std::uint16_t>(q.flags | 4);
      q.requestedBlock = q.queuedBlock;
      q.queuedBlock = 0;
      BackToMenuForRequest();
    } else {
      q.flags = static_cast<std::uint16_t>(q.flags & ~(1 | 4 | 0x10 | 0x40));
    }
  } else if ((q.flags & 2) != 0) {
    if (q.returnBlock != 0) {
      q.flags = static_cast<std::uint16_t>(q.flags | 4);
      q.linkedBlock = q.returnBlock;
      q.returnBlock = 0;
      BackToMenuForRequest();
    } else {
      q.flags = static_cast<std::uint16_t>(q.flags & ~(2 | 4 | 0x20));
    }
  }
}

std::uint8_t BlockPageHandler() {
  BlockPageState& s = Page();
  FrontKeyState& k = Display.keys;
  MenuTaskState& m = Display.menu;
  if (s.area == nullptr || s.table == nullptr) return 1;
  const BlockDisplayArea a{s.area};
  RotateInfoTitle();
  // AH toggles a byte the block reads.
  if (k.lastAhPressLength != 0 && a.KeysLocked() == 0 && m.programEditorActive == 0)
    a.SetAhToggle(a.AhToggle() != 0 ? 0 : 1);
  // Counts down the hold after an edit. Until it reaches zero PageFieldEdited stays true for that
  // field, so a page that asks can leave the entered text standing.
  if (s.editHold > 0 && --s.editHold == 0) s.editedText = nullptr;
  // A running edit has the keys.
  if (s.editing != 0) {
    if (ValueEditCycle() != 0) {
      const int n = s.selected;
      if (n >= 1 && n <= EntryCount()) {
        const PageEntry& e = Entry(n);
        MarkPageField(*e.field->line, ATTR_SELECTED);
        // The edit may have written just the right part of the line, so the whole line is
        // formatted again from the record's value.
        if (e.line != nullptr && e.line->format != nullptr) e.line->format(e.line->line, s.item.value);
      }
      s.editing = 0;
      s.editHold = PAGE_EDIT_HOLD;
      s.lineCounter = 0;
    }
    // The page goes on drawing during an edit, but the return keeps the keys from moving the
    // cursor as well.
    if (s.draw != nullptr) s.draw();
    return 0;
  }
  // A requested page waits until the keys have rested.
  PageRequest& q = Display.pageRequest;
  if (q.requestedBlock != 0 && k.idleCycles > PAGE_REQUEST_IDLE && !ProgramEditorEditingHook()) {
    // 0x40 is set when the page shown was itself requested, 0x10 otherwise. The requested block
    // stays in place for whoever handles the return of 1.
    q.flags = static_cast<std::uint16_t>(q.flags | ((q.flags & 1) != 0 ? 0x40 : 0x10));
    return 1;
  }
  const int n = EntryCount();
  if (s.selected != 0 && k.idleCycles == PAGE_CURSOR_TIMEOUT) {
    if (s.selected <= n) MarkPageField(*Entry(s.selected).field->line, ATTR_NORMAL);
    // Without key presses for PAGE_CURSOR_TIMEOUT cycles the cursor falls back to the title.
    s.selected = 0;
  }
  if (s.titleLink != nullptr && *s.titleLink != 0) {
    s.titleLink = nullptr;
    OpenBlockPage(s.currentBlock, s.area);
    return 0;
  }
  // Tested before the active flag, so the editor does not run once more after asking to leave.
  // Reopening restores the page's own layout and table.
  if (m.programEditorLeave != 0) {
    m.programEditorLeave = 0;
    m.programEditorActive = 0;
    OpenBlockPage(s.currentBlock, s.area);
    return 0;
  }
  if (m.programEditorActive != 0 && ProgramPage()) {
    ProgramEditorPageHook();
    return 0;
  }
  const BlockPageRow* row = CurrentRow();
  // Such a page takes all keys itself; a nonzero result leaves it, after any queued request or
  // return link has been passed on.
  if (row != nullptr && row->keys != nullptr) {
    if (row->keys() != 0) {
      ReturnFromRequestedPage();
      return 1;
    }
    if (s.draw != nullptr) s.draw();
    return 0;
  }
  // A press of 1 to 29 cycles counts as OK; 0 or 30 and more goes to the cursor branch.
  const bool shortOk = k.lastOkPressLength >= 1 && k.lastOkPressLength <= 29;
  if (!shortOk) {
    // A step event moves the cursor at once, and a held key repeats at counts 8, 12, 16 and so on.
    const bool up = k.upStepEvent != 0 || (k.upHoldCount >= 8 && k.upHoldCount % 4 == 0);
    const bool dn = k.dnStepEvent != 0 || (k.dnHoldCount >= 8 && k.dnHoldCount % 4 == 0);
    if (up || dn) {
      if (s.selected >= 1 && s.selected <= n) MarkPageField(*Entry(s.selected).field->line, ATTR_NORMAL);
      s.selected = StepSelection(s.selected, n);
      // With the keys locked the cursor can't leave the title.
      if (a.KeysLocked() != 0) {
        s.selected = 0;
      } else if (row != nullptr && row->skip != nullptr) {
        s.selected = row->skip(s.selected, static_cast<std::int16_t>(n));
      } else {
        SkipHiddenEntries();
      }
      if (s.selected >= 1 && s.selected <= n) MarkPageField(*Entry(s.selected).field->line, ATTR_SELECTED);
    }
  } else if (ValuePage() && (s.selected == 1 || s.selected == 8)) {
    const std::int16_t target = VwertPageLink(s.area, s.selected == 1);
    if (target != 0) {
      unsigned char* next = BlockDisplayAreaOf(target);
      // Follows the arrow just to another value page. Since the type is the same, the installed
      // layout, table and row stay valid, and a new title and build are enough.
      if (next != nullptr && BlockDisplayArea{next}.Type() == vwert_area::kType) {
        s.currentBlock = target;
        s.area = next;
        std::memset(m.savedTitle, 0, DISPLAY_LINE_CHARS);
        std::memcpy(m.savedTitle, next + display_area::kName, display_area::kNameLength);
      }
    }
    s.selected = 0;
    if (row != nullptr && row->build != nullptr) row->build();
    return 0;
  } else if (ValuePage() && s.selected >= 2 && s.selected <= 7 && Entry(s.selected).kind == ENTRY_LINK_LINE &&
             PageIntValue{ValueRecord(Entry(s.selected))}.Locked() == 0) {
    const std::int32_t target = fconv::TruncToInt32(VwertLineValue(s.area, s.selected - 1));
    // A link is refused for a number out of range, for the block already shown and while bit 2
    // says this page was itself reached by a link.
    if (target >= 1 && target <= MAX_BLOCK && target != s.currentBlock && (q.flags & 2) == 0) {
      q.flags = static_cast<std::uint16_t>(q.flags | 0x20);
      q.linkedBlock = static_cast<std::int16_t>(target);
      BackToMenuForRequest();
      return 1;
    }
  } else if (ProgramPage() && s.selected == 1) {
    // OK here sets the record's committed byte directly instead of starting an edit.
    if (unsigned char* v = ValueRecord(Entry(1))) PageEnumValue{v}.SetCommitted(1);
    if (s.draw != nullptr) s.draw();
    return 0;
  } else if (s.selected == 0) {
    // The head's kind decides what OK on the title does: 0 leaves the page, anything else reopens
    // the main page of the same area.
    if (s.table[0].kind == 0) {
      ReturnFromRequestedPage();
      return 1;
    }
    OpenBlockPage(s.currentBlock, s.area);
    return 0;
  } else if (s.selected <= n && Entry(s.selected).kind == ENTRY_SECONDARY_LINK) {
    const unsigned char* v = ValueRecord(Entry(s.selected));
    // A nonzero flag byte means the block has no secondary page to open; the null area in the call
    // asks for the secondary type.
    if (v == nullptr || v[0] == 0) {
      OpenBlockPage(s.currentBlock, nullptr);
      return 0;
    }
  } else if (s.selected <= n && ValueRecord(Entry(s.selected)) != nullptr && a.KeysLocked() == 0) {
    StartEntryEdit(s.selected);
  }
  // AH on a selected entry.
  if ((k.ahHoldCount != 0 || k.lastAhPressLength != 0) && s.selected != 0 && s.action != nullptr)
    s.action(s.selected - 1);
  if (ProgramPage() && s.selected == 1) MarkPageField(*Entry(1).field->line, ATTR_SELECTED);
  if (s.draw != nullptr) s.draw();
  return 0;
}
