// APROGD (type 25): ten program segments of time ("Tp 1" .. "Tp 10") and end
// setpoint ("Wp 1" .. "Wp 10") for APROG. One analog input and output
// ("DBlock"), 20 float parameters, one text; 13 private words
// (ProgramDataLink). Block numbers 100..450.
#include "controllers/ProgramData.h"
#include "runtime/engine/BlockPins.h"

namespace {
constexpr char Texts[] = "APROGD          ";
// Neither bound function depends on the segment, only on the block, so this single row serves all
// ten times.
constexpr FloatParamRow TimeRow{-32000.0f, -31001.0f, &ProgTimeMin, &ProgTimeMax, 1};
constexpr FloatParamRow SetpointRow{-29999.0f, 999999.0f, nullptr, nullptr, 3};
// Parameter 2n - 1 is the time of segment n and 2n its setpoint, so segment 4 uses 7 and 8. The
// position in this table fixes which limits a parameter gets.
constexpr FloatParamRow FloatRows[20] = {
    TimeRow, SetpointRow, TimeRow, SetpointRow, TimeRow, SetpointRow, TimeRow, SetpointRow, TimeRow, SetpointRow,
    TimeRow, SetpointRow, TimeRow, SetpointRow, TimeRow, SetpointRow, TimeRow, SetpointRow, TimeRow, SetpointRow};
// No integer parameters and no configuration, hence the three null tables.
constexpr ParamDescriptor Descriptors{nullptr, FloatRows, nullptr, nullptr};

// The null stands for the missing integer defaults, in line with the null integer rows above.
constexpr BlockTemplate Template = ProgDataTemplate(APROGD_TYPE, Texts, nullptr, 13);
static_assert(TemplateSizeWords(Template) == Template.size);
}  // namespace

// Runs the derivation once at the start; the cycle hands the same function to ProgDataCalc.
void FbAprogdInit() { ProgDataDerive(CurrentBlock); }
void FbAprogdCalc() {
  const std::int16_t b = CurrentBlock;
  ProgDataCalc(b, BlockPins<Template>::Of(b).View(), ProgDataDerive);
}
std::uint8_t FbAprogdPara(ParamRequest* request, std::uint16_t* out) { return ProgDataPara(APROGD_TYPE, request, out); }

namespace {
const BlockTypeRegistrar Registrar(APROGD_TYPE, RowFromTemplate(Template, {.calc = FbAprogdCalc,
                                                                           .init = FbAprogdInit,
                                                                           .para = FbAprogdPara,
                                                                           .descriptors = &Descriptors,
                                                                           .cost = 3,
                                                                           .group = 22}));
}  // namespace
