// The list the menu page shows: opening it, the stack of lists behind it, its
// lines, and the entry lists of a block opened as lists.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "interfaces/LeBytes.h"
#include "runtime/engine/DeviceIdentity.h"
#include "runtime/system/DeviceTexts.h"
#include "runtime/protocols/FieldbusData.h"
#include "runtime/engine/NvImage.h"
#include "runtime/can/CanManager.h"
#include "runtime/io/OptionCard.h"
#include "runtime/display/DisplayLayouts.h"
#include "runtime/display/EditItems.h"
#include "runtime/display/Menus.h"
#include "runtime/display/NumberFormat.h"

namespace {

constexpr int LINE_CHARS = DISPLAY_LINE_CHARS - 1;  // 26

// A device text as a C string of at most 16 characters.
struct Text16 {
  char s[17];
};
// The zeroed result keeps its last byte as terminator, and a null text gives an empty string. It
// is returned by value, so T(id).s is valid only within the full expression that uses it.
Text16 T(std::uint16_t id) {
  Text16 t{};
  const unsigned char* p = GetText(id);
  for (int i = 0; p != nullptr && i < 16 && p[i] != 0; ++i) t.s[i] = static_cast<char>(p[i]);
  return t;
}

// At most n bytes of a fixed-size byte field, stopping at a NUL.
struct Bytes16 {
  char s[17];
};
// Needed because such fields may fill their whole size without a NUL. A null pointer gives an
// empty string, and n above 16 is cut to 16.
Bytes16 B(const unsigned char* p, int n) {
  Bytes16 b{};
  for (int i = 0; p != nullptr && i < n && i < 16 && p[i] != 0; ++i) b.s[i] = static_cast<char>(p[i]);
  return b;
}

// Clears the old text first so that a shorter one leaves no remains. The line number is not
// checked here; BuildPageLines does that.
void WriteLine(int line, const char* text) {
  DisplayLine& l = Layout7Lines[line];
  std::memset(l.text, 0, sizeof(l.text));
  for (int i = 0; i < LINE_CHARS && text[i] != 0; ++i) l.text[i] = static_cast<unsigned char>(text[i]);
  l.changed = 1;
}

// A label's enumeration follows it in the text table: the entry after the label carries the word
// count, and the words start one further on.
bool HasEnumeration(std::uint16_t textId) {
  return textId != 0 && textId + 1 < TEXT_TABLE_SIZE && GetTextCount(static_cast<std::uint16_t>(textId + 1)) != 0;
}

// The value text of a value row (at most 17 characters).
void ValueText(const MenuEntry& r, char* v, std::size_t size) {
  const EditItem* e = r.item;
  const std::uint16_t pageKind = Display.menu.pageKind;
  if (e == nullptr || e->value == nullptr) {
    std::snprintf(v, size, "??????");
    return;
  }
  // The top bit is no part of the kind and is masked off before the comparisons.
  const std::uint8_t kind = static_cast<std::uint8_t>(e->kind & 0x7F);
  unsigned char buf[32] = {};
  if (kind == EDIT_NUMBER) {
    const float value = le::LoadF32(e->value, 0);
    const EditLimitRow* row = e->floatLimits;
    // Two special maximum values select a format here instead of limiting the value.
    if (row != nullptr && row->maximum == LIMIT_PATTERN) {
      // The clamp keeps the text to six characters, and a value that is not finite shows as zero;
      // 42 becomes 000042.
      const float shown = std::isfinite(value) ? std::clamp(value, -99999.0f, 999999.0f) : 0.0f;
      std::snprintf(v, size, "%06.0f", static_cast<double>(shown));
    } else if (row != nullptr && row->maximum == LIMIT_MIN_SEC) {
      FormatMinSec(buf, value, 0);
      const char* t = reinterpret_cast<const char*>(buf);
      if (pageKind == KIND_BLOCK_PAGE_MENU) {
        // On a block page a one-character first part followed by a blank is dropped together with
        // the blank; anything else is cut to six characters.
        if (t[0] != 0 && t[1] == ' ') {
          std::snprintf(v, size, "%s", t + 2);
        } else {
          std::snprintf(v, size, "%.6s", t);
        }
      } else {
        std::snprintf(v, size, "%s", t);
      }
    } else {
      FormatDeviceNumber(buf, value, EditItemDecimals(e), 1, 0);
      std::snprintf(v, size, "%.7s", reinterpret_cast<const char*>(buf));
    }
    return;
  }
  if (kind == EDIT_INTEGER) {
    const std::int16_t value = le::LoadI16(e->value, 0);
    // Bit 1 of the parameter marks a two-state row of an I/O list; it is tested before the
    // enumeration, and any nonzero value shows as on.
    if (pageKind == KIND_IO_LIST && (r.parameter & 2) != 0) {
      std::snprintf(v, size, "%s", T(value != 0 ? TXT_ON : TXT_OFF).s);
    } else if (HasEnumeration(r.textId) && value >= 0 &&
               value < GetTextCount(static_cast<std::uint16_t>(r.textId + 1))) {
      // With label text 100 and value 3 this is text 105. A value outside the word count falls
      // through to the plain number.
      std::snprintf(v, size, "%s", T(static_cast<std::uint16_t>(r.textId + 2 + value)).s);
    } else {
      std::snprintf(v, size, "%d", value);
    }
    return;
  }
  if (kind == EDIT_OUTPUT_REF) {
    // The reference is two 16-bit numbers, at bytes 0 and 2: 12 and 3 show as 012-03.
    std::snprintf(v, size, "%03d-%02d", le::LoadI16(e->value, 0), le::LoadI16(e->value, 2));
    return;
  }
  std::snprintf(v, size, "??????");
}

const char* ProfibusWord(int row) {
  const std::uint8_t d = BusDiagnosticBytes()[0];
  // Rows 1..4 test bits 0..3; row 0 would give a negative shift, so the caller restricts the
  // range.
  return (d & (1u << (row - 1))) != 0 ? "error" : "O.K.";
}

std::uint16_t InterbusWordId(int row) {
  const std::uint8_t d = BusDiagnosticBytes()[0];
  switch (row) {
    case 1: return (d & 1) != 0 ? TXT_IB_UNKNOWN : TXT_IB_OK;
    case 2:
      // The mask 0x0D leaves bit 1 out: 0x0C and 0x0E both give the error word, while 0x04 alone
      // reaches the next line and gives the unknown word.
      if ((d & 1) != 0 || (d & 0x0D) == 0x0C) return TXT_IB_ERROR;
      return (d & 5) != 0 ? TXT_IB_UNKNOWN : TXT_IB_OK;
    case 3:
      // Row 3 compares all four low bits: 0x0A is ready, 0 is run, and every other pattern is
      // unknown.
      if ((d & 0x0F) == 0x0A) return TXT_IB_READY;
      return (d & 0x0F) == 0 ? TXT_IB_RUN : TXT_IB_UNKNOWN;
    default: return (d & 0x10) != 0 ? TXT_IB_ON : TXT_IB_OFF;
  }
}

const char* StatePrefix(std::uint32_t value, const char* const* table, std::uint32_t count) {
  // The bounds check covers states outside the table. The replacement is three characters like the
  // table's words, which keeps the columns aligned, and its literal is split because the unbroken
  // sequence is a trigraph in older C++.
  return value < count ? table[value]
                       : "?"
                         "?-";
}

}  // namespace

void BuildPageLines(int line) {
  if (line < 0 || line >= LAYOUT7_LINES) return;
  const MenuTaskState& m = Display.menu;
  char out[96] = {};
  // Without an open list the line is written blank, so nothing of an earlier page stays.
  if (m.selected == nullptr || m.header == nullptr) {
    WriteLine(line, out);
    return;
  }
  const MenuEntry* r = m.selected + (line - m.cursorLine);
  // The header is not a visible row, and lines before the first or after the last row are blanked.
  if (r <= m.header || r > m.last) {
    WriteLine(line, out);
    return;
  }
  const Text16 t = T(r->textId);
  const std::uint16_t kind = m.pageKind;
  const int p = r->parameter;

  // The order of the cases matters: value rows come first, then block rows, then the special rows
  // of each page kind. Whatever matches none shows its plain text.
  if ((r->kind & MENU_VALUE) != 0) {
    char v[32] = {};
    ValueText(*r, v, sizeof(v));
    if (kind == KIND_IO_LIST) {
      // Bit 0 of the parameter tells outputs from inputs. The widths add up to 3 + 6 + 3 + 14 =
      // 26, a full line.
      std::snprintf(out, sizeof(out), "%c: %-6.6s = %14.14s", (p & 1) == 0 ? 'i' : 'o', t.s, v);
    } else if (kind == KIND_BLOCK_PAGE_MENU) {
      const Bytes16 label = B(r->text16, 6);
      // The label is the first six bytes of the text field and the unit begins at byte 10; the
      // null check avoids offsetting a null pointer.
      const Bytes16 unit = B(r->text16 != nullptr ? r->text16 + 10 : nullptr, 6);
      if (HasEnumeration(r->textId)) {
        // An enumeration word has no unit, so its column gets the room.
        std::snprintf(out, sizeof(out), "%-6.6s =%14.14s", label.s, v);
      } else {
        std::snprintf(out, sizeof(out), "%-6.6s =%11.11s %-6.6s", label.s, v, unit.s);
      }
    } else {
      std::snprintf(out, sizeof(out), "%-6.6s = %17.17s", t.s, v);
    }
  } else if ((r->flags & MENU_FLAG_BLOCK) != 0) {
    const Bytes16 text = B(r->text16, 16);
    if (kind == KIND_OPERATING_LIST) {
      std::snprintf(out, sizeof(out), "%.16s", text.s);
    } else {
      std::snprintf(out, sizeof(out), "%03d: %.16s", p, text.s);
    }
  } else if (kind == KIND_INFO && p >= 1 && p <= 4) {
    const Bytes16 option = B(NvImage + NV_OPTION_CODE, 2);
    const Bytes16 option2 = B(NvImage + NV_OPTION_MODULE_B, 5);
    const Bytes16 ident = B(NvImage + NV_IDENTIFICATION, 6);
    const char* id = DEVICE_IDENTIFICATION_FULL;
    switch (p) {
      case 1: std::snprintf(out, sizeof(out), "%-6.6s = TQ63-1%2.2s-%5.5s", t.s, option.s, option2.s); break;
      case 2: std::snprintf(out, sizeof(out), "%-6.6s = 309527%6.6s", t.s, ident.s); break;
      // Rows 3 and 4 cut fixed pieces out of the identification, at offsets 6, 10 and 12, so the
      // string must reach that far.
      case 3: std::snprintf(out, sizeof(out), "%-6.6s = %4.4s1%2.2s", t.s, id + 6, id + 10); break;
      default: std::snprintf(out, sizeof(out), "%-6.6s = %2.2s", t.s, id + 12); break;
    }
  } else if (kind == KIND_PROFIBUS && p >= 1 && p <= 4) {
    // Only the first letter of the word is used, to choose the device text that is shown.
    std::snprintf(out, sizeof(out), "%-13.13s= %.9s", t.s, T(ProfibusWord(p)[0] == 'e' ? TXT_ERROR : TXT_OK).s);
  } else if (kind == KIND_INTERBUS && p >= 1 && p <= 4) {
    std::snprintf(out, sizeof(out), "%-13.13s= %.9s", t.s, T(InterbusWordId(p)).s);
  } else if (kind == KIND_CAN_STATUS && p >= 1 && p <= CAN_NODES) {
    static const char* const nodeStates[] = {"NC-", "Ck-", "NR-", "OK-", "ES-"};
    static const char* const nmtStates[] = {"NA-", "PO-", "Er-", "Op-"};
    static const char* const claimStates[] = {"NU-", "Wa-", "Pa-", "OK-"};
    const CanNodeRow& n = CanNodeTable[p];
    char name[11] = {};
    if (p == OwnCanNode()) {
      std::snprintf(name, sizeof(name), "%.10s", T(TXT_ITS_ME).s);
    } else {
      // The buffer is zeroed and holds 11 bytes, so a name field of up to ten bytes stays
      // terminated.
      std::memcpy(name, n.deviceName, sizeof(n.deviceName));
    }
    std::snprintf(out, sizeof(out), "%2d: %s%s%s%-8.10s", p, StatePrefix(n.nodeState, nodeStates, 5),
                  StatePrefix(n.nmtState, nmtStates, 4), StatePrefix(n.claimState, claimStates, 4), name);
  } else if (kind == KIND_CAN_RESET && p >= 2 && p <= CAN_NODES && r->textId != TXT_EXECUTE_RESET) {
    char name[11] = {};
    std::memcpy(name, CanNodeTable[p].deviceName, sizeof(CanNodeTable[p].deviceName));
    std::snprintf(out, sizeof(out), "Reset %2d: %-8.10s", p, name);
  } else if (kind == KIND_MODC && p >= 1 && p <= 5) {
    // Row 5 is the power supply, asked for as card -1; rows 1..4 are the slots 0..3, shown as
    // 67..70.
    if (p == 5) {
      std::snprintf(out, sizeof(out), "    %-6.6s = %.9s", T(TXT_POWER).s,
                    T(GetCardState(-1) != 0 ? TXT_OK : TXT_ERROR).s);
    } else {
      const int slot = p - 1;
      const char* cardName = GetCardName(slot);
      const std::int16_t state = GetCardState(slot);
      const int b = 67 + slot;
      // Name and state are independent: a named card with state 0 shows no number, one with state
      // 2 is OK and with any other state an error. A nonzero state without a name shows the number
      // and dashes.
      if (cardName != nullptr && state == 0) {
        std::snprintf(out, sizeof(out), "--- %-6.6s ", cardName);
      } else if (cardName != nullptr) {
        std::snprintf(out, sizeof(out), "%d: %-6.6s = %.9s", b, cardName, T(state == 2 ? TXT_OK : TXT_ERROR).s);
      } else if (state != 0) {
        std::snprintf(out, sizeof(out), "%d: ----", b);
      } else {
        std::snprintf(out, sizeof(out), "--- ----");
      }
    }
  } else if (kind == KIND_BLOCK_PAGE_MENU && r->textId == 0) {
    const Bytes16 text = B(r->text16, 16);
    std::snprintf(out, sizeof(out), "%-16.16s", text.s);
  } else {
    std::snprintf(out, sizeof(out), "%s", t.s);
  }
  WriteLine(line, out);
}

// ---------------------------------------------------------------------------
// The shown list and the stack of lists behind it.

void OpenMenuList(const MenuEntry* list) {
  MenuTaskState& m = Display.menu;
  if (list == nullptr) return;
  m.drawStep = 0;
  m.cursorLine = 0;
  // Uses the page kind already in the menu state, not the one in the list header, so the caller
  // must set pageKind before opening.
  m.cursorHidden = m.pageKind == KIND_BLOCK_PAGE_MENU ? 1 : 0;
  m.header = list;
  const MenuEntry* r = list + 1;
  // The guard bounds the search should no row carry the end mark.
  for (int guard = 0; (r->kind & MENU_LAST) == 0 && guard < BLOCK_LIST_ROWS; ++guard) ++r;
  m.last = r;
  m.selected = list + 1;
  const std::uint16_t kind = list->parameter;
  // These lists open with their last row selected, the others with their first.
  if (kind == KIND_INFO || kind == KIND_PROFIBUS || kind == KIND_INTERBUS || kind == KIND_MODC ||
      list == MenuStorage.userMenu) {
    m.selected = m.last;
    m.cursorLine = static_cast<std::uint8_t>(std::min<long>(m.last - list - 1, LAYOUT7_LINES - 1));
  }
  // Gives the new list a full 50 cycles before the info title next changes.
  Display.cycle.rotationCounter = 0;
}

// Leaves the header out and counts the last row.
int MenuRowCount() {
  return Display.menu.header == nullptr ? 0 : static_cast<int>(Display.menu.last - Display.menu.header);
}

bool MenuPush() {
  MenuTaskState& m = Display.menu;
  // A full stack changes nothing and reports false.
  if (m.depth >= MENU_STACK_DEPTH) return false;
  // Saves pointers, not rows, so a stacked list must stay in place until it is popped.
  m.stack[m.depth++] = MenuStackEntry{m.selected, m.header, m.last, m.cursorLine};
  return true;
}

// Restores only the position in the list. The page kind, cursorHidden and drawStep stay as they
// are and are the caller's concern.
bool MenuPop() {
  MenuTaskState& m = Display.menu;
  if (m.depth == 0) return false;
  const MenuStackEntry& e = m.stack[--m.depth];
  m.selected = e.selected;
  m.header = e.header;
  m.last = e.last;
  m.cursorLine = e.cursorLine;
  return true;
}

void ClearLayout7Lines() {
  for (DisplayLine& l : Layout7Lines) {
    std::memset(l.text, 0, sizeof(l.text));
    std::memset(l.attribute, 0, sizeof(l.attribute));
    // Marked changed so that the blanks are drawn too.
    l.changed = 1;
  }
}

namespace {

void OpenBlockItemList(std::int16_t kind, std::int16_t block, std::uint16_t headerText) {
  // The empty page is put up before the build, which may wait, so the old list does not stand
  // there meanwhile.
  ClearLayout7Lines();
  SelectDisplayLayout(7, 0);
  RedrawDisplayFields(0);
  std::int16_t result = 0;
  BuildBlockEntryList(kind, block, result);
  // Only 1 means a complete list; since nothing has been pushed yet, the menu state still
  // describes the previous list.
  if (result != 1) {
    // The block vanished while the build waited: back to the list it came from.
    Display.menu.drawStep = 0;
    return;
  }
  MenuEntry* list = kind == 0   ? IoEntryList()
                    : kind == 1 ? ParamEntryList()
                    : kind == 2 ? ConfigEntryList()
                                : VparaEntryList();
  // Written on each opening, so a header text from an earlier use of the same list does not
  // remain.
  list[0].textId = headerText;
  // Must precede OpenMenuList, which overwrites the position being saved.
  MenuPush();
  OpenMenuList(list);
  // Set last, because OpenMenuList resets the step to 0.
  Display.menu.drawStep = 1;
}

}  // namespace

void OpenBlockParamItems() { OpenBlockItemList(1, Display.blockPage.currentBlock, 0); }
void OpenBlockIoItems() { OpenBlockItemList(0, Display.blockPage.currentBlock, 0); }
void OpenBlockConfigItems() { OpenBlockItemList(2, Display.blockPage.currentBlock, 0); }
// The device's own entries are built as block 0, with a header text given here; the block variants
// pass 0 for none.
void OpenDateTimeItems() { OpenBlockItemList(1, 0, TXT_DATE_TIME); }
void OpenDeviceDataItems() { OpenBlockItemList(2, 0, TXT_DEVICE_DATA); }
void OpenVparaItems() { OpenBlockItemList(3, Display.blockPage.currentBlock, 0); }
