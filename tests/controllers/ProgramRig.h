// A small rig for program data blocks and program generators: chains of data
// blocks wired input to output, generator placement with its inputs fed by
// source blocks, direct calls of init, calc and para.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

#include "blocks/BlockFixture.h"
#include "controllers/ProgramData.h"

constexpr float kProgNaN = std::numeric_limits<float>::quiet_NaN();

class ProgramRig : public BlockFixture {
 protected:
  // A chain of data blocks of one type: blocks[i] input 1 from blocks[i+1].
  static void Chain(int type, std::initializer_list<std::int16_t> blocks) {
    std::vector<std::int16_t> b(blocks);
    for (std::int16_t n : b)
      if (!BlockExists(n)) Place(type, n);
    for (std::size_t i = 0; i + 1 < b.size(); ++i) WireAnalog(b[i], 1, b[i + 1]);
  }
  // Segments {time, value} (and types for APRGD2) from segment 0 on.
  static void Segments(std::int16_t block, std::initializer_list<std::pair<float, float>> seg,
                       std::initializer_list<std::int16_t> types = {}) {
    int i = 0;
    for (const auto& [t, v] : seg) {
      SetFloatParam(block, static_cast<std::uint8_t>(2 * i + 1), t);
      SetFloatParam(block, static_cast<std::uint8_t>(2 * i + 2), v);
      SetPendingFloatParam(block, static_cast<std::uint8_t>(2 * i + 1), t);
      SetPendingFloatParam(block, static_cast<std::uint8_t>(2 * i + 2), v);
      ++i;
    }
    i = 0;
    for (std::int16_t t : types) {
      SetIntParam(block, static_cast<std::uint8_t>(i + 1), t);
      SetPendingIntParam(block, static_cast<std::uint8_t>(i + 1), t);
      ++i;
    }
  }
  // Ten full segments of the given time.
  static void FullBlock(std::int16_t block, float time, float value) {
    for (int i = 0; i < 10; ++i) {
      SetFloatParam(block, static_cast<std::uint8_t>(2 * i + 1), time);
      SetFloatParam(block, static_cast<std::uint8_t>(2 * i + 2), value);
    }
  }
  static ProgramDataLink Link(std::int16_t block) { return ProgramDataLink::Open(block); }
};
