/*
 * Keeps the settings of one plant channel and passes them to its running model. The list rows
 * point straight into the parameter blocks, so an edit lands in current or disturbParams at once.
 * ApplyParam then checks it against previous, ApplyChannel copies the checked set into the model,
 * and CycleChannel steps that model and publishes its output. TakeModelValues goes the other way
 * and fetches the model's values back. Blocks have to exist before lists are built, and lists have
 * to go before the blocks.
 */
#include "plantplugin/PlantChannel.h"

#include <cmath>
#include <cstring>

#include "plantplugin/TypeRows.h"

namespace kvx {

namespace {

// An infinite time would pass the second test alone.
bool ValidCycleTime(double t) { return std::isfinite(t) && t > 0.0; }

}  // namespace

KvxPara StartupPara() { return KvxPara{1, 0, 60.0, 0.1, 0.0, 1200.0}; }

CPlantChannel::CPlantChannel() {
  // The texts come first, because InitChannel reads the names and builds the lists from them.
  LoadLanguageLib(0);
  InitChannel(0);
}

CPlantChannel::~CPlantChannel() { FreeChannelBlocks(); }

int CPlantChannel::LoadLanguageLib(int language) {
  std::shared_ptr<const PlantTexts> texts = LoadPlantTexts(language);
  // On failure the texts loaded before stay in use. Rows already built hold their own label
  // strings and keep the old language until the lists are rebuilt.
  if (!texts) return 0;
  languageLib = std::move(texts);
  return 1;
}

void CPlantChannel::FreeChannelBlocks() {
  // The lists point into the blocks: they go first.
  modelList.Clear();
  disturbList.Clear();
  model.reset();
  current.reset();
  previous.reset();
  disturbParams.reset();
  type9Params.reset();
  // With this at 0 the cycle, apply, take and copy methods return early instead of reaching the
  // freed blocks.
  blocksAllocated = 0;
}

void CPlantChannel::InitChannel(int mode) {
  FreeChannelBlocks();
  typesAllowed = mode;
  name1 = languageLib ? languageLib->Get(62201) : std::string();
  name2 = languageLib ? languageLib->Get(62202) : std::string();
  fixedA0 = 1.0;
  current = std::make_unique<PlantParams>();
  previous = std::make_unique<PlantParams>();
  disturbParams = std::make_unique<DisturbParams>();
  model = std::make_unique<PlantModelState>();
  type9Params = std::make_unique<Type9Params>();
  blocksAllocated = 1;
  // The model reads the drives and inputs through these pointers into this channel, so the channel
  // must not move while the model exists.
  model->up = &input.up;
  model->down = &input.down;
  model->input1 = &input.input1;
  model->input2 = &input.input2;
  // Set before the defaults, since BuildModelList makes them for this cycle time.
  para = StartupPara();
  current->cycleTime = previous->cycleTime = para.cycleTime;
  // The disturbance goes first so that the model already holds it when ApplyChannel(LIST_MODEL)
  // initialises it; that call also rebuilds the disturbance list.
  ResetDefaults(LIST_DISTURB);
  ApplyChannel(LIST_DISTURB);
  ResetDefaults(LIST_MODEL);
  ApplyChannel(LIST_MODEL);
  output.processValue = model->processValue;
  output.position = model->position;
}

int CPlantChannel::CycleChannel() {
  if (!blocksAllocated || !ValidCycleTime(para.cycleTime)) return 0;
  // Copied on every cycle, so a changed para takes effect without setting up the model again. If
  // the step reports 0, output keeps its last values.
  model->params.cycleTime = para.cycleTime;
  model->stepping = para.stepping;
  model->travelTime = para.travelTime;
  model->direction = para.direction;
  model->rangeStart = para.rangeStart;
  model->rangeEnd = para.rangeEnd;
  const int stepped = StepPlantModel(model.get());
  if (stepped) {
    output.processValue = model->processValue;
    output.position = model->position;
  }
  return stepped;
}

void CPlantChannel::ResetDefaults(int list) {
  if (list == LIST_DISTURB) {
    *disturbParams = DisturbParams{0, 0.0, 0.0, DISTURB_TO_OUTPUT, DISTURB_SQUARE};
    *type9Params = Type9Params{40.0, 10.0, 0};
    BuildDisturbList();
  } else {
    current->type = 1;
    // Makes the type look changed, so BuildModelList writes the type-1 defaults again.
    previous->type = 0;
    BuildModelList();
  }
}

void CPlantChannel::BuildModelList() {
  modelList.Clear();
  ListBuilder b(modelList, languageLib.get());
  b.Choice(b.Text(62200), &current->type);
  // Mode 0 offers type 1 alone. Item texts follow the type number, from 62203 for type 1 to 62211
  // for type 9.
  const int shown = typesAllowed == 0 ? 1 : MODEL_TYPE_COUNT;
  for (int t = 1; t <= shown; ++t) b.Item(b.Text(62202 + t), t);
  if (current->type < 1 || current->type > MODEL_TYPE_COUNT) current->type = 1;
  if (current->type != previous->type) {
    // Cleared before the defaults are written, because type 7 sets an offset of its own (20) in
    // WriteTypeDefaults.
    current->offset = 0.0;
    // The discrete types' defaults are made for the cycle time the host runs.
    const double t = ValidCycleTime(para.cycleTime) ? para.cycleTime : 0.1;
    WriteTypeDefaults(current.get(), current->type, t);
    if (current->type == 5 || current->type == 6) {
      fixedInputs = 2.0;
      fixedOutputs = 1.0;
    }
  }
  if (current->type != 1) b.Number(b.Text(62212), &current->offset);
  const RowContext context{{&name1, &name2}, &fixedA0, &fixedInputs, &fixedOutputs};
  AddTypeRows(b, current.get(), context);
  *previous = *current;
}

void CPlantChannel::BuildDisturbList() {
  disturbList.Clear();
  ListBuilder b(disturbList, languageLib.get());
  b.Caption(b.Text(62213));
  b.Check(b.Text(62225), &disturbParams->enabled);
  b.Choice(b.Text(62214), &disturbParams->shape);
  for (int i = 0; i < 4; ++i) b.Item(b.Text(62215 + i), i);
  b.Choice(b.Text(62219), &disturbParams->target);
  for (int i = 0; i < 3; ++i) b.Item(b.Text(62220 + i), i);
  b.Number(b.Text(62223), &disturbParams->period);
  b.Number(b.Text(62224), &disturbParams->amplitude);
  b.EndCaption();
  // These rows need the model as well: the remaining pulse time is read from its running blocks,
  // not from the channel's copy, and the timer row has it refreshed every 500 ms.
  if (current && current->type == 9) {
    b.Timer(500);
    b.Caption(b.Text(62226));
    b.Check(b.Text(62225), &type9Params->pulseArmed);
    b.ReadOnly(b.Text(62227), &model->blocks.pulseTimer);
    b.Number(b.Text(62223), &type9Params->pulseDuration);
    b.Number(b.Text(62228), &type9Params->pulseHeight);
    b.EndCaption();
  }
}

int CPlantChannel::CheckDisturbParams() {
  int result = APPLY_OK;
  auto take = [&result](int r) {
    // Keeps the first result that is not APPLY_OK, while the later values are still clamped. An
    // amplitude of 1500 becomes 1000 and the whole check reports APPLY_CORRECTED.
    if (result == APPLY_OK && r != APPLY_OK) result = r;
  };
  take(ClampParam(&disturbParams->period, 0.0, 1000.0));
  take(ClampParam(&disturbParams->amplitude, -1000.0, 1000.0));
  if (current->type == 9) {
    take(ClampParam(&type9Params->pulseDuration, 0.0, 100.0));
    take(ClampParam(&type9Params->pulseHeight, 0.0, 300.0));
  }
  return result;
}

int CPlantChannel::ApplyParam(int list) {
  if (!blocksAllocated) return APPLY_NONE;
  if (list == LIST_DISTURB) return CheckDisturbParams();
  int result;
  // In mode 0 a choice of type 5 falls back to 1; if the type was 1 before, nothing is rebuilt.
  if (typesAllowed == 0 || current->type < 1 || current->type > MODEL_TYPE_COUNT) current->type = 1;
  // The chain handles the first difference it finds, so it expects a call after each single edit.
  // The copy into previous at the end makes the next edit stand out alone.
  if (current->type != previous->type) {
    BuildModelList();
    result = APPLY_REBUILD;
  } else if (current->offset != previous->offset) {
    result = ClampParam(&current->offset, -2000.0, 2000.0);
  } else if (current->deadTime1 != previous->deadTime1) {
    result = ClampParam(&current->deadTime1, 0.0, 1000.0);
  } else if (current->deadTime2 != previous->deadTime2) {
    result = ClampParam(&current->deadTime2, 0.0, 1000.0);
  } else {
    result = CheckTypeParams(current.get(), *previous);
    if (result == APPLY_REBUILD) BuildModelList();
  }
  *previous = *current;
  return result;
}

int CPlantChannel::ApplyChannel(int list) {
  if (!blocksAllocated) return 0;
  if (list == LIST_DISTURB) {
    model->disturb = *disturbParams;
    // Asks for the type the model was set up with, which can differ from the one just chosen in
    // the list.
    if (model->initParams.type == 9) {
      model->blocks.pulse = *type9Params;
      // Applying with the pulse armed sets the trigger that StepType9 uses up, so each such apply
      // adds one pulse.
      model->blocks.pulseTrigger = type9Params->pulseArmed;
    }
    return 1;
  }
  // An invalid cycle time leaves the one already in current.
  if (ValidCycleTime(para.cycleTime)) current->cycleTime = para.cycleTime;
  model->stepping = para.stepping;
  model->travelTime = para.travelTime;
  model->params = *current;
  InitPlantModel(model.get());
  // The disturbance list shows the pulse rows exactly while type 9 runs.
  BuildDisturbList();
  return 1;
}

void CPlantChannel::TakeModelValues(int list) {
  if (!blocksAllocated) return;
  if (list == LIST_DISTURB) {
    *disturbParams = model->disturb;
    if (model->initParams.type == 9) *type9Params = model->blocks.pulse;
    return;
  }
  *current = model->params;
  *previous = model->params;
  // previous already has the same type here, so the rebuild keeps the fetched values instead of
  // writing defaults over them.
  BuildModelList();
}

void CPlantChannel::CopyChannelParams(CPlantChannel& source, int list) {
  if (&source == this || !blocksAllocated || !source.blocksAllocated) return;
  ParamDescArray& from = source.List(list);
  // The length is read again every row: copying the type rebuilds the list.
  for (int i = 0; i < List(list).Count() && i < from.Count(); ++i) {
    // Fetched anew for each row, since ApplyParam may rebuild the list and end this reference.
    // Rows are paired by index, and a pair of different kinds is skipped.
    ParamDesc& to = List(list).At(i);
    const ParamDesc& src = from.At(i);
    if (to.kind != src.kind) continue;
    if (to.kind == PARAM_CHECK || to.kind == PARAM_CHOICE) {
      *to.intValue = *src.intValue;
    } else if (to.kind == PARAM_NUMBER) {
      *to.number = *src.number;
    } else {
      continue;
    }
    // Checks the value at once, so that a copied type brings its own rows before the next ones are
    // filled. The model itself is not touched until ApplyChannel.
    ApplyParam(list);
  }
}

int CPlantChannel::ItemCount(int list) const { return list == LIST_DISTURB ? disturbList.Count() : modelList.Count(); }

// The reference lasts until the list is next rebuilt, which ApplyParam and ApplyChannel can cause.
ParamDesc& CPlantChannel::Item(int list, int i) { return List(list).At(i); }

}  // namespace kvx
