// APRGD2 (type 26): ten program segments of time or gradient ("TpGr 1" ..
// "TpGr10"), end setpoint ("Wp 1" .. "Wp 10") and segment type ("Typ 1" ..
// "Typ 10", 0..7) for APROG. One analog input and output ("DBlock"), 20 float
// and 10 integer parameters, one text; 13 private words (ProgramDataLink).
// Block numbers 100..450.
#include "controllers/ProgramData.h"
#include "runtime/engine/BlockPins.h"

namespace {
constexpr std::int16_t IntDefaults[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr char Texts[] = "APRGD2          ";
// A bound function gets only the block number, so the segment has to be built into the function
// itself; S counts from 0 and gives each segment its own instance of Aprgd2TpGrMin.
template <int S>
constexpr FloatParamRow TimeRow{-32000.0f, PROG_TIME_MAX, &Aprgd2TpGrMin<S>, nullptr, 3};
constexpr FloatParamRow SetpointRow{-29999.0f, 999999.0f, nullptr, nullptr, 3};
// Times and setpoints alternate in parameter order: segment index s has its time at float
// parameter 2s + 1 and its setpoint at 2s + 2. TimeRow<3> stands at array index 6 and so belongs
// to parameter 7, "TpGr 4".
constexpr FloatParamRow FloatRows[20] = {TimeRow<0>,  SetpointRow, TimeRow<1>,  SetpointRow, TimeRow<2>,
                                         SetpointRow, TimeRow<3>,  SetpointRow, TimeRow<4>,  SetpointRow,
                                         TimeRow<5>,  SetpointRow, TimeRow<6>,  SetpointRow, TimeRow<7>,
                                         SetpointRow, TimeRow<8>,  SetpointRow, TimeRow<9>,  SetpointRow};
constexpr IntParamRow TypeRow{0, 7, nullptr, nullptr, nullptr, nullptr};
constexpr IntParamRow IntRows[10] = {TypeRow, TypeRow, TypeRow, TypeRow, TypeRow,
                                     TypeRow, TypeRow, TypeRow, TypeRow, TypeRow};
constexpr ParamDescriptor Descriptors{IntRows, FloatRows, nullptr, nullptr};

constexpr BlockTemplate Template = ProgDataTemplate(APRGD2_TYPE, Texts, IntDefaults, 13);
// Stops the build when the size stored in the template and the size computed from its counts
// differ.
static_assert(TemplateSizeWords(Template) == Template.size);
}  // namespace

void FbAprgd2Init() { Aprgd2Derive(CurrentBlock); }
// Passes the derive function used at the start on to the shared cycle, so that start and cycle
// derive by the same rule.
void FbAprgd2Calc() {
  const std::int16_t b = CurrentBlock;
  ProgDataCalc(b, BlockPins<Template>::Of(b).View(), Aprgd2Derive);
}
std::uint8_t FbAprgd2Para(ParamRequest* request, std::uint16_t* out) { return ProgDataPara(APRGD2_TYPE, request, out); }

namespace {
const BlockTypeRegistrar Registrar(APRGD2_TYPE, RowFromTemplate(Template, {.calc = FbAprgd2Calc,
                                                                           .init = FbAprgd2Init,
                                                                           .para = FbAprgd2Para,
                                                                           .descriptors = &Descriptors,
                                                                           .cost = 3,
                                                                           .group = 22}));
}  // namespace
