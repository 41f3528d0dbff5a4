// One plant channel: its model, its parameter sets, the copies of the Kvx*
// records and two parameter lists (0: the model, 1: the disturbance).
//
// Edits change `current` (and the disturbance blocks); `previous` is the set
// as it was after the last accepted edit, so a check sees which value
// changed. The running model takes values only through ApplyChannel (and
// the cycle values through CycleChannel); TakeModelValues discards edits.
//
//   list 0 rows   type choice, offset (types 2-9), the type's rows
//   list 1 rows   disturbance section; for model type 9 a 500 ms timer and
//                 the pulse section
#pragma once

#include <memory>
#include <string>

#include "interfaces/KvxPlugin.h"
#include "plantplugin/ParamList.h"
#include "plantplugin/PlantModel.h"
#include "plantplugin/PlantTexts.h"

namespace toolkit {
class CArcStore;
}

namespace kvx {

enum { LIST_MODEL = 0, LIST_DISTURB = 1 };

class CPlantChannel {
 public:
  // Texts of language 0, model type 1 only, defaults.
  CPlantChannel();
  virtual ~CPlantChannel();
  CPlantChannel(const CPlantChannel&) = delete;
  CPlantChannel& operator=(const CPlantChannel&) = delete;

  // 1 when the texts of the language were loaded; 0 (keeping the texts the
  // channel had) for a language outside 0..9 or a file that fails.
  int LoadLanguageLib(int language);
  // Re-creates the channel with defaults; mode 0 allows model type 1 only.
  void InitChannel(int mode);
  void FreeChannelBlocks();
  // KvxCycle's work: 1 after a step; 0 when none ran (a cycle time not
  // finite or not above 0, or a diverged model), the output then kept.
  int CycleChannel();
  // Checks the list's values after an edit (APPLY_*).
  int ApplyParam(int list);
  // Hands the list's values to the running model.
  int ApplyChannel(int list);
  // Discards edits: the values the model runs with back into the list.
  void TakeModelValues(int list);
  void BuildModelList();
  void BuildDisturbList();
  int CheckDisturbParams();
  // Copies every value of the list from the source, each checked.
  void CopyChannelParams(CPlantChannel& source, int list);
  void ResetDefaults(int list);

  // Writes the list's checks, choices and numbers into the store's current
  // section, one section per caption (PlantSchemes.h); 1 when all was
  // written.
  int SaveChannelParams(toolkit::CArcStore& store, int list);
  // Reads them back in list order, each value checked as it enters and
  // applied before the next is read (a type read rebuilds list 0 and the walk
  // goes on with the new type's rows).
  void LoadChannelParams(toolkit::CArcStore& store, int list);
  // Reads the channel's set of a scheme (null: the list's last scheme) from
  // the profile; 0 when the scheme holds none for this channel.
  int LoadChannelProfile(const char* scheme, int channel, int list);
  // Writes the set into the profile; keys already there keep what the list
  // does not write. 1 when all was written.
  int SaveChannelProfile(const char* scheme, int channel, int list);

  int ItemCount(int list) const;
  ParamDesc& Item(int list, int i);
  ParamDescArray& List(int list) { return list == LIST_DISTURB ? disturbList : modelList; }

  const PlantTexts* Texts() const { return languageLib.get(); }

  ParamDescArray modelList, disturbList;
  KvxInput input{};
  KvxOutput output{};
  KvxPara para{};
  std::unique_ptr<PlantModelState> model;
  std::unique_ptr<PlantParams> current, previous;
  std::unique_ptr<DisturbParams> disturbParams;
  std::unique_ptr<Type9Params> type9Params;
  std::string name1, name2;  // the drive names
  double fixedA0 = 1.0;
  double fixedInputs = 2.0, fixedOutputs = 1.0;
  int blocksAllocated = 0;
  int typesAllowed = 0;
  std::shared_ptr<const PlantTexts> languageLib;

 private:
  int CheckModelParams();
  int CheckType(int type);
};

// The cycle parameters a channel starts with.
KvxPara StartupPara();

}  // namespace kvx
