// Parameter lists: a channel's settings described row by row. The settings
// grid shows a list, the channel checks an edit through it, and schemes are
// written and read by walking it.
//
//   kind              value                    meaning
//   PARAM_TIMER       data: period in ms       refresh the shown values
//   PARAM_CAPTION     -                        a label opens a section one
//                                              level deeper, "" closes it
//   PARAM_CHECK       intValue -> 0/1          check box
//   PARAM_CHOICE      intValue -> item data    choice list
//   PARAM_CHOICE_ITEM data                     one item of the choice before
//   PARAM_NUMBER      number -> double         editable number
//   PARAM_NUMBER_RO   number -> double         shown, not editable
//
// Labels of checks, choices, numbers and captions are stored key names: in
// one section they differ without regard to case.
#pragma once

#include <string>
#include <vector>

namespace kvx {

enum ParamKind {
  PARAM_TIMER = 0,
  PARAM_CAPTION = 1,
  PARAM_CHECK = 2,
  PARAM_CHOICE = 3,
  PARAM_CHOICE_ITEM = 4,
  PARAM_NUMBER = 5,
  PARAM_NUMBER_RO = 6,
};

struct ParamDesc {
  int kind = PARAM_CAPTION;
  std::string label;
  int data = 0;              // timer period, item data
  int* intValue = nullptr;   // check, choice
  double* number = nullptr;  // numbers
};

class ParamDescArray {
 public:
  // Appends a row; its index.
  int Add(ParamDesc desc) {
    items_.push_back(std::move(desc));
    return static_cast<int>(items_.size()) - 1;
  }
  int Count() const { return static_cast<int>(items_.size()); }
  ParamDesc& At(int i) { return items_[static_cast<std::size_t>(i)]; }
  const ParamDesc& At(int i) const { return items_[static_cast<std::size_t>(i)]; }
  void Clear() { items_.clear(); }
  void Reserve(int n) { items_.reserve(static_cast<std::size_t>(n)); }

 private:
  std::vector<ParamDesc> items_;
};

// Results of a channel's check of an edit.
enum ApplyResult {
  APPLY_NONE = 0,       // nothing changed
  APPLY_OK = 1,         // taken as given
  APPLY_CORRECTED = 2,  // values were corrected: show all again
  APPLY_REBUILD = 3,    // the list was rebuilt: show it anew
};

// Clamps *v into [lo, hi]: APPLY_CORRECTED when it had to, else APPLY_OK.
int ClampParam(double* v, double lo, double hi);
int ClampParam(int* v, int lo, int hi);

}  // namespace kvx
