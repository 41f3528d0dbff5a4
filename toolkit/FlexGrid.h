// The toolkit's flex grid: a record per cell (kind, editable flag, user
// value, kind-specific text) on the grid control (platform/widgets/
// GridControl.h), with choice lists, check boxes, edit buttons, bar and
// lamp cells, outline caption rows whose collapsed state is kept in the
// application profile, column widths kept there too, named layouts, tips,
// and one edit callback through which the owner learns of every edit.
//
// A cell finds its record through the control's cell data: the 1-based
// record number. Records of removed rows and columns go to a free list and
// are reused last in, first out, starting again as a text cell, not
// editable, user value 0.
//
//   kind  meaning                        record text
//   0     text cell                      free (caption rows: (r,0) key,
//                                        (r,1) "C" when starting collapsed)
//   1     check box                      free
//   2     choice list                    "%08X" of the chosen data, then
//                                        "|#data;text" per item; new:
//                                        "FFFFFFFF"
//   3     edit button                    free
//   4     bar   "%g;%g;%g;%g;%u;%u"      value, minimum, maximum, reference,
//   5     lamp                           colour, flags
//
// Row and column -1 mean every non-fixed row or column where an operation
// takes a range; every other cell operation ignores cells outside the grid
// and fixed cells and returns 0 for them.
//
// Profile entries (in the section SetProfileKeys names):
//   <base>.ColWidth                "w0,w1,..." in twips
//   <base>.Collapsed.<row key>     2 collapsed, 0 expanded
#pragma once

#include <QPixmap>
#include <QPointer>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/widgets/GridControl.h"
#include "toolkit/Resources.h"

namespace toolkit {

enum CellKind : int { CELL_TEXT = 0, CELL_CHECK = 1, CELL_CHOICE = 2, CELL_BUTTON = 3, CELL_BAR = 4, CELL_LAMP = 5 };

// Object name of a grid created without a dialog control.
constexpr int kHiddenGridId = 0xE900;

struct BarParams {
  double value = 0, minimum = 0, maximum = 100, reference = 0;
  std::uint32_t color = 0, flags = 0;
};

class CVSFlexGridX {
 public:
  using EditCallback = int (*)(int row, int col, int kind, void* user);
  using RightClickCallback = void (*)(int row, int col, void* user);
  using TipCallback = void (*)(int row, int col, std::string* text, void* user);

  CVSFlexGridX() = default;
  virtual ~CVSFlexGridX();
  CVSFlexGridX(const CVSFlexGridX&) = delete;
  CVSFlexGridX& operator=(const CVSFlexGridX&) = delete;

  // Takes the parent's grid control named `id`, or with id 0 creates a
  // hidden one. 0 when there is no such control.
  int CreateGrid(int id, QWidget* parent);
  plat::GridControl* Control() const { return grid_.data(); }

  int SetRows(int count);
  int SetCols(int count);
  int GetRows() const;
  int GetCols() const;

  int SetCellKind(int row, int col, int kind);
  int GetCellKind(int row, int col) const;
  int SetCellEditable(int row, int col, int editable);
  int IsCellEditable(int row, int col) const;
  int SetCellValue(int row, int col, std::intptr_t value);
  std::intptr_t GetCellValue(int row, int col) const;
  int SetCellText(int row, int col, const std::string& text);
  std::string GetCellText(int row, int col) const;
  int SetCellRangeText(int row, int firstCol, int lastCol, const std::string& text);
  int SetRowTexts(int row, int firstCol, const std::string& texts, int step, int first, int fill);
  int SetRowTextsRes(int row, int firstCol, UINT id, int fill);
  int SetCellTextRes(int row, int col, UINT id);
  int SetCellRangeTextRes(int row, int firstCol, int lastCol, UINT id);
  int FormatCellText(int row, int col, const char* format, ...) __attribute__((format(printf, 4, 5)));
  double GetCellNumber(int row, int col) const;
  int SetCellBackColor(int row, int col, std::uint32_t color);
  int SetCellForeColor(int row, int col, std::uint32_t color);
  int SetCellAlignment(int row, int col, int alignment);
  int SetCellFont(int row, int col, const std::string& name, int bold);
  int SetCellPicture(int row, int col, const QPixmap& picture);
  int SetCheck(int row, int col, int checked);
  int GetCheck(int row, int col) const;

  // Texts with '|' are refused (they would split the item list).
  int AddCellChoice(int row, int col, std::uint32_t data, const std::string& text);
  int AddCellChoiceRes(int row, int col, std::uint32_t data, UINT id);
  int ClearCellChoices(int row, int col);
  int GetCellChoiceCount(int row, int col) const;  // the items' '|', -1 for other cells
  int SelectCellChoice(int row, int col, std::uint32_t data, int orFirst);
  std::uint32_t GetCellChoiceData(int row, int col) const;
  std::string GetCellRecordText(int row, int col) const;

  int SetBarParams(int row, int col, const BarParams& p);
  int GetBarParams(int row, int col, BarParams* p) const;
  int SetBarValue(int row, int col, double value);
  int SetBarRange(int row, int col, double minimum, double maximum, double reference);
  int SetBarColor(int row, int col, std::uint32_t color);

  int SetCaptionRow(int row, int level, const std::string& text, const std::string& key, int collapsed, int span);
  int SetCaptionRowRes(int row, int level, UINT id, const std::string& key, int collapsed, int span);
  void RestoreCollapsedStates();

  void SetProfileKeys(const std::string& section, const std::string& keyBase);
  void SaveColumnWidths();
  int LoadColumnWidths();
  void ApplyColumnWidths(const std::string& list);
  std::string ColumnWidthsText() const;
  void RegisterLayout(const std::string& name, UINT headerId, const std::string& keyBase, const std::string& widths);
  int ApplyLayout(const std::string& name);

  int SelectCell(int row, int col);
  void CommitCellEdit();
  void ClearCellData();
  int EditRow() const { return editRow_; }
  int EditCol() const { return editCol_; }

  void SetEditCallback(EditCallback fn, void* user);
  void SetRightClickCallback(RightClickCallback fn, void* user);
  void SetTipCallback(TipCallback fn, void* user);
  void RedrawIndicators();

 protected:
  struct CellRecord {
    std::uint8_t kind = 0;
    std::uint8_t editable = 0;
    std::intptr_t value = 0;
    std::string text;
  };
  bool IsCell(int row, int col) const;
  CellRecord* Record(int row, int col);
  const CellRecord* FindRecord(int row, int col) const;
  template <typename F>
  int ForRange(int row, int col, F fn);
  void DrawIndicator(int row, int col);
  std::string WidthKey() const;

 private:
  void OnBeforeEdit(int row, int col, bool* cancel);
  void OnComboChanged();
  void OnAfterEdit(int row, int col);
  void OnButtonClick(int row, int col);
  void OnAfterCollapse(int row, int state);
  void OnMouse(int button);
  void FreeRecord(int row, int col);

  QPointer<plat::GridControl> grid_;
  std::map<std::string, std::string> layouts_;
  std::string keyBase_, section_;
  EditCallback edit_ = nullptr;
  void* editUser_ = nullptr;
  RightClickCallback rightClick_ = nullptr;
  void* rightClickUser_ = nullptr;
  TipCallback tip_ = nullptr;
  void* tipUser_ = nullptr;
  int editRow_ = -1, editCol_ = -1;
  int tipRow_ = -1, tipCol_ = -1;
  std::deque<CellRecord> records_;  // stable addresses while records are added
  std::vector<std::uint32_t> freeList_;
};

}  // namespace toolkit
