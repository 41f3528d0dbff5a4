// Probe block types for engine tests: recording types installed into empty
// rows of BlockTypeTable (4, 23, 29, 95, 105..108, 111) with chosen counts,
// block numbers and fixed key, and put back when the probe goes out of scope.
//
// Their calc and init append (block, 'c' or 'i') to ProbeLog; calc then
// commits staged parameters; para is the standard para.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/engine/BlockTypes.h"

struct ProbeCall {
  std::int16_t block;
  char op;  // 'c' calc, 'i' init
};
extern std::vector<ProbeCall> ProbeLog;

struct ProbeCounts {
  std::uint16_t I = 0, J = 0, A = 1, D = 0, F = 0, P = 0, C = 0, K = 0, T = 1, N = 0, M = 0;
};

class ProbeType {
 public:
  // name becomes text 1 of the template (at most 16 characters).
  ProbeType(int type, const std::string& name, ProbeCounts counts, std::vector<BlockNumberRange> allowed,
            std::uint16_t fixedKey);
  ~ProbeType();
  ProbeType(const ProbeType&) = delete;
  ProbeType& operator=(const ProbeType&) = delete;

  int type() const { return type_; }

 private:
  int type_;
  BlockTypeRow old_;
  BlockTemplate template_{};
  ParamDescriptor descriptors_{};
  std::vector<BlockNumberRange> allowed_;
  std::vector<float> floatParams_, floatConfig_;
  std::vector<std::int16_t> intParams_, intConfig_;
  std::vector<std::uint16_t> dataWords_;
  std::string texts_;
  std::vector<IntParamRow> intRows_, intConfigRows_;
  std::vector<FloatParamRow> floatRows_, floatConfigRows_;
};
