/*
 * Wraps a grid control so that a cell can be text, a check box, a choice list, a button, a bar or
 * a lamp. The grid holds text, colours and pictures; what it can't hold sits in records_, and a
 * cell's data number is the one-based index of its record, 0 for none. A record's text depends on
 * the use: pick and items, six bar fields, or a caption's key or mark. Grid events arrive through
 * the handlers set in CreateGrid, update the records and then reach the owner's callbacks. Column
 * widths and collapsed headings go to the profile under the keys given by SetProfileKeys or
 * ApplyLayout.
 */
#include "toolkit/FlexGrid.h"

#include <QPainter>
#include <QWidget>
#include <cmath>
#include <cstdarg>

#include "platform/widgets/WidgetPlacement.h"
#include "toolkit/AppProfile.h"
#include "toolkit/StringX.h"

namespace toolkit {
namespace {

// Upper limit for row and column counts and also for a column width in ApplyColumnWidths.
constexpr int kMaxCount = 32767;
// The pick field of a choice record while nothing is picked. It has the eight hex digits of a real
// pick, so a pick is replaced in place and the items start at offset 9.
constexpr char kNoChoice[] = "FFFFFFFF";

// Empty parts are kept: "A||B" gives three parts, and an empty text gives one empty part, so the
// result has at least one element.
std::vector<std::string> SplitBars(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  for (;;) {
    std::size_t bar = text.find('|', pos);
    parts.push_back(text.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos));
    if (bar == std::string::npos) return parts;
    pos = bar + 1;
  }
}

// The field order is the one GetBarParams reads back: value, minimum, maximum, reference, colour,
// flags. Changing it here means changing it there and in the defaults of SetCellKind.
std::string BarText(const BarParams& p) {
  return FormatG(p.value, 6) + ";" + FormatG(p.minimum, 6) + ";" + FormatG(p.maximum, 6) + ";" +
         FormatG(p.reference, 6) + ";" + std::to_string(p.color) + ";" + std::to_string(p.flags);
}

}  // namespace

CVSFlexGridX::~CVSFlexGridX() = default;

// With a nonzero id the grid must already exist below parent under that object name; with 0 a
// hidden one is created as parent's child. The handlers capture this object, so it has to outlive
// the grid's last event.
int CVSFlexGridX::CreateGrid(int id, QWidget* parent) {
  plat::GridControl* g = nullptr;
  if (id != 0) {
    if (!parent) return 0;
    g = parent->findChild<plat::GridControl*>(QString::number(id));
    if (!g) return 0;
  } else {
    g = new plat::GridControl(parent);
    g->setObjectName(QString::number(kHiddenGridId));
    g->hide();
  }
  grid_ = g;
  records_.clear();
  freeList_.clear();
  plat::GridEvents& e = g->Events();
  e.beforeEdit = [this](int r, int c, bool* cancel) { OnBeforeEdit(r, c, cancel); };
  // Remembers the cell under edit so that SetCellText can leave its open editor alone; OnAfterEdit
  // clears it again.
  e.startEdit = [this](int r, int c, bool*) {
    editRow_ = r;
    editCol_ = c;
  };
  e.comboChanged = [this] { OnComboChanged(); };
  e.afterEdit = [this](int r, int c) { OnAfterEdit(r, c); };
  e.buttonClick = [this](int r, int c) { OnButtonClick(r, c); };
  e.afterUserResize = [this](int, int) {
    SaveColumnWidths();
    RedrawIndicators();
  };
  e.afterCollapse = [this](int r, int state) { OnAfterCollapse(r, state); };
  // A move passes button 0, so it can only update the tip; the right-click callback needs the
  // button that mouseUp passes.
  e.mouseMove = [this](int, int, int, int) { OnMouse(0); };
  e.mouseUp = [this](int button, int, int, int) { OnMouse(button); };
  return 1;
}

int CVSFlexGridX::GetRows() const { return grid_ ? grid_->Rows() : 0; }
int CVSFlexGridX::GetCols() const { return grid_ ? grid_->Cols() : 0; }

// Fixed rows and columns don't count as cells here. Whatever checks this refuses header cells, and
// -1 as well.
bool CVSFlexGridX::IsCell(int row, int col) const {
  return grid_ && grid_->Valid(row, col) && row >= grid_->FixedRows() && col >= grid_->FixedCols();
}

// Looks up without creating, so the read methods leave a plain cell without a record. The stored
// number is one-based, hence n - 1.
const CVSFlexGridX::CellRecord* CVSFlexGridX::FindRecord(int row, int col) const {
  if (!IsCell(row, col)) return nullptr;
  std::uint32_t n = grid_->Data(row, col);
  return n >= 1 && n <= records_.size() ? &records_[n - 1] : nullptr;
}

// Creates the record on first use, taking a freed number before growing records_. Numbers must
// stay stable because the grid's cells refer to them, so records_ is never compacted. The result
// is null only when the position is no cell.
CVSFlexGridX::CellRecord* CVSFlexGridX::Record(int row, int col) {
  if (!IsCell(row, col)) return nullptr;
  std::uint32_t n = grid_->Data(row, col);
  if (n >= 1 && n <= records_.size()) return &records_[n - 1];
  if (!freeList_.empty()) {
    n = freeList_.back();
    freeList_.pop_back();
    records_[n - 1] = CellRecord{};
  } else {
    records_.emplace_back();
    n = static_cast<std::uint32_t>(records_.size());
  }
  grid_->SetData(row, col, n);
  return &records_[n - 1];
}

// The cell's number is set to 0 along with the release; otherwise the cell would share the record
// with the next one that gets this number from freeList_.
void CVSFlexGridX::FreeRecord(int row, int col) {
  std::uint32_t n = grid_->Data(row, col);
  if (n >= 1 && n <= records_.size()) {
    records_[n - 1] = CellRecord{};
    freeList_.push_back(n);
  }
  grid_->SetData(row, col, 0);
}

// Calls fn for one cell, or for a whole row, column or grid when col, row or both are -1. One
// explicit position that is no cell gives 0. With a -1 the result is 1 even if nothing matched,
// for example a fixed row with col -1.
template <typename F>
int CVSFlexGridX::ForRange(int row, int col, F fn) {
  if (!grid_) return 0;
  const int r0 = row == -1 ? grid_->FixedRows() : row, r1 = row == -1 ? grid_->Rows() - 1 : row;
  const int c0 = col == -1 ? grid_->FixedCols() : col, c1 = col == -1 ? grid_->Cols() - 1 : col;
  if (row != -1 && col != -1 && !IsCell(row, col)) return 0;
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c)
      if (IsCell(r, c)) fn(r, c);
  return 1;
}

int CVSFlexGridX::SetRows(int count) {
  if (!grid_ || count < grid_->FixedRows() || count > kMaxCount) return 0;
  // The records of the rows to be cut off are released first, while the grid can still tell their
  // numbers. When the grid grows, the loop does nothing.
  for (int r = count; r < grid_->Rows(); ++r)
    for (int c = 0; c < grid_->Cols(); ++c) FreeRecord(r, c);
  grid_->SetRows(count);
  return 1;
}

int CVSFlexGridX::SetCols(int count) {
  if (!grid_ || count < 1 || count > kMaxCount) return 0;
  for (int r = 0; r < grid_->Rows(); ++r)
    for (int c = count; c < grid_->Cols(); ++c) FreeRecord(r, c);
  grid_->SetCols(count);
  return 1;
}

// Setting the kind a cell already has changes nothing, so its items, check state or bar values
// survive. A new kind resets the record text for choices, bars and lamps. Nothing is painted here;
// a bar or lamp appears with SetBarParams or RedrawIndicators.
int CVSFlexGridX::SetCellKind(int row, int col, int kind) {
  if (kind < CELL_TEXT || kind > CELL_LAMP) return 0;
  return ForRange(row, col, [&](int r, int c) {
    CellRecord* rec = Record(r, c);
    if (rec->kind == kind) return;
    // State 2 is an unchecked box and 0 is no box at all, which is how SetCheck tells that a cell
    // can't be checked.
    grid_->SetCheckState(r, c, kind == CELL_CHECK ? 2 : 0);
    const std::uint32_t textColor = plat::kSysColorFlag | plat::COLOR_WINDOWTEXT;
    if (kind == CELL_CHOICE) rec->text = kNoChoice;
    // A new bar runs from 0 to 100 with value and reference at 0, in the window text colour.
    if (kind == CELL_BAR) rec->text = Format("0;0;100;0;%d;0", static_cast<int>(textColor));
    if (kind == CELL_LAMP) rec->text = Format("0;0;0;0;%d;0", static_cast<int>(textColor));
    rec->kind = static_cast<std::uint8_t>(kind);
  });
}

int CVSFlexGridX::GetCellKind(int row, int col) const {
  const CellRecord* r = FindRecord(row, col);
  return r ? r->kind : 0;
}

int CVSFlexGridX::SetCellEditable(int row, int col, int editable) {
  return ForRange(row, col, [&](int r, int c) { Record(r, c)->editable = editable ? 1 : 0; });
}

int CVSFlexGridX::IsCellEditable(int row, int col) const {
  const CellRecord* r = FindRecord(row, col);
  return r ? r->editable : 0;
}

// Takes a single cell; -1 does not mean a whole row or column here.
int CVSFlexGridX::SetCellValue(int row, int col, std::intptr_t value) {
  CellRecord* r = Record(row, col);
  if (!r) return 0;
  r->value = value;
  return 1;
}

std::intptr_t CVSFlexGridX::GetCellValue(int row, int col) const {
  const CellRecord* r = FindRecord(row, col);
  return r ? r->value : 0;
}

// Accepts -1 for row or col like ForRange. Equal text is not written again.
int CVSFlexGridX::SetCellText(int row, int col, const std::string& text) {
  return ForRange(row, col, [&](int r, int c) {
    if (grid_->Text(r, c) == text) return;
    // A text cell being edited keeps its editor and what the user typed.
    if (r == editRow_ && c == editCol_ && GetCellKind(r, c) == CELL_TEXT && grid_->EditorOpen()) return;
    grid_->SetText(r, c, text);
  });
}

// There is no cell check here, so the text of a header cell can be read too, though SetCellText
// won't write one.
std::string CVSFlexGridX::GetCellText(int row, int col) const { return grid_ ? grid_->Text(row, col) : std::string(); }

// An empty text is stored as one blank. Columns past the last are ignored.
int CVSFlexGridX::SetCellRangeText(int row, int firstCol, int lastCol, const std::string& text) {
  if (!IsCell(row, firstCol)) return 0;
  const std::string t = text.empty() ? " " : text;
  for (int c = firstCol; c <= lastCol && c < grid_->Cols(); ++c) SetCellText(row, c, t);
  return 1;
}

// Column firstCol gets part `first`, and each further column the part `step` later. With
// "A|B|C|D", first 1 and step 2 the columns get "B" and "D". Columns after that are emptied, or
// with fill repeat "D", and the row is merged.
int CVSFlexGridX::SetRowTexts(int row, int firstCol, const std::string& texts, int step, int first, int fill) {
  if (!IsCell(row, firstCol)) return 0;
  if (step < 1) step = 1;
  std::vector<std::string> parts = SplitBars(texts);
  std::string previous;
  for (int c = firstCol, i = first; c < grid_->Cols(); ++c, i += step) {
    std::string t;
    if (i >= 0 && static_cast<std::size_t>(i) < parts.size())
      t = parts[static_cast<std::size_t>(i)];
    else if (fill)
      t = previous;
    // An empty part inside the list becomes a blank, not the text before it: "A||C" with fill
    // gives "A", " ", "C", "C".
    if (fill && t.empty()) t = " ";
    SetCellText(row, c, t);
    previous = t;
  }
  if (fill) grid_->SetMergeRow(row, true);
  return 1;
}

int CVSFlexGridX::SetRowTextsRes(int row, int firstCol, UINT id, int fill) {
  return SetRowTexts(row, firstCol, ResText(id), 1, 0, fill);
}

int CVSFlexGridX::SetCellTextRes(int row, int col, UINT id) { return SetCellText(row, col, ResText(id)); }

int CVSFlexGridX::SetCellRangeTextRes(int row, int firstCol, int lastCol, UINT id) {
  return SetCellRangeText(row, firstCol, lastCol, ResText(id));
}

int CVSFlexGridX::FormatCellText(int row, int col, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string t = FormatV(format, args);
  va_end(args);
  return SetCellText(row, col, t);
}

// A decimal comma is read as a point, so "2,5" gives 2.5. Text without a leading number gives 0.0,
// which the caller can't tell from a real zero.
double CVSFlexGridX::GetCellNumber(int row, int col) const {
  std::string t = GetCellText(row, col);
  for (char& ch : t)
    if (ch == ',') ch = '.';
  double v = 0;
  std::size_t pos = 0;
  return ReadLeadingNumber(t, &pos, &v) ? v : 0.0;
}

int CVSFlexGridX::SetCellBackColor(int row, int col, std::uint32_t color) {
  return ForRange(row, col, [&](int r, int c) { grid_->SetBackColor(r, c, color); });
}

int CVSFlexGridX::SetCellForeColor(int row, int col, std::uint32_t color) {
  return ForRange(row, col, [&](int r, int c) { grid_->SetForeColor(r, c, color); });
}

int CVSFlexGridX::SetCellAlignment(int row, int col, int alignment) {
  return ForRange(row, col, [&](int r, int c) { grid_->SetAlignment(r, c, alignment); });
}

int CVSFlexGridX::SetCellFont(int row, int col, const std::string& name, int bold) {
  return ForRange(row, col, [&](int r, int c) { grid_->SetFont(r, c, name, bold != 0); });
}

int CVSFlexGridX::SetCellPicture(int row, int col, const QPixmap& picture) {
  return ForRange(row, col, [&](int r, int c) { grid_->SetPicture(r, c, picture); });
}

// Works only on a cell that already has a box, so SetCellKind with CELL_CHECK comes first.
int CVSFlexGridX::SetCheck(int row, int col, int checked) {
  if (!IsCell(row, col) || grid_->CheckState(row, col) == 0) return 0;
  grid_->SetCheckState(row, col, checked ? 1 : 2);
  return 1;
}

int CVSFlexGridX::GetCheck(int row, int col) const {
  return IsCell(row, col) && grid_->CheckState(row, col) == 1 ? 1 : 0;
}

// Appends an item as "|#data;text", so a record can read "FFFFFFFF|#5;Low|#7;High". The bar
// separates items and is refused in the text; a semicolon is fine, because the item is split at
// its first one.
int CVSFlexGridX::AddCellChoice(int row, int col, std::uint32_t data, const std::string& text) {
  if (GetCellKind(row, col) != CELL_CHOICE || text.find('|') != std::string::npos) return 0;
  Record(row, col)->text += "|#" + std::to_string(data) + ";" + text;
  return 1;
}

int CVSFlexGridX::AddCellChoiceRes(int row, int col, std::uint32_t data, UINT id) {
  return AddCellChoice(row, col, data, ResText(id));
}

// Drops the items and the pick together; the text shown in the cell stays.
int CVSFlexGridX::ClearCellChoices(int row, int col) {
  if (GetCellKind(row, col) != CELL_CHOICE) return 0;
  Record(row, col)->text = kNoChoice;
  return 1;
}

// Each item is preceded by exactly one bar, so the bars are the count. -1 means the cell is no
// choice cell, 0 that it has no items.
int CVSFlexGridX::GetCellChoiceCount(int row, int col) const {
  if (GetCellKind(row, col) != CELL_CHOICE) return -1;
  const std::string& t = FindRecord(row, col)->text;
  return static_cast<int>(std::count(t.begin(), t.end(), '|'));
}

// Picks the first item with this data, or with orFirst the first item of the list when none
// matches. If neither exists, record and shown text stay as they were. The edit callback is not
// called from here.
int CVSFlexGridX::SelectCellChoice(int row, int col, std::uint32_t data, int orFirst) {
  if (GetCellKind(row, col) != CELL_CHOICE) return 0;
  CellRecord* rec = Record(row, col);
  std::vector<std::string> parts = SplitBars(rec->text);
  int found = -1, firstItem = -1;
  std::uint32_t foundData = 0;
  std::string foundText;
  // Part 0 is the pick itself, so the items start at 1.
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::string& item = parts[i];
    std::size_t semi = item.find(';');
    if (item.empty() || item[0] != '#' || semi == std::string::npos) continue;
    std::uint32_t d = static_cast<std::uint32_t>(std::strtoul(item.substr(1, semi - 1).c_str(), nullptr, 10));
    if (firstItem < 0) firstItem = static_cast<int>(i);
    if (d == data && found < 0) {
      found = static_cast<int>(i);
      foundData = d;
      foundText = item.substr(semi + 1);
    }
  }
  if (found < 0 && orFirst && firstItem > 0) {
    const std::string& item = parts[static_cast<std::size_t>(firstItem)];
    std::size_t semi = item.find(';');
    found = firstItem;
    foundData = static_cast<std::uint32_t>(std::strtoul(item.substr(1, semi - 1).c_str(), nullptr, 10));
    foundText = item.substr(semi + 1);
  }
  if (found < 0) return 0;
  // Only the first eight characters change: picking 7 turns "FFFFFFFF|#5;Low|#7;High" into
  // "00000007|#5;Low|#7;High".
  rec->text = Format("%08X", foundData) + rec->text.substr(std::min<std::size_t>(8, rec->text.size()));
  grid_->SetText(row, col, foundText);
  return 1;
}

// Gives 0xFFFFFFFF while nothing is picked, and 0 for a cell of another kind, which looks the same
// as an item whose data is 0.
std::uint32_t CVSFlexGridX::GetCellChoiceData(int row, int col) const {
  if (GetCellKind(row, col) != CELL_CHOICE) return 0;
  return static_cast<std::uint32_t>(std::strtoul(FindRecord(row, col)->text.substr(0, 8).c_str(), nullptr, 16));
}

std::string CVSFlexGridX::GetCellRecordText(int row, int col) const {
  const CellRecord* r = FindRecord(row, col);
  return r ? r->text : std::string();
}

// Stores the values unchecked and repaints at once. The limits on a range are kept by SetBarRange,
// not here.
int CVSFlexGridX::SetBarParams(int row, int col, const BarParams& p) {
  int kind = GetCellKind(row, col);
  if (kind != CELL_BAR && kind != CELL_LAMP) return 0;
  Record(row, col)->text = BarText(p);
  DrawIndicator(row, col);
  return 1;
}

// All six fields must parse; otherwise the result is 0 and *p is left alone.
int CVSFlexGridX::GetBarParams(int row, int col, BarParams* p) const {
  const CellRecord* rec = FindRecord(row, col);
  if (!rec || (rec->kind != CELL_BAR && rec->kind != CELL_LAMP)) return 0;
  double v[4];
  std::int32_t color = 0, flags = 0;
  for (int i = 0; i < 4; ++i)
    if (!ParseListFieldDouble(rec->text, i, &v[i])) return 0;
  // The colour is written signed when it names a system colour.
  double colorValue = 0, flagValue = 0;
  if (!ParseListFieldDouble(rec->text, 4, &colorValue) || !ParseListFieldDouble(rec->text, 5, &flagValue)) return 0;
  // Going through 64 bits lets the signed and the unsigned spelling give the same colour:
  // -2147483640 and 2147483656 both become 0x80000008.
  color = static_cast<std::int32_t>(static_cast<std::int64_t>(colorValue));
  flags = static_cast<std::int32_t>(static_cast<std::int64_t>(flagValue));
  *p = {v[0], v[1], v[2], v[3], static_cast<std::uint32_t>(color), static_cast<std::uint32_t>(flags)};
  return 1;
}

// A value outside the range is stored as given; only the drawing clamps it.
int CVSFlexGridX::SetBarValue(int row, int col, double value) {
  BarParams p;
  if (GetCellKind(row, col) != CELL_BAR || !GetBarParams(row, col, &p)) return 0;
  p.value = value;
  return SetBarParams(row, col, p);
}

int CVSFlexGridX::SetBarRange(int row, int col, double minimum, double maximum, double reference) {
  BarParams p;
  if (GetCellKind(row, col) != CELL_BAR || !GetBarParams(row, col, &p)) return 0;
  // The negated comparisons also refuse NaN. The reference may equal the minimum but not the
  // maximum: for 0 to 100, 0 is accepted and 100 is not.
  if (!(maximum - minimum >= 0.001) || !(minimum <= reference && reference < maximum)) return 0;
  p.minimum = minimum;
  p.maximum = maximum;
  p.reference = reference;
  return SetBarParams(row, col, p);
}

// Unlike value and range, the colour can be set for a lamp too. An unchanged colour skips the
// repaint.
int CVSFlexGridX::SetBarColor(int row, int col, std::uint32_t color) {
  BarParams p;
  if (!GetBarParams(row, col, &p)) return 0;
  if (p.color == color) return 1;
  p.color = color;
  return SetBarParams(row, col, p);
}

// Paints the bar or lamp into a pixmap of the cell's present size and sets it as the cell's
// picture. A cell without readable bar fields is left as it is.
void CVSFlexGridX::DrawIndicator(int row, int col) {
  BarParams p;
  if (!GetBarParams(row, col, &p)) return;
  const QPalette& pal = grid_->palette();
  const int w = std::max(4, grid_->columnWidth(col) - 1);
  const int h = std::max(4, grid_->rowHeight(row - grid_->FixedRows()) - 1);
  QPixmap pm(w, h);
  std::uint32_t backRef = grid_->BackColor(row, col) & 0x7FFFFFFFu;
  // A zero background stands for no colour of its own, and the palette's base colour is used.
  QColor back = backRef ? plat::ColorFromRef(backRef, pal) : pal.color(QPalette::Base);
  pm.fill(back);
  QPainter painter(&pm);
  const QColor face = pal.color(QPalette::Button);
  const QColor color = plat::ColorFromRef(p.color, pal);
  if (GetCellKind(row, col) == CELL_LAMP) {
    // The lamp is one and a half times as wide as high, but no wider than the cell, and centred:
    // 20 high in a width of 80 gives 30 wide from x 25.
    const int bw = std::min(w, h * 3 / 2);
    QRect box((w - bw) / 2, 0, bw, h);
    painter.fillRect(box, face);
    painter.fillRect(box.adjusted(1, 1, -1, -1), color);
  } else {
    QRect frame(2, 2, w - 4, h - 4);
    painter.fillRect(frame, face);
    QRect inner = frame.adjusted(1, 1, -1, -1);
    painter.fillRect(inner, back);
    const double span = p.maximum - p.minimum;
    auto pos = [&](double x) {
      // An empty or reversed range maps to 0, which avoids a division by zero. For -50 to 150 over
      // 100 pixels, 0 lands at 25 and 50 at 50.
      return span > 0 ? static_cast<int>(std::lround((x - p.minimum) / span * inner.width())) : 0;
    };
    const double value = Clamp(p.value, p.minimum, p.maximum);
    // Two thin lines mark a reference strictly inside the range; on either limit there is no mark.
    if (p.reference > p.minimum && p.reference < p.maximum) {
      int x = inner.left() + pos(p.reference);
      painter.fillRect(x, inner.top(), 1, inner.height(), color);
      painter.fillRect(x + 2, inner.top(), 1, inner.height(), color);
    }
    // The bar runs between reference and value, or from the left edge when the reference is the
    // minimum. With the reference at 25, a value at 50 fills 25 to 50; one at 20 needs the swap
    // and fills 20 to 25.
    int from = p.reference != p.minimum ? pos(Clamp(p.reference, p.minimum, p.maximum)) : 0;
    int to = pos(value);
    if (to < from) std::swap(from, to);
    painter.fillRect(inner.left() + std::max(0, from), inner.top() + 2, to - std::max(0, from), inner.height() - 4,
                     color);
  }
  // The painter must release the pixmap before it is handed to the grid.
  painter.end();
  grid_->SetPicture(row, col, pm);
}

// The pictures are painted for one cell size, so they have to be made anew after the user resizes
// a column or row.
void CVSFlexGridX::RedrawIndicators() {
  if (!grid_) return;
  for (int r = grid_->FixedRows(); r < grid_->Rows(); ++r)
    for (int c = grid_->FixedCols(); c < grid_->Cols(); ++c) {
      int k = GetCellKind(r, c);
      if (k == CELL_BAR || k == CELL_LAMP) DrawIndicator(r, c);
    }
}

// Makes the row a merged heading; it needs column 0 to be a normal cell, not a fixed one. The
// profile key goes into the record of column 0 and the default "C" for collapsed into that of
// column 1, so a one-column grid has no default mark. The row is not collapsed until
// RestoreCollapsedStates runs.
int CVSFlexGridX::SetCaptionRow(int row, int level, const std::string& text, const std::string& key, int collapsed,
                                int span) {
  if (!IsCell(row, 0)) return 0;
  grid_->SetHeading(row, true);
  grid_->SetOutlineLevel(row, level);
  for (int c = 0; c < grid_->Cols(); ++c) grid_->SetText(row, c, span || c == 0 ? text : " ");
  grid_->SetMergeRow(row, true);
  Record(row, 0)->text = key;
  if (grid_->Cols() > 1) Record(row, 1)->text = collapsed ? "C" : "";
  return 1;
}

int CVSFlexGridX::SetCaptionRowRes(int row, int level, UINT id, const std::string& key, int collapsed, int span) {
  return SetCaptionRow(row, level, ResText(id), key, collapsed, span);
}

// Call it after the caption rows and profile keys are set. A state saved by OnAfterCollapse wins
// over the "C" mark, and any nonzero state collapses. Going upwards handles headings further down
// before those above them; row 0 is not looked at.
void CVSFlexGridX::RestoreCollapsedStates() {
  if (!grid_) return;
  for (int r = grid_->Rows() - 1; r >= 1; --r) {
    if (!grid_->IsHeading(r)) continue;
    const CellRecord* keyRec = FindRecord(r, 0);
    const CellRecord* markRec = FindRecord(r, 1);
    int state = markRec && markRec->text == "C" ? 2 : 0;
    if (keyRec && !keyRec->text.empty() && !section_.empty())
      state = GetProfileInt(section_.c_str(), (keyBase_ + ".Collapsed." + keyRec->text).c_str(), state);
    grid_->SetCollapsed(r, state != 0);
  }
}

void CVSFlexGridX::SetProfileKeys(const std::string& section, const std::string& keyBase) {
  section_ = section;
  keyBase_ = keyBase;
}

// The key base may already carry the suffix: "Grid" and "Grid.ColWidth" both give "Grid.ColWidth".
std::string CVSFlexGridX::WidthKey() const {
  static const std::string kSuffix = ".ColWidth";
  if (keyBase_.size() >= kSuffix.size() &&
      keyBase_.compare(keyBase_.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0)
    return keyBase_;
  return keyBase_ + kSuffix;
}

std::string CVSFlexGridX::ColumnWidthsText() const {
  std::string t;
  for (int c = 0; grid_ && c < grid_->Cols(); ++c) t += (c ? "," : "") + std::to_string(grid_->ColWidth(c));
  return t;
}

void CVSFlexGridX::SaveColumnWidths() {
  if (section_.empty() || !grid_) return;
  WriteProfileString(section_.c_str(), WidthKey().c_str(), ColumnWidthsText().c_str());
}

// 1 means that a list was stored, not that every column got a width from it.
int CVSFlexGridX::LoadColumnWidths() {
  if (section_.empty() || !grid_) return 0;
  std::string list = GetProfileString(section_.c_str(), WidthKey().c_str(), "");
  if (list.empty()) return 0;
  ApplyColumnWidths(list);
  return 1;
}

// Sets widths from the left until the list ends or a field is invalid; the remaining columns keep
// theirs. "..." repeats the last width to the end: "900,1200,..." on five columns gives 900 and
// then four times 1200.
void CVSFlexGridX::ApplyColumnWidths(const std::string& list) {
  if (!grid_) return;
  std::vector<std::string> fields;
  std::size_t pos = 0;
  for (;;) {
    std::size_t comma = list.find(',', pos);
    fields.push_back(list.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  int previous = 0;
  for (int c = 0; c < grid_->Cols(); ++c) {
    if (static_cast<std::size_t>(c) >= fields.size()) return;
    const std::string& f = fields[static_cast<std::size_t>(c)];
    if (f == "..." && previous > 0) {
      for (int k = c; k < grid_->Cols(); ++k) grid_->SetColWidth(k, previous);
      return;
    }
    std::int32_t w = 0;
    // A stored width outside 1..32767 twips ends the walk like 0.
    if (!ParseLong(f, &w) || w < 1 || w > kMaxCount) return;
    grid_->SetColWidth(c, w);
    previous = w;
  }
}

// Packs the layout as "headers#keyBase#widths". Headers and key base must not contain '#', since
// ApplyLayout splits at the first two. Registering a name again replaces its layout.
void CVSFlexGridX::RegisterLayout(const std::string& name, UINT headerId, const std::string& keyBase,
                                  const std::string& widths) {
  const char* headers = LoadResString(headerId);
  layouts_[name] = std::string(headers ? headers : "") + "#" + keyBase + "#" + widths;
}

int CVSFlexGridX::ApplyLayout(const std::string& name) {
  auto it = layouts_.find(name);
  if (it == layouts_.end() || !grid_) return 0;
  const std::string& l = it->second;
  std::size_t a = l.find('#'), b = l.find('#', a + 1);
  std::vector<std::string> headers = SplitBars(l.substr(0, a));
  // Titles go straight to the grid, because SetCellText would skip a fixed row.
  for (int c = 0; c < grid_->Cols() && static_cast<std::size_t>(c) < headers.size(); ++c)
    grid_->SetText(0, c, headers[static_cast<std::size_t>(c)]);
  // The order matters: the layout's own widths come first as defaults, then the profile keys are
  // set, and only then can the user's saved widths be found and laid over them.
  ApplyColumnWidths(l.substr(b + 1));
  SetProfileKeys("WindowSettings", l.substr(a + 1, b - a - 1));
  LoadColumnWidths();
  return 1;
}

int CVSFlexGridX::SelectCell(int row, int col) {
  if (!IsCell(row, col)) return 0;
  grid_->Select(row, col);
  return 1;
}

void CVSFlexGridX::CommitCellEdit() {
  if (grid_ && grid_->EditorOpen()) grid_->CommitEdit();
}

void CVSFlexGridX::ClearCellData() {
  if (!grid_) return;
  for (int r = 0; r < grid_->Rows(); ++r)
    for (int c = 0; c < grid_->Cols(); ++c) grid_->SetData(r, c, 0);
}

// The user pointer is handed back unchanged with each call; a null function turns the callback
// off.
void CVSFlexGridX::SetEditCallback(EditCallback fn, void* user) {
  edit_ = fn;
  editUser_ = user;
}

void CVSFlexGridX::SetRightClickCallback(RightClickCallback fn, void* user) {
  rightClick_ = fn;
  rightClickUser_ = user;
}

void CVSFlexGridX::SetTipCallback(TipCallback fn, void* user) {
  tip_ = fn;
  tipUser_ = user;
}

// Chooses the editor through the combo list: the items for a choice, "..." for a button, empty for
// the rest. A cell without a record counts as not editable, so editing must be allowed with
// SetCellEditable first.
void CVSFlexGridX::OnBeforeEdit(int row, int col, bool* cancel) {
  const CellRecord* rec = FindRecord(row, col);
  const int kind = rec ? rec->kind : 0;
  if (kind == CELL_CHOICE) {
    // Skips the eight digits of the pick and the bar after them, leaving "#5;Low|#7;High". An
    // empty list is passed as a blank, because an empty string selects the plain editor.
    std::string items = rec->text.size() > 9 ? rec->text.substr(9) : std::string();
    grid_->SetComboList(items.empty() ? " " : items);
  } else if (kind == CELL_BUTTON) {
    grid_->SetComboList("...");
  } else {
    grid_->SetComboList("");
  }
  if (!rec || !rec->editable) *cancel = true;
}

// Stores the new pick and reports it at once, while the editor may still be open.
void CVSFlexGridX::OnComboChanged() {
  const int row = grid_->Row(), col = grid_->Col();
  if (GetCellKind(row, col) != CELL_CHOICE) return;
  CellRecord* rec = Record(row, col);
  const std::uint32_t data = grid_->ComboData(grid_->ComboIndex());
  rec->text = Format("%08X", data) + rec->text.substr(std::min<std::size_t>(8, rec->text.size()));
  if (edit_) edit_(row, col, CELL_CHOICE, editUser_);
}

void CVSFlexGridX::OnAfterEdit(int row, int col) {
  // Cleared before the callback, so that the callback can set the text of this very cell.
  editRow_ = editCol_ = -1;
  const int kind = GetCellKind(row, col);
  // A choice was already reported by OnComboChanged and would otherwise be reported twice.
  if (kind != CELL_CHOICE && edit_) edit_(row, col, kind, editUser_);
}

void CVSFlexGridX::OnButtonClick(int row, int col) {
  if (GetCellKind(row, col) == CELL_BUTTON && edit_) edit_(row, col, CELL_BUTTON, editUser_);
}

// Writes the key that RestoreCollapsedStates reads. A heading without a key is not remembered.
void CVSFlexGridX::OnAfterCollapse(int row, int state) {
  if (!grid_->IsHeading(row) || section_.empty()) return;
  const CellRecord* keyRec = FindRecord(row, 0);
  if (!keyRec || keyRec->text.empty()) return;
  WriteProfileInt(section_.c_str(), (keyBase_ + ".Collapsed." + keyRec->text).c_str(), state);
}

void CVSFlexGridX::OnMouse(int button) {
  const int row = grid_->MouseRow(), col = grid_->MouseCol();
  // This comes before the range check, so the callback also hears of right clicks outside the
  // cells and must cope with a negative row or column.
  if ((button & 2) && rightClick_) rightClick_(row, col, rightClickUser_);
  if (row < 0 || col < 0) {
    grid_->setToolTip(QString());
    tipRow_ = tipCol_ = -1;
    return;
  }
  // The tip is asked for once on entering a cell, not on every move. Leaving the grid's cells
  // resets the position, so coming back to the same cell asks again.
  if (row == tipRow_ && col == tipCol_) return;
  tipRow_ = row;
  tipCol_ = col;
  std::string text;
  if (tip_) tip_(row, col, &text, tipUser_);
  grid_->setToolTip(QString::fromStdString(text));
}

}  // namespace toolkit
