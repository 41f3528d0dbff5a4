/*
 * Builds a property sheet row by row and copies values between its cells and the owner's
 * variables. A value row carries its own binding: the tag is kept as the user value of column 0
 * and the variable's address as that of column 1. TransferValues reads this pair back to choose
 * the conversion, so a bound variable must live as long as its row is transferred. AttachGrid
 * comes first, then the rows, then TransferValues, which also turns on the drawing that AttachGrid
 * turned off.
 */
#include "toolkit/PropertyGrid.h"

#include "toolkit/StringX.h"

namespace toolkit {
int CPropertyGridX::AttachGrid(int id, QWidget* parent, int setup) {
  if (!CreateGrid(id, parent)) return 0;
  plat::GridControl* g = Control();
  g->SetRedraw(false);
  // Without setup the grid keeps the rows and columns it has. With it, row 0 is the fixed row, so
  // the first row added gets index 1, where TransferValues starts.
  if (setup) {
    g->SetFixedRows(1);
    g->SetFixedCols(0);
    SetRows(1);
    SetCols(3);
    g->SetColHidden(2, true);
  }
  return 1;
}

int CPropertyGridX::AddCaptionRow(const std::string& text, int level, int flags, const std::string& key) {
  plat::GridControl* g = Control();
  if (!g) return 0;
  const int r = g->Rows();
  if (!SetRows(r + 1)) return 0;
  SetCaptionRow(r, level, text, key, flags, 1);
  for (int c = 0; c < 2; ++c) {
    SetCellKind(r, c, CELL_TEXT);
    SetCellEditable(r, c, 0);
    SetCellBackColor(r, c, normalBack_);
    SetCellForeColor(r, c, normalText_);
  }
  // No address is stored for a caption, and its tag matches no case in TransferValues, so captions
  // take no part in a transfer.
  SetCellValue(r, 0, TAG_CAPTION);
  return 1;
}

int CPropertyGridX::AddValueRow(const std::string& label, int tag, int kind, void* value, int editable) {
  plat::GridControl* g = Control();
  if (!g) return 0;
  const int r = g->Rows();
  if (!SetRows(r + 1)) return 0;
  g->SetHeading(r, false);
  SetCellKind(r, 0, CELL_TEXT);
  SetCellKind(r, 1, kind);
  SetCellText(r, 0, label);
  SetCellValue(r, 0, tag);
  SetCellEditable(r, 0, 0);
  // The cell keeps only a bare address; the tag alone tells its type later. Tag and pointer must
  // therefore agree, for example TAG_NUMBER with a double. A null pointer gives a row that
  // transfers skip.
  SetCellValue(r, 1, reinterpret_cast<std::intptr_t>(value));
  SetCellEditable(r, 1, editable);
  SetCellBackColor(r, 0, normalBack_);
  SetCellForeColor(r, 0, normalText_);
  SetCellBackColor(r, 1, editable ? editableBack_ : normalBack_);
  SetCellForeColor(r, 1, editable ? editableText_ : normalText_);
  return 1;
}

int CPropertyGridX::AddCheckRow(const std::string& label, int* value, int editable) {
  return AddValueRow(label, TAG_CHECK, CELL_CHECK, value, editable);
}
int CPropertyGridX::AddTextRow(const std::string& label, std::string* value, int editable) {
  return AddValueRow(label, TAG_TEXT, CELL_TEXT, value, editable);
}
int CPropertyGridX::AddChoiceRow(const std::string& label, int* value, int editable) {
  return AddValueRow(label, TAG_CHOICE, CELL_CHOICE, value, editable);
}
int CPropertyGridX::AddNumberRow(const std::string& label, double* value, int editable) {
  return AddValueRow(label, TAG_NUMBER, CELL_TEXT, value, editable);
}
// The item goes to the last row of the grid, so items must follow their AddChoiceRow before
// another row is added.
int CPropertyGridX::AddChoiceItem(std::uint32_t data, const std::string& text) {
  return Control() ? AddCellChoice(Control()->Rows() - 1, 1, data, text) : 0;
}

int CPropertyGridX::AddCaptionRowRes(UINT id, int level, int flags, const std::string& key) {
  return AddCaptionRow(ResText(id), level, flags, key);
}
int CPropertyGridX::AddCheckRowRes(UINT id, int* value, int editable) {
  return AddCheckRow(ResText(id), value, editable);
}
int CPropertyGridX::AddTextRowRes(UINT id, std::string* value, int editable) {
  return AddTextRow(ResText(id), value, editable);
}
int CPropertyGridX::AddChoiceRowRes(UINT id, int* value, int editable) {
  return AddChoiceRow(ResText(id), value, editable);
}
int CPropertyGridX::AddChoiceItemRes(std::uint32_t data, UINT id) { return AddChoiceItem(data, ResText(id)); }
int CPropertyGridX::AddNumberRowRes(UINT id, double* value, int editable) {
  return AddNumberRow(ResText(id), value, editable);
}

// Affects only number cells written afterwards; those already filled keep their text until the
// next TransferValues.
void CPropertyGridX::SetNumberFormat(int width, int decimals, int flags) {
  width_ = width;
  decimals_ = decimals;
  flags_ = flags;
}

// A row of -1 means all rows below the fixed one: with 5 rows it visits 4, 3, 2, 1. Another value
// means that row alone, and row 0 is left out by the r >= 1 test.
void CPropertyGridX::TransferValues(int fromGrid, int row) {
  plat::GridControl* g = Control();
  if (!g) return;
  g->SetRedraw(false);
  const int last = row == -1 ? g->Rows() - 1 : row;
  const int first = row == -1 ? 1 : row;
  for (int r = last; r >= first && r >= 1; --r) {
    if (r >= g->Rows()) continue;
    const int tag = static_cast<int>(GetCellValue(r, 0));
    void* address = reinterpret_cast<void*>(GetCellValue(r, 1));
    if (!address) continue;
    if (fromGrid) {
      if (!IsCellEditable(r, 1)) continue;
      switch (tag) {
        case TAG_TEXT: *static_cast<std::string*>(address) = GetCellText(r, 1); break;
        case TAG_CHECK: *static_cast<int*>(address) = GetCheck(r, 1) ? 1 : 0; break;
        case TAG_CHOICE: *static_cast<int*>(address) = static_cast<int>(GetCellChoiceData(r, 1)); break;
        case TAG_NUMBER: {
          std::string t = GetCellText(r, 1);
          // "3,5" becomes "3.5" and is stored as 3.5, so a comma is a decimal sign here and not a
          // thousands separator.
          for (char& ch : t)
            if (ch == ',') ch = '.';
          double v = 0;
          std::size_t pos = 0;
          double* variable = static_cast<double*>(address);
          // No number: the variable keeps its value and the cell its text.
          if (ReadLeadingNumber(t, &pos, &v))
            *variable = v;
          else
            SetCellText(r, 1, FormatNumber(*variable, width_, decimals_, '.'));
          break;
        }
        default: break;
      }
    } else {
      switch (tag) {
        case TAG_TEXT: SetCellText(r, 1, *static_cast<std::string*>(address)); break;
        case TAG_CHECK: SetCheck(r, 1, *static_cast<int*>(address) != 0); break;
        // The entry is chosen by its item data, the same value that is read back, and not by its
        // position in the list.
        case TAG_CHOICE: SelectCellChoice(r, 1, static_cast<std::uint32_t>(*static_cast<int*>(address)), 0); break;
        case TAG_NUMBER: SetCellText(r, 1, FormatNumber(*static_cast<double*>(address), width_, decimals_, '.')); break;
        default: break;
      }
    }
  }
  // Collapsed states are restored while drawing is still off, so the grid is repainted once in its
  // final shape.
  RestoreCollapsedStates();
  g->SetRedraw(true);
}

}  // namespace toolkit
