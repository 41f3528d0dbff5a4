// AINP3 (type 112, fixed block 63): the device's analog input 3.
//
// Puts channel 2's measured value out (analog output 1) with its failure flag
// (digital output 1), corrected by two points when correction is on. While
// the input's simulation bit is set, both come from the simulation record
// (code 4101), which every start pass clears. An input type of 50 or more
// sets the channel up as a 0..20 mA transmitter of -50..1300.
//
// Integer configuration: input type (enumeration 30, 31, or only 50 on a unit
// with the transmitter input), fail mode 0..3, correction on 0/1. Float
// configuration: range start, range end, substitute value, filter time.
#include <iterator>

#include "blocks/AinpCommon.h"
#include "runtime/engine/NvImage.h"

namespace {
constexpr int TYPE = 112;

// A unit whose option code has "2" as its fourth character measures input 3
// with a fixed transmitter: only type 50 is offered there.
bool TransmitterUnit() { return NvImage[NV_OPTION_MODULE_C] == '2'; }
constexpr std::int16_t NormalTypes[] = {30, 31};
constexpr std::int16_t TransmitterTypes[] = {50};
std::int16_t InputTypePrevious(std::int16_t, std::int16_t value) {
  if (TransmitterUnit()) return EnumWalkPrevious(TransmitterTypes, std::size(TransmitterTypes), value);
  return EnumWalkPrevious(NormalTypes, std::size(NormalTypes), value);
}
std::int16_t InputTypeNext(std::int16_t, std::int16_t value) {
  if (TransmitterUnit()) return EnumWalkNext(TransmitterTypes, std::size(TransmitterTypes), value);
  return EnumWalkNext(NormalTypes, std::size(NormalTypes), value);
}

constexpr IntParamRow IntConfigRows[] = {
    {ENUM_LIMITS, 0, nullptr, nullptr, InputTypePrevious, InputTypeNext}, AINP_FAIL_MODE_ROW, AINP_ON_OFF_ROW};
constexpr ParamDescriptor Descriptors{nullptr, AINP_FLOAT_PARAM_ROWS, IntConfigRows, AINP_FLOAT_CONFIG_ROWS};

constexpr char Texts[] = "AINP3           ";
constexpr BlockTemplate Template = AinpTemplate(TYPE, Texts, false);
static_assert(TemplateSizeWords(Template) == Template.size);
constexpr BlockNumberRange Numbers[] = {{63, 63}, {0, 0}};

void Ainp3Derive(std::int16_t block);
constexpr AinpType Ainp3{.type = TYPE,
                         .input = 3,
                         .withPage = false,
                         .isAinp1 = false,
                         .isAinp3 = true,
                         .calibrationNext = nullptr,
                         .descriptors = &Descriptors,
                         .derive = Ainp3Derive};
void Ainp3Derive(std::int16_t block) { AinpDerive<Template, Ainp3>(block); }
}  // namespace

void FbAinp3Init() { AinpInit<Template, Ainp3>(); }
void FbAinp3Calc() { AinpCalc<Template, Ainp3>(); }
std::uint8_t FbAinp3Para(ParamRequest* request, std::uint16_t* out) { return AinpPara(Ainp3, request, out); }

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbAinp3Calc,
                                                                    .init = FbAinp3Init,
                                                                    .para = FbAinp3Para,
                                                                    .descriptors = &Descriptors,
                                                                    .allowed = Numbers,
                                                                    .key = 2,
                                                                    .cost = 4,
                                                                    .group = 101}));
}  // namespace
