// SELV1 (type 35): passes one of four analog inputs chosen by two digital
// inputs ("d 1" the high bit).
#include "blocks/BlockSupport.h"
#include "blocks/SelectionFamily.h"

namespace {
constexpr int TYPE = 35;
constexpr char Texts[] = "SELV1           ";
// With F and P at 0 the block has no parameters, hence no parameter rows, no descriptors in the
// registration and no commit in the calc. The four analog inputs match the four values that two
// select bits can form.
constexpr BlockTemplate Template{.size = 38,
                                 .type = TYPE,
                                 .A = 1,
                                 .D = 0,
                                 .I = 4,
                                 .J = 2,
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
                                 .M = 0};
static_assert(TemplateSizeWords(Template) == Template.size);

}  // namespace

// There is nothing to read or change through a parameter request, so the request goes straight to
// the shared stub and its result is returned.
std::uint8_t FbSelv1Para(ParamRequest* request, std::uint16_t* out) { return BlockNoParaStub(request, out); }

void FbSelv1Calc() {
  const auto pins = BlockPins<Template>::Of(CurrentBlock);
  // "d 1" weighs 2 and "d 2" weighs 1, giving 0..3.
  const int s = SelectByTwo(pins.DigitalInput(1), pins.DigitalInput(2));
  // Pins are numbered from 1, hence s + 1: both select inputs set give s = 3 and pass analog input
  // 4. The other three inputs are not read in that pass.
  pins.SetAnalogOutput(1, pins.AnalogInput(static_cast<unsigned>(s + 1)));
}

namespace {
const BlockTypeRegistrar Registrar(TYPE,
                                   RowFromTemplate(Template,
                                                   {.calc = FbSelv1Calc, .para = FbSelv1Para, .cost = 1, .group = 13}));
}  // namespace
