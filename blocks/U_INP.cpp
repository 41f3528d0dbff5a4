// U_INP (type 78, blocks 67..70): the voltage card of option C in slot
// block - 67.
//
// Like TC_INP: init sets up the measuring channels 6 + 2s and 7 + 2s (input
// type 70 for 0..10 V, 71 for 1500 mV), calc takes their values over with the
// two-point correction where it is on, slotid is 1 while the slot holds no
// analog input card.
//
// Integer configuration per channel (a: 1..3, b: 4..6): type 0 "0...10V" /
// 1 "1500mV", fail mode 0..3, correction 0/1. Float configuration per channel
// (a: 1..4, b: 5..8): x0, x100, substitute value, filter time.
#include "blocks/BlockSupport.h"
#include "blocks/OptionCardBlocks.h"
#include "runtime/io/AnalogInputs.h"

namespace {
constexpr int TYPE = 78;
using namespace option_card;

constexpr IntParamRow IntConfigRows[6] = {kOnOffRow, kFailModeRow, kOnOffRow, kOnOffRow, kFailModeRow, kOnOffRow};
constexpr FloatParamRow FloatConfigRows[8] = {USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, kFilterRow,
                                              USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, USUAL_FLOAT_ROW, kFilterRow};
constexpr ParamDescriptor Descriptors{nullptr, kCorrectionRows, IntConfigRows, FloatConfigRows};

constexpr float FloatConfig[8] = {0.0f, 100.0f, 0.0f, 0.5f, 0.0f, 100.0f, 0.0f, 0.5f};
constexpr std::int16_t IntConfig[6] = {0, 1, 0, 0, 1, 0};
constexpr char Texts[] = "U_INP           ";
constexpr BlockTemplate Template{.size = 115,
                                 .type = TYPE,
                                 .A = 2,
                                 .D = 3,
                                 .I = 0,
                                 .J = 0,
                                 .F = 8,
                                 .floatParams = kCorrectionDefaults,
                                 .P = 0,
                                 .intParams = nullptr,
                                 .C = 8,
                                 .floatConfig = FloatConfig,
                                 .K = 6,
                                 .intConfig = IntConfig,
                                 .T = 1,
                                 .texts = Texts,
                                 .N = 0,
                                 .dataWords = nullptr,
                                 .M = 8};
static_assert(TemplateSizeWords(Template) == Template.size);

void Derive(std::int16_t block) { DeriveCardCorrection<Template>(block, 3, 6); }
}  // namespace

void FbUInpInit() {
  const std::int16_t block = CurrentBlock;
  const auto pins = BlockPins<Template>::Of(block);
  TakeOverNewConfig(block);
  for (int k = 0; k < 2; ++k) {
    const auto i = static_cast<std::uint8_t>(3 * k);
    const auto f = static_cast<std::uint8_t>(4 * k);
    SetUpCardChannel(CardChannelOf(block, k),
                     {.inputType = static_cast<std::uint16_t>(NearestInRow(pins.IntConfig(i + 1), 0, 1) + 70),
                      .unit = 0,
                      .failMode = static_cast<std::uint16_t>(pins.IntConfig(i + 2)),
                      .coldJunction = 0,
                      .rangeStart = pins.FloatConfig(f + 1),
                      .rangeEnd = pins.FloatConfig(f + 2),
                      .substituteValue = pins.FloatConfig(f + 3),
                      .filterTime = pins.FloatConfig(f + 4)});
  }
  Derive(block);
}

void FbUInpCalc() { CardInputCalc<Template>(3, 6, Derive); }

std::uint8_t FbUInpPara(ParamRequest* request, std::uint16_t* out) { return StandardBlockPara(TYPE, request, out); }

namespace {
const BlockTypeRegistrar Registrar(TYPE, RowFromTemplate(Template, {.calc = FbUInpCalc,
                                                                    .init = FbUInpInit,
                                                                    .para = FbUInpPara,
                                                                    .descriptors = &Descriptors,
                                                                    .allowed = kNumbers,
                                                                    .key = 1,
                                                                    .cost = 10,
                                                                    .group = 106}));
}  // namespace
