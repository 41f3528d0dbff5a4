/*
 * Checks the labels of a channel's parameter lists for empty, forbidden and repeated names, and
 * returns a text for the first fault or an empty string. CheckAllLabels takes one channel through
 * the model types and their orders and passes the resulting lists to CheckListLabels, which
 * compares labels in the form FoldCase gives them. The channel's settings are overwritten on the
 * way and end as InitChannel(1) leaves them.
 */
#include "plantplugin/LabelCheck.h"

#include <set>
#include <vector>

namespace kvx {

std::string FoldCase(const std::string& text) {
  std::string out = text;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(out[i]);
    if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c + 32);
    } else if (c == 0xC3 && i + 1 < out.size()) {
      // UTF-8 C3 80 to C3 9E are the capitals À to Þ, with the small letters 0x20 higher: Ä, C3
      // 84, becomes C3 A4. C3 97 is the multiplication sign and stays.
      const unsigned char d = static_cast<unsigned char>(out[i + 1]);
      if (d >= 0x80 && d <= 0x9E && d != 0x97) out[i + 1] = static_cast<char>(d + 0x20);
      ++i;
    }
  }
  return out;
}

std::string CheckListLabels(const ParamDescArray& list) {
  std::vector<std::set<std::string>> open(1);
  std::vector<std::string> path(1, "(top)");
  for (int i = 0; i < list.Count(); ++i) {
    const ParamDesc& d = list.At(i);
    const bool keyed = d.kind == PARAM_CAPTION || d.kind == PARAM_CHECK || d.kind == PARAM_CHOICE ||
                       d.kind == PARAM_NUMBER || d.kind == PARAM_NUMBER_RO;
    if (!keyed) continue;
    // An unlabelled caption closes the innermost section. A surplus one at top level is ignored,
    // so back() always has an element.
    if (d.kind == PARAM_CAPTION && d.label.empty()) {
      if (open.size() > 1) {
        open.pop_back();
        path.pop_back();
      }
      continue;
    }
    const std::string where = "row " + std::to_string(i) + " \"" + d.label + "\" in " + path.back();
    if (d.label.empty()) return "empty label at " + where;
    if (d.label.find('\\') != std::string::npos) return "'\\' in label at " + where;
    if (d.label == "." || d.label == "..") return "label . or .. at " + where;
    // A caption's label counts in the section around it, as its own set opens only afterwards; the
    // same label may recur in different sections.
    if (!open.back().insert(FoldCase(d.label)).second) return "label twice at " + where;
    if (d.kind == PARAM_CAPTION) {
      open.emplace_back();
      path.push_back(d.label);
    }
  }
  return {};
}

std::string CheckAllLabels(CPlantChannel& channel) {
  std::string error;
  auto check = [&](int list, const std::string& shape) {
    if (!error.empty()) return;
    const std::string e = CheckListLabels(channel.List(list));
    if (!e.empty()) error = shape + ": " + e;
  };
  channel.InitChannel(1);
  for (int type = 1; type <= MODEL_TYPE_COUNT; ++type) {
    channel.current->type = type;
    channel.ApplyParam(LIST_MODEL);
    check(LIST_MODEL, "type " + std::to_string(type));
    PlantParams& p = *channel.current;
    for (int n = 0; n <= MAX_ORDER; ++n) {
      if (type == 2) p.lag[0].order = n;
      if (type == 3) p.tf[0].order = p.tf[0].numOrder = n, p.tf[0].a[n] = 1.0;
      // The commas keep all three assignments under the if.
      if (type == 4) p.df[0].order = n;
      if ((type == 5 || type == 6) && n >= 1) p.ss.n = n;
      // The remaining types have no order varied here, so the check before the loop suffices.
      if (type < 2 || type > 6) break;
      channel.ApplyParam(LIST_MODEL);
      channel.BuildModelList();
      check(LIST_MODEL, "type " + std::to_string(type) + " n " + std::to_string(n));
    }
    channel.ApplyChannel(LIST_MODEL);
    check(LIST_DISTURB, "disturbance of type " + std::to_string(type));
  }
  channel.InitChannel(1);
  return error;
}

}  // namespace kvx
