// SIN (type 80): see TrigFamily.h for the function, its domain and the
// treatment of small results.
//
// Analog input "X 1", analog output "Y 1"; integer parameter 1 "Select":
// 0 angles in degrees (default), 1 in radians. The para and the commit are
// the family's (TrigBlockPara, TrigBlockCalc).
#include "blocks/TrigBlocks.h"

namespace {
constexpr int TYPE = 80;
constexpr char Texts[] = "SIN             ";
static_assert(sizeof(Texts) == 16 + 1);
constexpr BlockTemplate Template = TrigTemplate(TYPE, Texts);
static_assert(TemplateSizeWords(Template) == Template.size);

void SinStartHelper(std::int16_t block) { StandardStartHelper(block); }
void SinDeriveHelper(std::int16_t) {}
}  // namespace

void FbSinInit() {
  SinStartHelper(CurrentBlock);
  SinDeriveHelper(CurrentBlock);
}

std::uint8_t FbSinPara(ParamRequest* request, std::uint16_t* out) { return TrigBlockPara(TYPE, request, out); }

void FbSinCalc() { TrigBlockCalc(TRIG_SIN, SinDeriveHelper); }

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, FbSinCalc, FbSinInit, FbSinPara,
                                                         &TRIG_DESCRIPTORS, GENERAL_BLOCK_NUMBERS, 0, 11, 4));
}  // namespace
