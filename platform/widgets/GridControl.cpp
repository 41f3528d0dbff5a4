/*
 * Keeps a grid's texts, colours, check marks and outline in its own vectors and shows them through
 * a QTableWidget. Setters change the stored cell and then ShowCell copies it to the table item, so
 * the vectors are the source and the table is the picture. Row numbers here include the fixed row,
 * which is drawn as the horizontal header, so table row = grid row - fixedRows_. Qt's own editing
 * is switched off: mouse and key handlers call the User... methods, which raise the callbacks in
 * events_ and open, commit or cancel a single in-place editor. Column widths are stored in twips
 * and turned into pixels only when applied.
 */
#include "platform/widgets/GridControl.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>
#include <cmath>

#include "platform/widgets/WidgetPlacement.h"

namespace plat {
namespace {

// Codes 0 to 2 are left, 3 to 5 centred and 6 to 8 right; within each group the remainder by 3
// gives top, middle, bottom. Code 7 is therefore right and middle (7 % 3 = 1). Code 9 is treated
// apart, as left and middle.
Qt::Alignment QtAlignment(int a) {
  Qt::Alignment h = a <= 2 ? Qt::AlignLeft : a <= 5 ? Qt::AlignHCenter : a <= 8 ? Qt::AlignRight : Qt::AlignLeft;
  int v = a % 3;
  Qt::Alignment vert = a == 9 ? Qt::AlignVCenter : v == 0 ? Qt::AlignTop : v == 1 ? Qt::AlignVCenter : Qt::AlignBottom;
  return h | vert;
}

// Packs the keys into a bit mask: Shift 1, Control 2, Alt 4, so Shift with Control gives 3.
int ShiftState(Qt::KeyboardModifiers m) {
  return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

// Bit mask again: left 1, right 2, middle 4. A move passes every held button, a release just the
// one that went up.
int ButtonCode(Qt::MouseButtons b) {
  return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

}  // namespace

GridControl::GridControl(QWidget* parent) : QTableWidget(parent) {
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  verticalHeader()->hide();
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setMinimumSectionSize(1);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Without tracking Qt delivers move events only while a button is held, and mouseMove would miss
  // plain hovering.
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  // The header reports widths set by code as well as drags by the user. resizing_ is set around
  // the former, so only real drags are recorded as user sizes.
  QObject::connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int col, int, int pixels) {
    if (resizing_ || col < 0 || col >= cols_) return;
    UserResizeColumn(col, pixels);
  });
  SetRows(1);
  SetCols(1);
}

GridControl::~GridControl() = default;

// A twip is 1/1440 inch, so at 96 dpi 15 twips make one pixel and 1440 twips make 96.
int GridControl::PixelsFromTwips(int twips) const {
  return static_cast<int>(std::lround(static_cast<double>(twips) * logicalDpiX() / 1440.0));
}

// Rounding makes the way back inexact: at 96 dpi 100 twips become 7 pixels, and 7 pixels become
// 105 twips.
int GridControl::TwipsFromPixels(int pixels) const {
  return static_cast<int>(std::lround(static_cast<double>(pixels) * 1440.0 / logicalDpiX()));
}

// The count includes the fixed row: 5 rows with one fixed give 4 table rows. Shrinking drops the
// stored cells at the end; a negative count is taken as 0.
void GridControl::SetRows(int rows) {
  if (rows < 0) rows = 0;
  int old = Rows();
  cells_.resize(static_cast<std::size_t>(rows), std::vector<Cell>(static_cast<std::size_t>(cols_)));
  rowInfo_.resize(static_cast<std::size_t>(rows));
  // Closed without keeping the text, because its cell is already gone from cells_, and before
  // setRowCount, while the table row holding the editor still exists.
  if (editRow_ >= rows) CloseEditor(false);
  setRowCount(std::max(0, rows - fixedRows_));
  for (int r = old; r < rows; ++r) {
    if (r >= fixedRows_) setRowHeight(r - fixedRows_, PixelsFromTwips(kDefaultRowHeight));
    for (int c = 0; c < cols_; ++c) ShowCell(r, c);
  }
  UpdateVisibility();
}

// Works like SetRows across every stored row. New columns start with the default width and are not
// marked as sized by the user.
void GridControl::SetCols(int cols) {
  if (cols < 0) cols = 0;
  int old = cols_;
  cols_ = cols;
  for (auto& row : cells_) row.resize(static_cast<std::size_t>(cols));
  widths_.resize(static_cast<std::size_t>(cols), kDefaultColWidth);
  userSized_.resize(static_cast<std::size_t>(cols), false);
  if (editCol_ >= cols) CloseEditor(false);
  setColumnCount(cols);
  for (int c = old; c < cols; ++c) {
    ApplyWidth(c);
    for (int r = 0; r < Rows(); ++r) ShowCell(r, c);
  }
}

// The header can show one line only, so any positive count becomes 1.
void GridControl::SetFixedRows(int rows) {
  rows = rows > 0 ? 1 : 0;
  if (rows == fixedRows_) return;
  fixedRows_ = rows;
  horizontalHeader()->setVisible(rows == 1);
  setRowCount(std::max(0, Rows() - fixedRows_));
  // The shift by fixedRows_ has changed, so each grid row now belongs to a different table item
  // and has to be shown again. Going from 0 to 1 moves grid row 0 into the header and grid row 1
  // to table row 0. Row heights return to the default.
  for (int r = 0; r < Rows(); ++r) {
    if (r >= fixedRows_) setRowHeight(r - fixedRows_, PixelsFromTwips(kDefaultRowHeight));
    for (int c = 0; c < cols_; ++c) ShowCell(r, c);
  }
  UpdateVisibility();
}

// Creates the item on first use and hands it to the table, which owns it from then on. The caller
// must pass a row and column that exist.
QTableWidgetItem* GridControl::Item(int row, int col) {
  if (row < fixedRows_) {
    QTableWidgetItem* h = horizontalHeaderItem(col);
    if (!h) {
      h = new QTableWidgetItem;
      setHorizontalHeaderItem(col, h);
    }
    return h;
  }
  QTableWidgetItem* it = item(row - fixedRows_, col);
  if (!it) {
    it = new QTableWidgetItem;
    // Leaves out the editable and user-checkable flags, so Qt neither edits the cell nor flips its
    // check mark by itself; both go through the User... methods and their events.
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    setItem(row - fixedRows_, col, it);
  }
  return it;
}

// Copies one stored cell to its item. It must run after any change to text, colour, alignment,
// check state or heading data, or the table keeps showing the old value.
void GridControl::ShowCell(int row, int col) {
  if (!Valid(row, col)) return;
  const Cell& c = cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
  const RowInfo& ri = rowInfo_[static_cast<std::size_t>(row)];
  QTableWidgetItem* it = Item(row, col);
  QString text = QString::fromStdString(c.text);
  // The outline prefix exists only in the item, so Text() returns the cell without it. An expanded
  // heading of level 2 shows four spaces, then "[-] ", then its text.
  if (ri.heading && col == 0 && row >= fixedRows_)
    text = QString(ri.level * 2, QChar(' ')) + (ri.collapsed ? "[+] " : "[-] ") + text;
  it->setText(text);
  it->setTextAlignment(QtAlignment(c.alignment));
  if (row >= fixedRows_) {
    // A stored colour of 0 means the default brush, not a colour of its own.
    it->setBackground(c.back ? QBrush(ColorFromRef(c.back, palette())) : QBrush());
    it->setForeground(c.fore ? QBrush(ColorFromRef(c.fore, palette())) : QBrush());
    // Clearing the role removes the check box altogether; 1 draws it checked and other values
    // unchecked.
    if (c.check == 0)
      it->setData(Qt::CheckStateRole, QVariant());
    else
      it->setData(Qt::CheckStateRole, c.check == 1 ? Qt::Checked : Qt::Unchecked);
  }
}

std::string GridControl::Text(int row, int col) const {
  return Valid(row, col) ? cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)].text : std::string();
}

// Spans in a merged row depend on which neighbours have equal text, so every text change works
// them out again.
void GridControl::SetText(int row, int col, const std::string& text) {
  if (!Valid(row, col)) return;
  cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)].text = text;
  ShowCell(row, col);
  if (MergeRow(row)) UpdateSpans(row);
}

// Generates a getter and setter pair per stored field. Outside the grid the getter returns the
// type's zero value and the setter does nothing.
#define GRID_CELL_FIELD(Getter, Setter, field, type)                                                              \
  type GridControl::Getter(int row, int col) const {                                                              \
    return Valid(row, col) ? cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)].field : type{}; \
  }                                                                                                               \
  void GridControl::Setter(int row, int col, type value) {                                                        \
    if (!Valid(row, col)) return;                                                                                 \
    cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)].field = value;                           \
    ShowCell(row, col);                                                                                           \
  }

GRID_CELL_FIELD(BackColor, SetBackColor, back, std::uint32_t)
GRID_CELL_FIELD(ForeColor, SetForeColor, fore, std::uint32_t)
GRID_CELL_FIELD(Alignment, SetAlignment, alignment, int)
GRID_CELL_FIELD(CheckState, SetCheckState, check, int)
#undef GRID_CELL_FIELD

std::uint32_t GridControl::Data(int row, int col) const {
  return Valid(row, col) ? cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)].data : 0;
}

// No ShowCell here, since the number is never displayed.
void GridControl::SetData(int row, int col, std::uint32_t data) {
  if (Valid(row, col)) cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)].data = data;
}

// An empty name keeps the grid's own font family. The font is held by the table item alone, not in
// cells_.
void GridControl::SetFont(int row, int col, const std::string& name, bool bold) {
  if (!Valid(row, col)) return;
  QFont f = font();
  if (!name.empty()) f.setFamily(QString::fromStdString(name));
  f.setBold(bold);
  Item(row, col)->setFont(f);
}

void GridControl::SetPicture(int row, int col, const QPixmap& picture) {
  if (!Valid(row, col)) return;
  Item(row, col)->setData(Qt::DecorationRole, picture.isNull() ? QVariant() : QVariant(picture));
}

void GridControl::SetMergeRow(int row, bool merge) {
  if (row < 0 || row >= Rows()) return;
  rowInfo_[static_cast<std::size_t>(row)].merge = merge;
  UpdateSpans(row);
}

bool GridControl::MergeRow(int row) const {
  return row >= 0 && row < Rows() && rowInfo_[static_cast<std::size_t>(row)].merge;
}

// Joins runs of neighbouring cells with equal text. The texts A, A, B, B, B give one span over
// columns 0 and 1 and another over 2 to 4. The fixed row lives in the header and takes no spans.
void GridControl::UpdateSpans(int row) {
  if (row < fixedRows_ || row >= Rows()) return;
  const int r = row - fixedRows_;
  // Old spans are undone first, as a run may have become shorter or merging may have been turned
  // off.
  for (int c = 0; c < cols_; ++c)
    if (rowSpan(r, c) != 1 || columnSpan(r, c) != 1) setSpan(r, c, 1, 1);
  if (!MergeRow(row)) return;
  const auto& cells = cells_[static_cast<std::size_t>(row)];
  int start = 0;
  // Runs one step past the last column so that the final run is closed too.
  for (int c = 1; c <= cols_; ++c) {
    if (c < cols_ && cells[static_cast<std::size_t>(c)].text == cells[static_cast<std::size_t>(start)].text) continue;
    if (c - start > 1) setSpan(r, start, 1, c - start);
    start = c;
  }
}

void GridControl::SetHeading(int row, bool heading) {
  if (row < 0 || row >= Rows()) return;
  rowInfo_[static_cast<std::size_t>(row)].heading = heading;
  ShowCell(row, 0);
  UpdateVisibility();
}

bool GridControl::IsHeading(int row) const {
  return row >= 0 && row < Rows() && rowInfo_[static_cast<std::size_t>(row)].heading;
}

// Negative levels become 0. The level has an effect only on rows that are headings.
void GridControl::SetOutlineLevel(int row, int level) {
  if (row < 0 || row >= Rows()) return;
  rowInfo_[static_cast<std::size_t>(row)].level = level < 0 ? 0 : level;
  ShowCell(row, 0);
  UpdateVisibility();
}

int GridControl::OutlineLevel(int row) const {
  return row >= 0 && row < Rows() ? rowInfo_[static_cast<std::size_t>(row)].level : 0;
}

void GridControl::SetCollapsed(int row, bool collapsed) {
  if (!IsHeading(row)) return;
  rowInfo_[static_cast<std::size_t>(row)].collapsed = collapsed;
  ShowCell(row, 0);
  UpdateVisibility();
}

bool GridControl::IsCollapsed(int row) const {
  return IsHeading(row) && rowInfo_[static_cast<std::size_t>(row)].collapsed;
}

// The first test also catches negative rows, so isRowHidden is never asked about one. The fixed
// row counts as visible whenever it exists.
bool GridControl::IsRowVisible(int row) const {
  if (row < fixedRows_) return row >= 0 && row < Rows();
  return row < Rows() && !isRowHidden(row - fixedRows_);
}

// A row is hidden if any heading above it that still owns it is collapsed, whatever the state of
// the nearer ones. Take a collapsed heading of level 0, a heading of level 1, a plain row and
// another heading of level 0: the second and third rows are hidden, while the last closes both
// headings and is shown.
void GridControl::UpdateVisibility() {
  // Walk down with the headings that own the present row: a heading of level
  // L closes every open heading of level >= L.
  std::vector<std::pair<int, bool>> open;  // level, collapsed
  for (int row = fixedRows_; row < Rows(); ++row) {
    const RowInfo& ri = rowInfo_[static_cast<std::size_t>(row)];
    if (ri.heading)
      while (!open.empty() && open.back().first >= ri.level) open.pop_back();
    bool hidden = false;
    for (const auto& o : open) hidden = hidden || o.second;
    setRowHidden(row - fixedRows_, hidden);
    // Added only after the heading's own visibility is set, so a collapsed heading hides what
    // follows but not itself.
    if (ri.heading) open.emplace_back(ri.level, ri.collapsed);
  }
}

// setColumnWidth triggers the header's signal during the call; the flag stops the handler from
// taking this as a drag. A width of 0 twips is drawn one pixel wide while the stored value stays
// 0.
void GridControl::ApplyWidth(int col) {
  resizing_ = true;
  setColumnWidth(col, std::max(1, PixelsFromTwips(widths_[static_cast<std::size_t>(col)])));
  resizing_ = false;
}

int GridControl::ColWidth(int col) const {
  if (col < 0 || col >= cols_) return 0;
  return widths_[static_cast<std::size_t>(col)];
}

// A width set by code clears the mark left by a user's drag. Negative widths are ignored.
void GridControl::SetColWidth(int col, int twips) {
  if (col < 0 || col >= cols_ || twips < 0) return;
  widths_[static_cast<std::size_t>(col)] = twips;
  userSized_[static_cast<std::size_t>(col)] = false;
  ApplyWidth(col);
}

// Heights are not stored, so this asks the widget and converts; the answer carries the rounding to
// whole pixels.
int GridControl::RowHeightTwips(int row) const {
  if (row < 0 || row >= Rows()) return 0;
  int px = row < fixedRows_ ? horizontalHeader()->height() : rowHeight(row - fixedRows_);
  return TwipsFromPixels(px);
}

void GridControl::SetColHidden(int col, bool hidden) {
  if (col >= 0 && col < cols_) setColumnHidden(col, hidden);
}

bool GridControl::IsColHidden(int col) const { return col >= 0 && col < cols_ && isColumnHidden(col); }

void GridControl::SetRedraw(bool on) {
  redraw_ = on;
  setUpdatesEnabled(on);
}

// Returns -1 without a current cell; otherwise the table row is shifted back to a grid row.
int GridControl::Row() const {
  int r = currentRow();
  return r < 0 ? -1 : r + fixedRows_;
}

int GridControl::Col() const { return currentColumn(); }

void GridControl::Select(int row, int col) {
  if (!Valid(row, col) || row < fixedRows_) return;
  setCurrentCell(row - fixedRows_, col);
}

// Splits the list at '|'. An item may start with '#', a number and ';', which becomes its data:
// "#5;Red|Blue" gives (5, "Red") and (0, "Blue"). A '#' without a ';' stays part of the text. An
// empty list or "..." yields no items, which is how UserBeginEdit tells the editor kinds apart.
void GridControl::ParseComboList() {
  comboItems_.clear();
  if (comboList_.empty() || comboList_ == "...") return;
  std::size_t pos = 0;
  for (;;) {
    std::size_t bar = comboList_.find('|', pos);
    std::string item = comboList_.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos);
    std::uint32_t data = 0;
    if (!item.empty() && item[0] == '#') {
      std::size_t semi = item.find(';');
      if (semi != std::string::npos) {
        data = static_cast<std::uint32_t>(std::strtoul(item.substr(1, semi - 1).c_str(), nullptr, 10));
        item = item.substr(semi + 1);
      }
    }
    comboItems_.emplace_back(data, item);
    if (bar == std::string::npos) break;
    pos = bar + 1;
  }
}

std::uint32_t GridControl::ComboData(int index) const {
  return index >= 0 && index < ComboCount() ? comboItems_[static_cast<std::size_t>(index)].first : 0;
}

std::string GridControl::ComboItem(int index) const {
  return index >= 0 && index < ComboCount() ? comboItems_[static_cast<std::size_t>(index)].second : std::string();
}

// The editor with a button is a box around a line edit, hence the search for a child first; the
// other two kinds are the editor widget itself.
std::string GridControl::EditText() const {
  if (auto* line = editor_ ? editor_->findChild<QLineEdit*>() : nullptr) return line->text().toStdString();
  if (auto* line = qobject_cast<QLineEdit*>(editor_)) return line->text().toStdString();
  if (auto* combo = qobject_cast<QComboBox*>(editor_)) return combo->currentText().toStdString();
  return std::string();
}

// Opens the editor for a cell and returns false if the cell cannot be edited or a callback
// cancels. An editor still open elsewhere is committed first, so its afterEdit comes before this
// cell's beforeEdit.
bool GridControl::UserBeginEdit(int row, int col) {
  if (!Valid(row, col) || row < fixedRows_ || col < fixedCols_ || !IsRowVisible(row)) return false;
  if (EditorOpen()) UserCommit();
  // Emptied before the callbacks so that the list of the previously edited cell cannot carry over.
  comboList_.clear();
  bool cancel = false;
  if (events_.beforeEdit) events_.beforeEdit(row, col, &cancel);
  if (cancel) return false;
  if (events_.startEdit) events_.startEdit(row, col, &cancel);
  if (cancel) return false;
  // Parsed only after both callbacks, as the list in force at this point decides the editor: items
  // give a combo box, "..." a line edit with a button, anything else a plain line edit.
  ParseComboList();
  comboIndex_ = -1;
  editRow_ = row;
  editCol_ = col;
  Select(row, col);
  const QString text = QString::fromStdString(Text(row, col));
  if (!comboItems_.empty()) {
    auto* combo = new QComboBox;
    for (const auto& item : comboItems_) combo->addItem(QString::fromStdString(item.second));
    // If the cell's text is not in the list, findText returns -1 and nothing is preselected.
    combo->setCurrentIndex(combo->findText(text));
    // activated fires only for a choice by the user, so the setCurrentIndex above does not count
    // as a pick.
    QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), this, [this](int i) { UserPickItem(i); });
    editor_ = combo;
  } else if (comboList_ == "...") {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* line = new QLineEdit(text);
    auto* button = new QToolButton;
    button->setText("...");
    layout->addWidget(line, 1);
    layout->addWidget(button);
    QObject::connect(button, &QToolButton::clicked, this, [this] { UserClickButton(); });
    // Keys go to the inner line edit, not to the box around it, so the filter has to sit here for
    // Escape and Return to work.
    line->installEventFilter(this);
    editor_ = box;
  } else {
    auto* line = new QLineEdit(text);
    line->installEventFilter(this);
    editor_ = line;
  }
  editor_->installEventFilter(this);
  setIndexWidget(model()->index(row - fixedRows_, col), editor_);
  editor_->setFocus();
  return true;
}

void GridControl::UserTypeText(const std::string& text) {
  if (auto* line = editor_ ? editor_->findChild<QLineEdit*>() : nullptr) line->setText(QString::fromStdString(text));
  if (auto* line = qobject_cast<QLineEdit*>(editor_)) line->setText(QString::fromStdString(text));
}

// Stores the pick at once and ends the edit. comboChanged runs while the editor is still open and
// the cell already has the new text; afterEdit follows once it is closed. Row and column are
// copied first because CloseEditor resets them.
void GridControl::UserPickItem(int index) {
  if (!EditorOpen() || index < 0 || index >= ComboCount()) return;
  comboIndex_ = index;
  const int row = editRow_, col = editCol_;
  SetText(row, col, ComboItem(index));
  if (events_.comboChanged) events_.comboChanged();
  CloseEditor(false);
  if (events_.afterEdit) events_.afterEdit(row, col);
}

// Ends the edit without raising afterEdit; the callers do that. The text is read before the editor
// is let go, and the edit state is cleared before the widget is removed, so calls arriving during
// the removal find no open edit.
void GridControl::CloseEditor(bool keepText) {
  if (!EditorOpen()) return;
  const int row = editRow_, col = editCol_;
  std::string text = EditText();
  editRow_ = editCol_ = -1;
  if (editor_) {
    QWidget* e = editor_;
    editor_ = nullptr;
    e->removeEventFilter(this);
    // After the grid has shrunk the cell may have no index any more; the widget is then deleted
    // directly.
    if (row - fixedRows_ < rowCount() && col < columnCount())
      setIndexWidget(model()->index(row - fixedRows_, col), nullptr);
    else
      e->deleteLater();
  }
  // For a list the text is written by UserPickItem alone, so committing without a pick leaves the
  // cell as it was.
  if (keepText && comboItems_.empty()) SetText(row, col, text);
  setFocus();
}

void GridControl::CommitEdit() { UserCommit(); }

// afterEdit runs after the text is stored and the editor closed, so its handler reads the new
// value and may start another edit.
void GridControl::UserCommit() {
  if (!EditorOpen()) return;
  const int row = editRow_, col = editCol_;
  CloseEditor(true);
  if (events_.afterEdit) events_.afterEdit(row, col);
}

// Raises afterEdit as well, with the old text still in the cell.
void GridControl::UserCancel() {
  if (!EditorOpen()) return;
  const int row = editRow_, col = editCol_;
  CloseEditor(false);
  if (events_.afterEdit) events_.afterEdit(row, col);
}

// Does not close the editor itself; the edit goes on after the callback unless the handler ends
// it.
void GridControl::UserClickButton() {
  if (EditorOpen() && events_.buttonClick) events_.buttonClick(editRow_, editCol_);
}

// Switches between 1 (checked) and 2 (unchecked); 0 means the cell has no box. beforeEdit can
// refuse the change, and no editor or startEdit is involved.
void GridControl::UserToggleCheck(int row, int col) {
  if (!Valid(row, col) || row < fixedRows_ || CheckState(row, col) == 0) return;
  bool cancel = false;
  if (events_.beforeEdit) events_.beforeEdit(row, col, &cancel);
  if (cancel) return;
  SetCheckState(row, col, CheckState(row, col) == 1 ? 2 : 1);
  if (events_.afterEdit) events_.afterEdit(row, col);
}

void GridControl::UserToggleCollapsed(int row) {
  if (!IsHeading(row)) return;
  SetCollapsed(row, !IsCollapsed(row));
  // The second argument is the new state: 2 for collapsed, 0 for expanded.
  if (events_.afterCollapse) events_.afterCollapse(row, IsCollapsed(row) ? 2 : 0);
}

// Records a width chosen by the user, for example 100 pixels as 1500 twips at 96 dpi. After a
// header drag the column already has that width; on a direct call it is set here, with resizing_
// raised so that the signal does not lead back into this method.
void GridControl::UserResizeColumn(int col, int pixels) {
  if (col < 0 || col >= cols_ || pixels < 1) return;
  widths_[static_cast<std::size_t>(col)] = TwipsFromPixels(pixels);
  userSized_[static_cast<std::size_t>(col)] = true;
  if (columnWidth(col) != pixels) {
    resizing_ = true;
    setColumnWidth(col, pixels);
    resizing_ = false;
  }
  // Row -1 says that a column was resized.
  if (events_.afterUserResize) events_.afterUserResize(-1, col);
}

void GridControl::UserMouseMove(int row, int col) {
  mouseRow_ = row;
  mouseCol_ = col;
  if (events_.mouseMove) events_.mouseMove(0, 0, 0, 0);
}

// Translates a viewport position to a grid cell. The header is outside the viewport, so the fixed
// row is never returned; on failure the outputs stay untouched.
bool GridControl::CellAt(const QPoint& pos, int* row, int* col) const {
  QModelIndex i = indexAt(pos);
  if (!i.isValid()) return false;
  *row = i.row() + fixedRows_;
  *col = i.column();
  return true;
}

// Clicks in column 0 of a heading and anywhere in a cell with a check box are used up here. They
// skip Qt's handler, which is why the cell is selected beforehand.
void GridControl::mousePressEvent(QMouseEvent* event) {
  int row = -1, col = -1;
  if (event->button() == Qt::LeftButton && CellAt(event->position().toPoint(), &row, &col)) {
    Select(row, col);
    if (IsHeading(row) && col == 0) {
      UserToggleCollapsed(row);
      return;
    }
    if (CheckState(row, col) != 0) {
      UserToggleCheck(row, col);
      return;
    }
  }
  QTableWidget::mousePressEvent(event);
}

// Headings and check cells are left out, since their clicks already toggle something and must not
// open an editor as well.
void GridControl::mouseDoubleClickEvent(QMouseEvent* event) {
  int row = -1, col = -1;
  if (event->button() == Qt::LeftButton && CellAt(event->position().toPoint(), &row, &col) && !IsHeading(row) &&
      CheckState(row, col) == 0) {
    UserBeginEdit(row, col);
    return;
  }
  QTableWidget::mouseDoubleClickEvent(event);
}

void GridControl::mouseMoveEvent(QMouseEvent* event) {
  int row = -1, col = -1;
  if (!CellAt(event->position().toPoint(), &row, &col)) row = col = -1;
  // Set before the callback, so a handler can ask which cell is under the mouse; both are -1 off
  // the cells.
  mouseRow_ = row;
  mouseCol_ = col;
  if (events_.mouseMove)
    events_.mouseMove(ButtonCode(event->buttons()), ShiftState(event->modifiers()), event->position().toPoint().x(),
                      event->position().toPoint().y());
  QTableWidget::mouseMoveEvent(event);
}

void GridControl::mouseReleaseEvent(QMouseEvent* event) {
  int row = -1, col = -1;
  if (!CellAt(event->position().toPoint(), &row, &col)) row = col = -1;
  mouseRow_ = row;
  mouseCol_ = col;
  // Uses button(), the one just released, because buttons() no longer contains it.
  if (events_.mouseUp)
    events_.mouseUp(ButtonCode(event->button()), ShiftState(event->modifiers()), event->position().toPoint().x(),
                    event->position().toPoint().y());
  QTableWidget::mouseReleaseEvent(event);
}

// keyDown is raised first for every key that arrives here, including those the grid then uses
// itself.
void GridControl::keyPressEvent(QKeyEvent* event) {
  if (events_.keyDown) events_.keyDown(event->key(), ShiftState(event->modifiers()));
  if ((event->key() == Qt::Key_F2 || event->key() == Qt::Key_Return) && !EditorOpen()) {
    UserBeginEdit(Row(), Col());
    return;
  }
  if (event->key() == Qt::Key_Space && CheckState(Row(), Col()) != 0) {
    UserToggleCheck(Row(), Col());
    return;
  }
  QTableWidget::keyPressEvent(event);
}

// Watches the open editor's keys. Returning true uses the key up; otherwise a Return that has just
// closed the editor could travel on to keyPressEvent and open it again.
bool GridControl::eventFilter(QObject* watched, QEvent* event) {
  if (EditorOpen() && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
      UserCancel();
      return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      UserCommit();
      return true;
    }
  }
  return QTableWidget::eventFilter(watched, event);
}

}  // namespace plat
