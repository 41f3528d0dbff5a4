// The rules the labels of a channel's lists keep, because they become stored
// key names: every caption and value row has a non-empty label, no label
// holds '\' or is "." or "..", and the labels of one section differ without
// regard to case. CheckAllLabels builds every list shape (each type, each
// order and state count, the type-9 disturbance list) with the channel's
// texts and checks each.
#pragma once

#include <string>

#include "plantplugin/PlantChannel.h"

namespace kvx {

// The first broken rule of one list, "" when it keeps them all.
std::string CheckListLabels(const ParamDescArray& list);
// The first broken rule of any list shape; the channel ends with defaults.
std::string CheckAllLabels(CPlantChannel& channel);
// The case fold the checks use (ASCII and the Latin-1 letters).
std::string FoldCase(const std::string& text);

}  // namespace kvx
