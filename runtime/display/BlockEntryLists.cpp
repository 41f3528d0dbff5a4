// Block entry lists: the I/O, parameter, configuration and VPARA lists of a
// block, one row and one edit item per element, labelled from the device
// texts.
#include <cstring>

#include "interfaces/LeBytes.h"
#include "runtime/engine/CellSpace.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/system/DeviceTexts.h"
#include "runtime/engine/NvImage.h"
#include "runtime/display/BlockDisplayArea.h"
#include "runtime/display/EditItems.h"
#include "runtime/display/Menus.h"

namespace {

// Starts each list at row 0. The row is reset first because the storage is reused and could still
// hold fields of the previous list.
void HeadRow(MenuEntry& r) {
  r = MenuEntry{};
  r.kind = MENU_HEADER;
  r.check = &FalseCallback;
}

// Closes a list directly behind its last element, so the row array needs two entries more than the
// element limit.
void EndRow(MenuEntry& r) {
  r = MenuEntry{};
  r.kind = MENU_LAST;
  r.textId = TXT_END;
}

// The row keeps the address of the item, so the item must live as long as the row; callers pass
// items from MenuStorage.
void ElementRow(MenuEntry& r, EditItem& item, std::uint16_t parameter, std::uint16_t textId) {
  r = MenuEntry{};
  r.kind = MENU_VALUE;
  r.parameter = parameter;
  r.item = &item;
  r.textId = textId;
}

// The decimals of a float element: the descriptor's display kind 0..3 itself,
// else the instance word the display kind indexes (the block keeps the
// decimals of that value in its own data). A word outside the instance gives
// no reference (3 decimals).
const unsigned char* DecimalsReference(std::int16_t block, std::uint16_t displayKind) {
  // Entries are two bytes wide: display kind 2 points at byte 4 of the table.
  if (displayKind <= 3) return EditDecimalsTable + 2 * displayKind;
  unsigned char* inst = InstanceBytes(block);
  const BlockTypeRow* row = BlockRow(block);
  if (inst == nullptr || row == nullptr) return nullptr;
  // The system block has no template, so its size comes from the record constant; any other block
  // without a template gets 0 words and thus no reference.
  const std::uint32_t words =
      block == 0 ? SYSTEM_RECORD_WORDS : (row->tmpl != nullptr ? TemplateSizeWords(*row->tmpl) : 0);
  if (displayKind >= words) return nullptr;
  return inst + 2u * displayKind;
}

// Float limits are copied into a row of their own because the decimals reference depends on the
// block instance, while the catalogue row is shared by all blocks of a type. Integer limits need
// no such copy and are pointed at directly.
void FillLimitRow(EditLimitRow& limit, const FloatParamRow& row, std::int16_t block) {
  limit.minimum = row.min;
  limit.maximum = row.max;
  limit.minFn = row.minFn;
  limit.maxFn = row.maxFn;
  limit.decimals = DecimalsReference(block, row.kind);
}

// An integer or float parameter or configuration datum as an edit item. The
// list edits the second copy (pending parameter, new configuration), which
// lies `count` values behind the active one.
using ElementPtrFn = bool (*)(std::int16_t block, std::uint8_t n, unsigned char** out);

// i counts from 1. For the system clock, count is 5, so the year at word 10 is edited 10 bytes
// further on, at word 15. If the getter fails, the item keeps its default value pointer.
void IntElementItem(EditItem& item, const BlockTypeRow& row, std::int16_t block, int i, int count, ElementPtrFn get,
                    const IntParamRow* limits) {
  item = EditItem{};
  item.kind = EDIT_INTEGER;
  item.para = row.para;
  item.block = block;
  unsigned char* p = nullptr;
  if (get(block, static_cast<std::uint8_t>(i), &p)) item.value = p + 2u * count;
  if (limits != nullptr) item.intLimits = &limits[i - 1];
}

// Same scheme with four-byte values. limit must outlive the item, which stores its address;
// without a limits table it is left unfilled and unreferenced.
void FloatElementItem(EditItem& item, EditLimitRow& limit, const BlockTypeRow& row, std::int16_t block, int i,
                      int count, ElementPtrFn get, const FloatParamRow* limits) {
  item = EditItem{};
  item.kind = EDIT_NUMBER;
  item.para = row.para;
  item.block = block;
  unsigned char* p = nullptr;
  if (get(block, static_cast<std::uint8_t>(i), &p)) item.value = p + 4u * count;
  if (limits != nullptr) {
    FillLimitRow(limit, limits[i - 1], block);
    item.floatLimits = &limit;
  }
}

// Label indices: the elements in text order.
struct LabelOffsets {
  // Zero-based index of the first label in each group, as passed to ElementLabel.
  int analogIn, digitalIn, analogOut, digitalOut, floatParam, intParam, floatConfig, intConfig;
};
// Each group starts where the previous one ends. Float groups precede integer groups here,
// although the lists show integers first. For the system block only P = 5 and K = 9 count, so the
// clock labels start at 0 and the settings at 5.
LabelOffsets OffsetsOf(const BlockTypeRow& r) {
  LabelOffsets o{};
  o.analogIn = 0;
  o.digitalIn = o.analogIn + r.I;
  o.analogOut = o.digitalIn + r.J;
  o.digitalOut = o.analogOut + r.A;
  o.floatParam = o.digitalOut + r.D;
  o.intParam = o.floatParam + r.F;
  o.floatConfig = o.intParam + r.P;
  o.intConfig = o.floatConfig + r.C;
  return o;
}

}  // namespace

// One storage per list kind: building a list overwrites the previous list of that kind, and with
// it the items its rows point to.
DEVICE_STATE(MenuStorageState, MenuStorage);

// Walks the text table from the type's base, one step per label, since labels are not evenly
// spaced. Returns 0 when the type has no labels or the walk leaves the table.
std::uint16_t ElementLabel(int type, int index) {
  if (type < 0 || type >= BLOCK_TYPE_COUNT || index < 0) return 0;
  std::uint32_t id = ElementLabelBase[type];
  if (id == 0) return 0;
  for (int k = 0; k <= index; ++k) {
    const std::uint32_t candidate = id + 1;
    if (candidate >= TEXT_TABLE_SIZE) return 0;
    const std::uint8_t c = GetTextCount(static_cast<std::uint16_t>(candidate));
    // A non-zero count skips that entry and the c texts behind it. From id 101, a count of 3 at
    // 102 leads to 106; a count of 0 leads to 102 itself.
    id = c != 0 ? id + 2 + c : candidate;
    if (id >= TEXT_TABLE_SIZE) return 0;
  }
  return static_cast<std::uint16_t>(id);
}

// Rows and items share index k, so item 0 stays unused. A block without a catalogue row gives just
// the header and the end row.
void BuildIoEntryList(std::int16_t block) {
  IoEntryListStorage& s = MenuStorage.io;
  HeadRow(s.rows[0]);
  const BlockTypeRow* row = BlockRow(block);
  int k = 0;
  if (row != nullptr) {
    const int type = BlockTypeOf(block);
    const LabelOffsets o = OffsetsOf(*row);
    // Group order of the list and the row parameter of each group.
    struct Group {
      int count, labelOffset;
      std::uint16_t parameter;
      std::uint8_t kind;
    };
    // The parameter is a group code, not the list position: digital inputs come second but carry
    // 2, analog outputs come third but carry 1.
    const Group groups[4] = {{row->I, o.analogIn, 0, EDIT_IO_FLAG | EDIT_NUMBER},
                             {row->J, o.digitalIn, 2, EDIT_IO_FLAG | EDIT_INTEGER},
                             {row->A, o.analogOut, 1, EDIT_IO_FLAG | EDIT_NUMBER},
                             {row->D, o.digitalOut, 3, EDIT_IO_FLAG | EDIT_INTEGER}};
    for (int g = 0; g < 4; ++g) {
      // Elements beyond the list capacity are left out, which keeps the end row inside the array.
      for (int n = 1; n <= groups[g].count && k < IO_LIST_ELEMENTS; ++n) {
        ++k;
        EditItem& item = s.items[k];
        item = EditItem{};
        item.kind = groups[g].kind;
        item.block = block;
        // Cleared for every element so that a failed lookup cannot leave the previous element's
        // address in the item.
        unsigned char* value = nullptr;
        unsigned char* slot = nullptr;
        const auto u8n = static_cast<std::uint8_t>(n);
        switch (g) {
          case 0:
          case 1:
            // An input shows the cell its slot points at: a source's output,
            // or the fixed cell of an unconnected input. I/O items carry no
            // limit row, so the editor never writes through them and a fixed
            // cell's read-only bytes stay untouched.
            if (g == 0 ? GetAnalogInputSlot(block, u8n, &slot) : GetDigitalInputSlot(block, u8n, &slot))
              value = const_cast<unsigned char*>(CellValueBytes(le::LoadU32(slot, 0), g == 1));
            break;
          case 2: GetAnalogOutputPtr(block, u8n, &value); break;
          default: GetDigitalOutputPtr(block, u8n, &value); break;
        }
        item.value = value;
        ElementRow(s.rows[k], item, groups[g].parameter, ElementLabel(type, groups[g].labelOffset + n - 1));
      }
    }
  }
  EndRow(s.rows[k + 1]);
}

// Integer parameters come first, then floats, both numbered from 1 within their own group; code
// and label follow that number, not the row.
void BuildParamEntryList(std::int16_t block) {
  ParamEntryListStorage& s = MenuStorage.param;
  HeadRow(s.rows[0]);
  const BlockTypeRow* row = BlockRow(block);
  int k = 0;
  if (row != nullptr) {
    const int type = BlockTypeOf(block);
    const LabelOffsets o = OffsetsOf(*row);
    const ParamDescriptor* d = row->descriptors;
    for (int i = 1; i <= row->P && k < PARAM_LIST_ELEMENTS; ++i) {
      ++k;
      EditItem& item = s.items[k];
      IntElementItem(item, *row, block, i, row->P, &GetIntParamPtr, d != nullptr ? d->intParams : nullptr);
      ElementRow(s.rows[k], item, static_cast<std::uint16_t>(CODE_INT_PARAM - 1 + i),
                 ElementLabel(type, o.intParam + i - 1));
    }
    for (int i = 1; i <= row->F && k < PARAM_LIST_ELEMENTS; ++i) {
      ++k;
      EditItem& item = s.items[k];
      // Limit rows are indexed by k as well, so the slots of integer rows stay unused.
      FloatElementItem(item, s.limits[k], *row, block, i, row->F, &GetFloatParamPtr,
                       d != nullptr ? d->floatParams : nullptr);
      ElementRow(s.rows[k], item, static_cast<std::uint16_t>(CODE_FLOAT_PARAM - 1 + i),
                 ElementLabel(type, o.floatParam + i - 1));
    }
  }
  EndRow(s.rows[k + 1]);
}

// Builds like the parameter list, but the system block can leave out settings according to option
// bits in the image.
void BuildConfigEntryList(std::int16_t block) {
  ConfigEntryListStorage& s = MenuStorage.config;
  HeadRow(s.rows[0]);
  const BlockTypeRow* row = BlockRow(block);
  int k = 0;
  if (row != nullptr) {
    const int type = BlockTypeOf(block);
    const LabelOffsets o = OffsetsOf(*row);
    const ParamDescriptor* d = row->descriptors;
    const std::uint8_t interfaces = NvImage[NV_OPTION_BITS];
    const bool can = (NvImage[NV_BOARD_OPTIONS] & BOARD_CAN) != 0;
    for (int i = 1; i <= row->K && k < CONFIG_LIST_ELEMENTS; ++i) {
      if (block == 0) {
        // The system block hides the settings of equipment the unit lacks.
        if (i == 3 && (interfaces & OPTION_FIELDBUS) != 0) continue;
        if (i == 4 && (interfaces & 0x10) != 0) continue;
        if ((i == 7 || i == 8) && !can) continue;
      }
      // k advances only for shown settings, so rows stay dense while i keeps the code, limits and
      // label right. With setting 3 hidden and 4 shown, setting 4 takes row 3 but still uses limit
      // entry 3 and code CODE_INT_CONFIG + 3.
      ++k;
      EditItem& item = s.items[k];
      IntElementItem(item, *row, block, i, row->K, &GetIntConfigPtr, d != nullptr ? d->intConfig : nullptr);
      ElementRow(s.rows[k], item, static_cast<std::uint16_t>(CODE_INT_CONFIG - 1 + i),
                 ElementLabel(type, o.intConfig + i - 1));
    }
    for (int i = 1; i <= row->C && k < CONFIG_LIST_ELEMENTS; ++i) {
      ++k;
      EditItem& item = s.items[k];
      FloatElementItem(item, s.limits[k], *row, block, i, row->C, &GetFloatConfigPtr,
                       d != nullptr ? d->floatConfig : nullptr);
      ElementRow(s.rows[k], item, static_cast<std::uint16_t>(CODE_FLOAT_CONFIG - 1 + i),
                 ElementLabel(type, o.floatConfig + i - 1));
    }
  }
  EndRow(s.rows[k + 1]);
}

// Has a fixed number of lines, each naming a parameter of some other block by block and element
// number. Every line is reset first, so a block of another type gives blank rows.
void BuildVparaEntryList(std::int16_t block) {
  VparaEntryListStorage& s = MenuStorage.vpara;
  HeadRow(s.rows[0]);
  unsigned char* area = BlockTypeOf(block) == VPARA_TYPE ? BlockDisplayAreaOf(block) : nullptr;
  for (int i = 1; i <= VPARA_LINES; ++i) {
    MenuEntry& r = s.rows[i];
    EditItem& item = s.items[i];
    r = MenuEntry{};
    item = EditItem{};
    if (area == nullptr) continue;
    const std::int16_t target = le::LoadI16(area, VPARA_AREA_BLOCKS + 2 * (i - 1));
    const std::int16_t element = le::LoadI16(area, VPARA_AREA_ELEMENTS + 2 * (i - 1));
    // Points into the block's display area instead of copying, so the row shows whatever text the
    // area holds at the time.
    r.text16 = area + VPARA_AREA_TEXTS + 16 * (i - 1);
    if (target == 0) continue;  // an empty line
    // The range is checked before the lookup because the number comes from block data and may be
    // negative or too large.
    const BlockTypeRow* row = (target >= 1 && target <= MAX_BLOCK) ? BlockRow(target) : nullptr;
    if (row == nullptr || element < 1 || element > row->F + row->P) {
      // A line naming no element of an existing block: shown, not edited.
      r.flags = MENU_FLAG_NO_TAKEOVER;
      r.kind = MENU_VALUE;
      r.item = &item;
      continue;
    }
    const int type = BlockTypeOf(target);
    const LabelOffsets o = OffsetsOf(*row);
    const ParamDescriptor* d = row->descriptors;
    item.para = row->para;
    item.block = target;
    r.kind = MENU_VALUE;
    r.item = &item;
    unsigned char* p = nullptr;
    // Elements number the integers first, then the floats: with P = 3, element 3 is integer
    // parameter 3 and element 4 is float parameter 1.
    if (element <= row->P) {
      item.kind = EDIT_INTEGER;
      // No copy distance is added here, so the line works on the active value, unlike the
      // parameter list, which edits the pending one.
      if (GetIntParamPtr(target, static_cast<std::uint8_t>(element), &p)) item.value = p;
      if (d != nullptr && d->intParams != nullptr) item.intLimits = &d->intParams[element - 1];
      r.parameter = static_cast<std::uint16_t>(CODE_INT_PARAM - 1 + element);
      r.textId = ElementLabel(type, o.intParam + element - 1);
    } else {
      const int n = element - row->P;
      item.kind = EDIT_NUMBER;
      if (GetFloatParamPtr(target, static_cast<std::uint8_t>(n), &p)) item.value = p;
      if (d != nullptr && d->floatParams != nullptr) {
        FillLimitRow(s.limits[i], d->floatParams[n - 1], target);
        item.floatLimits = &s.limits[i];
      }
      r.parameter = static_cast<std::uint16_t>(CODE_FLOAT_PARAM - 1 + n);
      r.textId = ElementLabel(type, o.floatParam + n - 1);
    }
  }
  // There is no separate end row; the last line carries the end mark in addition to its own kind,
  // so kind can hold both bits.
  s.rows[VPARA_LINES].kind = static_cast<std::uint8_t>(s.rows[VPARA_LINES].kind | MENU_LAST);
}

// result is 1 when a list was built, -1 when the block does not exist and -2 for an unknown kind.
// In both failures the stored lists stay as they were.
void BuildBlockEntryList(std::int16_t kind, std::int16_t block, std::int16_t& result) {
  if (!BlockExists(block)) {
    result = -1;
    return;
  }
  result = 1;
  switch (kind) {
    case 0: BuildIoEntryList(block); break;
    case 1: BuildParamEntryList(block); break;
    case 2: BuildConfigEntryList(block); break;
    case 3: BuildVparaEntryList(block); break;
    default: result = -2; break;
  }
}
