// AINP1 (type 110, fixed block 61): the device's analog input 1.
//
// Puts channel 0's measured value out (analog output 1) with its failure flag
// (digital output 1), corrected by two points when correction is on; an input
// type 40 (potentiometer) is shown in percent of the range. Input types 25, 26
// and 40 can be calibrated: the analog input page or codes 500/501 take the
// current value as range start or end and store it at once. Digital outputs
// 2..4 carry the page's manual toggle and its increase / decrease pulses;
// digital inputs 1 and 2 lock and close the page; analog input 1 is the value
// the page shows as Y.
//
// Integer configuration: input type (enumeration 0..9, 20, 21, 25, 26, 30..33,
// 40, 45, 46), fail mode 0..3, correction on 0/1, unit 1 C / 2 F, cold
// junction 1 internal / 2 external. Float configuration: range start, range
// end, substitute value, filter time, external cold-junction temperature.
#include <iterator>

#include "blocks/AinpCommon.h"
#include "runtime/display/pages/BlockPages.h"

namespace {
constexpr int TYPE = 110;

constexpr std::int16_t InputTypes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 20, 21, 25, 26, 30, 31, 32, 33, 40, 45, 46};
std::int16_t InputTypePrevious(std::int16_t, std::int16_t value) {
  return EnumWalkPrevious(InputTypes, std::size(InputTypes), value);
}
std::int16_t InputTypeNext(std::int16_t, std::int16_t value) {
  return EnumWalkNext(InputTypes, std::size(InputTypes), value);
}

// From Quit or Set Dif the potentiometer goes on to Set 0% (it has no
// difference to set); the resistance thermometers offer Set Dif first.
std::int16_t CalibrationNext(std::int16_t block, std::int16_t value) {
  switch (value) {
    case CAL_IDLE:
    case CAL_SET_DIFFERENCE:
      return static_cast<std::uint16_t>(GetIntConfig(block, 1)) == ainp::kPotentiometer ? CAL_SET_START
                                                                                        : CAL_SET_DIFFERENCE;
    case CAL_SET_START:
    case CAL_SET_END: return CAL_SET_END;
    default: return CAL_IDLE;
  }
}

constexpr IntParamRow IntConfigRows[] = {{ENUM_LIMITS, 0, nullptr, nullptr, InputTypePrevious, InputTypeNext},
                                         AINP_FAIL_MODE_ROW,
                                         AINP_ON_OFF_ROW,
                                         AINP_ONE_TWO_ROW,
                                         AINP_ONE_TWO_ROW};
constexpr ParamDescriptor Descriptors{nullptr, AINP_FLOAT_PARAM_ROWS, IntConfigRows, AINP_FLOAT_CONFIG_ROWS};

constexpr char Texts[] = "AINP1           ";
constexpr BlockTemplate Template{.size = 153,
                                 .type = TYPE,
                                 .A = 1,
                                 .D = 4,
                                 .I = 1,
                                 .J = 2,
                                 .F = 4,
                                 .floatParams = AINP_FLOAT_DEFAULTS,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = 5,
                                 .floatConfig = AINP_FLOAT_CONFIG_DEFAULTS,
                                 .K = 5,
                                 .intConfig = AINP_INT_CONFIG_DEFAULTS,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = ainp::kPageM};
static_assert(TemplateSizeWords(Template) == Template.size);
constexpr BlockNumberRange Numbers[] = {{61, 61}, {0, 0}};

void Ainp1Derive(std::int16_t block);
constexpr AinpType Ainp1{.type = TYPE,
                         .input = 1,
                         .withPage = true,
                         .isAinp1 = true,
                         .isAinp3 = false,
                         .calibrationNext = CalibrationNext,
                         .descriptors = &Descriptors,
                         .derive = Ainp1Derive};
void Ainp1Derive(std::int16_t block) { AinpDerive<Template, Ainp1>(block); }
}  // namespace

void FbAinp1Init() { AinpInit<Template, Ainp1>(); }
void FbAinp1Calc() { AinpCalc<Template, Ainp1>(); }
std::uint8_t FbAinp1Para(ParamRequest* request, std::uint16_t* out) { return AinpPara(Ainp1, request, out); }

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbAinp1Calc,
                                                                    .init = FbAinp1Init,
                                                                    .para = FbAinp1Para,
                                                                    .descriptors = &Descriptors,
                                                                    .allowed = Numbers,
                                                                    .key = 1,
                                                                    .cost = 8,
                                                                    .group = 101}));
const BlockPageRegistrar PageRow({TYPE, 7, AinpEntryTable, &InputPageBuild, &InputPageDraw, nullptr, nullptr, nullptr,
                                  PAGE_CALIBRATION});
}  // namespace
