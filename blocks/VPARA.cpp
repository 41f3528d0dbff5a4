// VPARA (type 98): a parameter page of six lines, each showing and writing
// one parameter of another block ("Block k", element "Num k": the integer
// parameters 1..P first, then the float parameters P + 1..P + F).
//
// The page is a menu list (the VPARA entry list); the block fills its area:
// the common head, six i16 block numbers at 22, six i16 element numbers at
// 34 and six 16-character line texts at 46. A rising "store" writes "X k"
// into every line that has a target and a connected "X k", through the job
// queue; "z k" reports the result (0, the refusal's letter, or 1 for a line
// naming no parameter), "Y k" the present value.
//
// Private words after the area (142 bytes): at 142 the last "store", then per
// line (21 bytes at 144 + 21(k - 1)): i16 write request, u32 para of the
// target's type (type + 1, 0 none), u8 result, i16 target block, i16 access
// code, i16 kind (2 integer, 4 float), u32 pool word + 1 of the target's
// active integer parameter, u32 the same of its float parameter.
#include "blocks/BlockSupport.h"
#include "interfaces/FloatToInt.h"
#include "interfaces/LeBytes.h"
#include "runtime/display/BlockDisplayArea.h"
#include "runtime/display/Menus.h"
#include "runtime/engine/JobQueue.h"

namespace {
constexpr int TYPE = 98;
constexpr int LINES = 6;
constexpr std::int16_t IntConfigDefaults[12] = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
constexpr char Texts[] =
    "VPARA           "
    "Para 1          Unit 1          "
    "Para 2          Unit 2          "
    "Para 3          Unit 3          "
    "Para 4          Unit 4          "
    "Para 5          Unit 5          "
    "Para 6          Unit 6          ";
constexpr IntParamRow BlockRowLimits{0, 450, nullptr, nullptr, nullptr, nullptr};
constexpr IntParamRow NumRow{1, 99, nullptr, nullptr, nullptr, nullptr};
constexpr IntParamRow IntConfigRows[12] = {BlockRowLimits, NumRow, BlockRowLimits, NumRow, BlockRowLimits, NumRow,
                                           BlockRowLimits, NumRow, BlockRowLimits, NumRow, BlockRowLimits, NumRow};
constexpr ParamDescriptor Descriptors{nullptr, nullptr, IntConfigRows, nullptr};
constexpr BlockTemplate Template{.size = 317,
                                 .type = TYPE,
                                 .A = 7,
                                 .D = 6,
                                 .I = 6,
                                 .J = 3,
                                 .F = 0,
                                 .floatParams = nullptr,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = 0,
                                 .floatConfig = nullptr,
                                 .K = 12,
                                 .intConfig = IntConfigDefaults,
                                 .T = 13,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 135};
static_assert(TemplateSizeWords(Template) == Template.size);

constexpr std::size_t AREA_SIZE = VPARA_AREA_TEXTS + 16 * LINES;
constexpr std::size_t LAST_STORE = AREA_SIZE;
constexpr std::size_t LINE_RECORDS = LAST_STORE + 2;
constexpr std::size_t LINE_SIZE = 21;
constexpr std::size_t REQUEST = 0, PARA = 2, RESULT = 6, TARGET = 7, CODE = 9, KIND = 11, INT_REF = 13, FLOAT_REF = 17;
static_assert(FLOAT_REF + 4 == LINE_SIZE);
static_assert(LINE_RECORDS + LINE_SIZE * LINES == 2 * 135);
constexpr std::uint8_t DI_HIDE = 1, DI_LOCK = 2, DI_STORE = 3;
constexpr std::uint8_t AO_BLNO = 7;
constexpr std::int16_t KIND_INT = 2, KIND_FLOAT = 4;

using Pins = BlockPins<Template>;

unsigned char* LineRecord(unsigned char* w, int k) { return w + LINE_RECORDS + LINE_SIZE * (k - 1); }

// The referenced value's bytes, when the reference still lies in the line's
// block; else nullptr. The search for the block holding the word runs once:
// once it found the line's block, the word is known to lie in a live block
// of that block's type.
const unsigned char* Referenced(const unsigned char* line, std::size_t at, std::int16_t block, std::uint32_t size) {
  const std::uint32_t ref = le::LoadU32(line, at);
  if (block < 1 || block > MAX_BLOCK || PoolRefBlock(ref, -1) != block) return nullptr;
  return PoolCellBytes(PoolCell(ref - 1), size);
}

BlockParaFn ParaOf(const unsigned char* line) {
  const std::uint32_t para = le::LoadU32(line, PARA);
  const BlockTypeRow* row = para == 0 ? nullptr : TypeRow(static_cast<int>(para - 1));
  return row != nullptr ? row->para : nullptr;
}

void StartLine(const Pins& pins, unsigned char* w, int k) {
  unsigned char* line = LineRecord(w, k);
  std::memset(line, 0, LINE_SIZE);
  const auto u = static_cast<unsigned>(k);
  const std::int16_t b = pins.IntConfig(2 * u - 1);
  const std::int16_t n = pins.IntConfig(2 * u);
  const BlockTypeRow* target = b >= 1 && b <= MAX_BLOCK ? BlockRow(b) : nullptr;
  const int P = target != nullptr ? target->P : 0;
  const int F = target != nullptr ? target->F : 0;
  le::StoreI16(w, VPARA_AREA_BLOCKS + 2 * (k - 1), b);
  le::StoreI16(w, VPARA_AREA_ELEMENTS + 2 * (k - 1), n);
  unsigned char* text = w + VPARA_AREA_TEXTS + 16 * (k - 1);
  if (const unsigned char* t = pins.Element(AREA_TEXT, 2 * u)) std::memcpy(text, t, 16);
  if (b != 0) {
    if (const unsigned char* t = pins.Element(AREA_TEXT, 2 * u + 1)) std::memcpy(text + 10, t, 6);
  }
  if (b < 1 || b > MAX_BLOCK) {
    le::StoreI16(w, VPARA_AREA_BLOCKS + 2 * (k - 1), 0);
    le::StoreI16(w, VPARA_AREA_ELEMENTS + 2 * (k - 1), 0);
    return;
  }
  if (pins.AnalogSlotCell(u) != UnconnectedAnalog) {
    le::StoreU32(line, PARA, target != nullptr ? static_cast<std::uint32_t>(BlockTypeOf(b) + 1) : 0);
    le::StoreI16(line, TARGET, b);
  }
  unsigned char* p = nullptr;
  if (n >= 1 && n <= P && GetIntParamPtr(b, static_cast<std::uint8_t>(n), &p)) {
    le::StoreI16(line, CODE, static_cast<std::int16_t>(CODE_INT_PARAM + n - 1));
    le::StoreI16(line, KIND, KIND_INT);
    le::StoreU32(line, INT_REF, PoolRefOf(p));
  } else if (n > P && n <= P + F && GetFloatParamPtr(b, static_cast<std::uint8_t>(n - P), &p)) {
    le::StoreI16(line, CODE, static_cast<std::int16_t>(CODE_FLOAT_PARAM + (n - P) - 1));
    le::StoreI16(line, KIND, KIND_FLOAT);
    le::StoreU32(line, FLOAT_REF, PoolRefOf(p));
  } else {
    le::StoreU32(line, PARA, 0);  // names no parameter: never written
  }
}
}  // namespace

void FbVparaInit() {
  const std::int16_t b = CurrentBlock;
  TakeOverNewConfig(b);
  const auto pins = Pins::Of(b);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  StartDisplayArea(b, w, TYPE, DI_HIDE, DI_LOCK);
  for (int k = 1; k <= LINES; ++k) StartLine(pins, w, k);
  pins.SetAnalogOutput(AO_BLNO, static_cast<float>(b));
  le::StoreU16(w, LAST_STORE, pins.DigitalInput(DI_STORE));
}

void FbVparaCalc() {
  const auto pins = Pins::Of(CurrentBlock);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  const BlockDisplayArea head{w};
  head.SetPageClosed(static_cast<std::uint8_t>(pins.DigitalInput(DI_HIDE)));
  head.SetKeysLocked(static_cast<std::uint8_t>(pins.DigitalInput(DI_LOCK)));
  head.SetRefreshRequest(1);
  const std::uint16_t store = pins.DigitalInput(DI_STORE);
  if (store != 0 && le::LoadU16(w, LAST_STORE) == 0) {
    for (int k = 1; k <= LINES; ++k) {
      unsigned char* line = LineRecord(w, k);
      if (ParaOf(line) != nullptr) {
        le::StoreI16(line, REQUEST, 1);
      } else if (le::LoadI16(line, TARGET) != 0) {
        line[RESULT] = 1;
      }
    }
  }
  le::StoreU16(w, LAST_STORE, store);
  for (int k = 1; k <= LINES; ++k) {
    unsigned char* line = LineRecord(w, k);
    const BlockParaFn para = ParaOf(line);
    if (le::LoadI16(line, REQUEST) != 0 && para != nullptr) {
      unsigned char value[4] = {};
      const float x = pins.AnalogInput(static_cast<unsigned>(k));
      if (le::LoadI16(line, KIND) == KIND_FLOAT) {
        le::StoreF32(value, 0, x);
      } else {
        le::StoreI16(value, 0, fconv::TruncToInt16Low(x));
      }
      const std::uint8_t queued =
          QueueJob(le::LoadI16(line, TARGET), le::LoadI16(line, CODE), value, 4, para, line + RESULT);
      le::StoreI16(line, REQUEST, queued);
      EngineeringFlags = static_cast<std::uint8_t>(EngineeringFlags | ENG_START_REQUESTED);
    }
    float y = 0.0f;
    const std::int16_t target = le::LoadI16(w, VPARA_AREA_BLOCKS + 2 * (k - 1));
    if (const unsigned char* p = Referenced(line, INT_REF, target, 2)) {
      y = static_cast<float>(le::LoadI16(p, 0));
    } else if (const unsigned char* q = Referenced(line, FLOAT_REF, target, 4)) {
      y = le::LoadF32(q, 0);
    }
    pins.SetAnalogOutput(static_cast<unsigned>(k), y);
    pins.SetDigitalOutput(static_cast<unsigned>(k), line[RESULT]);
  }
}

namespace {
const BlockTypeRegistrar Registrar(
    TYPE,
    RowFromTemplate(Template,
                    {.calc = FbVparaCalc, .init = FbVparaInit, .descriptors = &Descriptors, .cost = 2, .group = 17}));
}  // namespace
