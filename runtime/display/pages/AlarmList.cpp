// The alarm list (the page of a VALARM block, layout 7): one line per alarm
// of the common list and an "End" line, eight lines at a time. Unacknowledged
// alarms blink; DN and UP move, OK acknowledges (or leaves from "End"), AH
// builds the list again.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "runtime/system/DeviceTexts.h"
#include "runtime/display/DisplayLayouts.h"
#include "runtime/display/NumberFormat.h"
#include "runtime/display/PageCalls.h"
#include "runtime/display/pages/BlockPages.h"
#include "runtime/display/pages/DisplayBlockAreas.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/engine/DeviceState.h"

namespace {

constexpr int kLines = alarm_area::kAlarms * alarm_area::kBlocks;  // 48
constexpr int kLineChars = 27;
constexpr int kWindow = LAYOUT7_LINES;

// The arrays from records to alarmOf tie a line number back to its alarm: line n shows alarm
// alarmOf[n] of records[blockOf[n]]. BuildAlarmLines sets them, and redrawing, blinking and
// acknowledging depend on them.
struct AlarmListState {
  // One row more than there can be alarms, so that the "End" line still fits behind a full list.
  unsigned char lines[kLines + 1][kLineChars];  // AlarmLineTable
  unsigned char* open;                          // record of the page's block
  unsigned char* master;                        // record of the highest VALARM
  unsigned char* records[alarm_area::kBlocks];
  std::uint8_t count;
  std::uint8_t blockOf[kLines];
  std::uint8_t alarmOf[kLines];
  int selected;
  int first;
  // A line of the list, not a row of the window; AlarmListRedraw subtracts first to get the row.
  int redraw;
  std::uint32_t ahLatch;
  std::uint32_t guard;
};
DEVICE_STATE(AlarmListState, AlarmList);

AlarmListState& A() { return AlarmList; }

// The "End" line and lines outside the list give 0, the same as an alarm that is off, so callers
// need no range check of their own.
std::uint8_t AlarmLineState(int line) {
  const AlarmListState& s = A();
  if (line < 0 || line >= s.count || line >= kLines) return 0;
  const unsigned char* r = s.records[s.blockOf[line]];
  return r != nullptr ? r[alarm_area::kState + s.alarmOf[line]] : 0;
}

// The text of alarm j of record i (block index i).
void FormatAlarmLine(unsigned char* out, const unsigned char* r, int j, int i, bool building) {
  char text[64] = {};
  const std::uint8_t state = r[alarm_area::kState + j];
  const char c = state == 3 ? static_cast<char>(GLYPH_MARKER) : ' ';
  // Alarms 0 to 3 take their names from the first text block and the rest from the second. With j
  // = 5 the second block is used and j % 4 + 1 asks for its name 2.
  const std::uint16_t textBlock = le::LoadU16(r, j < 4 ? alarm_area::kText1 : alarm_area::kText2);
  if (state == 0) {
    if (building) {
      // A freshly built list still tells which alarm an idle line belongs to: i = 2, j = 4 gives
      // "----35----". RedrawAlarmLine passes false and turns it into plain dashes.
      std::snprintf(text, sizeof text, "----%d%d----", i + 1, j + 1);
    } else {
      std::snprintf(text, sizeof text, "----------------");
    }
  } else if (LiveBlockOfType(textBlock, 79)) {
    unsigned char name[RECORD_NAME_CHARS + 1] = {};
    const std::uint16_t list[1] = {textBlock};
    FormatRecordName(name, static_cast<float>(j % 4 + 1), list, 1);
    std::snprintf(text, sizeof text, "%.16s %c %c %c", reinterpret_cast<const char*>(name), c, c, c);
  } else {
    std::snprintf(text, sizeof text, "%d%d : Alarm       %c %c %c", i + 1, j + 1, c, c, c);
  }
  std::memset(out, 0, kLineChars);
  // At most 26 characters are copied into the cleared line, so byte 27 stays 0 and ends the text.
  std::memcpy(out, text, std::min<std::size_t>(std::strlen(text), kLineChars - 1));
}

void TakeRecords() {
  AlarmListState& s = A();
  for (int i = 0; i < alarm_area::kBlocks; ++i) {
    const std::uint32_t b = s.open != nullptr ? le::LoadU32(s.open, alarm_area::kRecords + 4 * i) : 0;
    // Only a live VALARM of its own number counts.
    s.records[i] = b == static_cast<std::uint32_t>(alarm_area::kFirstBlock + i) ? AlarmRecordOf(b) : nullptr;
  }
}

// Needs open and master set beforehand: the count comes from master, the records from open. Lines
// get dashes first, so a line number that no alarm claims still shows something.
void BuildAlarmLines() {
  AlarmListState& s = A();
  // The clamp to kLines keeps lines[count], where "End" is written, inside the array.
  s.count = static_cast<std::uint8_t>(std::min<int>(s.master != nullptr ? s.master[alarm_area::kCount] : 0, kLines));
  for (int n = 0; n <= kLines; ++n) std::memset(s.lines[n], 0, kLineChars);
  for (int n = 0; n < s.count; ++n) std::memcpy(s.lines[n], "----------", 10);
  const unsigned char* end = GetText(TXT_END);
  for (int i = 0; end != nullptr && i < kLineChars - 1 && end[i] != 0; ++i) s.lines[s.count][i] = end[i];
  TakeRecords();
  for (int i = 0; i < alarm_area::kBlocks; ++i) {
    const unsigned char* r = s.records[i];
    if (r == nullptr) continue;
    for (int j = 0; j < alarm_area::kAlarms; ++j) {
      // The record stores the alarm's line counted from 1. Alarms with 0 or a number above the
      // count are left out of the list.
      const int number = r[alarm_area::kSequence + j];
      if (number < 1 || number > s.count) continue;
      FormatAlarmLine(s.lines[number - 1], r, j, i, true);
      s.blockOf[number - 1] = static_cast<std::uint8_t>(i);
      s.alarmOf[number - 1] = static_cast<std::uint8_t>(j);
    }
  }
}

void ShowAlarmLines() {
  AlarmListState& s = A();
  for (int w = 0; w < kWindow; ++w) {
    DisplayLine& l = Layout7Lines[w];
    std::memcpy(l.text, s.lines[w], kLineChars);
    std::memset(l.attribute, 0, sizeof l.attribute);
    l.changed = 1;
  }
  SelectDisplayLayout(7, 0);
}

void SetLineAttributes(int line, int w) {
  AlarmListState& s = A();
  // Callers pass line - first without checking it; a line scrolled out of the window ends here.
  if (w < 0 || w >= kWindow) return;
  DisplayLine& l = Layout7Lines[w];
  const bool active = AlarmLineState(line) == 1;
  const signed char level =
      line == s.selected ? (active ? ATTR_BLINK_INVERSE : ATTR_SELECTED) : (active ? ATTR_BLINK : ATTR_NORMAL);
  std::memset(l.attribute, level, 26);
  l.changed = 1;
}

// Formats an alarm line again from its record, so a state that changed since the build shows up.
// The "End" line and the empty lines behind it are copied as they were built.
void RedrawAlarmLine(int n, int w) {
  AlarmListState& s = A();
  if (w < 0 || w >= kWindow || n < 0 || n > kLines) return;
  if (n < s.count) {
    const unsigned char* r = s.records[s.blockOf[n]];
    if (r != nullptr) FormatAlarmLine(s.lines[n], r, s.alarmOf[n], s.blockOf[n], false);
  }
  std::memcpy(Layout7Lines[w].text, s.lines[n], kLineChars);
  SetLineAttributes(n, w);
}

// State 1 becomes 2, which stops the blinking. State 3 becomes 0 and sets the alarm's changed
// byte. Other states stay as they are.
void AcknowledgeAlarm(unsigned char* r, int j) {
  std::uint8_t& state = r[alarm_area::kState + j];
  if (state == 3) {
    state = 0;
    r[alarm_area::kChanged + j] = 1;
  } else if (state == 1) {
    state = 2;
  }
}

void MarkMoved(int previous) {
  AlarmListState& s = A();
  SetLineAttributes(previous, previous - s.first);
  SetLineAttributes(s.selected, s.selected - s.first);
}

// Copies the window after a scroll.
void ShowWindow() {
  AlarmListState& s = A();
  for (int w = 0; w < kWindow; ++w) RedrawAlarmLine(std::min(s.first + w, kLines), w);
}

}  // namespace

void AlarmListBuild() {
  AlarmListState& s = A();
  if (s.guard != 0) return;
  s.guard = 1;
  s.open = Page().area;
  s.master = nullptr;
  // Searches from the highest block number down and stops at the first record found.
  for (int b = alarm_area::kFirstBlock + alarm_area::kBlocks - 1; b >= alarm_area::kFirstBlock && !s.master; --b)
    s.master = AlarmRecordOf(b);
  if (s.master != nullptr) {
    le::StoreU16(s.master, alarm_area::kPageMarker, 1);
    s.master[alarm_area::kListSeen] = 1;
  }
  BuildAlarmLines();
  // The flag was set to 1 before the build. If it reads 0 now, it was cleared in the meantime and
  // the lines are built once more.
  if (s.master != nullptr && s.master[alarm_area::kListSeen] == 0) BuildAlarmLines();
  s.selected = s.redraw = s.first = 0;
  s.ahLatch = 0;
  Page().lineCounter = 0;
  ShowAlarmLines();
  if (s.master != nullptr) s.master[alarm_area::kListSeen] = 0;
  s.guard = 0;
}

void AlarmListRedraw() {
  AlarmListState& s = A();
  RedrawAlarmLine(s.redraw, s.redraw - s.first);
  s.redraw = s.redraw - s.first >= kWindow - 1 ? s.first : s.redraw + 1;
  if (s.master != nullptr) le::StoreU16(s.master, alarm_area::kPageMarker, static_cast<std::uint16_t>(s.first + 1));
}

// Returns 1 when the page is to be left and 0 otherwise.
std::uint8_t AlarmListKey() {
  AlarmListState& s = A();
  FrontKeyState& k = Display.keys;
  const int count = s.count;
  if (k.upStepEvent != 0 || k.upHoldCount > 6) {
    const bool fresh = k.upStepEvent != 0;
    // Setting the count back to 1 makes a held key wait until it exceeds 6 again before the next
    // step.
    k.upHoldCount = 1;
    const int previous = s.selected;
    // Lines of alarms that went off are skipped, but not below line 0; only
    // an UP on line 0 itself leaves the list upwards.
    int n = s.selected - 1;
    while (n > 0 && AlarmLineState(n) == 0) --n;
    if (n < 0) {
      if (fresh) {
        s.selected = count;
        // Puts "End" in the bottom row: with 20 alarms first becomes 13 and "End" is in row 7.
        s.first = std::max(count - (kWindow - 1), 0);
      } else {
        s.selected = 0;
        s.first = 0;
      }
    } else {
      s.selected = n;
      if (s.selected - s.first < 1) s.first = std::max(s.selected - 1, 0);
    }
    ShowWindow();
    MarkMoved(previous);
  } else if (k.dnStepEvent != 0 || k.dnHoldCount > 6) {
    const bool fresh = k.dnStepEvent != 0;
    k.dnHoldCount = 1;
    const int previous = s.selected;
    int n = s.selected + 1;
    while (n < count && AlarmLineState(n) == 0) ++n;
    if (n > count) {
      if (fresh) {
        s.selected = 0;
        s.first = 0;
      } else {
        s.selected = count;
      }
    } else {
      s.selected = n;
    }
    if (s.selected - s.first >= kWindow - 1 && s.selected < count) {
      s.first = s.selected - (kWindow - 2);
      s.redraw = s.selected;
    } else if (s.selected - s.first >= kWindow) {
      s.first = std::max(s.selected - (kWindow - 1), 0);
    }
    ShowWindow();
    MarkMoved(previous);
  }
  // After a scroll the redraw position can lie outside the window, and AlarmListRedraw would then
  // draw nothing for that call.
  if (s.redraw < s.first || s.redraw > s.first + kWindow - 1) s.redraw = s.first;
  if (k.lastOkPressLength >= 1 && k.lastOkPressLength <= 29) {
    if (s.selected >= count) {
      if (s.master != nullptr) le::StoreU16(s.master, alarm_area::kPageMarker, 0);
      return 1;
    }
    // Locked keys block acknowledging but not leaving through "End", which is handled above.
    if (s.open != nullptr && s.open[display_area::kKeysLocked] == 0) {
      unsigned char* r = s.records[s.blockOf[s.selected]];
      if (r != nullptr) AcknowledgeAlarm(r, s.alarmOf[s.selected]);
    }
    SetLineAttributes(s.selected, s.selected - s.first);
  }
  if (k.ahHoldCount != 0) {
    // The latch remembers that AH was pressed; the rebuild is requested when the key is released,
    // so holding it does not repeat the request.
    if (s.ahLatch == 0) s.ahLatch = k.ahHoldCount;
  } else if (s.ahLatch != 0) {
    DeferPageCall(&AlarmListBuild);
    s.ahLatch = 0;
  }
  return 0;
}
