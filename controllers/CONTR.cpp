// CONTR (type 90): the general-purpose controller block.
//
// 10 analog inputs (X 1, X 2, X 3, Wext, OVC+, OVC-, Yp, Yhm, Yadd, Casc),
// 22 digital inputs, 8 analog outputs (Weff, X, Y, XW, W, Yout1, Yout2,
// Bl-no), 12 digital outputs, 28 float parameters (W0 .. dYopt, then one
// parameter set Xp1, Xp2, Tn, Tv, Tp1, Tp2), 1 integer parameter (W Block),
// 3 float and 13 integer configuration values, 2 texts; 21 persistent words
// (ControllerRetained) and 668 private words. Block numbers 100..450.
#include "controllers/ControllerBlock.h"
#include "controllers/ControllerBlockCalc.h"
#include "controllers/ControllerRows.h"
#include "runtime/display/pages/BlockPages.h"

namespace {

// The first 22 values are the shared parameters W0 to dYopt, the last six the parameter set: Xp1
// and Xp2 100, Tn and Tv 10, Tp1 and Tp2 5. The parameter refresh raises Tp1 and Tp2 when they are
// below four sample times.
constexpr float FloatDefaults[28] = {0, 100, 100, -32000, -32000, -32000, 0, 1,   0.2f, 0.3f, 30, 1,  -32000, 1,
                                     0, 0,   0,   0,      100,    0,      0, 100, 100,  100,  10, 10, 5,      5};
constexpr std::int16_t IntDefaults[1] = {0};
constexpr float ConfigFloatDefaults[3] = {0.0f, 100.0f, 1.0f};
constexpr std::int16_t ConfigIntDefaults[13] = {9, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
// Two texts of sixteen characters without a separator: the first becomes the title of the display
// record, the second its unit text.
constexpr char Texts[] = "CONTR           X-UNIT          ";

// Values are kept twice, active and staged, so a float takes four words and an integer two: the 28
// float parameters fill 112 words, the 13 integer configuration values 26. The 21 retained words
// start from ControllerRetainedTemplate; the 668 private words have no start values here.
constexpr BlockTemplate Template{.size = 965,
                                 .type = CONTR_TYPE,
                                 .A = 8,
                                 .D = 12,
                                 .I = 10,
                                 .J = 22,
                                 .F = 28,
                                 .floatParams = FloatDefaults,
                                 .P = 1,
                                 .intParams = IntDefaults,
                                 .C = 3,
                                 .floatConfig = ConfigFloatDefaults,
                                 .K = 13,
                                 .intConfig = ConfigIntDefaults,
                                 .T = 2,
                                 .texts = Texts,
                                 .N = 21,
                                 .dataWords = ControllerRetainedTemplate,
                                 .M = 668};
static_assert(TemplateSizeWords(Template) == 965);

// 239 is the word that holds XDp, from which these rows take their decimals; it depends on the pin
// and parameter counts, and ControllerXdpWord checks it below. The order must be the 22 shared
// rows first, then the six of the set, as in FloatDefaults.
constexpr FloatParamRow FloatRows[28] = {CONTROLLER_SHARED_FLOAT_ROWS(239), CONTROLLER_SET_ROWS};
constexpr IntParamRow IntRows[1] = {CONTROLLER_W_BLOCK_ROW};
constexpr FloatParamRow ConfigFloatRows[3] = {CONTROLLER_CONFIG_FLOAT_ROWS(239)};
constexpr ParamDescriptor Descriptors{IntRows, FloatRows, ControllerIntConfigRows, ConfigFloatRows};

}  // namespace

static_assert(ControllerXdpWord(8, 12, 10, 22, 28, 1, 3, KC_XDP) == 239);

// What the shared controller code knows of the type; constant here, so that
// the calc is compiled with it.
constexpr ControllerTypeLayout ContrLayout = ctl_block::ContrFamilyLayout({.type = CONTR_TYPE,
                                                                           .sets = 1,
                                                                           .floatCount = Template.F,
                                                                           .intCount = Template.P,
                                                                           .wBlockParam = 1,
                                                                           .poptParam = 0,
                                                                           .cascInput = 10,
                                                                           .parNoInput = 0,
                                                                           .blNoOutput = 8,
                                                                           .parNoOutput = 0,
                                                                           .xdpWord = 239});

// ControllerBlockInit compares the address of the layout with the one found for the block and
// returns when they differ, so this must be the object that LayoutRow registers.
void FbContrInit() { ControllerBlockInit(ContrLayout); }
void FbContrCalc() { ctl_block::ControllerBlockCalc<Template, ContrLayout>(); }
std::uint8_t FbContrPara(ParamRequest* request, std::uint16_t* out) {
  return ControllerBlockPara(ContrLayout, request, out);
}

namespace {
const BlockTypeRegistrar Registrar(CONTR_TYPE, RowFromTemplate(Template, {.calc = FbContrCalc,
                                                                          .init = FbContrInit,
                                                                          .para = FbContrPara,
                                                                          .descriptors = &Descriptors,
                                                                          .cost = 70,
                                                                          .group = 23,
                                                                          .role = TYPE_ROLE_CONTROLLER}));
const BlockPageRegistrar PageRow({CONTR_TYPE, 1, ContrEntryTable, &ControllerPageBuild, &ControllerPageDraw, nullptr,
                                  nullptr, nullptr, PAGE_PLAIN});
// A second page for the same block type goes under a type number shifted by SECONDARY_PAGE_TYPE,
// so that it does not take the place of the main page.
const BlockPageRegistrar SecondaryPageRow({CONTR_TYPE + SECONDARY_PAGE_TYPE, 7, ContrSecondaryTable,
                                           &ControllerSecondaryBuild, &ContrSecondaryDraw, nullptr, nullptr, nullptr,
                                           PAGE_PLAIN});
// Makes the layout known by type number, which is how code that has only a block number gets to
// it.
const ControllerLayoutRegistrar LayoutRow(ContrLayout);
}  // namespace
