// DPROGD (type 28): ten program segments of time ("Tp 1" .. "Tp 10") and
// output pattern ("D 1" .. "D 10") for DPROG. One analog input and output
// ("DBlock"), 20 float parameters, one text; 8 private words (the first seven
// fields of ProgramDataLink: the follower is read from the input). Block
// numbers 100..450.
#include "controllers/ProgramData.h"
#include "runtime/engine/BlockPins.h"

namespace {
constexpr char Texts[] = "DPROGD          ";
constexpr FloatParamRow TimeRow{-32000.0f, -31001.0f, &ProgTimeMin, &ProgTimeMax, 1};
constexpr FloatParamRow PatternRow{0.0f, PATTERN_ROW_MAX, nullptr, &ProgPatternMax, 0};
constexpr FloatParamRow FloatRows[20] = {
    TimeRow, PatternRow, TimeRow, PatternRow, TimeRow, PatternRow, TimeRow, PatternRow, TimeRow, PatternRow,
    TimeRow, PatternRow, TimeRow, PatternRow, TimeRow, PatternRow, TimeRow, PatternRow, TimeRow, PatternRow};
constexpr ParamDescriptor Descriptors{nullptr, FloatRows, nullptr, nullptr};

constexpr BlockTemplate Template = ProgDataTemplate(DPROGD_TYPE, Texts, nullptr, 8);
static_assert(TemplateSizeWords(Template) == Template.size);
}  // namespace

void FbDprogdInit() { ProgDataDerive(CurrentBlock); }
void FbDprogdCalc() {
  const std::int16_t b = CurrentBlock;
  ProgDataCalc(b, BlockPins<Template>::Of(b).View(), ProgDataDerive);
}
std::uint8_t FbDprogdPara(ParamRequest* request, std::uint16_t* out) { return ProgDataPara(DPROGD_TYPE, request, out); }

namespace {
const BlockTypeRegistrar Registrar(DPROGD_TYPE, RowFromTemplate(Template, {.calc = FbDprogdCalc,
                                                                           .init = FbDprogdInit,
                                                                           .para = FbDprogdPara,
                                                                           .descriptors = &Descriptors,
                                                                           .cost = 3,
                                                                           .group = 22}));
}  // namespace
