// I_OUT (type 47, blocks 67..70): the current output card of option C in slot
// block - 67.
//
// calc turns X_a and X_b into the card's output words in microamperes (type 0
// "0...20mA", 1 "4...20mA", 2 "+/-20mA"), scaled between x0 and x100; the option C exchange
// computes the window's values from the same inputs itself. slotid is 1 while
// the slot holds no analog output card.
//
// Configuration: integer 1, 2 Type_a, Type_b 0..2; float 1..4 x0_a, x100_a,
// x0_b, x100_b.
#include "blocks/OptionCardBlocks.h"

namespace {
constexpr int TYPE = 47;
using namespace option_card;

constexpr OutputCardScale Scale{{20000.0, 16000.0, 40000.0}, {0.0, 4000.0, -20000.0}};
constexpr char Texts[] = "I_OUT           ";
constexpr BlockTemplate Template = OutputCardTemplate(TYPE, Texts);
static_assert(TemplateSizeWords(Template) == Template.size);
}  // namespace

void FbIOutInit() { TakeOverNewConfig(CurrentBlock); }
void FbIOutCalc() { OutputCardCalc<Template>(Scale); }
std::uint8_t FbIOutPara(ParamRequest* request, std::uint16_t* out) { return OutputCardPara(TYPE, request, out); }

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbIOutCalc,
                                                                    .init = FbIOutInit,
                                                                    .para = FbIOutPara,
                                                                    .descriptors = &kOutputDescriptors,
                                                                    .allowed = kNumbers,
                                                                    .key = 1,
                                                                    .cost = 6,
                                                                    .group = 107}));
}  // namespace
