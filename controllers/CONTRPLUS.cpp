// CONTR+ (type 91): the controller block with six parameter sets.
//
// CONTR with an analog input ParNo (10; Casc moves to 11), an analog output
// ParNo (8; Bl-no moves to 9), six parameter sets (float parameters 23..58,
// set s at 23 + 6 (s - 1)) and the integer parameter POpt (1250), the set
// self-tuning works on; W Block is 1251. 1091 words.
#include "controllers/ControllerBlock.h"
#include "controllers/ControllerBlockCalc.h"
#include "controllers/ControllerRows.h"
#include "runtime/display/pages/BlockPages.h"

namespace {

// In the order Xp1, Xp2, Tn, Tv, Tp1, Tp2; all six sets start alike.
constexpr float SetDefaults[6] = {100, 100, 10, 10, 5, 5};
// Fills the 58 defaults at compile time, so the six equal sets need not be written out. The array
// sits in a struct because a function cannot return a plain array.
constexpr auto MakeFloatDefaults() {
  struct Defaults {
    float v[58];
  } d{};
  // The 22 shared values are those of CONTR; the two lists have to be kept equal by hand if both
  // types are to start alike.
  constexpr float shared[22] = {0, 100,    100, -32000, -32000, -32000, 0, 1,   0.2f, 0.3f, 30,
                                1, -32000, 1,   0,      0,      0,      0, 100, 0,    0,    100};
  for (int i = 0; i < 22; ++i) d.v[i] = shared[i];
  // Index 22 + 6 s + k is zero-based: set 3 (s = 2) and Tv (k = 3) give 22 + 12 + 3 = 37, which is
  // parameter 38.
  for (int s = 0; s < 6; ++s)
    for (int k = 0; k < 6; ++k) d.v[22 + 6 * s + k] = SetDefaults[k];
  return d;
}
// A named constant with static storage, because Template keeps only a pointer to v and a temporary
// would be gone.
constexpr auto FloatDefaultsRecord = MakeFloatDefaults();
// POpt comes first and starts at set 1; W Block follows with 0. This is the order of poptParam and
// wBlockParam below.
constexpr std::int16_t IntDefaults[2] = {1, 0};
constexpr float ConfigFloatDefaults[3] = {0.0f, 100.0f, 1.0f};
constexpr std::int16_t ConfigIntDefaults[13] = {9, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
constexpr char Texts[] = "CONTR+          X-UNIT          ";

// 126 words more than CONTR: 30 further float parameters at four words give 120, one integer
// parameter at two words gives 2, and the additional analog input and output at two words each
// give 4.
constexpr BlockTemplate Template{.size = 1091,
                                 .type = CONTR_PLUS_TYPE,
                                 .A = 9,
                                 .D = 12,
                                 .I = 11,
                                 .J = 22,
                                 .F = 58,
                                 .floatParams = FloatDefaultsRecord.v,
                                 .P = 2,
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
static_assert(TemplateSizeWords(Template) == 1091);

// One shared group and six copies of the set rows, 22 + 6 * 6 = 58. A missing copy would not fail
// to compile; the remaining places would be filled with default rows.
constexpr FloatParamRow FloatRows[58] = {CONTROLLER_SHARED_FLOAT_ROWS(365),
                                         CONTROLLER_SET_ROWS,
                                         CONTROLLER_SET_ROWS,
                                         CONTROLLER_SET_ROWS,
                                         CONTROLLER_SET_ROWS,
                                         CONTROLLER_SET_ROWS,
                                         CONTROLLER_SET_ROWS};
// POpt runs from 1 to 6, one number for each set; it has to follow the number of sets in the
// layout.
constexpr IntParamRow IntRows[2] = {{1, 6, nullptr, nullptr, nullptr, nullptr}, CONTROLLER_W_BLOCK_ROW};
constexpr FloatParamRow ConfigFloatRows[3] = {CONTROLLER_CONFIG_FLOAT_ROWS(365)};
constexpr ParamDescriptor Descriptors{IntRows, FloatRows, ControllerIntConfigRows, ConfigFloatRows};

}  // namespace

// Everything this type adds lies ahead of the XDp word, so it moves by the same 126 words as the
// total: 239 + 126 = 365. The literal is repeated in the rows and the layout, which have to agree
// with it.
static_assert(ControllerXdpWord(9, 12, 11, 22, 58, 2, 3, KC_XDP) == 365);

// What the shared controller code knows of the type; constant here, so that
// the calc is compiled with it.
constexpr ControllerTypeLayout ContrPlusLayout = ctl_block::ContrFamilyLayout({.type = CONTR_PLUS_TYPE,
                                                                               .sets = 6,
                                                                               .floatCount = Template.F,
                                                                               .intCount = Template.P,
                                                                               .wBlockParam = 2,
                                                                               .poptParam = 1,
                                                                               .cascInput = 11,
                                                                               .parNoInput = 10,
                                                                               .blNoOutput = 9,
                                                                               .parNoOutput = 8,
                                                                               .xdpWord = 365});

void FbContrPlusInit() { ControllerBlockInit(ContrPlusLayout); }
void FbContrPlusCalc() { ctl_block::ControllerBlockCalc<Template, ContrPlusLayout>(); }
std::uint8_t FbContrPlusPara(ParamRequest* request, std::uint16_t* out) {
  return ControllerBlockPara(ContrPlusLayout, request, out);
}

namespace {
const BlockTypeRegistrar Registrar(CONTR_PLUS_TYPE, RowFromTemplate(Template, {.calc = FbContrPlusCalc,
                                                                               .init = FbContrPlusInit,
                                                                               .para = FbContrPlusPara,
                                                                               .descriptors = &Descriptors,
                                                                               .cost = 72,
                                                                               .group = 23,
                                                                               .role = TYPE_ROLE_CONTROLLER}));
const BlockPageRegistrar PageRow({CONTR_PLUS_TYPE, 1, ContrPlusEntryTable, &ControllerPageBuild, &ControllerPageDraw,
                                  nullptr, nullptr, nullptr, PAGE_PLAIN});
const BlockPageRegistrar SecondaryPageRow({CONTR_PLUS_TYPE + SECONDARY_PAGE_TYPE, 7, ContrPlusSecondaryTable,
                                           &ControllerSecondaryBuild, &ContrSecondaryDraw, nullptr, nullptr, nullptr,
                                           PAGE_PLAIN});
const ControllerLayoutRegistrar LayoutRow(ContrPlusLayout);
}  // namespace
