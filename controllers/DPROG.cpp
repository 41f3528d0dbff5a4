// DPROG (type 27): digital program generator.
//
// 4 analog inputs ("PSet", "DBlock", "ProgNo", "SlavNo"), 8 digital inputs
// ("hide", "lock", "run", "reset", "preset", "p-show", "halt", "manfree"),
// 7 analog outputs ("TNetto", "TBrutt", "TRest", "SegNo", "ProgNo", "SegRes",
// "Bl-no"), 12 digital outputs ("run", "reset", "end", "fkey", "do1" ..
// "do6", "preset", "manual"); float parameter "D 0"; integer parameters
// "PMode", "RecMax"; integer configuration "PwrUp" (0 or 2), "PEnd", "Turbo",
// "FKey"; one text; 346 private words laid out as ProgramGenerator.h says.
// Block numbers 100..450.
#include "controllers/ProgramGenerator.h"
#include "runtime/engine/BlockPins.h"

#include "runtime/engine/NvImage.h"
#include "runtime/device/SystemBlock.h"
#include "runtime/display/pages/BlockPages.h"

namespace {
// Defaults must lie inside the rows below: the 0.0 here is the lower limit of FloatRows, 99 is the
// upper limit of the second IntRows entry, and the zeros are accepted by ConfigRows.
constexpr float FloatDefaults[1] = {0.0f};
constexpr std::int16_t IntDefaults[2] = {1, 99};
constexpr std::int16_t ConfigDefaults[4] = {0, 0, 0, 0};
// Padded with blanks to 16 characters; a template with two texts, such as DUROV's, puts two such
// fields one after the other in one string.
constexpr char Texts[] = "DPROG           ";

// The default arrays are handed over as plain pointers, so their lengths are lost. Each count must
// therefore be kept equal to the length of its array by hand: one float, two integers, four
// configuration values. A count that is too large would read past the end of its array.
constexpr BlockTemplate Template{.size = 436,
                                 .type = DPROG_TYPE,
                                 .A = 7,
                                 .D = 12,
                                 .I = 4,
                                 .J = 8,
                                 .F = 1,
                                 .floatParams = FloatDefaults,
                                 .P = 2,
                                 .intParams = IntDefaults,
                                 .C = 0,
                                 .floatConfig = nullptr,
                                 .K = 4,
                                 .intConfig = ConfigDefaults,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 346};
// The total of 436 words is written by hand. Changing a pin, parameter, text or private word count
// changes the computed size, and the build stops here until the number is updated.
static_assert(TemplateSizeWords(Template) == Template.size);
}  // namespace

// "PwrUp" offers 0 and 2 (continue by the clock) — 2 only on a device with
// the real-time clock for the pages; the access accepts 0 and 2.
std::int16_t DprogPwrUpMin(std::int16_t) { return 0; }
// Without the clock option the highest value equals the lowest, so 0 is all that is left to
// choose.
std::int16_t DprogPwrUpMax(std::int16_t) { return (NvImage[NV_OPTION_BITS] & OPTION_RTC) ? 2 : 0; }
// Steps over 1, which is not a choice: from 0 the next value is 2, and 2 stays at 2. The clock
// option is not looked at here; DprogPwrUpMax alone depends on it.
std::int16_t DprogPwrUpNext(std::int16_t, std::int16_t v) { return v < 0 ? 0 : 2; }
// The counterpart downwards: 2 goes to 0, 0 stays at 0, and a value above the range, such as 5,
// comes back to 2.
std::int16_t DprogPwrUpPrev(std::int16_t, std::int16_t v) { return v > 2 ? 2 : 0; }

namespace {
// The step functions stand in the order previous, next. Both have the same signature, so swapping
// them would compile and merely reverse the stepping.
constexpr IntParamRow PwrUpRow{ENUM_LIMITS, 2, &DprogPwrUpMin, &DprogPwrUpMax, &DprogPwrUpPrev, &DprogPwrUpNext};
}  // namespace

// Uses the same row as the first configuration entry, so a check made through this function and
// one made through the descriptors follow one rule.
bool DprogPwrUpCheck(std::int16_t block, std::int16_t value) { return CheckIntLimits(value, PwrUpRow, block); }

namespace {
// The same limits as the pattern rows of DPROGD, so the start pattern "D 0" and the segment
// patterns accept the same range. ProgPatternMax supplies the upper limit for the block at hand.
constexpr FloatParamRow FloatRows[1] = {{0.0f, PATTERN_ROW_MAX, nullptr, &ProgPatternMax, 0}};
// In parameter order: "PMode" is 0 or 1, "RecMax" 1 to 99.
constexpr IntParamRow IntRows[2] = {{0, 1, nullptr, nullptr, nullptr, nullptr},
                                    {1, 99, nullptr, nullptr, nullptr, nullptr}};
// In configuration order: "PwrUp", "PEnd", "Turbo", "FKey". The position is the index, so a new
// entry in the middle would shift the limits of those after it.
constexpr IntParamRow ConfigRows[4] = {PwrUpRow,
                                       {0, 2, nullptr, nullptr, nullptr, nullptr},
                                       {0, 1, nullptr, nullptr, nullptr, nullptr},
                                       {0, 2, nullptr, nullptr, nullptr, nullptr}};
// The order is integer parameters, float parameters, integer configuration, float configuration.
// The last is null because this type has no float configuration values.
constexpr ParamDescriptor Descriptors{IntRows, FloatRows, ConfigRows, nullptr};
}  // namespace

// The index counts from 0, unlike pPMode = 1 and pRecMax = 2 in DprogKind. An index of -1 or 2 is
// refused before IntRows is read, so the order of the conditions matters.
bool DprogCheckIntLimits(std::int16_t block, int index, std::int16_t value) {
  return index >= 0 && index < 2 && CheckIntLimits(value, IntRows[index], block);
}

// Tells the shared program generator code where DPROG keeps its things. Pins and parameters count
// from 1 and 0 marks one that DPROG lacks, such as aiXVal or fW100; in the work and private
// layouts 0 is a real offset, so there -1 marks a missing field. Offsets are in bytes. doPattern
// is the first of six outputs in a row: "do1" to "do6" are 5 to 10, which is why "preset" follows
// at 11.
const ProgramKind DprogKind{.type = DPROG_TYPE,
                            .dataTypeA = DPROGD_TYPE,
                            .dataTypeB = -1,
                            .analog = false,
                            .aiPSet = 1,
                            .aiDBlock = 2,
                            .aiProgNo = 3,
                            .aiXVal = 0,
                            .aiSlavNo = 4,
                            .diHide = 1,
                            .diLock = 2,
                            .diRun = 3,
                            .diReset = 4,
                            .diPreset = 5,
                            .diSearch = 0,
                            .diPShow = 6,
                            .diHalt = 7,
                            .diManfree = 8,
                            .aoWp = 0,
                            .aoTNetto = 1,
                            .aoTBrutt = 2,
                            .aoTRest = 3,
                            .aoSegNo = 4,
                            .aoWEnd = 0,
                            .aoProgNo = 5,
                            .aoSegRes = 6,
                            .aoBlNo = 7,
                            .doRun = 1,
                            .doReset = 2,
                            .doEnd = 3,
                            .doFkey = 4,
                            .doPreset = 11,
                            .doManual = 12,
                            .doPattern = 5,
                            .fStart = 1,
                            .fW0 = 0,
                            .fW100 = 0,
                            .pWMode = 0,
                            .pPMode = 1,
                            .pTPrio = 0,
                            .pDp = 0,
                            .pRecMax = 2,
                            .pSMode = 0,
                            .work = {.value = 0,
                                     .state = 4,
                                     .timeStep = 6,
                                     .segElapsed = 10,
                                     .segDuration = 14,
                                     .segTicks = 18,
                                     .netTotal = 22,
                                     .lastSegment = 26,
                                     .clock = 28,
                                     .rampStart = -1,
                                     .rampDelta = -1,
                                     .rampDuration = -1,
                                     .rampElapsed = -1,
                                     .rampTicks = -1,
                                     .savedState = 42,
                                     .segment = 44,
                                     .segStartTime = 46,
                                     .grossTicks = 50,
                                     .grossUnits = 52,
                                     .status = 56,
                                     .dataBlock = 58,
                                     .startDelay = 60,
                                     .size = 62},
                            .priv = {.record0 = 196,
                                     .currentRef = 320,
                                     .doneIndex = 324,
                                     .runCommand = 326,
                                     .resetCommand = 328,
                                     .presetValue = 330,
                                     .presetRequest = 334,
                                     .operatorProgram = 336,
                                     .searchCommand = -1,
                                     .prevFkeyState = 340,
                                     .startDelay = -1,
                                     .searchStarted = -1,
                                     .searchSlope = -1,
                                     .searchDirection = -1,
                                     .prevSearchInput = -1,
                                     .masterBlock = 342,
                                     .selectorBlocks = 344,
                                     .textBlocks = 410,
                                     .deepestRef = 460,
                                     .programBlockList = 464,
                                     .progNoFromInput = 666,
                                     .timeStep = -1,
                                     .size = 668},
                            .prevCommand = &DprogPrevCommand,
                            .nextCommand = &DprogNextCommand};

// Two work records of 62 bytes start at 196 and 258 and end at 320, where currentRef begins. The
// selector table fills 344 to 410 and the text table 410 to 460, in entries of two bytes. A change
// to a slot count moves every offset behind it.
static_assert(196 + 2 * 62 == 320 && 344 + 2 * SELECTOR_SLOTS == 410 && 410 + 2 * TEXT_SLOTS == 460);
// The program list runs from 464 to 666, which is 101 entries of two bytes, and progNoFromInput
// takes the last two bytes.
static_assert(464 + 2 * PROGRAM_LIST_SLOTS == 666 && 666 + 2 == 668);
// The layout counts bytes and the template counts words: 346 words are 692 bytes, so 24 bytes
// remain beyond the 668 in use.
static_assert(668 <= 2 * 346, "DPROG private layout fits its 346 words");

void FbDprogInit() { ProgramGeneratorInit(DprogKind, CurrentBlock); }
// The block number is read once, so that the number passed on and the pins looked up with it
// belong to the same block. The pin positions come from Template at compile time and must match
// the numbers in DprogKind.
void FbDprogCalc() {
  const std::int16_t b = CurrentBlock;
  ProgramGeneratorCalc(DprogKind, b, BlockPins<Template>::Of(b).View());
}
// Does not use CurrentBlock, unlike the two functions above; the shared code has just the request
// to go by.
std::uint8_t FbDprogPara(ParamRequest* request, std::uint16_t* out) {
  return ProgramGeneratorPara(DprogKind, request, out);
}

namespace {
// These three objects register the type during static initialisation. Nothing here calls them, so
// removing one compiles without complaint.
const BlockTypeRegistrar Registrar(DPROG_TYPE, RowFromTemplate(Template, {.calc = FbDprogCalc,
                                                                          .init = FbDprogInit,
                                                                          .para = FbDprogPara,
                                                                          .descriptors = &Descriptors,
                                                                          .cost = 30,
                                                                          .group = 22,
                                                                          .role = TYPE_ROLE_PROGRAM_GENERATOR}));
const BlockPageRegistrar PageRow({DPROG_TYPE, 2, ProgramEntryTable, &ProgramPageBuild, &ProgramPageDraw, nullptr,
                                  nullptr, nullptr, PAGE_PROGRAM});
// Must stay below DprogKind: objects in one source file are initialised in the order of their
// definition.
const ProgramKindRegistrar KindRow(DprogKind);
}  // namespace
