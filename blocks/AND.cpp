// AND (type 60): bitwise AND of four digital inputs.
//
// No parameters; the para answers 'i' to every code.
#include "blocks/BlockSupport.h"
#include "blocks/LogicFamily.h"

namespace {
// Combines four digital inputs bit by bit and puts out the result and its inverse. Calc keeps no
// state between passes and has no staged parameters to commit, but it relies on the start pass
// having repointed the unconnected inputs.
constexpr int TYPE = 60;
constexpr char Texts[] = "AND             ";
constexpr BlockTemplate Template{.size = 34,
                                 .type = TYPE,
                                 .A = 0,
                                 .D = 2,
                                 .I = 0,
                                 .J = 4,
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

// Unconnected inputs read 1, so that they do not force the result to 0.
void AndStartHelper(std::int16_t block) {
  const auto pins = BlockPins<Template>::Of(block);
  // An open input lets only bit 0 through: with 3 on inputs 1 and 2 and the others open, 3 & 3 & 1
  // & 1 gives 1.
  for (unsigned n = 1; n <= 4; ++n) RepointUnconnectedDigital(pins, n, UnconnectedDigitalOne);
  // Other than on a warm start, the outputs take the values of the two constant cells until the
  // first calc; a warm start leaves them unchanged.
  if (WarmStart != 1) {
    pins.SetDigitalOutput(1, ReadDigitalCell(UnconnectedDigital));
    pins.SetDigitalOutput(2, ReadDigitalCell(UnconnectedDigitalOne));
  }
}
}  // namespace

void FbAndInit() { AndStartHelper(CurrentBlock); }

std::uint8_t FbAndPara(ParamRequest* request, std::uint16_t* out) { return BlockNoParaStub(request, out); }

void FbAndCalc() {
  const std::int16_t b = CurrentBlock;
  const auto pins = BlockPins<Template>::Of(b);
  // Bitwise, not logical: inputs of 1 and 2 give 0 although both are nonzero. The cast is needed
  // because & promotes its operands to int.
  const std::uint16_t z = static_cast<std::uint16_t>(pins.DigitalInput(1) & pins.DigitalInput(2) &
                                                     pins.DigitalInput(3) & pins.DigitalInput(4));
  pins.SetDigitalOutput(1, z);
  // Derived from the same z as output 1, so both outputs belong to one reading of the inputs.
  pins.SetDigitalOutput(2, LogicInverse(z));
}

namespace {
const BlockTypeRegistrar Registrar(
    TYPE, RowFromTemplate(Template, {.calc = FbAndCalc, .init = FbAndInit, .para = FbAndPara, .cost = 1, .group = 6}));
}  // namespace
