/*
 * Builds a complete block type row from counts and installs it in the type table for the object's
 * lifetime. The row points into vectors owned by the ProbeType, so these are filled first and must
 * not be resized while it is installed. The calc and init functions log to the global ProbeLog,
 * which all probes share and nothing here empties.
 */
#include "ProbeTypes.h"

#include "runtime/engine/BlockContract.h"
#include "runtime/engine/EngineeringLinker.h"

std::vector<ProbeCall> ProbeLog;

namespace {
void ProbeCalc() {
  ProbeLog.push_back({CurrentBlock, 'c'});
  CommitStagedParams(CurrentBlock, nullptr);
}
void ProbeInit() { ProbeLog.push_back({CurrentBlock, 'i'}); }
std::uint8_t ProbePara(ParamRequest* request, std::uint16_t* out) {
  return StandardBlockPara(BlockTypeOf(request->block), request, out);
}
}  // namespace

ProbeType::ProbeType(int type, const std::string& name, ProbeCounts c, std::vector<BlockNumberRange> allowed,
                     std::uint16_t fixedKey)
    : type_(type), allowed_(std::move(allowed)) {
  // Ends the list with an entry whose lo is 0, unless the caller has already supplied one.
  if (allowed_.empty() || allowed_.back().lo != 0) allowed_.push_back({0, 0});
  floatParams_.assign(c.F, 0.0f);
  floatConfig_.assign(c.C, 0.0f);
  intParams_.assign(c.P, 0);
  intConfig_.assign(c.K, 0);
  dataWords_.assign(c.N, 0);
  // Each text takes 16 characters padded with blanks; with T = 2 and name "AB" the string is AB
  // followed by 30 blanks.
  texts_.assign(16u * c.T, ' ');
  if (c.T) texts_.replace(0, name.size() < 16 ? name.size() : 16, name.substr(0, 16));
  intRows_.assign(c.P, IntParamRow{0, 255, nullptr, nullptr, nullptr, nullptr});
  intConfigRows_.assign(c.K, IntParamRow{0, 255, nullptr, nullptr, nullptr, nullptr});
  floatRows_.assign(c.F, USUAL_FLOAT_ROW);
  floatConfigRows_.assign(c.C, USUAL_FLOAT_ROW);
  descriptors_ = ParamDescriptor{intRows_.data(), floatRows_.data(), intConfigRows_.data(), floatConfigRows_.data()};
  template_ = BlockTemplate{
      static_cast<std::uint16_t>(InstanceSizeWords(c.A, c.D, c.I, c.J, c.F, c.P, c.C, c.K, c.T, c.N, c.M)),
      static_cast<std::uint16_t>(type),
      c.A,
      c.D,
      c.I,
      c.J,
      c.F,
      floatParams_.data(),
      c.P,
      intParams_.data(),
      c.C,
      floatConfig_.data(),
      c.K,
      intConfig_.data(),
      c.T,
      texts_.data(),
      c.N,
      dataWords_.data(),
      c.M};
  old_ = InstallBlockTypeForTest(type, RowFromTemplate(template_, ProbeCalc, ProbeInit, ProbePara, &descriptors_,
                                                       allowed_.data(), fixedKey, 1, 1));
}

// Runs before the members are destroyed, so the table never points at freed vectors.
ProbeType::~ProbeType() { InstallBlockTypeForTest(type_, old_); }
