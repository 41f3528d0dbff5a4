// INFO (type 124, fixed block 97): twelve information texts that digital
// inputs 1..12 show in the title line (the display cycle rotates them);
// digital input 13 blocks them all.
//
// Private words: the information record, registered as the block's display
// area: the common head (type 124, empty name), u8 trigger[12] at 22 and the
// twelve texts (copies taken at the start pass) at 34.
#include "blocks/BlockSupport.h"
#include "interfaces/LeBytes.h"
#include "runtime/display/BlockDisplayArea.h"

namespace {
constexpr int TYPE = 124;
constexpr int TEXTS = 12;
// The literals join without separators, so each text must stay exactly 16 characters; one
// character more or less would shift every text after it.
constexpr char Texts[] =
    ">INFORMATION  1<>INFORMATION  2<>INFORMATION  3<>INFORMATION  4<"
    ">INFORMATION  5<>INFORMATION  6<>INFORMATION  7<>INFORMATION  8<"
    ">INFORMATION  9<>INFORMATION 10<>INFORMATION 11<>INFORMATION 12<";
constexpr BlockTemplate Template{.size = 251,
                                 .type = TYPE,
                                 .A = 0,
                                 .D = 0,
                                 .I = 0,
                                 .J = 13,
                                 .F = 0,
                                 .floatParams = nullptr,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = 0,
                                 .floatConfig = nullptr,
                                 .K = 0,
                                 .intConfig = nullptr,
                                 .T = TEXTS,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 113};
static_assert(TemplateSizeWords(Template) == Template.size);
constexpr BlockNumberRange Numbers[] = {{97, 97}, {0, 0}};
constexpr std::size_t TRIGGERS = 22, COPIES = 34;
// Twelve copies of 16 bytes from offset 34 end at 34 + 192 = 226, which is exactly the 113 private
// words of two bytes each. Another text or a larger head therefore needs a larger M, and with it a
// new template size.
static_assert(COPIES + 16 * TEXTS == 226 && 226 <= 2 * 113);
}  // namespace

// Builds the whole record again at each call, whatever the start mode, and leaves all triggers at
// 0 until calc first runs. Without private words nothing is registered.
void FbInfoInit() {
  const std::int16_t b = CurrentBlock;
  const auto pins = BlockPins<Template>::Of(b);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  // Must come before the type and the texts are written, because it clears the head as well as the
  // triggers and copies.
  std::memset(w, 0, COPIES + 16 * TEXTS);
  BlockDisplayArea{w}.SetType(TYPE);
  for (unsigned n = 1; n <= TEXTS; ++n) {
    // Text 12 lands at 34 + 176 = 210 and fills bytes 210..225. A text without an element stays
    // sixteen zero bytes. The copies carry no terminator.
    if (const unsigned char* t = pins.Element(AREA_TEXT, n)) std::memcpy(w + COPIES + 16 * (n - 1), t, 16);
  }
  // Registers the private words themselves, so the triggers that calc writes later appear in the
  // display area without another registration.
  BlockInstanceTable[b].displayArea = w;
}

// Rewrites all twelve triggers at each call, so none is latched: a trigger falls back to 0 with
// its input, or as soon as input 13 is non-zero.
void FbInfoCalc() {
  const auto pins = BlockPins<Template>::Of(CurrentBlock);
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  const bool blocked = pins.DigitalInput(13) != 0;
  // Input 1 goes to byte 22 and input 12 to byte 33, the last one before the copies. The input
  // value is narrowed to a byte, not reduced to 0 or 1.
  for (unsigned n = 1; n <= TEXTS; ++n)
    w[TRIGGERS + n - 1] = blocked ? 0 : static_cast<std::uint8_t>(pins.DigitalInput(n));
}

std::uint8_t FbInfoPara(ParamRequest* request, std::uint16_t* out) { return BlockNoParaStub(request, out); }

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbInfoCalc,
                                                                    .init = FbInfoInit,
                                                                    .para = FbInfoPara,
                                                                    .allowed = Numbers,
                                                                    .key = 102,
                                                                    .cost = 1,
                                                                    .group = 104}));
}  // namespace
