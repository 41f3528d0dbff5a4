// ARCTAN (type 86): see TrigFamily.h for the function, its domain and the
// treatment of small results.
//
// Analog input "X 1", analog output "Y 1"; integer parameter 1 "Select":
// 0 angles in degrees (default), 1 in radians. The para and the commit are
// the family's (TrigBlockPara, TrigBlockCalc).
#include "blocks/TrigBlocks.h"

namespace {
constexpr int TYPE = 86;
constexpr char Texts[] = "ARCTAN          ";
static_assert(sizeof(Texts) == 16 + 1);
constexpr BlockTemplate Template = TrigTemplate(TYPE, Texts);
static_assert(TemplateSizeWords(Template) == Template.size);

void ArctanStartHelper(std::int16_t block) { StandardStartHelper(block); }
void ArctanDeriveHelper(std::int16_t) {}
}  // namespace

void FbArctanInit() {
  ArctanStartHelper(CurrentBlock);
  ArctanDeriveHelper(CurrentBlock);
}

std::uint8_t FbArctanPara(ParamRequest* request, std::uint16_t* out) { return TrigBlockPara(TYPE, request, out); }

void FbArctanCalc() { TrigBlockCalc(TRIG_ARCTAN, ArctanDeriveHelper); }

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, FbArctanCalc, FbArctanInit, FbArctanPara,
                                                         &TRIG_DESCRIPTORS, GENERAL_BLOCK_NUMBERS, 0, 11, 5));
}  // namespace
