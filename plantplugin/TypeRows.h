// The rows of each model type in a channel's list 0 and the check of an edit
// of them: one builder and one check per type.
#pragma once

#include <string>

#include "plantplugin/ModelTypes.h"
#include "plantplugin/ParamList.h"
#include "plantplugin/PlantTexts.h"

namespace kvx {

// Appends rows to a list with labels from a text table.
class ListBuilder {
 public:
  ListBuilder(ParamDescArray& list, const PlantTexts* texts) : list_(list), texts_(texts) {}
  const std::string& Text(int id) const;
  void Caption(const std::string& label);
  void EndCaption() { Caption(std::string()); }
  void Timer(int ms);
  void Check(const std::string& label, int* value);
  void Choice(const std::string& label, int* value);
  void Item(const std::string& label, int data);
  // Items "first".."last" with their number as data.
  void NumberItems(int first, int last);
  void Number(const std::string& label, double* value);
  void ReadOnly(const std::string& label, double* value);

 private:
  ParamDescArray& list_;
  const PlantTexts* texts_;
};

// What the rows of a type point at besides the parameter set.
struct RowContext {
  const std::string* driveName[2];
  double* fixedA0;
  double* fixedInputs;
  double* fixedOutputs;
};

// Appends the rows of p.type (2..9; anything else as type 1).
void AddTypeRows(ListBuilder& b, PlantParams* p, const RowContext& context);
// The check of type p.type after an edit, given the set before it (APPLY_*;
// APPLY_REBUILD when the rows must be built anew).
int CheckTypeParams(PlantParams* p, const PlantParams& before);

}  // namespace kvx
