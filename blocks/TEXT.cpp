// TEXT (type 79): four user texts that pages and other blocks show in place
// of a number.
//
// Texts: 1 the block's own name ("TEXT"), 2..5 the user texts "TEXT_1" ..
// "TEXT_4". "Index" (output) is the "Index" input converted toward zero and
// kept as a signed 16-bit number. The block records where its links lead;
// the readers follow them.
//
// Private words (byte offsets): 0 u16 not used by the block; 2 u16 number of
// the TEXT block on "UsrLan" (0 none); 4 u16 1 when "Casc" is not fed by a
// TEXT block; 6 u16 1 when "UsrLan" is not fed by a TEXT block. The flags
// stay set until the next init.
#include "blocks/BlockSupport.h"
#include "interfaces/FloatToInt.h"
#include "interfaces/LeBytes.h"

namespace {
constexpr int TYPE = 79;
constexpr char Texts[] =
    "TEXT            "
    "TEXT_1          "
    "TEXT_2          "
    "TEXT_3          "
    "TEXT_4          ";
constexpr BlockTemplate Template{.size = 68,
                                 .type = TYPE,
                                 .A = 1,
                                 .D = 0,
                                 .I = 3,
                                 .J = 0,
                                 .F = 0,
                                 .floatParams = nullptr,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = 0,
                                 .floatConfig = nullptr,
                                 .K = 0,
                                 .intConfig = nullptr,
                                 .T = 5,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 4};
static_assert(TemplateSizeWords(Template) == Template.size);
constexpr std::size_t USER_LANGUAGE_BLOCK = 2, CASC_NOT_TEXT = 4, USER_LANGUAGE_NOT_TEXT = 6;

void TextStartHelper(std::int16_t block) {
  if (unsigned char* w = BlockPins<Template>::Of(block).PrivateWords()) {
    le::StoreU16(w, CASC_NOT_TEXT, 0);
    le::StoreU16(w, USER_LANGUAGE_NOT_TEXT, 0);
  }
}
}  // namespace

void FbTextInit() { TextStartHelper(CurrentBlock); }

std::uint8_t FbTextPara(ParamRequest* request, std::uint16_t* out) { return BlockNoParaStub(request, out); }

void FbTextCalc() {
  const std::int16_t b = CurrentBlock;
  const auto pins = BlockPins<Template>::Of(b);
  pins.SetAnalogOutput(1, static_cast<float>(fconv::TruncToInt16Low(pins.AnalogInput(1))));
  unsigned char* w = pins.PrivateWords();
  if (w == nullptr) return;
  std::uint16_t source = 0, output = 0;
  if (FindInputSource(b, 2, &source, &output) != TYPE) le::StoreU16(w, CASC_NOT_TEXT, 1);
  if (FindInputSource(b, 3, &source, &output) == TYPE) {
    le::StoreU16(w, USER_LANGUAGE_BLOCK, source);
  } else {
    le::StoreU16(w, USER_LANGUAGE_NOT_TEXT, 1);
    le::StoreU16(w, USER_LANGUAGE_BLOCK, 0);
  }
}

namespace {
const BlockTypeRegistrar Registrar(
    TYPE,
    RowFromTemplate(Template, {.calc = FbTextCalc, .init = FbTextInit, .para = FbTextPara, .cost = 1, .group = 17}));
}  // namespace
