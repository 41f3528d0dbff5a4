/*
 * Exercises a grid wrapper from both sides: the program's calls go through grid_, while simulated
 * user actions and raw state checks go straight to the underlying control through G(). The fixture
 * builds a fresh five by four grid for each test and collects edit notifications in edits_, so a
 * test can compare what the owner heard with what the cells now hold. Column widths and collapsed
 * states are also checked as profile entries, since they must survive outside the grid. Row 0 is
 * the fixed heading row, so ordinary cells start at row 1.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QWidget>
#include <vector>

#include "ProfileFixture.h"
#include "toolkit/AppProfile.h"
#include "toolkit/FlexGrid.h"

using namespace toolkit;

namespace {

// One notification as received. The tests see kind 0 for text, 1 for a check box, 2 for a picked
// choice and 3 for a button. The field order matters because RecordEdit fills the struct by
// position.
struct Edit {
  int row, col, kind;
  bool operator==(const Edit& o) const { return row == o.row && col == o.col && kind == o.kind; }
};

// The cast is unchecked, so user must be the std::vector<Edit> pointer that was passed to
// SetEditCallback.
int RecordEdit(int row, int col, int kind, void* user) {
  static_cast<std::vector<Edit>*>(user)->push_back({row, col, kind});
  return 0;
}

class GridTest : public toolkittest::ProfileTest {
 protected:
  void SetUp() override {
    ProfileTest::SetUp();
    parent_ = std::make_unique<QWidget>();
    // The parent widget owns the control. It must carry its name before CreateGrid runs, because
    // the number 100 is matched against the object name "100".
    auto* control = new plat::GridControl(parent_.get());
    control->setObjectName("100");
    ASSERT_EQ(grid_.CreateGrid(100, parent_.get()), 1);
    grid_.SetRows(5);
    grid_.SetCols(4);
    grid_.SetEditCallback(RecordEdit, &edits_);
  }
  void TearDown() override {
    // Deleting the parent deletes the child control too, while grid_ lives on until the fixture is
    // destroyed.
    parent_.reset();
    PlatformTest::TearDown();
  }
  plat::GridControl* G() { return grid_.Control(); }
  std::unique_ptr<QWidget> parent_;
  CVSFlexGridX grid_;
  std::vector<Edit> edits_;
};

}  // namespace

TEST_F(GridTest, CreateFindsTheDialogsControlOrMakesAHiddenOne) {
  CVSFlexGridX other;
  EXPECT_EQ(other.CreateGrid(101, parent_.get()), 0);
  EXPECT_EQ(other.CreateGrid(0, parent_.get()), 1);
  EXPECT_EQ(other.Control()->objectName(), QString::number(kHiddenGridId));
  EXPECT_FALSE(other.Control()->isVisible());
}

TEST_F(GridTest, ChoiceCells) {
  ASSERT_EQ(grid_.SetCellKind(1, 1, CELL_CHOICE), 1);
  // With nothing selected the record text is FFFFFFFF alone.
  EXPECT_EQ(grid_.GetCellRecordText(1, 1), "FFFFFFFF");
  EXPECT_EQ(grid_.GetCellChoiceCount(1, 1), 0);
  // -1 tells a cell of another kind from a choice cell that is merely empty, which gives 0.
  EXPECT_EQ(grid_.GetCellChoiceCount(1, 2), -1);
  EXPECT_EQ(grid_.AddCellChoice(1, 1, 5, "a"), 1);
  EXPECT_EQ(grid_.AddCellChoice(1, 1, 7, "b"), 1);
  // The bar separates items in the record text, so an item containing one is refused and the count
  // stays at 2.
  EXPECT_EQ(grid_.AddCellChoice(1, 1, 8, "c|d"), 0);
  EXPECT_EQ(grid_.GetCellChoiceCount(1, 1), 2);
  EXPECT_EQ(grid_.SelectCellChoice(1, 1, 7, 0), 1);
  // The selected item's data comes first as eight hex digits, then each item as #data;text.
  EXPECT_EQ(grid_.GetCellRecordText(1, 1), "00000007|#5;a|#7;b");
  EXPECT_EQ(grid_.GetCellText(1, 1), "b");
  // No item has data 9. With a last argument of 0 the call fails and 7 stays selected; with 1 it
  // falls back to the first item, data 5.
  EXPECT_EQ(grid_.SelectCellChoice(1, 1, 9, 0), 0);
  EXPECT_EQ(grid_.GetCellChoiceData(1, 1), 7u);
  EXPECT_EQ(grid_.SelectCellChoice(1, 1, 9, 1), 1);
  EXPECT_EQ(grid_.GetCellChoiceData(1, 1), 5u);
  EXPECT_EQ(grid_.GetCellText(1, 1), "a");
  EXPECT_EQ(grid_.ClearCellChoices(1, 1), 1);
  EXPECT_EQ(grid_.GetCellRecordText(1, 1), "FFFFFFFF");

  // The user opens the list and picks: the owner hears (r,c,2) at once.
  grid_.SetCellEditable(1, 1, 1);
  grid_.AddCellChoice(1, 1, 5, "a");
  grid_.AddCellChoice(1, 1, 7, "b");
  ASSERT_TRUE(G()->UserBeginEdit(1, 1));
  EXPECT_EQ(G()->ComboList(), "#5;a|#7;b");
  // The argument is a zero-based position, not the item's data: 1 is the second item, whose data
  // is 7.
  G()->UserPickItem(1);
  EXPECT_EQ(edits_, (std::vector<Edit>{{1, 1, 2}}));
  EXPECT_EQ(grid_.GetCellChoiceData(1, 1), 7u);
  EXPECT_FALSE(G()->EditorOpen());

  // Without items the list holds one blank.
  grid_.SetCellKind(2, 1, CELL_CHOICE);
  grid_.SetCellEditable(2, 1, 1);
  ASSERT_TRUE(G()->UserBeginEdit(2, 1));
  EXPECT_EQ(G()->ComboList(), " ");
  EXPECT_EQ(G()->ComboCount(), 1);
  G()->UserCancel();
}

TEST_F(GridTest, EditsReachTheOwner) {
  // Not editable: the edit is cancelled before it starts.
  EXPECT_FALSE(G()->UserBeginEdit(1, 0));
  EXPECT_TRUE(edits_.empty());

  grid_.SetCellEditable(1, 2, 1);
  grid_.SetCellText(1, 2, "old");
  ASSERT_TRUE(G()->UserBeginEdit(1, 2));
  EXPECT_EQ(grid_.EditRow(), 1);
  G()->UserTypeText("typed");
  grid_.SetCellText(1, 2, "from the program");  // the open editor is kept
  EXPECT_TRUE(G()->EditorOpen());
  EXPECT_TRUE(edits_.empty());
  G()->UserCommit();
  EXPECT_EQ(edits_, (std::vector<Edit>{{1, 2, 0}}));
  EXPECT_EQ(grid_.GetCellText(1, 2), "typed");
  EXPECT_EQ(grid_.EditRow(), -1);

  // Escape: after-edit all the same, the text unchanged.
  ASSERT_TRUE(G()->UserBeginEdit(1, 2));
  G()->UserTypeText("discarded");
  G()->UserCancel();
  EXPECT_EQ(edits_.size(), 2u);
  EXPECT_EQ(grid_.GetCellText(1, 2), "typed");

  // A program commit ends the edit with the editor's text.
  ASSERT_TRUE(G()->UserBeginEdit(1, 2));
  G()->UserTypeText("committed");
  grid_.CommitCellEdit();
  EXPECT_EQ(grid_.GetCellText(1, 2), "committed");

  // Check boxes and edit buttons.
  grid_.SetCellKind(2, 1, CELL_CHECK);
  grid_.SetCellEditable(2, 1, 1);
  EXPECT_EQ(grid_.GetCheck(2, 1), 0);
  G()->UserToggleCheck(2, 1);
  EXPECT_EQ(grid_.GetCheck(2, 1), 1);
  grid_.SetCellKind(3, 1, CELL_BUTTON);
  grid_.SetCellEditable(3, 1, 1);
  ASSERT_TRUE(G()->UserBeginEdit(3, 1));
  EXPECT_EQ(G()->ComboList(), "...");
  G()->UserClickButton();
  G()->UserCancel();
  // Read from the back, because the text edits above have already added entries.
  EXPECT_EQ(edits_.back(), (Edit{3, 1, 3}));
  EXPECT_EQ(edits_[edits_.size() - 2], (Edit{3, 1, 3}));  // the button, then the after-edit
  EXPECT_EQ(edits_[edits_.size() - 3], (Edit{2, 1, 1}));
}

TEST_F(GridTest, RecordsAreReusedFreshAfterRowsGo) {
  EXPECT_EQ(grid_.SetRows(0), 0);  // below the fixed row
  EXPECT_EQ(grid_.SetRows(32768), 0);
  EXPECT_EQ(grid_.GetRows(), 5);
  // Row 4 is the last of five rows, so shrinking to four drops exactly this cell. It gets a kind,
  // a flag and a value first so that anything left over would show up in the cell checked below.
  grid_.SetCellKind(4, 1, CELL_CHOICE);
  grid_.SetCellEditable(4, 1, 1);
  grid_.SetCellValue(4, 1, 99);
  ASSERT_EQ(grid_.SetRows(4), 1);
  EXPECT_EQ(grid_.GetCellKind(4, 1), 0);  // outside now
  grid_.SetCellValue(2, 3, 1);            // the next cell touched takes the freed record
  EXPECT_EQ(grid_.GetCellKind(2, 3), CELL_TEXT);
  EXPECT_EQ(grid_.IsCellEditable(2, 3), 0);
  EXPECT_EQ(grid_.GetCellRecordText(2, 3), "");
  // Row 7 is out of range and row 0 is fixed; both are refused.
  EXPECT_EQ(grid_.SetCellText(7, 0, "x"), 0);
  EXPECT_EQ(grid_.SetCellText(0, 0, "fixed"), 0);
}

TEST_F(GridTest, ColumnWidthsInTwips) {
  // A trailing "..." repeats the last width for the remaining columns, and a list that simply ends
  // leaves them alone. Reading stops at the first bad entry, so in "800,0,900" only column 0
  // changes and the 900 is never applied. "..." with no width before it changes nothing.
  const struct {
    const char* list;
    std::vector<int> widths;
  } cases[] = {{"800,...", {800, 800, 800, 800}},          {"800,1200", {800, 1200, 1500, 1500}},
               {"800,0,900", {800, 1500, 1500, 1500}},     {"800,x", {800, 1500, 1500, 1500}},
               {"800,40000,900", {800, 1500, 1500, 1500}}, {"...", {1500, 1500, 1500, 1500}}};
  for (const auto& c : cases) {
    // Start each case from 1500 so that widths from the previous one cannot pass as results.
    for (int col = 0; col < 4; ++col) G()->SetColWidth(col, 1500);
    grid_.ApplyColumnWidths(c.list);
    std::vector<int> got;
    for (int col = 0; col < 4; ++col) got.push_back(G()->ColWidth(col));
    EXPECT_EQ(got, c.widths) << c.list;
  }
  grid_.SetProfileKeys("WindowSettings", "Plant");
  ASSERT_EQ(WriteProfileString("WindowSettings", "Plant.ColWidth", "2500"), 1);
  EXPECT_EQ(grid_.LoadColumnWidths(), 1);
  EXPECT_EQ(G()->ColWidth(0), 2500);  // reported back unchanged
  grid_.SaveColumnWidths();
  EXPECT_EQ(GetProfileString("WindowSettings", "Plant.ColWidth", ""), "2500,1500,1500,1500");
  G()->UserResizeColumn(1, 100);  // the user's resize is saved at once
  EXPECT_EQ(GetProfileString("WindowSettings", "Plant.ColWidth", ""),
            "2500," + std::to_string(G()->ColWidth(1)) + ",1500,1500");
  // An inch has 1440 twips, so at 96 dpi 100 pixels become 1500 twips.
  EXPECT_EQ(G()->ColWidth(1), static_cast<int>(std::lround(100 * 1440.0 / G()->logicalDpiX())));
  grid_.SetProfileKeys("WindowSettings", "Missing");
  EXPECT_EQ(grid_.LoadColumnWidths(), 0);
}

TEST_F(GridTest, NamedLayouts) {
  static const ResString headers[] = {{500, {"Kanal|Wert|Einheit|Status", "Channel|Value|Unit|State", "Voie"}}};
  RegisterStringTable(headers, 1);
  grid_.RegisterLayout("values", 500, "Values", "900,...");
  // The stored list covers column 0 only, so the layout's default "900,..." must still supply the
  // others.
  ASSERT_EQ(WriteProfileString("WindowSettings", "Values.ColWidth", "700"), 1);
  EXPECT_EQ(grid_.ApplyLayout("missing"), 0);
  ASSERT_EQ(grid_.ApplyLayout("values"), 1);
  EXPECT_EQ(G()->Text(0, 1), "Wert");
  EXPECT_EQ(G()->ColWidth(0), 700);  // the stored width wins
  EXPECT_EQ(G()->ColWidth(3), 900);
  // The string tables are not part of grid_, so they are cleared here rather than left for later
  // tests.
  ClearStringTables();
}

TEST_F(GridTest, CaptionRowsKeepTheirCollapsedState) {
  grid_.SetRows(7);
  grid_.SetProfileKeys("WindowSettings", "Plant");
  // The second argument is the nesting level: row 1 encloses rows 2 to 4, including the inner
  // heading at row 3, and row 5 starts a new group.
  grid_.SetCaptionRow(1, 0, "Model", "model", 1, 1);
  grid_.SetCaptionRow(3, 1, "Inner", "inner", 0, 0);
  grid_.SetCaptionRow(5, 0, "Keyless", "", 1, 1);
  grid_.RestoreCollapsedStates();
  EXPECT_TRUE(G()->IsCollapsed(1));  // marked "C", nothing stored
  EXPECT_FALSE(G()->IsRowVisible(2));
  EXPECT_FALSE(G()->IsRowVisible(3));
  EXPECT_TRUE(G()->IsCollapsed(5));

  G()->UserToggleCollapsed(3);  // collapse the inner one while hidden
  // A collapsed heading is stored as 2 and an expanded one as 0; the default -1 would mean that no
  // entry was written.
  EXPECT_EQ(GetProfileInt("WindowSettings", "Plant.Collapsed.inner", -1), 2);
  G()->UserToggleCollapsed(1);
  EXPECT_EQ(GetProfileInt("WindowSettings", "Plant.Collapsed.model", -1), 0);
  EXPECT_TRUE(G()->IsRowVisible(2));
  EXPECT_TRUE(G()->IsRowVisible(3));
  EXPECT_FALSE(G()->IsRowVisible(4));  // the nested heading stays closed
  G()->UserToggleCollapsed(5);
  EXPECT_EQ(GetProfileString("WindowSettings", "Plant.Collapsed.", "none"), "none");  // keyless never

  ASSERT_EQ(WriteProfileInt("WindowSettings", "Plant.Collapsed.model", 0), 1);
  // Collapsing from the program must not overwrite the stored 0, otherwise the restore below would
  // leave the row collapsed.
  G()->SetCollapsed(1, true);
  grid_.RestoreCollapsedStates();
  EXPECT_FALSE(G()->IsCollapsed(1));  // stored 0: expanded

  EXPECT_EQ(grid_.GetCellText(1, 3), "Model");  // spanning: the text in every column
  EXPECT_EQ(grid_.GetCellText(3, 0), "Inner");
  EXPECT_EQ(grid_.GetCellText(3, 2), " ");
  // The view's row index leaves out the heading row, so 0 here is grid row 1, whose caption spans
  // all four columns.
  EXPECT_EQ(G()->columnSpan(0, 0), 4);
}

TEST_F(GridTest, RowTextsAndIndicators) {
  grid_.SetRowTexts(2, 0, "a|b", 1, 0, 1);
  EXPECT_EQ(grid_.GetCellText(2, 0), "a");
  EXPECT_EQ(grid_.GetCellText(2, 3), "b");  // repeated and merged
  EXPECT_TRUE(G()->MergeRow(2));
  // Column c takes text 1 + 2 * c: y, then w, then nothing, which leaves column 2 empty.
  grid_.SetRowTexts(3, 0, "x|y|z|w", 2, 1, 0);
  EXPECT_EQ(grid_.GetCellText(3, 0), "y");
  EXPECT_EQ(grid_.GetCellText(3, 1), "w");
  EXPECT_EQ(grid_.GetCellText(3, 2), "");
  grid_.SetCellText(4, 1, "1,5");
  EXPECT_EQ(grid_.GetCellNumber(4, 1), 1.5);

  grid_.SetCellKind(1, 1, CELL_BAR);
  BarParams p;
  ASSERT_EQ(grid_.GetBarParams(1, 1, &p), 1);
  EXPECT_EQ(p.maximum, 100);
  EXPECT_EQ(p.color, 0x80000008u);
  // A range this narrow is refused, and so is the next one, whose last argument sits at the
  // maximum.
  EXPECT_EQ(grid_.SetBarRange(1, 1, 0, 0.0001, 0), 0);
  EXPECT_EQ(grid_.SetBarRange(1, 1, 0, 50, 50), 0);
  EXPECT_EQ(grid_.SetBarRange(1, 1, -50, 50, 0), 1);
  EXPECT_EQ(grid_.SetBarValue(1, 1, 25), 1);
  EXPECT_EQ(grid_.SetBarColor(1, 1, 0x0000FF), 1);
  grid_.SetCellKind(1, 2, CELL_LAMP);
  // A lamp takes a colour but no bar value.
  EXPECT_EQ(grid_.SetBarValue(1, 2, 1), 0);
  EXPECT_EQ(grid_.SetBarColor(1, 2, 0x00FF00), 1);
  // p is the caller's own copy, so it must be fetched again to see the new settings.
  grid_.GetBarParams(1, 1, &p);
  EXPECT_EQ(p.value, 25);
  EXPECT_EQ(p.minimum, -50);
}

// Nothing is compared with a reference image; the test only requires that the picture can be
// saved.
TEST_F(GridTest, Picture) {
  parent_->resize(460, 170);
  G()->setGeometry(5, 5, 450, 160);
  grid_.SetRows(5);
  // Headings go through the control, since SetCellText on the wrapper refuses row 0.
  G()->SetText(0, 0, "Channel");
  G()->SetText(0, 1, "Output");
  G()->SetText(0, 2, "Alarm");
  G()->SetText(0, 3, "Mode");
  for (int r = 1; r < 5; ++r) {
    grid_.FormatCellText(r, 0, "Channel %d", r);
    grid_.SetCellKind(r, 1, CELL_BAR);
    grid_.SetBarRange(r, 1, -100, 100, r == 4 ? 0 : -100);
    grid_.SetBarColor(r, 1, 0x00C06000);
    // Rows 1 to 4 get -70, -30, 10 and 50, all inside the range of -100 to 100.
    grid_.SetBarValue(r, 1, r * 40 - 110);
    grid_.SetCellKind(r, 2, CELL_LAMP);
    grid_.SetBarColor(r, 2, r % 2 ? 0x0000C000 : 0x000000E0);
    grid_.SetCellKind(r, 3, CELL_CHOICE);
    grid_.AddCellChoice(r, 3, 0, "manual");
    grid_.AddCellChoice(r, 3, 1, "automatic");
    grid_.SelectCellChoice(r, 3, r % 2, 1);
  }
  grid_.RedrawIndicators();
  parent_->show();
  const QString dir = TOOLKIT_PICTURE_DIR;
  // Saving does not create missing folders, so the path must exist first.
  QDir().mkpath(dir);
  ASSERT_TRUE(parent_->grab().save(dir + "/flex_grid.png"));
}
