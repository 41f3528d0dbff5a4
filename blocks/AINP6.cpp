// AINP6 (type 115, fixed block 66): the device's analog input 6.
//
// As AINP1 on channel 5, with the input types 30, 31 and 40 (a potentiometer
// of up to 1000 ohms on this input) and without unit or cold junction; only
// type 40 can be calibrated, from Quit straight to Set 0%. A calibrated range
// reaches the channel and the page's range items at the next start pass.
//
// Integer configuration: input type (enumeration 30, 31, 40), fail mode 0..3,
// correction on 0/1. Float configuration: range start, range end, substitute
// value, filter time.
#include "blocks/AinpCommon.h"
#include "runtime/display/pages/BlockPages.h"

namespace {
constexpr int TYPE = 115;

constexpr std::int16_t InputTypes[] = {30, 31, 40};

constexpr IntParamRow IntConfigRows[] = {
    {ENUM_LIMITS, 0, nullptr, nullptr, EnumListPrevious<InputTypes>, EnumListNext<InputTypes>},
    AINP_FAIL_MODE_ROW,
    AINP_ON_OFF_ROW};
constexpr ParamDescriptor Descriptors{nullptr, AINP_FLOAT_PARAM_ROWS, IntConfigRows, AINP_FLOAT_CONFIG_ROWS};

constexpr char Texts[] = "AINP6           ";
constexpr BlockTemplate Template = AinpTemplate(TYPE, Texts, true);
static_assert(TemplateSizeWords(Template) == Template.size);
constexpr BlockNumberRange Numbers[] = {{66, 66}, {0, 0}};

void Ainp6Derive(std::int16_t block);
constexpr AinpType Ainp6{.type = TYPE,
                         .input = 6,
                         .withPage = true,
                         .isAinp1 = false,
                         .isAinp3 = false,
                         .calibrationNext = AinpStartEndCalibrationNext,
                         .descriptors = &Descriptors,
                         .derive = Ainp6Derive};
void Ainp6Derive(std::int16_t block) { AinpDerive<Template, Ainp6>(block); }
}  // namespace

void FbAinp6Init() { AinpInit<Template, Ainp6>(); }
void FbAinp6Calc() { AinpCalc<Template, Ainp6>(); }
std::uint8_t FbAinp6Para(ParamRequest* request, std::uint16_t* out) { return AinpPara(Ainp6, request, out); }

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbAinp6Calc,
                                                                    .init = FbAinp6Init,
                                                                    .para = FbAinp6Para,
                                                                    .descriptors = &Descriptors,
                                                                    .allowed = Numbers,
                                                                    .key = 5,
                                                                    .cost = 8,
                                                                    .group = 101}));
const BlockPageRegistrar PageRow({TYPE, 7, AinpEntryTable, &InputPageBuild, &InputPageDraw, nullptr, nullptr, nullptr,
                                  PAGE_CALIBRATION});
}  // namespace
