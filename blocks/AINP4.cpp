// AINP4 (type 113, fixed block 64): the device's analog input 4.
//
// Puts channel 3's measured value out (analog output 1) with its failure flag
// (digital output 1), corrected by two points when correction is on. While
// the input's simulation bit is set, both come from the simulation record
// (code 4101), which every start pass clears.
//
// Integer configuration: input type (enumeration 30, 31), fail mode 0..3,
// correction on 0/1. Float configuration: range start, range end, substitute
// value, filter time.
#include "blocks/AinpCommon.h"

namespace {
constexpr int TYPE = 113;

constexpr std::int16_t InputTypes[] = {30, 31};

constexpr IntParamRow IntConfigRows[] = {
    {ENUM_LIMITS, 0, nullptr, nullptr, EnumListPrevious<InputTypes>, EnumListNext<InputTypes>},
    AINP_FAIL_MODE_ROW,
    AINP_ON_OFF_ROW};
constexpr ParamDescriptor Descriptors{nullptr, AINP_FLOAT_PARAM_ROWS, IntConfigRows, AINP_FLOAT_CONFIG_ROWS};

constexpr char Texts[] = "AINP4           ";
constexpr BlockTemplate Template = AinpTemplate(TYPE, Texts, false);
static_assert(TemplateSizeWords(Template) == Template.size);
constexpr BlockNumberRange Numbers[] = {{64, 64}, {0, 0}};

void Ainp4Derive(std::int16_t block);
constexpr AinpType Ainp4{.type = TYPE,
                         .input = 4,
                         .withPage = false,
                         .isAinp1 = false,
                         .isAinp3 = false,
                         .calibrationNext = nullptr,
                         .descriptors = &Descriptors,
                         .derive = Ainp4Derive};
void Ainp4Derive(std::int16_t block) { AinpDerive<Template, Ainp4>(block); }
}  // namespace

void FbAinp4Init() { AinpInit<Template, Ainp4>(); }
void FbAinp4Calc() { AinpCalc<Template, Ainp4>(); }
std::uint8_t FbAinp4Para(ParamRequest* request, std::uint16_t* out) { return AinpPara(Ainp4, request, out); }

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbAinp4Calc,
                                                                    .init = FbAinp4Init,
                                                                    .para = FbAinp4Para,
                                                                    .descriptors = &Descriptors,
                                                                    .allowed = Numbers,
                                                                    .key = 3,
                                                                    .cost = 4,
                                                                    .group = 101}));
}  // namespace
