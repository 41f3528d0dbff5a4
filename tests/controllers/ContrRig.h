// A small engineering around a controller block: the controller, a signal
// source block whose outputs feed its inputs, direct calls of init, calc and
// para.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "controllers/ControllerBlock.h"
#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/engine/EngineeringLinker.h"
#include "runtime/engine/EngineeringStore.h"
#include "runtime/engine/NvImage.h"
#include "runtime/device/DeviceRunStates.h"

// A block type with 12 analog and 22 digital outputs and nothing else: the
// test writes its outputs, the controller reads them through its inputs.
constexpr int SOURCE_TYPE = 4;
// SetUp has already created this instance, so a test has to place its controllers under other
// numbers.
constexpr std::int16_t SOURCE_BLOCK = 400;
// Serves as both init and calc of the source type. As it does nothing, a value set through
// SetSource stays until the test writes another.
inline void SourceCalc() {}
// The first two arguments of InstanceSizeWords must stay equal to A and D below, since the size is
// computed from them.
inline constexpr BlockTemplate SourceTemplate{
    .size = static_cast<std::uint16_t>(InstanceSizeWords(12, 22, 0, 0, 0, 0, 0, 0, 0, 0, 0)),
    .type = SOURCE_TYPE,
    .A = 12,
    .D = 22,
    .I = 0,
    .J = 0,
    .F = 0,
    .floatParams = nullptr,
    .P = 0,
    .intParams = nullptr,
    .C = 0,
    .floatConfig = nullptr,
    .K = 0,
    .intConfig = nullptr,
    .T = 0,
    .texts = nullptr,
    .N = 0,
    .dataWords = nullptr,
    .M = 0};
inline constexpr ParamDescriptor SourceDescriptors{nullptr, nullptr, nullptr, nullptr};

// A test places a block, wires it to the source, calls Init and Calc itself, and then reads the
// block's records. The ASSERT checks inside the helpers end only the helper that fails; the test
// body carries on.
class ContrRig : public ::testing::Test {
 protected:
  void SetUp() override {
    // The row must be installed before Reset, which creates an instance of this type. The row it
    // replaces is kept for TearDown.
    oldSource_ =
        InstallBlockTypeForTest(SOURCE_TYPE, RowFromTemplate(SourceTemplate, &SourceCalc, &SourceCalc, &BlockNoParaStub,
                                                             &SourceDescriptors, GENERAL_BLOCK_NUMBERS, 0, 1, 1));
    Reset();
  }
  // A fresh device with only the source block (the source type stays installed).
  void Reset() {
    ResetDevice();
    ClearEngineering();
    RunSwitch = SWITCH_STOP;
    ASSERT_EQ(CreateBlockInstance(SOURCE_TYPE, SOURCE_BLOCK), 0);
  }
  void TearDown() override {
    InstallBlockTypeForTest(SOURCE_TYPE, oldSource_);
    ResetDevice();
  }

  // The group is written to both the instance and the wiring. Init is not run here, so a test can
  // still wire inputs before it.
  static void Place(int type, std::int16_t block, std::uint16_t group = 1) {
    ASSERT_EQ(CreateBlockInstance(static_cast<std::int16_t>(type), block), 0);
    le::StoreU16(InstanceBytes(block), 6, group);
    le::StoreU16(WiringBytes(block), 4, group);
  }
  // Analog input n of block from analog output `out` of `source`.
  static void WireAnalog(std::int16_t block, int n, std::int16_t source, int out) {
    // Inputs count from 1 and take two words each, source block then output number. Input 1 lies
    // at bytes 10 and 12, input 2 at bytes 14 and 16. The new pair is then resolved.
    unsigned char* w = WiringBytes(block);
    le::StoreU16(w, 2u * (5 + 2 * (n - 1)), static_cast<std::uint16_t>(source));
    le::StoreU16(w, 2u * (6 + 2 * (n - 1)), static_cast<std::uint16_t>(out));
    ASSERT_EQ(ResolveBlockInputs(block), 0);
  }
  static void WireDigital(std::int16_t block, int n, std::int16_t source, int out) {
    unsigned char* w = WiringBytes(block);
    // The digital pairs come after the analog ones, so their position depends on the type's I.
    // With I = 3 the analog pairs fill words 5 to 10, and digital input 1 takes words 12 and 13;
    // word 11 is left alone.
    const int I = BlockRow(block)->I;
    le::StoreU16(w, 2u * (6 + 2 * I + 2 * (n - 1)), static_cast<std::uint16_t>(source));
    le::StoreU16(w, 2u * (7 + 2 * I + 2 * (n - 1)), static_cast<std::uint16_t>(out));
    ASSERT_EQ(ResolveBlockInputs(block), 0);
  }
  // Source outputs: analog n feeds whatever is wired to it.
  static void SetSource(int n, float v) { SetAnalogOutput(SOURCE_BLOCK, static_cast<std::uint8_t>(n), v); }
  static void SetSourceDigital(int n, std::uint16_t v) {
    SetDigitalOutput(SOURCE_BLOCK, static_cast<std::uint8_t>(n), v);
  }

  static void Init(std::int16_t block) {
    // init takes no argument, so the block number has to be in CurrentBlock before the call; Calc
    // does the same.
    CurrentBlock = block;
    BlockRow(block)->init();
  }
  static void Calc(std::int16_t block) {
    CurrentBlock = block;
    BlockRow(block)->calc();
  }

  static std::uint8_t WriteFloat(std::int16_t block, int code, float v, std::uint16_t* out = nullptr) {
    ParamRequest r{};
    r.block = block;
    r.code = static_cast<std::int16_t>(code);
    le::StoreF32(r.data, 0, v);
    // para gets a real output word even when the caller passes no pointer for it.
    std::uint16_t o = 0;
    const std::uint8_t res = BlockRow(block)->para(&r, &o);
    if (out) *out = o;
    return res;
  }
  static std::uint8_t WriteInt(std::int16_t block, int code, std::int16_t v) {
    ParamRequest r{};
    r.block = block;
    r.code = static_cast<std::int16_t>(code);
    le::StoreI16(r.data, 0, v);
    std::uint16_t o = 0;
    return BlockRow(block)->para(&r, &o);
  }
  // Multi-value form: words (after the type word) and floats.
  static std::uint8_t WriteMulti(std::int16_t block, int code, std::initializer_list<std::int16_t> words,
                                 std::initializer_list<float> floats, std::uint16_t* out, int wordCount = -1,
                                 int floatCount = -1) {
    ParamRequest r{};
    r.block = block;
    r.code = static_cast<std::int16_t>(code);
    // The type word counts too: two words and one float give W = 3, and the header bytes are 3 and
    // 1.
    const std::uint32_t W = static_cast<std::uint32_t>(words.size() + 1);
    // A wordCount or floatCount of zero or more replaces only the header byte, so a test can send
    // counts that disagree with the values. The values are still laid out by their real number.
    r.data[0] = static_cast<unsigned char>(wordCount < 0 ? W : static_cast<std::uint32_t>(wordCount));
    r.data[1] = static_cast<unsigned char>(floatCount < 0 ? floats.size() : static_cast<std::size_t>(floatCount));
    le::StoreI16(r.data, 2, static_cast<std::int16_t>(BlockTypeOf(block)));
    // Index 0 is the type word stored above, so the caller's words start at 1.
    std::uint32_t i = 1;
    for (std::int16_t w : words) le::StoreI16(r.data, MultiWordOffset(i++), w);
    i = 0;
    for (float f : floats) le::StoreF32(r.data, MultiFloatOffset(W, i++), f);
    return BlockRow(block)->para(&r, out);
  }
  static std::uint8_t Read(std::int16_t block, int code, ParamRequest* r, std::uint16_t* out) {
    *r = ParamRequest{};
    r->block = block;
    r->code = static_cast<std::int16_t>(code);
    return BlockRow(block)->para(r, out);
  }
  // The checks are EXPECT because ASSERT needs a void function; after a failed read the value is
  // still returned.
  static float ReadF32(std::int16_t block, int code) {
    ParamRequest r;
    std::uint16_t out = 0;
    EXPECT_EQ(Read(block, code, &r, &out), 0) << code;
    EXPECT_EQ(out, 4) << code;
    return le::LoadF32(r.data, 0);
  }

  static float Active(std::int16_t block, int n) { return GetFloatParam(block, static_cast<std::uint8_t>(n)); }
  static float Staged(std::int16_t block, int n) {
    // The pointer is to the active value n, and its staged copy lies F floats further on. With F =
    // 30 that is 120 bytes.
    unsigned char* p = nullptr;
    GetFloatParamPtr(block, static_cast<std::uint8_t>(n), &p);
    return le::LoadF32(p, 4u * BlockRow(block)->F);
  }
  // Returns a copy, so a test has to call it again after the next Calc. The block must have been
  // placed, and must use the CTL_ layout; DUROV has its own.
  static ControllerOutputs Outputs(std::int16_t block) {
    unsigned char* p = nullptr;
    std::uint16_t n = 0;
    GetPrivateWords(block, &p, &n);
    return le::Load<ControllerOutputs>(p, CTL_OUTPUTS_OFF);
  }
  static ControllerState State(std::int16_t block) {
    unsigned char* p = nullptr;
    std::uint16_t n = 0;
    GetPrivateWords(block, &p, &n);
    return le::Load<ControllerState>(p, CTL_STATE_OFF);
  }
  static ControllerParams Params(std::int16_t block) {
    unsigned char* p = nullptr;
    std::uint16_t n = 0;
    GetPrivateWords(block, &p, &n);
    return le::Load<ControllerParams>(p, CTL_PARAMS_OFF);
  }
  static ControllerInputs Inputs(std::int16_t block) {
    unsigned char* p = nullptr;
    std::uint16_t n = 0;
    GetPrivateWords(block, &p, &n);
    return le::Load<ControllerInputs>(p, CTL_INPUTS_OFF);
  }
  // This record starts at the first persistent word, not in the private words that the other
  // readers use.
  static ControllerRetained Retained(std::int16_t block) {
    unsigned char* p = nullptr;
    GetPersistentWordPtr(block, 1, &p);
    return le::Load<ControllerRetained>(p, 0);
  }
  static ControllerDisplayRecord Display(std::int16_t block) {
    unsigned char* p = nullptr;
    std::uint16_t n = 0;
    GetPrivateWords(block, &p, &n);
    // Unlike the copies above, this points into the block's live data: it shows later changes and
    // must not be used after Reset.
    return ControllerDisplayRecord{p + CTL_DISPLAY_OFF};
  }

 private:
  BlockTypeRow oldSource_{};
};
