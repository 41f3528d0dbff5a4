// The grid control behind the toolkit's flex grid and property grid: a
// table widget with the properties, methods and events the toolkit drives.
//
// Rows and columns count from 0 and include the fixed ones: with one fixed
// row (the default), row 0 is the column header and rows 1.. are the table.
// Every cell has a text, colours, alignment, font, picture, check state
// (0 none, 1 checked, 2 unchecked) and a 32-bit data value. Rows may merge
// equal neighbouring cells, and may be outline headings with a level: a
// heading of level L owns the rows up to the next heading of level <= L, and
// collapsing it hides them (headings below it keep their own state).
//
// Widths are kept in twips (1440 per inch at the screen's logical dots per
// inch) and reported back as set until the user resizes a column.
//
// Editing follows the control's events:
//   BeforeEdit (row, col, &cancel)   the owner fills the drop-down list:
//                                    "#data;text|#data;text" items, "..." for
//                                    an edit button, "" for a line editor
//   StartEdit (row, col, &cancel)    the editor opens
//   ComboChanged ()                  an item was picked (ComboIndex, ComboData)
//   AfterEdit (row, col)             the editor closed (also on Escape)
//   ButtonClick (row, col)           the edit button was pressed
//   AfterUserResize (row, col)       the user resized a column (row -1)
//   AfterCollapse (row, state)       the user collapsed (2) or expanded (0)
//   KeyDown (key, shift), MouseMove / MouseUp (button, shift, x, y)
// The user's actions (begin an edit, type, pick, commit, cancel, press the
// button, toggle a check box or heading, resize) are functions, so tests
// drive the same paths as mouse and keys.
//
// Defaults: column width 1200 twips, row height 300 twips; a heading shows
// two blanks per outline level and "[-] " or "[+] " before its text.
#pragma once

#include <QPixmap>
#include <QTableWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat {

struct GridEvents {
  std::function<void(int row, int col, bool* cancel)> beforeEdit;
  std::function<void(int row, int col, bool* cancel)> startEdit;
  std::function<void()> comboChanged;
  std::function<void(int row, int col)> afterEdit;
  std::function<void(int row, int col)> buttonClick;
  std::function<void(int row, int col)> afterUserResize;
  std::function<void(int row, int state)> afterCollapse;
  std::function<void(int key, int shift)> keyDown;
  std::function<void(int button, int shift, int x, int y)> mouseMove;
  std::function<void(int button, int shift, int x, int y)> mouseUp;
};

class GridControl : public QTableWidget {
 public:
  static constexpr int kDefaultColWidth = 1200;  // twips
  static constexpr int kDefaultRowHeight = 300;  // twips

  explicit GridControl(QWidget* parent = nullptr);
  ~GridControl() override;

  GridEvents& Events() { return events_; }

  int Rows() const { return static_cast<int>(cells_.size()); }
  int Cols() const { return cols_; }
  void SetRows(int rows);
  void SetCols(int cols);
  int FixedRows() const { return fixedRows_; }
  void SetFixedRows(int rows);  // 0 or 1
  int FixedCols() const { return fixedCols_; }
  void SetFixedCols(int cols) { fixedCols_ = cols < 0 ? 0 : cols; }
  bool Valid(int row, int col) const { return row >= 0 && row < Rows() && col >= 0 && col < cols_; }

  std::string Text(int row, int col) const;
  void SetText(int row, int col, const std::string& text);
  std::uint32_t BackColor(int row, int col) const;  // 0 = default
  void SetBackColor(int row, int col, std::uint32_t colorRef);
  std::uint32_t ForeColor(int row, int col) const;
  void SetForeColor(int row, int col, std::uint32_t colorRef);
  int Alignment(int row, int col) const;  // 0..8 left/centre/right x top/centre/bottom, 9 general
  void SetAlignment(int row, int col, int alignment);
  void SetFont(int row, int col, const std::string& name, bool bold);
  void SetPicture(int row, int col, const QPixmap& picture);
  int CheckState(int row, int col) const;
  void SetCheckState(int row, int col, int state);
  std::uint32_t Data(int row, int col) const;
  void SetData(int row, int col, std::uint32_t data);

  void SetMergeRow(int row, bool merge);
  bool MergeRow(int row) const;
  void SetHeading(int row, bool heading);
  bool IsHeading(int row) const;
  void SetOutlineLevel(int row, int level);
  int OutlineLevel(int row) const;
  void SetCollapsed(int row, bool collapsed);
  bool IsCollapsed(int row) const;
  bool IsRowVisible(int row) const;

  int ColWidth(int col) const;  // twips
  void SetColWidth(int col, int twips);
  int RowHeightTwips(int row) const;
  void SetColHidden(int col, bool hidden);
  bool IsColHidden(int col) const;
  void SetRedraw(bool on);
  bool Redraw() const { return redraw_; }

  // Current cell and mouse cell (-1 when none).
  int Row() const;
  int Col() const;
  void Select(int row, int col);
  int MouseRow() const { return mouseRow_; }
  int MouseCol() const { return mouseCol_; }

  // Editing.
  void SetComboList(const std::string& list) { comboList_ = list; }
  const std::string& ComboList() const { return comboList_; }
  int ComboCount() const { return static_cast<int>(comboItems_.size()); }
  int ComboIndex() const { return comboIndex_; }
  std::uint32_t ComboData(int index) const;
  std::string ComboItem(int index) const;
  bool EditorOpen() const { return editRow_ >= 0; }
  int EditRow() const { return editRow_; }
  int EditCol() const { return editCol_; }
  std::string EditText() const;
  QWidget* Editor() const { return editor_; }
  // Ends an open edit, keeping what the editor holds.
  void CommitEdit();

  // The user's actions.
  bool UserBeginEdit(int row, int col);
  void UserTypeText(const std::string& text);
  void UserPickItem(int index);
  void UserCommit();
  void UserCancel();
  void UserClickButton();
  void UserToggleCheck(int row, int col);
  void UserToggleCollapsed(int row);
  void UserResizeColumn(int col, int pixels);
  void UserMouseMove(int row, int col);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Cell {
    std::string text;
    std::uint32_t back = 0, fore = 0, data = 0;
    int alignment = 9;
    int check = 0;
  };
  struct RowInfo {
    bool merge = false, heading = false, collapsed = false;
    int level = 0;
  };

  QTableWidgetItem* Item(int row, int col);
  void ShowCell(int row, int col);
  void UpdateSpans(int row);
  void UpdateVisibility();
  void ApplyWidth(int col);
  void CloseEditor(bool keepText);
  void ParseComboList();
  int PixelsFromTwips(int twips) const;
  int TwipsFromPixels(int pixels) const;
  bool CellAt(const QPoint& pos, int* row, int* col) const;

  GridEvents events_;
  std::vector<std::vector<Cell>> cells_;
  std::vector<RowInfo> rowInfo_;
  std::vector<int> widths_;
  std::vector<bool> userSized_;
  int cols_ = 0;
  int fixedRows_ = 1;
  int fixedCols_ = 0;
  bool redraw_ = true;
  bool resizing_ = false;
  int mouseRow_ = -1, mouseCol_ = -1;
  std::string comboList_;
  std::vector<std::pair<std::uint32_t, std::string>> comboItems_;
  int comboIndex_ = -1;
  int editRow_ = -1, editCol_ = -1;
  QWidget* editor_ = nullptr;
};

}  // namespace plat
