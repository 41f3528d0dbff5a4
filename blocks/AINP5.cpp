// AINP5 (type 114, fixed block 65): the device's analog input 5.
//
// Puts channel 4's measured value out (analog output 1) with its failure flag
// (digital output 1), corrected by two points when correction is on. While
// the input's simulation bit is set, both come from the simulation record
// (code 4101), which every start pass clears.
//
// Integer configuration: input type (enumeration 30..33), fail mode 0..3,
// correction on 0/1. Float configuration: range start, range end, substitute
// value, filter time.
#include "blocks/AinpCommon.h"

namespace {
constexpr int TYPE = 114;

constexpr std::int16_t InputTypes[] = {30, 31, 32, 33};

constexpr IntParamRow IntConfigRows[] = {
    {ENUM_LIMITS, 0, nullptr, nullptr, EnumListPrevious<InputTypes>, EnumListNext<InputTypes>},
    AINP_FAIL_MODE_ROW,
    AINP_ON_OFF_ROW};
constexpr ParamDescriptor Descriptors{nullptr, AINP_FLOAT_PARAM_ROWS, IntConfigRows, AINP_FLOAT_CONFIG_ROWS};

constexpr char Texts[] = "AINP5           ";
constexpr BlockTemplate Template = AinpTemplate(TYPE, Texts, false);
static_assert(TemplateSizeWords(Template) == Template.size);
constexpr BlockNumberRange Numbers[] = {{65, 65}, {0, 0}};

void Ainp5Derive(std::int16_t block);
constexpr AinpType Ainp5{.type = TYPE,
                         .input = 5,
                         .withPage = false,
                         .isAinp1 = false,
                         .isAinp3 = false,
                         .calibrationNext = nullptr,
                         .descriptors = &Descriptors,
                         .derive = Ainp5Derive};
void Ainp5Derive(std::int16_t block) { AinpDerive<Template, Ainp5>(block); }
}  // namespace

void FbAinp5Init() { AinpInit<Template, Ainp5>(); }
void FbAinp5Calc() { AinpCalc<Template, Ainp5>(); }
std::uint8_t FbAinp5Para(ParamRequest* request, std::uint16_t* out) { return AinpPara(Ainp5, request, out); }

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbAinp5Calc,
                                                                    .init = FbAinp5Init,
                                                                    .para = FbAinp5Para,
                                                                    .descriptors = &Descriptors,
                                                                    .allowed = Numbers,
                                                                    .key = 4,
                                                                    .cost = 4,
                                                                    .group = 101}));
}  // namespace
