// APROG (type 24): analog program generator.
//
// 5 analog inputs ("PSet", "DBlock", "ProgNo", "XVal", "SlavNo"), 9 digital
// inputs ("hide", "lock", "run", "reset", "preset", "search", "p-show",
// "halt", "manfree"), 9 analog outputs ("Wp", "TNetto", "TBrutt", "TRest",
// "SegNo", "WEnd", "ProgNo", "SegRes", "Bl-no"), 6 digital outputs ("run",
// "reset", "end", "fkey", "preset", "manual"); float parameters "Wp 0", "W0",
// "W100" (shown with the decimals of "Dp", word 77); integer parameters
// "WMode", "PMode", "TPrio", "Dp", "RecMax", "SMode"; integer configuration
// "PwrUp", "PEnd", "Turbo", "FKey"; one text; 373 private words laid out as
// ProgramGenerator.h says. Block numbers 100..450.
#include "controllers/ProgramGenerator.h"

#include "blocks/BlockSupport.h"
#include "runtime/engine/BlockPins.h"
#include "runtime/display/pages/BlockPages.h"

namespace {
// In parameter order Wp 0, W0, W100. The two limits start at the ends of the range the rows allow,
// so they do not narrow the choice of Wp 0 until someone sets them.
constexpr float FloatDefaults[3] = {0.0f, -29999.0f, 999999.0f};
// In the order of pWMode to pSMode below: Dp starts at 3, RecMax at 99. Each value has to lie
// inside its row in IntRows.
constexpr std::int16_t IntDefaults[6] = {0, 1, 0, 3, 99, 0};
constexpr std::int16_t ConfigDefaults[4] = {0, 0, 0, 0};
constexpr char Texts[] = "APROG           ";

// Each count must agree with the length of the array beside it, as the template holds bare
// pointers: three floats, six integers and four configuration values. C and N are 0, so their
// pointers are null.
constexpr BlockTemplate Template{.size = 481,
                                 .type = APROG_TYPE,
                                 .A = 9,
                                 .D = 6,
                                 .I = 5,
                                 .J = 9,
                                 .F = 3,
                                 .floatParams = FloatDefaults,
                                 .P = 6,
                                 .intParams = IntDefaults,
                                 .C = 0,
                                 .floatConfig = nullptr,
                                 .K = 4,
                                 .intConfig = ConfigDefaults,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 373};
static_assert(TemplateSizeWords(Template) == Template.size);

// The decimals of the setpoints: integer parameter 4 ("Dp") at word 77.
constexpr std::uint16_t DP_KIND = (18 + 4 * (9 + 5 + 9) + 2 * 6 + 8 * 3 + 2 * 4) / 2;
// Worked out in bytes: 18 ahead of the pins, 4 for each of the 23 analog outputs, analog inputs
// and digital inputs, 2 for each of 6 digital outputs, 8 for each of 3 float parameters and 2 * 4
// to reach Dp make 154, or word 77. The counts repeat those of Template by hand, so a new pin or
// float parameter has to be entered in both places.
static_assert(DP_KIND == 0x4d);
}  // namespace

// Bounds of the setpoint rows: the pending "W0" and "W100", so that a
// write-all is judged by its own new limits.
float AprogW0Bound(std::int16_t block) { return GetPendingFloatParam(block, 2); }
float AprogW100Bound(std::int16_t block) { return GetPendingFloatParam(block, 3); }
std::int16_t AprogPwrUpMax(std::int16_t) { return 2; }

namespace {
// The functions cross over so that W0 <= Wp 0 <= W100 holds: with W0 pending at 10 and W100 at 50,
// a Wp 0 of 60 is above its bound, and so is a W0 of 60. Each limit keeps one fixed end, since
// only its partner restricts it.
constexpr FloatParamRow FloatRows[3] = {{-29999.0f, 999999.0f, &AprogW0Bound, &AprogW100Bound, DP_KIND},
                                        {-29999.0f, 999999.0f, nullptr, &AprogW100Bound, DP_KIND},
                                        {-29999.0f, 999999.0f, &AprogW0Bound, nullptr, DP_KIND}};
// RecMax starts at 1, so 0 is out of range there, unlike in the other five rows.
constexpr IntParamRow IntRows[6] = {
    {0, 1, nullptr, nullptr, nullptr, nullptr},  {0, 1, nullptr, nullptr, nullptr, nullptr},
    {0, 1, nullptr, nullptr, nullptr, nullptr},  {0, 3, nullptr, nullptr, nullptr, nullptr},
    {1, 99, nullptr, nullptr, nullptr, nullptr}, {0, 2, nullptr, nullptr, nullptr, nullptr}};
constexpr IntParamRow ConfigRows[4] = {{0, 2, nullptr, &AprogPwrUpMax, nullptr, nullptr},
                                       {0, 2, nullptr, nullptr, nullptr, nullptr},
                                       {0, 1, nullptr, nullptr, nullptr, nullptr},
                                       {0, 2, nullptr, nullptr, nullptr, nullptr}};
// The order is integer parameters, float parameters, integer configuration, float configuration;
// the last is null because C is 0.
constexpr ParamDescriptor Descriptors{IntRows, FloatRows, ConfigRows, nullptr};
}  // namespace

// Tells the shared generator code where this type keeps things. Pin and parameter numbers count
// from 1, so 0 marks one the type lacks, as doPattern. Offsets in work and priv are bytes and may
// be 0, so -1 marks an absent field there: timeStep and startDelay are absent from the work record
// and stand in priv at 708 and 372. Work offsets count from the start of a record; with record0 at
// 196 and a size of 76, segDuration lies at byte 206 in the first record and at 282 in the second.
const ProgramKind AprogKind{.type = APROG_TYPE,
                            .dataTypeA = APROGD_TYPE,
                            .dataTypeB = APRGD2_TYPE,
                            .analog = true,
                            .aiPSet = 1,
                            .aiDBlock = 2,
                            .aiProgNo = 3,
                            .aiXVal = 4,
                            .aiSlavNo = 5,
                            .diHide = 1,
                            .diLock = 2,
                            .diRun = 3,
                            .diReset = 4,
                            .diPreset = 5,
                            .diSearch = 6,
                            .diPShow = 7,
                            .diHalt = 8,
                            .diManfree = 9,
                            .aoWp = 1,
                            .aoTNetto = 2,
                            .aoTBrutt = 3,
                            .aoTRest = 4,
                            .aoSegNo = 5,
                            .aoWEnd = 6,
                            .aoProgNo = 7,
                            .aoSegRes = 8,
                            .aoBlNo = 9,
                            .doRun = 1,
                            .doReset = 2,
                            .doEnd = 3,
                            .doFkey = 4,
                            .doPreset = 5,
                            .doManual = 6,
                            .doPattern = 0,
                            .fStart = 1,
                            .fW0 = 2,
                            .fW100 = 3,
                            .pWMode = 1,
                            .pPMode = 2,
                            .pTPrio = 3,
                            .pDp = 4,
                            .pRecMax = 5,
                            .pSMode = 6,
                            .work = {.value = 0,
                                     .state = 4,
                                     .timeStep = -1,
                                     .segElapsed = 6,
                                     .segDuration = 10,
                                     .segTicks = 14,
                                     .netTotal = 18,
                                     .lastSegment = 22,
                                     .clock = 24,
                                     .rampStart = 38,
                                     .rampDelta = 42,
                                     .rampDuration = 46,
                                     .rampElapsed = 50,
                                     .rampTicks = 54,
                                     .savedState = 58,
                                     .segment = 60,
                                     .segStartTime = 62,
                                     .grossTicks = 66,
                                     .grossUnits = 68,
                                     .status = 72,
                                     .dataBlock = 74,
                                     .startDelay = -1,
                                     .size = 76},
                            .priv = {.record0 = 196,
                                     .currentRef = 348,
                                     .doneIndex = 352,
                                     .runCommand = 354,
                                     .resetCommand = 356,
                                     .presetValue = 358,
                                     .presetRequest = 362,
                                     .operatorProgram = 364,
                                     .searchCommand = 368,
                                     .prevFkeyState = 370,
                                     .startDelay = 372,
                                     .searchStarted = 374,
                                     .searchSlope = 376,
                                     .searchDirection = 378,
                                     .prevSearchInput = 380,
                                     .masterBlock = 382,
                                     .selectorBlocks = 384,
                                     .textBlocks = 450,
                                     .deepestRef = 500,
                                     .programBlockList = 504,
                                     .progNoFromInput = 706,
                                     .timeStep = 708,
                                     .size = 712},
                            .prevCommand = &AprogPrevCommand,
                            .nextCommand = &AprogNextCommand};

// The program page record fills the start of the private words, so record0 can begin no earlier
// than byte 196.
static_assert(program_page::kSize == 196);
// Two work records of 76 bytes end at 348, where currentRef begins. The slot arrays hold 2-byte
// entries: 384 to 450 gives 33 selector slots and 450 to 500 gives 25 text slots. A changed slot
// count moves the offsets behind it.
static_assert(196 + 2 * 76 == 348 && 384 + 2 * SELECTOR_SLOTS == 450 && 450 + 2 * TEXT_SLOTS == 500);
// 101 list slots of 2 bytes run from 504 to 706, and the 4-byte timeStep closes the layout at 712.
static_assert(504 + 2 * PROGRAM_LIST_SLOTS == 706 && 708 + 4 == 712);
// 373 words are 746 bytes, which leaves 34 bytes spare.
static_assert(712 <= 2 * 373, "APROG private layout fits its 373 words");

void FbAprogInit() { ProgramGeneratorInit(AprogKind, CurrentBlock); }
// Reads CurrentBlock once, so that the pins viewed and the block calculated are the same.
void FbAprogCalc() {
  const std::int16_t b = CurrentBlock;
  ProgramGeneratorCalc(AprogKind, b, BlockPins<Template>::Of(b).View());
}
std::uint8_t FbAprogPara(ParamRequest* request, std::uint16_t* out) {
  return ProgramGeneratorPara(AprogKind, request, out);
}

namespace {
const BlockTypeRegistrar Registrar(APROG_TYPE, RowFromTemplate(Template, {.calc = FbAprogCalc,
                                                                          .init = FbAprogInit,
                                                                          .para = FbAprogPara,
                                                                          .descriptors = &Descriptors,
                                                                          .cost = 75,
                                                                          .group = 22,
                                                                          .role = TYPE_ROLE_PROGRAM_GENERATOR}));
const BlockPageRegistrar PageRow({APROG_TYPE, 2, ProgramEntryTable, &ProgramPageBuild, &ProgramPageDraw, nullptr,
                                  nullptr, nullptr, PAGE_PROGRAM});
// Must stay below AprogKind: objects of one source file are initialised in the order they are
// defined.
const ProgramKindRegistrar KindRow(AprogKind);
}  // namespace
