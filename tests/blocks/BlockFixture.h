// A small fixture for block tests: places blocks, wires their inputs to
// source blocks whose outputs the test sets, and calls the three operations
// as the scheduler and the parameter services do.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "blocks/BlockSupport.h"
#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/engine/EngineeringLinker.h"
#include "runtime/engine/EngineeringStore.h"
#include "runtime/engine/NvImage.h"
#include "runtime/device/DeviceRunStates.h"

class BlockFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDevice();
    ClearEngineering();
    RunSwitch = SWITCH_STOP;
    WarmStart = 0;
  }
  void TearDown() override { ResetDevice(); }

  // Places a block of type in time group group.
  static void Place(int type, std::int16_t block, std::uint16_t group = 1) {
    ASSERT_EQ(CreateBlockInstance(static_cast<std::int16_t>(type), block), 0) << "type " << type;
    le::StoreU16(InstanceBytes(block), 6, group);
    le::StoreU16(WiringBytes(block), 4, group);
  }

  // Source blocks: analog sources are ABSV blocks from 400 up, digital
  // sources NOT blocks from 300 up; their outputs are set directly.
  std::int16_t AnalogSource(float value) {
    const std::int16_t b = nextAnalog_++;
    Place(1, b);
    SetAnalogOutput(b, 1, value);
    return b;
  }
  std::int16_t DigitalSource(std::uint16_t value) {
    const std::int16_t b = nextDigital_++;
    Place(61, b);
    SetDigitalOutput(b, 1, value);
    return b;
  }

  // Wires input n of block to output out of source (through the wiring
  // record, as the linker does).
  static void WireAnalog(std::int16_t block, std::uint8_t n, std::int16_t source, std::uint16_t out = 1) {
    le::StoreU16(WiringBytes(block), 10 + 4u * (n - 1), static_cast<std::uint16_t>(source));
    le::StoreU16(WiringBytes(block), 12 + 4u * (n - 1), out);
    ASSERT_EQ(ResolveBlockInputs(block), 0);
  }
  static void WireDigital(std::int16_t block, std::uint8_t n, std::int16_t source, std::uint16_t out = 1) {
    const std::uint32_t pairs = 12u + 4u * BlockRow(block)->I;
    le::StoreU16(WiringBytes(block), pairs + 4u * (n - 1), static_cast<std::uint16_t>(source));
    le::StoreU16(WiringBytes(block), pairs + 4u * (n - 1) + 2, out);
    ASSERT_EQ(ResolveBlockInputs(block), 0);
  }
  // Wires input n to a new source holding value; returns the source.
  std::int16_t FeedAnalog(std::int16_t block, std::uint8_t n, float value) {
    const std::int16_t s = AnalogSource(value);
    WireAnalog(block, n, s);
    return s;
  }
  std::int16_t FeedDigital(std::int16_t block, std::uint8_t n, std::uint16_t value) {
    const std::int16_t s = DigitalSource(value);
    WireDigital(block, n, s);
    return s;
  }

  static void Init(std::int16_t block) {
    CurrentBlock = block;
    BlockRow(block)->init();
  }
  static void Calc(std::int16_t block, int cycles = 1) {
    for (int i = 0; i < cycles; ++i) {
      CurrentBlock = block;
      BlockRow(block)->calc();
    }
  }

  // Single-value writes.
  static std::uint8_t WriteFloat(std::int16_t block, std::int16_t code, float v, std::uint16_t* out = nullptr) {
    ParamRequest r{};
    r.block = block;
    r.code = code;
    le::StoreF32(r.data, 0, v);
    std::uint16_t o = 0xFFFF;
    const std::uint8_t res = BlockRow(block)->para(&r, &o);
    if (out) *out = o;
    return res;
  }
  static std::uint8_t WriteInt(std::int16_t block, std::int16_t code, std::int16_t v, std::uint16_t* out = nullptr) {
    ParamRequest r{};
    r.block = block;
    r.code = code;
    le::StoreI16(r.data, 0, v);
    std::uint16_t o = 0xFFFF;
    const std::uint8_t res = BlockRow(block)->para(&r, &o);
    if (out) *out = o;
    return res;
  }
  // Multi-value write: the type word is added in front of words.
  static std::uint8_t WriteAll(std::int16_t block, std::int16_t code, std::initializer_list<std::int16_t> words,
                               std::initializer_list<float> floats, std::uint16_t* out = nullptr) {
    ParamRequest r{};
    r.block = block;
    r.code = code;
    r.data[0] = static_cast<std::uint8_t>(words.size() + 1);
    r.data[1] = static_cast<std::uint8_t>(floats.size());
    le::StoreI16(r.data, 2, static_cast<std::int16_t>(BlockTypeOf(block)));
    std::uint32_t off = 4;
    for (std::int16_t w : words) le::StoreI16(r.data, off, w), off += 2;
    for (float f : floats) le::StoreF32(r.data, off, f), off += 4;
    std::uint16_t o = 0xFFFF;
    const std::uint8_t res = BlockRow(block)->para(&r, &o);
    if (out) *out = o;
    return res;
  }

  // Gives the block a stored record so that persists go through the NV
  // write queue, and fills the queue when full is set.
  static void GiveStoredRecord(std::int16_t block, std::uint32_t offset = 1000) {
    BlockInstanceTable[block].record = offset;
  }
  static void FillNvQueue() {
    while (QueueNvWrite(300, 300, 1) == 0) {
    }
  }

 private:
  std::int16_t nextAnalog_ = 400;
  std::int16_t nextDigital_ = 300;
};
