// ARCCOS (type 85): see TrigFamily.h for the function, its domain and the
// treatment of small results.
//
// Analog input "X 1", analog output "Y 1"; integer parameter 1 "Select":
// 0 angles in degrees (default), 1 in radians. The para and the commit are
// the family's (TrigBlockPara, TrigBlockCalc).
#include "blocks/TrigBlocks.h"

namespace {
constexpr int TYPE = 85;
constexpr char Texts[] = "ARCCOS          ";
constexpr BlockTemplate Template = TrigTemplate(TYPE, Texts);
static_assert(TemplateSizeWords(Template) == Template.size);

}  // namespace

std::uint8_t FbArccosPara(ParamRequest* request, std::uint16_t* out) { return TrigBlockPara(TYPE, request, out); }

void FbArccosCalc() { TrigBlockCalc<Template, TRIG_ARCCOS>(); }

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbArccosCalc,
                                                                    .para = FbArccosPara,
                                                                    .descriptors = &TRIG_DESCRIPTORS,
                                                                    .cost = 11,
                                                                    .group = 5}));
}  // namespace
