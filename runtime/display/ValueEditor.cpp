/*
 * Edits one value in a display field with DN, UP and OK. StartValueEdit loads the item and its
 * limits and installs ValueEditCycle as the menu task, SetEditField says where to draw, and
 * CommitValueEdit stores the result. Numbers are edited as an integer plus a count of decimals, so
 * 12.34 is 1234 with 2. In each cycle that draws, the keys step the integer, then the decimals
 * shift, the limits apply and the field is written. All of it shares the single state in
 * Display.editor, so one edit runs at a time.
 */
#include "runtime/display/ValueEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "interfaces/FloatToInt.h"
#include "interfaces/LeBytes.h"
#include "runtime/system/DeviceTexts.h"
#include "runtime/engine/JobQueue.h"
#include "runtime/engine/DeviceStatus.h"
#include "runtime/display/EditItems.h"
#include "runtime/display/NumberFormat.h"

// Indexed by a key's hold count divided by 8, so the step grows the longer the key is held: a
// count of 40 steps by 1, a count of 96 by 20. The steps count in the last decimal shown.
const std::uint16_t EditStepTable[32] = {1,    1,     1,     1,     1,     1,     1,     2,     3,     4,    5,
                                         10,   20,    40,    50,    100,   200,   400,   500,   1000,  2000, 4000,
                                         5000, 10000, 20000, 40000, 50000, 50000, 50000, 50000, 50000, 50000};

// Indexed by the number of decimals; dividing by an entry scales a value up to its integer form.
const float EditScaleTable[5] = {1.0f, 0.1f, 0.01f, 0.001f, 0.0001f};

// Picks the most decimals, up to displayDecimals, whose rounded integer lies in -9999..99999. With
// two display decimals, 12.34 becomes 1234 with 2, but 1234.5 becomes 12345 with 1, as 123450 is
// too large. Zero decimals are accepted whatever the size. displayDecimals must be set before the
// call.
std::int32_t ScaleEditValue(float value, std::uint8_t& decimals) {
  const ValueEditorState& e = Display.editor;
  if (value == static_cast<float>(NO_VALUE)) {
    decimals = e.minDecimals;
    return NO_VALUE;
  }
  for (int d = 3; d >= 0; --d) {
    const float scaled = value / EditScaleTable[d];
    const std::int32_t n = fconv::TruncToInt32(value < 0.0f ? scaled - 0.5f : scaled + 0.5f);
    if (d == 0 || (n > -10000 && n < 100000 && d <= e.displayDecimals)) {
      decimals = static_cast<std::uint8_t>(d);
      return n;
    }
  }
  return 0;  // not reached
}

// Divides by an exact power of ten in double, since 0.1f and its like are not exact; the mask
// keeps the index inside the table.
float EditDecimalValue(std::int32_t n, std::uint8_t decimals) {
  static constexpr double kPowers[4] = {1.0, 10.0, 100.0, 1000.0};
  return static_cast<float>(static_cast<double>(n) / kPowers[decimals & 3]);
}

std::int32_t ScaleEditLimit(float limit, EditLimitSide side, std::uint8_t& decimals) {
  std::int32_t n = ScaleEditValue(limit, decimals);
  if (n == NO_VALUE && limit == static_cast<float>(NO_VALUE)) return n;
  if (side == EditLimitSide::Minimum && EditDecimalValue(n, decimals) < limit) ++n;
  if (side == EditLimitSide::Maximum && EditDecimalValue(n, decimals) > limit) --n;
  return n;
}

// The sign is not counted. The count stops at 6 for positive and 5 for negative numbers.
int EditDigits(std::int32_t v) {
  if (v >= 100000) return 6;
  if (v >= 10000) return 5;
  if (v >= 1000) return 4;
  if (v >= 100) return 3;
  if (v >= 10) return 2;
  if (v >= -9) return 1;
  if (v >= -99) return 2;
  if (v >= -999) return 3;
  if (v >= -9999) return 4;
  return 5;
}

namespace {

// Takes a long hold back by four table entries: a count of 200 becomes 168, and the step falls
// from 40000 to 4000. Counts of 33 to 64 fall to 32, where the step is 1.
void SlowDown(std::uint8_t& hold) {
  if (hold > 64)
    hold = static_cast<std::uint8_t>(hold - 32);
  else if (hold > 32)
    hold = 32;
}

}  // namespace

// Steps stop at the change of sign and of digit count, so a fast run cannot jump past them. 3 - 10
// gives -1, -3 + 10 gives 0, and 1005 - 10 gives 999 rather than 995. holdCount is the key's own
// counter, and lowering it here slows the steps that follow.
std::int32_t StepEditValue(std::int32_t value, std::int32_t delta, std::uint8_t& holdCount) {
  const std::int64_t v = value;
  std::int64_t n = v + delta;
  if (v >= 0 && n < 0) {
    holdCount = 32;
    return -1;
  }
  if (v < 0 && n >= 0) {
    holdCount = 32;
    return 0;
  }
  // The sum is held in 64 bits, so it can be clamped before it is narrowed.
  if (n > INT32_MAX) n = INT32_MAX;
  if (n < INT32_MIN) n = INT32_MIN;
  const int before = EditDigits(value);
  int after = EditDigits(static_cast<std::int32_t>(n));
  if (after < before) {
    std::int64_t p = 1;
    for (int k = 1; k < before; ++k) p *= 10;
    n = v > 0 ? p - 1 : -(p - 1);
    SlowDown(holdCount);
    // Losing a digit slows the run twice, because the same step is a larger part of the shorter
    // number.
    SlowDown(holdCount);
  } else if (after > before) {
    SlowDown(holdCount);
  }
  return static_cast<std::int32_t>(n);
}

void ResetEditPacing() { Display.editor.stepPacing = 0; }

void ShiftEditDecimals() {
  ValueEditorState& e = Display.editor;
  if (e.editValue == NO_VALUE) return;
  // A number grown too long loses its last decimal: 100000 with 2 decimals (1000.00) becomes 10000
  // with 1 (1000.0). It never goes below the decimals of the limit on that side, because
  // LimitEditValue compares only at those.
  if ((e.editValue >= 100000 && e.currentDecimals > e.maxDecimals) ||
      (e.editValue <= -10000 && e.currentDecimals > e.minDecimals)) {
    e.editValue /= 10;
    --e.currentDecimals;
  } else if (e.editValue > -1000 && e.editValue < 10000 && e.currentDecimals < e.displayDecimals) {
    // The new decimal is filled with a 9, away from zero, so that no values are passed over.
    // Falling from 1000.0 gives 999.9, which becomes 999.99 when two decimals are allowed.
    e.editValue = e.editValue < 1 ? e.editValue * 10 - 9 : e.editValue * 10 + 9;
    ++e.currentDecimals;
  }
}

// The integers can be compared only when value and limit have the same decimals: 9999 may mean
// 999.9 or 99.99. Stepping below the minimum leads to NO_VALUE where the item allows it.
void LimitEditValue() {
  ValueEditorState& e = Display.editor;
  if (e.editValue == NO_VALUE) return;
  if (e.editValue < e.minimum && e.currentDecimals == e.minDecimals)
    e.editValue = e.noValueAllowed != 0 ? NO_VALUE : e.minimum;
  else if (e.editValue > e.maximum && e.currentDecimals == e.maxDecimals)
    e.editValue = e.maximum;
}

// ---------------------------------------------------------------------------

const unsigned char* (*EditEnumerationText)(std::uint16_t id) = nullptr;

namespace {

ValueEditorState& E() { return Display.editor; }

// The parameter-changed bits of EngineeringFlags: 8 always, 16 while the
// engineering is stopped.
constexpr std::uint8_t kEditedFlag = 0x08;
constexpr std::uint8_t kEditedStoppedFlag = 0x10;

// These kinds hold a four-byte float; integers and enumerations hold two bytes.
bool IsNumberKind(std::uint8_t kind) {
  return kind == EDIT_NUMBER || kind == EDIT_MIN_SEC || kind == EDIT_HOUR_MIN_SEC || kind == EDIT_RECORD_NAME;
}

void MarkAll(signed char attribute) {
  ValueEditorState& e = E();
  if (e.attributes == nullptr) return;
  for (int i = 0; i < e.width; ++i) e.attributes[i] = attribute;
}

// Writes text right-aligned into the field's w characters, keeping the
// character after the field.
void PutRight(const unsigned char* text, int w) {
  ValueEditorState& e = E();
  const int len = static_cast<int>(std::strlen(reinterpret_cast<const char*>(text)));
  for (int i = 0; i < w; ++i) {
    // A negative source index means a blank to the left of the text. A text longer than the field
    // loses its first characters: "12345" in three characters shows "345".
    const int src = len - w + i;
    e.text[i] = src >= 0 ? text[src] : ' ';
  }
}

// One step of DN or UP under the pacing of the key's hold count.
bool PacedStep(std::uint8_t hold) {
  ValueEditorState& e = E();
  // Counts below 8 step at every call, 8 to 31 at every second call, and 32 or more at every call
  // again, by then with the growing steps of EditStepTable.
  const int index = hold / 8;
  if (index == 0) {
    e.stepPacing = 1;
    return true;
  }
  if (index <= 3) {
    ++e.stepPacing;
    return (e.stepPacing & 1u) != 0;
  }
  return true;
}

std::int32_t StepDelta(int index, bool up) {
  const ValueEditorState& e = E();
  std::int32_t step = EditStepTable[std::min(index, 31)];
  // From 60000 s, which is 1000 minutes, a six-character field steps by at least a whole minute.
  if (e.kind == EDIT_MIN_SEC && e.width == 6 && e.editValue >= 60000 && step < 60) step = 60;
  // 60000 with one decimal is 6000.0 minutes, or 100 hours, where FormatHourMinSec stops showing
  // seconds. Ten units are one minute, so each step still changes the text.
  if (e.kind == EDIT_HOUR_MIN_SEC && e.currentDecimals == 1 && e.editValue >= 60000 && step < 10) step = 10;
  return up ? step : -step;
}

// After the keys of a cycle that draws: the field shows the value.
void WriteField() {
  ValueEditorState& e = E();
  if (e.text == nullptr || e.width <= 0) return;
  const int w = e.width;
  const signed char mark = e.blinkState != 0 ? ATTR_BLINK_INVERSE : ATTR_SELECTED;
  if (e.textZero != nullptr && e.textNonZero != nullptr) {
    const unsigned char* t = e.editValue != 0 ? e.textNonZero : e.textZero;
    const int n = std::min(w, RECORD_NAME_CHARS);
    std::memcpy(e.text, t, static_cast<std::size_t>(n));
  } else if (e.enumTextId != 0 && EditEnumerationText != nullptr) {
    // Only a value with a word of its own shows a word: below 0 the ids
    // before the first word hold the field's count and label, beyond the
    // last word the next field's texts begin.
    const unsigned char* t = nullptr;
    if (e.editValue >= 0 && (e.enumWordCount == 0 || e.editValue < e.enumWordCount))
      t = EditEnumerationText(static_cast<std::uint16_t>(e.enumTextId + e.editValue));
    char digits[16];
    if (t == nullptr) {
      std::snprintf(digits, sizeof(digits), "%d", static_cast<int>(e.editValue));
      t = reinterpret_cast<const unsigned char*>(digits);
    }
    PutRight(t, w);
  } else {
    const float v =
        e.editValue == NO_VALUE ? static_cast<float>(NO_VALUE) : EditDecimalValue(e.editValue, e.currentDecimals);
    if (e.digitCountdown != 0) {
      // The countdown is the digit's distance from the right edge: in a field of 8 characters, 6
      // means column 2. Only this one character is written and marked; the others stay as they
      // stand in the line.
      const int at = w - e.digitCountdown;
      if (at >= 0 && at < w) {
        e.text[at] = e.editValue != 0 ? '1' : '0';
        MarkAll(ATTR_NORMAL);
        if (e.attributes != nullptr) e.attributes[at] = mark;
      }
    } else if (e.kind == EDIT_MIN_SEC) {
      FormatMinSec(e.text, v, static_cast<std::int16_t>(w));
    } else if (e.kind == EDIT_HOUR_MIN_SEC) {
      FormatHourMinSec(e.text, v, static_cast<std::int16_t>(w));
    } else if (e.kind == EDIT_RECORD_NAME) {
      // The name is 16 characters; the field may be narrower.
      unsigned char name[RECORD_NAME_CHARS + 1];
      FormatRecordName(name, v, e.recordBlocks,
                       static_cast<std::int8_t>(e.recordBlockCount != 0 ? e.recordBlockCount : 10));
      // While a DN flag is attached, a plain number is not written; the field is only marked.
      std::memcpy(e.text, name, static_cast<std::size_t>(std::min(w, RECORD_NAME_CHARS)));
    } else if (e.dnSeen == nullptr) {
      FormatDeviceNumber(e.text, v, e.displayDecimals, 1, static_cast<std::int16_t>(w));
    }
  }
  if (e.digitCountdown == 0) MarkAll(mark);
  if (e.changed != nullptr) *e.changed = 1;
}

}  // namespace

// Returns false, with the editor untouched, for an item without a value or of a kind that cannot
// be edited. The top bit of the kind is masked off before the check.
bool StartValueEdit(const EditItem* item, std::int16_t block) {
  if (item == nullptr || item->value == nullptr) return false;
  const std::uint8_t kind = item->kind & 0x7F;
  if (kind != EDIT_INTEGER && !IsNumberKind(kind)) return false;
  ValueEditorState& e = E();
  e.item = *item;
  e.kind = kind;
  e.block = block;
  e.blinkAttribute = ATTR_BLINK_INVERSE;
  e.blinkState = ATTR_BLINK_INVERSE;
  e.timeout = EDIT_TIMEOUT_CYCLES;
  e.firstCycle = 1;
  e.currentDecimals = e.minDecimals = e.maxDecimals = e.displayDecimals = 0;
  e.previous = nullptr;
  e.next = nullptr;
  e.digitCountdown = 0;
  e.stepped = 0;
  // Keeps the stored bytes as they are, so that an OK without a step can write back exactly these.
  std::memcpy(e.openedValue, item->value, kind == EDIT_INTEGER ? 2 : 4);

  if (kind == EDIT_INTEGER) {
    // Read signed: a negative value (or -32000) must not edit as 65000-odd.
    e.editValue = le::LoadI16(item->value, 0);
    e.minimum = EditItemIntMin(item, block, e.noValueAllowed);
    e.maximum = EditItemIntMax(item, block);
    if (EditItemIsEnumeration(item)) {
      e.kind = EDIT_ENUMERATION;
      e.previous = item->intLimits->prevFn;
      e.next = item->intLimits->nextFn;
      const EditEnumBounds bounds = EditItemEnumBounds(item, block);
      e.minimum = bounds.minimum;
      e.maximum = bounds.maximum;
      // With this cleared, stepping below the first value stops at the minimum instead of showing
      // NO_VALUE.
      e.noValueAllowed = 0;
    }
    Display.layout.editWideCells = 0;
  } else {
    const EditLimitRow* row = item->floatLimits;
    // LIMIT_MIN_SEC and LIMIT_PATTERN stand in the maximum's place as markers that choose the way
    // of editing.
    if (kind == EDIT_NUMBER && row != nullptr && row->maximum == LIMIT_MIN_SEC) e.kind = EDIT_MIN_SEC;
    if (row != nullptr && row->maximum == LIMIT_PATTERN) {
      // A pattern is six digits of 0 or 1, edited singly from the left; OK moves on to the next.
      e.digitCountdown = 6;
      const MenuTaskState& m = Display.menu;
      Display.layout.editWideCells = (m.pageKind == 9 && m.pageLayout == 2 && m.programEditorActive == 0) ? 1 : 0;
    } else {
      Display.layout.editWideCells = 0;
    }
    float minimum = EditItemFloatMin(item, block, e.noValueAllowed);
    float maximum = Display.layout.editWideCells != 0 ? 111111.0f : EditItemFloatMax(item, block);
    if (e.kind == EDIT_MIN_SEC) {
      // displayDecimals has to be settled in these branches, because the scaling of the limits and
      // the value below reads it.
      e.displayDecimals = 0;
    } else if (e.kind == EDIT_HOUR_MIN_SEC) {
      e.displayDecimals = EditItemDecimals(item) != 0 ? 2 : 0;
      minimum = std::max(minimum, 0.0f);
      maximum = std::min(maximum, 959999.0f);
    } else {
      e.displayDecimals = EditItemDecimals(item);
    }
    // The edit opens on the stored value even where it lies beyond the
    // row's limits (a write may accept more than the row offers); the first
    // step brings it in. Only a value no edit could show is brought in at once.
    const float value = le::LoadF32(item->value, 0);
    const bool none = value == static_cast<float>(NO_VALUE);
    // The bound of 1.0e9 keeps the integer with no decimals inside 32 bits. The std::max in the
    // next line keeps the clamp's upper end from lying below its lower one.
    const bool showable = std::isfinite(value) && std::fabs(value) < 1.0e9f;
    const float opened = none || showable ? value : std::clamp(value, minimum, std::max(minimum, maximum));
    if (e.digitCountdown != 0) {
      e.minimum = 0;
      e.maximum = 1;
      // Takes the leftmost digit of the pattern: 101000 opens on 1, 11000 on 0.
      e.editValue = opened >= 100000.0f ? 1 : 0;
    } else {
      // The ends round inwards at their decimals, so that every value the
      // edit offers is one the row accepts.
      e.minimum = ScaleEditLimit(minimum, EditLimitSide::Minimum, e.minDecimals);
      e.maximum = ScaleEditLimit(maximum, EditLimitSide::Maximum, e.maxDecimals);
      e.editValue = none ? NO_VALUE : ScaleEditValue(opened, e.currentDecimals);
      // UP leaves NO_VALUE at the minimum, whose integer is only right with the minimum's own
      // decimals.
      if (none) e.currentDecimals = e.minDecimals;
    }
  }
  Display.menu.menuTaskFn = &ValueEditCycle;
  return true;
}

// The pointers are kept, not the texts, so the line must stay in place for the whole edit. The key
// flags are cleared here, so a caller that wants dnSeen or upSeen must set them after this call.
void SetEditField(unsigned char* text, signed char* attributes, std::int16_t width, std::uint16_t* changed,
                  std::uint16_t enumTextId, const unsigned char* textZero, const unsigned char* textNonZero) {
  ValueEditorState& e = E();
  e.text = text;
  e.attributes = attributes;
  e.width = static_cast<std::uint16_t>(std::clamp<int>(width, 0, DISPLAY_LINE_CHARS - 1));
  e.changed = changed;
  e.enumTextId = enumTextId;
  e.textZero = textZero;
  e.textNonZero = textNonZero;
  e.dnSeen = nullptr;
  e.upSeen = nullptr;
  e.cancelRequest = 0;
  // The word count stands under the id just before the first word; WriteField uses it as the upper
  // bound.
  e.enumWordCount = enumTextId != 0 ? GetTextCount(static_cast<std::uint16_t>(enumTextId - 1)) : 0;
}

// Returns 1 when the edit has ended and 0 while it goes on. Keys are read only while idleCycles is
// 0 or 1, and OK goes before DN, and DN before UP. Later cycles draw nothing, except the first one
// of an edit and the one at 8 idle cycles that restarts the blinking.
std::uint8_t ValueEditCycle() {
  ValueEditorState& e = E();
  FrontKeyState& k = Display.keys;
  std::uint8_t result = 0;
  bool draw = true;  // steps 5 to 8; false: only step 8
  if (k.idleCycles == 8) {
    if (e.blinkState == 0) {
      e.blinkState = e.blinkAttribute;  // unchanged for a while: blink again
    } else if (e.firstCycle == 0) {
      return 0;
    }
  } else if ((e.timeout != 0 && k.idleCycles == e.timeout && e.upSeen == nullptr) || e.cancelRequest != 0) {
    MarkAll(ATTR_SELECTED);
    if (e.changed != nullptr) *e.changed = 1;
    result = 1;
    draw = e.firstCycle != 0;
  } else if (k.idleCycles >= 2) {
    draw = e.firstCycle != 0;
  } else {
    if (k.lastOkPressLength >= 1 && k.lastOkPressLength <= 29) {
      // Below 2 there is no pattern, or its last digit is being edited, so OK ends the edit. With
      // dnSeen attached it ends without storing.
      if (e.digitCountdown < 2) {
        if (e.dnSeen == nullptr) CommitValueEdit();
        MarkAll(ATTR_SELECTED);
        // Otherwise the WriteField call below would mark the finished field as blinking again.
        e.blinkState = 0;
        result = 1;
      } else {
        --e.digitCountdown;
        const int at = e.width - e.digitCountdown;
        // The next digit starts from the character already in the line. In a field of 6, the
        // countdown falls from 6 to 5 and column 1 is read.
        e.editValue = (e.text != nullptr && at >= 0 && at < e.width && e.text[at] == '1') ? 1 : 0;
      }
    }
    bool dnActed = false;
    if (result == 0 && (k.dnStepEvent != 0 || k.dnHoldCount >= 8)) {
      dnActed = true;
      if (e.dnSeen != nullptr) *e.dnSeen = 1;
      if (PacedStep(k.dnHoldCount)) {
        e.stepped = 1;
        // An item with its own step function chooses the neighbouring value itself; the step table
        // and hold count then set only the pace.
        if (e.previous != nullptr)
          e.editValue = e.previous(e.block, static_cast<std::int16_t>(e.editValue));
        else if (e.editValue != NO_VALUE)
          e.editValue = StepEditValue(e.editValue, StepDelta(k.dnHoldCount / 8, false), k.dnHoldCount);
      }
      e.blinkState = 0;
    }
    if (result == 0 && !dnActed && (k.upStepEvent != 0 || k.upHoldCount >= 8)) {
      if (e.upSeen != nullptr) *e.upSeen = 1;
      if (PacedStep(k.upHoldCount)) {
        e.stepped = 1;
        if (e.next != nullptr)
          e.editValue = e.next(e.block, static_cast<std::int16_t>(e.editValue));
        else if (e.editValue == NO_VALUE)
          e.editValue = e.minimum;
        else
          e.editValue = StepEditValue(e.editValue, StepDelta(k.upHoldCount / 8, true), k.upHoldCount);
      }
      e.blinkState = 0;
    }
  }
  if (draw) {
    e.firstCycle = 0;
    // The shift must come before the limit check. With a maximum of 1000.0, held as 10000 with 1
    // decimal, a step to 100399 with 2 first becomes 10039 with 1 and is then cut to 10000;
    // unshifted, the decimals would differ and the check would not apply.
    ShiftEditDecimals();
    if (e.stepped != 0) LimitEditValue();
    WriteField();
  }
  // Clearing the request and the key flags together keeps them from acting on the next edit.
  if (e.cancelRequest != 0) {
    e.cancelRequest = 0;
    e.dnSeen = nullptr;
    e.upSeen = nullptr;
  }
  return result;
}

void CommitValueEdit() {
  ValueEditorState& e = E();
  const bool number = IsNumberKind(e.kind);
  if (!number && e.kind != EDIT_INTEGER && e.kind != EDIT_ENUMERATION) return;
  const std::int16_t size = number ? 4 : 2;
  unsigned char bytes[4] = {};
  if (e.stepped == 0) {
    // Not stepped, nothing new is written: a para is not asked at all (it
    // might store the value in its own form, a rounded count, say), and a
    // page record gets its value back as it was stored, not as shown.
    if (e.item.para != nullptr) {
      e.jobResult = PARAM_OK;
      return;
    }
    std::memcpy(bytes, e.openedValue, static_cast<std::size_t>(size));
  } else if (number) {
    // The float nearest the decimal number shown.
    float v = e.editValue == NO_VALUE ? static_cast<float>(NO_VALUE) : EditDecimalValue(e.editValue, e.currentDecimals);
    // A pattern is read back from the last six characters of the field, since editValue holds only
    // the digit edited last: "101100" is stored as 101100.0.
    if (e.item.floatLimits != nullptr && e.item.floatLimits->maximum == LIMIT_PATTERN && e.text != nullptr &&
        e.width >= 6) {
      char digits[7] = {};
      std::memcpy(digits, e.text + (e.width - 6), 6);
      v = static_cast<float>(std::atof(digits));
    }
    le::StoreF32(bytes, 0, v);
  } else {
    le::StoreI16(bytes, 0, static_cast<std::int16_t>(e.editValue));
  }
  // A value with a para goes through the job queue and sets the parameter-changed flags. Without
  // one, the bytes are written straight to the item's address, which must therefore still be valid
  // when OK is pressed.
  if (e.item.para != nullptr) {
    QueueJob(e.block, e.accessCode, bytes, size, e.item.para, &e.jobResult);
    EngineeringFlags = static_cast<std::uint8_t>(EngineeringFlags | kEditedFlag);
    if (RunSwitch == SWITCH_STOP) EngineeringFlags = static_cast<std::uint8_t>(EngineeringFlags | kEditedStoppedFlag);
  } else {
    std::memcpy(e.item.value, bytes, static_cast<std::size_t>(size));
    if (e.committedByte != nullptr) *e.committedByte = 1;
  }
}
