// A two-column property editor on the flex grid: column 0 a label, column 1
// the value bound by pointer to a variable of the owner, column 2 hidden and
// free for the owner's own value.
//
//   row tag (user value of (r,0))   value cell (r,1)
//   0 caption                       an outline heading over both columns
//   1 text                          text of a std::string
//   2 check                         check box of an int (0/1)
//   3 choice                        choice list of an int (the item data)
//   4 number                        number text of a double
//
// TransferValues moves values between the grid and the variables: to the
// grid for every row with a variable; from the grid only for editable value
// cells. A number is read as the leading number of the cell's text with ','
// as '.'; a text with no number there (and a hex prefix, "inf", "nan" or an
// overflowing exponent) leaves the variable as it was and puts its old text
// back. Numbers are shown with FormatNumber and the grid's number format
// (default width 4, 3 decimals).
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/FlexGrid.h"

namespace toolkit {

enum PropertyTag : int { TAG_CAPTION = 0, TAG_TEXT = 1, TAG_CHECK = 2, TAG_CHOICE = 3, TAG_NUMBER = 4 };

// Light yellow behind editable values.
constexpr std::uint32_t kEditableBack = 0xC0FFFF;

class CPropertyGridX : public CVSFlexGridX {
 public:
  CPropertyGridX() = default;

  // Binds to the parent's grid control `id`; redrawing stays off until
  // TransferValues. With setup: one fixed row, three columns (2 hidden).
  int AttachGrid(int id, QWidget* parent, int setup);

  int AddCaptionRow(const std::string& text, int level, int flags, const std::string& key);
  int AddCheckRow(const std::string& label, int* value, int editable);
  int AddTextRow(const std::string& label, std::string* value, int editable);
  int AddChoiceRow(const std::string& label, int* value, int editable);
  int AddChoiceItem(std::uint32_t data, const std::string& text);
  int AddNumberRow(const std::string& label, double* value, int editable);
  int AddCaptionRowRes(UINT id, int level, int flags, const std::string& key);
  int AddCheckRowRes(UINT id, int* value, int editable);
  int AddTextRowRes(UINT id, std::string* value, int editable);
  int AddChoiceRowRes(UINT id, int* value, int editable);
  int AddChoiceItemRes(std::uint32_t data, UINT id);
  int AddNumberRowRes(UINT id, double* value, int editable);

  void SetNumberFormat(int width, int decimals, int flags);
  void TransferValues(int fromGrid, int row);

 private:
  int AddValueRow(const std::string& label, int tag, int kind, void* value, int editable);

  std::uint32_t normalText_ = 0x80000000u | 8;  // window text
  std::uint32_t normalBack_ = 0x80000000u | 5;  // window
  std::uint32_t editableText_ = 0x80000000u | 8;
  std::uint32_t editableBack_ = kEditableBack;
  int width_ = 4, decimals_ = 3, flags_ = 1;
};

}  // namespace toolkit
