// CALLPG (type 127, fixed block 90): opens the operating page of the block
// whose number is on analog input 1 at every rising edge of digital input 1.
//
// Private words (u16): 0 command now, 2 command before, 4 request made, 6
// type of the addressed block, 8 its number, 10 spare.
#include "blocks/BlockSupport.h"
#include "interfaces/FloatToInt.h"
#include "interfaces/LeBytes.h"
#include "runtime/display/DisplayTypes.h"

namespace {
constexpr int TYPE = 127;
constexpr char Texts[] = "CALLPG\0\0\0\0\0\0\0\0\0\0";
constexpr BlockTemplate Template{.size = 34,
                                 .type = TYPE,
                                 .A = 0,
                                 .D = 0,
                                 .I = 1,
                                 .J = 1,
                                 .F = 0,
                                 .floatParams = nullptr,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = 0,
                                 .floatConfig = nullptr,
                                 .K = 0,
                                 .intConfig = nullptr,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 6};
static_assert(TemplateSizeWords(Template) == Template.size);
constexpr BlockNumberRange Numbers[] = {{90, 90}, {0, 0}};
constexpr std::size_t NOW = 0, BEFORE = 2, REQUEST_MADE = 4, ADDRESSED_TYPE = 6, ADDRESSED_BLOCK = 8;

bool HasOperatingPage(int type) {
  switch (type) {
    case 24:
    case 27:
    case 90:
    case 91:
    case 93:
    case 96:
    case 97:
    case 98:
    case 99:
    case 109: return true;
    default: return false;
  }
}
}  // namespace

void FbCallpgInit() {}

void FbCallpgCalc() {
  const auto pins = BlockPins<Template>::Of(CurrentBlock);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  const std::uint16_t now = pins.DigitalInput(1);
  le::StoreU16(w, NOW, now);
  if (now != 0 && le::LoadU16(w, BEFORE) == 0) {
    le::StoreU16(w, REQUEST_MADE, 1);
    // A value that is no number or lies far outside converts to a number
    // outside 0..450 and addresses nothing.
    const std::int32_t n = fconv::TruncToInt32(pins.AnalogInput(1));
    if (n >= 0 && n <= MAX_BLOCK && LiveBlockOfType(n, -1)) {
      const int type = BlockTypeOf(static_cast<std::int16_t>(n));
      le::StoreU16(w, ADDRESSED_TYPE, static_cast<std::uint16_t>(type));
      if (HasOperatingPage(type)) {
        le::StoreU16(w, ADDRESSED_BLOCK, static_cast<std::uint16_t>(n));
        if (n != Display.cycle.shownPageBlock) Display.pageRequest.requestedBlock = static_cast<std::int16_t>(n);
      }
    }
  }
  le::StoreU16(w, BEFORE, now);
}

namespace {
// The text is padded with zero bytes, unlike the other types' blanks: the
// checked row builder reads texts as C strings, so this row uses the plain one.
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, FbCallpgCalc, FbCallpgInit, BlockNoParaStub, nullptr,
                                                         Numbers, 100, 1, 104));
}  // namespace
