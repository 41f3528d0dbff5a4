// COS (type 81): see TrigFamily.h for the function, its domain and the
// treatment of small results.
//
// Analog input "X 1", analog output "Y 1"; integer parameter 1 "Select":
// 0 angles in degrees (default), 1 in radians. The para and the commit are
// the family's (TrigBlockPara, TrigBlockCalc).
#include "blocks/TrigBlocks.h"

namespace {
constexpr int TYPE = 81;
constexpr char Texts[] = "COS             ";
static_assert(sizeof(Texts) == 16 + 1);
constexpr BlockTemplate Template = TrigTemplate(TYPE, Texts);
static_assert(TemplateSizeWords(Template) == Template.size);

void CosStartHelper(std::int16_t block) { StandardStartHelper(block); }
void CosDeriveHelper(std::int16_t) {}
}  // namespace

void FbCosInit() {
  CosStartHelper(CurrentBlock);
  CosDeriveHelper(CurrentBlock);
}

std::uint8_t FbCosPara(ParamRequest* request, std::uint16_t* out) { return TrigBlockPara(TYPE, request, out); }

void FbCosCalc() { TrigBlockCalc(TRIG_COS, CosDeriveHelper); }

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, FbCosCalc, FbCosInit, FbCosPara,
                                                         &TRIG_DESCRIPTORS, GENERAL_BLOCK_NUMBERS, 0, 12, 4));
}  // namespace
