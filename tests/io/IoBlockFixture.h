// A small engineering around the device I/O blocks: block 100 is a probe
// source with four analog and four digital outputs the test sets, the I/O
// blocks under test are wired to it. Helpers run one block's init or calc and
// send it parameter requests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "interfaces/LeBytes.h"
#include "runtime/io/AnalogInputs.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/NvImage.h"
#include "runtime/device/DeviceRunStates.h"
#include "support/EngineHarness.h"
#include "engineering/EngineeringBuilder.h"
#include "support/ProbeTypes.h"

class IoBlockTest : public ::testing::Test {
 protected:
  static constexpr std::int16_t kSource = 100;

  IoBlockTest() : source_(23, "SRC", ProbeCounts{.A = 4, .D = 4}, {{100, 450}}, 0) {}
  void TearDown() override { ResetEngine(); }

  // Boots "100 SRC g1" plus the given blocks; the capability and simulation
  // bytes are set afterwards (the image is written cleared).
  void Load(const std::string& blocks) {
    ASSERT_EQ(BootFrom(EngineeringBuilder().Blocks("100 SRC g1\n" + blocks)), 0);
    ASSERT_TRUE(EngineeringFlags & ENG_LINKED);
  }
  // Switches to run through the start pass, so that the blocks have their
  // stored records (the persist services need them).
  void Start() { ASSERT_TRUE(StartEngineering()); }

  static void Init(std::int16_t block) {
    const std::uint16_t state = RunState;
    CurrentBlock = block;
    RunState = RUN_START_PASS;
    CallBlock();
    RunState = state == RUN_START_PASS ? RUN_RUNNING : state;
  }
  static void Calc(std::int16_t block) {
    if (RunState == RUN_START_PASS) RunState = RUN_RUNNING;
    CurrentBlock = block;
    CallBlock();
  }
  static void SetSource(std::initializer_list<float> analog, std::initializer_list<std::uint16_t> digital = {}) {
    std::uint8_t n = 1;
    for (float x : analog) SetAnalogOutput(kSource, n++, x);
    n = 1;
    for (std::uint16_t d : digital) SetDigitalOutput(kSource, n++, d);
  }

  static std::uint8_t Para(ParamRequest& r, std::uint16_t* out = nullptr) {
    std::uint16_t ignored = 0;
    return BlockRow(r.block)->para(&r, out ? out : &ignored);
  }
  static std::uint8_t WriteInt(std::int16_t block, std::int16_t code, std::int16_t value) {
    ParamRequest r{};
    r.block = block;
    r.code = code;
    le::StoreI16(r.data, 0, value);
    return Para(r);
  }
  static std::uint8_t WriteFloat(std::int16_t block, std::int16_t code, float value) {
    ParamRequest r{};
    r.block = block;
    r.code = code;
    le::StoreF32(r.data, 0, value);
    return Para(r);
  }
  // A multi-value request: the type word, then the words, then the floats.
  static std::uint8_t WriteMulti(std::int16_t block, std::int16_t code, std::initializer_list<std::int16_t> words,
                                 std::initializer_list<float> floats, std::uint16_t* out = nullptr) {
    ParamRequest r{};
    r.block = block;
    r.code = code;
    r.data[0] = static_cast<unsigned char>(words.size() + 1);
    r.data[1] = static_cast<unsigned char>(floats.size());
    le::StoreI16(r.data, 2, static_cast<std::int16_t>(BlockTypeOf(block)));
    std::uint32_t i = 1;
    for (std::int16_t w : words) le::StoreI16(r.data, MultiWordOffset(i++), w);
    i = 0;
    for (float f : floats) le::StoreF32(r.data, MultiFloatOffset(static_cast<std::uint32_t>(words.size() + 1), i++), f);
    return Para(r, out);
  }

  // Occupies every free entry of the NV write queue.
  static void FillNvQueue() {
    while (QueueNvWrite(0, 0, 1) == 0) {
    }
  }

  ProbeType source_;
};
