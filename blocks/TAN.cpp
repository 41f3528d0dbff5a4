// TAN (type 82): see TrigFamily.h for the function, its domain and the
// treatment of small results.
//
// Analog input "X 1", analog output "Y 1"; integer parameter 1 "Select":
// 0 angles in degrees (default), 1 in radians. The para and the commit are
// the family's (TrigBlockPara, TrigBlockCalc).
#include "blocks/TrigBlocks.h"

namespace {
constexpr int TYPE = 82;
constexpr char Texts[] = "TAN             ";
static_assert(sizeof(Texts) == 16 + 1);
constexpr BlockTemplate Template = TrigTemplate(TYPE, Texts);
static_assert(TemplateSizeWords(Template) == Template.size);

void TanStartHelper(std::int16_t block) { StandardStartHelper(block); }
void TanDeriveHelper(std::int16_t) {}
}  // namespace

void FbTanInit() {
  TanStartHelper(CurrentBlock);
  TanDeriveHelper(CurrentBlock);
}

std::uint8_t FbTanPara(ParamRequest* request, std::uint16_t* out) { return TrigBlockPara(TYPE, request, out); }

void FbTanCalc() { TrigBlockCalc(TRIG_TAN, TanDeriveHelper); }

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, FbTanCalc, FbTanInit, FbTanPara,
                                                         &TRIG_DESCRIPTORS, GENERAL_BLOCK_NUMBERS, 0, 11, 4));
}  // namespace
