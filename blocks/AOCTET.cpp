// AOCTET (type 2): packs four octets into a number and unpacks a number into
// four octets.
//
// Integer configuration "Ioct" (packing of "Ioct1".."Ioct4" into "Y 1") and
// "Ooct" (unpacking of "X 1" into "Ooct1".."Ooct4"): 0 Uint8, 1 Int8,
// 2 Uint16, 3 Int16, 4 Uint32, 5 Int32, 6 Float. The outputs are not touched
// by a start.
#include "blocks/BlockSupport.h"
#include "blocks/ConversionFamily.h"

namespace {
constexpr int TYPE = 2;
constexpr std::int16_t IntConfigDefaults[2] = {0, 0};
constexpr char Texts[] = "AOCTET          ";
constexpr IntParamRow IntConfigRows[2] = {{0, 6, nullptr, nullptr, nullptr, nullptr},
                                          {0, 6, nullptr, nullptr, nullptr, nullptr}};
constexpr ParamDescriptor Descriptors{nullptr, nullptr, IntConfigRows, nullptr};
constexpr BlockTemplate Template{.size = 48,
                                 .type = TYPE,
                                 .A = 5,
                                 .D = 0,
                                 .I = 5,
                                 .J = 0,
                                 .F = 0,
                                 .floatParams = nullptr,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = 0,
                                 .floatConfig = nullptr,
                                 .K = 2,
                                 .intConfig = IntConfigDefaults,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 0};
static_assert(TemplateSizeWords(Template) == Template.size);

void AoctetStartHelper(std::int16_t block) { TakeOverNewConfig(block); }
}  // namespace

void FbAoctetInit() { AoctetStartHelper(CurrentBlock); }

void FbAoctetCalc() {
  const auto pins = BlockPins<Template>::Of(CurrentBlock);
  float octets[4];
  for (unsigned n = 0; n < 4; ++n) octets[n] = pins.AnalogInput(n + 1);
  pins.SetAnalogOutput(1, AoctetPack(pins.IntConfig(1), octets, pins.AnalogOutput(1)));
  AoctetUnpack(pins.IntConfig(2), pins.AnalogInput(5), octets);
  for (unsigned n = 0; n < 4; ++n) pins.SetAnalogOutput(n + 2, octets[n]);
}

namespace {
const BlockTypeRegistrar Registrar(
    TYPE,
    RowFromTemplate(Template,
                    {.calc = FbAoctetCalc, .init = FbAoctetInit, .descriptors = &Descriptors, .cost = 10, .group = 9}));
}  // namespace
