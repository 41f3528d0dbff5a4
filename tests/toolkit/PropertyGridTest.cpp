/*
 * Tests a property grid whose rows are bound to variables of the caller. TransferValues(0, row)
 * shows the variables in the cells and TransferValues(1, row) copies the cells back, with row -1
 * meaning all rows. The variables are bound by address, so they must live as long as transfers
 * run. Edits go through the control's User functions, as a person's would, and reach a variable
 * only at the next transfer back.
 */
#include "toolkit/PropertyGrid.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QWidget>

#include "ProfileFixture.h"
#include "toolkit/AppProfile.h"

using namespace toolkit;

namespace {

// Builds a hidden dialog with one grid control, binds grid_ to it, and fills the header row, which
// is row 0; tests therefore find their first row at index 1.
class PropertyGridTest : public toolkittest::ProfileTest {
 protected:
  void SetUp() override {
    ProfileTest::SetUp();
    dialog_ = std::make_unique<QWidget>();
    dialog_->resize(420, 330);
    auto* control = new plat::GridControl(dialog_.get());
    // AttachGrid looks for the child by its number as object name, so the name must be set before
    // the attach.
    control->setObjectName("1001");
    control->setGeometry(5, 5, 410, 320);
    ASSERT_EQ(grid_.AttachGrid(1001, dialog_.get(), 1), 1);
    grid_.Control()->SetText(0, 0, "Parameter");
    grid_.Control()->SetText(0, 1, "Value");
    grid_.Control()->SetColWidth(0, 3200);
    grid_.Control()->SetColWidth(1, 2500);
  }
  void TearDown() override {
    // Deleting the dialog also deletes the grid control it owns, so grid_ must not be used after
    // this.
    dialog_.reset();
    PlatformTest::TearDown();
  }
  // Types into a value cell as the user would, then reads it back.
  void Type(int row, const std::string& text) {
    ASSERT_TRUE(grid_.Control()->UserBeginEdit(row, 1));
    grid_.Control()->UserTypeText(text);
    grid_.Control()->UserCommit();
    // Without this transfer the typed text would stay in the cell and the bound variable would not
    // change.
    grid_.TransferValues(1, row);
  }
  std::unique_ptr<QWidget> dialog_;
  CPropertyGridX grid_;
};

}  // namespace

TEST_F(PropertyGridTest, NumbersShowInTheGridsFormat) {
  // Width counts digits without the dot, and decimals is the upper limit. Width 4 shows 12 as
  // 12.00 and 600 as 600.0, while 8130 has no digit left for a decimal.
  const struct {
    int width, decimals;
    double value;
    const char* text;
  } cases[] = {
      {4, 3, 12, "12.00"}, {4, 3, 600, "600.0"}, {4, 3, 8130, "8130"}, {4, 3, 0.001, "0.001"}, {6, 5, 12, "12.0000"}};
  for (const auto& c : cases) {
    double v = c.value;
    // Back to the header alone, so that the new number row is row 1 for each case.
    grid_.SetRows(1);
    grid_.SetNumberFormat(c.width, c.decimals, 1);
    grid_.AddNumberRow("n", &v, 1);
    grid_.TransferValues(0, -1);
    EXPECT_EQ(grid_.GetCellText(1, 1), c.text) << c.value;
  }
}

TEST_F(PropertyGridTest, NumberEditsTakeTheLeadingNumberOrNothing) {
  double v = 2;
  double ro = 3;
  grid_.AddNumberRow("Gain", &v, 1);
  grid_.AddNumberRow("Fixed", &ro, 0);
  grid_.TransferValues(0, -1);
  // A decimal comma is accepted like a dot.
  Type(1, "1,5");
  EXPECT_EQ(v, 1.5);
  Type(1, "12abc");
  EXPECT_EQ(v, 12);
  // None of these starts with a usable decimal number: 0x10 must not pass as 0, and 1e999 exceeds
  // a double. The last good value, 12, stays.
  for (const char* bad : {"abc", "inf", "nan", "0x10", "1e999", ""}) {
    Type(1, bad);
    EXPECT_EQ(v, 12) << bad;
    EXPECT_EQ(grid_.GetCellText(1, 1), "12.00") << bad;  // the old text comes back
  }
  // A read-only value is never copied back.
  grid_.Control()->SetText(2, 1, "99");
  grid_.TransferValues(1, 2);
  EXPECT_EQ(ro, 3);
  EXPECT_FALSE(grid_.Control()->UserBeginEdit(2, 1));
}

TEST_F(PropertyGridTest, ChoiceCheckAndTextRows) {
  int choice = 4;
  int fresh = 0;
  int check = 1;
  std::string text = "name";
  grid_.AddCaptionRow("Model", 0, 0, "model");
  grid_.AddChoiceRow("Type", &choice, 1);
  // Items belong to the choice row added last, so they must follow it before the next row is
  // added.
  grid_.AddChoiceItem(1, "first");
  grid_.AddChoiceItem(4, "fourth");
  grid_.AddChoiceRow("Fresh", &fresh, 1);
  grid_.AddCheckRow("On", &check, 1);
  grid_.AddTextRow("Name", &text, 1);
  grid_.Control()->SetText(0, 0, "header");
  grid_.TransferValues(0, -1);
  EXPECT_EQ(grid_.GetCellText(2, 1), "fourth");
  EXPECT_EQ(grid_.GetCellText(3, 1), "");  // no item matches: the cell stays as it was
  EXPECT_EQ(grid_.GetCheck(4, 1), 1);
  EXPECT_EQ(grid_.GetCellText(5, 1), "name");
  EXPECT_EQ(grid_.GetCellText(0, 0), "header");  // row 0 untouched
  grid_.TransferValues(1, -1);
  EXPECT_EQ(fresh, -1);  // a fresh choice row reads back 0xFFFFFFFF
  EXPECT_EQ(choice, 4);
  // The toggle changes only the cell; check turns from 1 to 0 with the transfer below.
  grid_.Control()->UserToggleCheck(4, 1);
  Type(5, "other");
  grid_.TransferValues(1, -1);
  EXPECT_EQ(check, 0);
  EXPECT_EQ(text, "other");
  EXPECT_EQ(grid_.GetCellValue(1, 0), TAG_CAPTION);
  EXPECT_TRUE(grid_.Control()->Redraw());
}

TEST_F(PropertyGridTest, Picture) {
  double gain = 1.5, lag = 12;
  int type = 2, on = 1;
  std::string name = "Furnace 1";
  grid_.SetNumberFormat(6, 5, 1);
  grid_.AddCaptionRow("Plant model", 0, 0, "model");
  grid_.AddChoiceRow("Model type", &type, 1);
  grid_.AddChoiceItem(1, "PT1 with dead time");
  grid_.AddChoiceItem(2, "PT2");
  grid_.AddTextRow("Name", &name, 1);
  grid_.AddNumberRow("Gain", &gain, 1);
  grid_.AddNumberRow("Lag [s]", &lag, 0);
  grid_.AddCaptionRow("Disturbance", 1, 0, "dist");
  grid_.AddCheckRow("Enabled", &on, 1);
  grid_.AddCaptionRow("Collapsed", 0, 1, "closed");
  grid_.AddCheckRow("Hidden", &on, 1);
  grid_.TransferValues(0, -1);
  dialog_->show();
  const QString dir = TOOLKIT_PICTURE_DIR;
  QDir().mkpath(dir);
  ASSERT_TRUE(dialog_->grab().save(dir + "/property_grid.png"));
  // Row 2 is the choice row, so the second picture shows the grid with its choice editor open. The
  // edit is cancelled afterwards, so type stays 2.
  ASSERT_TRUE(grid_.Control()->UserBeginEdit(2, 1));
  ASSERT_TRUE(dialog_->grab().save(dir + "/property_grid_choice.png"));
  grid_.Control()->UserCancel();
}
