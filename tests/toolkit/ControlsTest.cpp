/*
 * Drives the toolkit's combo box, toolbar, list box, dialog helpers, layout, placement functions
 * and line reader through live Qt widgets, and checks return codes, geometry and stored text.
 * Within a test the order of steps matters, since later expectations build on the items, selection
 * or profile entries that earlier ones left. The tests that store window positions run on the
 * profile fixture, writing entries with one call and reading them back with another. The toolbar
 * test changes string tables and the language, which lie outside its own objects, and resets both
 * at the end.
 */
#include "toolkit/Controls.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QCheckBox>
#include <QLineEdit>
#include <climits>

#include "ProfileFixture.h"
#include "toolkit/AppProfile.h"
#include "toolkit/DialogItems.h"
#include "toolkit/DialogLayout.h"
#include "toolkit/StoreBackends.h"

using namespace toolkit;

TEST(ComboBoxX, BatchesRefillOnlyWhenSomethingChanged) {
  CComboBoxX combo;
  EXPECT_EQ(combo.AddItem(10, "ten"), 0);
  EXPECT_EQ(combo.AddItem(20, "twenty"), 1);
  EXPECT_EQ(combo.SelectByData(20, 0), 1);
  EXPECT_EQ(combo.GetSelectedData(), 20);

  // A non-null argument opens a batch and nullptr closes it. Inside the batch AddItem counts from
  // 0 again, and the box does not grow: appending at once would give four items instead of two.
  combo.BatchUpdate(&combo);
  EXPECT_EQ(combo.AddItem(10, "ten"), 0);
  combo.AddItem(20, "twenty");
  EXPECT_EQ(combo.count(), 2);
  EXPECT_EQ(combo.BatchUpdate(nullptr), 0);  // the same items: untouched
  EXPECT_EQ(combo.currentIndex(), 1);

  // The new list 30, 10 differs from the shown 10, 20, so closing the batch returns 1. The count
  // stays 2 because a refill replaces the old items.
  combo.BatchUpdate(&combo);
  combo.AddItem(30, "thirty");
  combo.AddItem(10, "ten");
  EXPECT_EQ(combo.BatchUpdate(nullptr), 1);
  EXPECT_EQ(combo.count(), 2);
  EXPECT_EQ(combo.GetSelectedData(), 30);  // the old selection went: item 0

  // The second argument decides what a miss does. With 0 the selection is cleared and the result
  // is -1; with 1 the first item is taken and the result is its data, 30, not its position. An
  // empty box has no item to fall back on and gives -1 either way.
  EXPECT_EQ(combo.SelectByData(99, 0), -1);
  EXPECT_EQ(combo.GetSelectedData(), -1);
  EXPECT_EQ(combo.SelectByData(99, 1), 30);
  CComboBoxX empty;
  EXPECT_EQ(empty.SelectByData(1, 1), -1);
  const int unit = empty.fontMetrics().height();
  EXPECT_EQ(empty.FitDropDownHeight(5), 2 * unit);  // an empty box: two items high
  // With two items a limit of 0 gives a taller list than a limit of 1, so 0 does not stand for
  // zero rows.
  EXPECT_GT(combo.FitDropDownHeight(0), combo.FitDropDownHeight(1));

  QWidget dialog;
  dialog.resize(220, 40);
  combo.setParent(&dialog);
  combo.setGeometry(5, 5, 210, 28);
  combo.AddItem(40, "(Standard)");
  dialog.show();
  const QString dir = TOOLKIT_PICTURE_DIR;
  QDir().mkpath(dir);
  EXPECT_TRUE(dialog.grab().save(dir + "/combo_box.png"));
  // The dialog is declared after the combo box and so destroyed before it. Still its child, the
  // box would be deleted by Qt although it lives on the stack.
  combo.setParent(nullptr);
}

TEST(ToolBarCtrlX, ButtonsTakeImagesInOrderAndTipsFromTheStrings) {
  static const std::string hundred(100, 'x');
  static const ResString table[] = {
      {10, {"Neu\nNeues Schema", "New\nNew scheme", "Nouveau\nNouveau schéma"}},
      {11, {"Löschen", "Delete", "Supprimer"}},
      {12, {"", hundred.c_str(), ""}},
  };
  RegisterStringTable(table, 3);
  SetResourceLanguage(RES_ENGLISH);
  // The tip is the part after the newline, or the whole text where there is none. The
  // 100-character string comes back cut to 79.
  EXPECT_EQ(CToolBarCtrlX::GetTipText(10), "New scheme");
  EXPECT_EQ(CToolBarCtrlX::GetTipText(11), "Delete");
  EXPECT_EQ(CToolBarCtrlX::GetTipText(12).size(), 79u);

  QWidget parent;
  parent.resize(200, 60);
  CToolBarCtrlX bar;
  bar.Create(&parent, 4, 4);
  EXPECT_EQ(bar.objectName(), QString::number(kToolBarId));
  EXPECT_EQ(bar.BuildButtons(QPixmap()), 0);
  // Room for two 16-pixel images, one for each real button. The separator uses none, so command 11
  // sits at position 2 but has image index 1.
  QPixmap strip(32, 15);
  strip.fill(Qt::transparent);
  QPainter p(&strip);
  p.fillRect(1, 1, 14, 13, Qt::darkGreen);
  p.fillRect(18, 2, 12, 11, Qt::darkRed);
  // The painter object lives until the test ends, so it must let go of the pixmap here, before the
  // toolbar uses it.
  p.end();
  bar.AddButton(10);
  bar.AddButton(0);
  bar.AddButton(11);
  int pressed = 0;
  bar.SetCommandHandler([&pressed](int id) { pressed = id; });
  ASSERT_EQ(bar.BuildButtons(strip), 1);
  ASSERT_EQ(bar.actions().size(), 3);
  EXPECT_TRUE(bar.actions()[1]->isSeparator());
  EXPECT_EQ(bar.ActionFor(10)->data().toInt(), 0);
  EXPECT_EQ(bar.ActionFor(11)->data().toInt(), 1);
  EXPECT_EQ(bar.ActionFor(10)->toolTip(), "New scheme");
  bar.ActionFor(11)->trigger();
  EXPECT_EQ(pressed, 11);
  const QString dir = TOOLKIT_PICTURE_DIR;
  QDir().mkpath(dir);
  parent.show();
  EXPECT_TRUE(parent.grab().save(dir + "/toolbar.png"));
  // Tables and language are shared by the whole process and would otherwise carry over into later
  // tests.
  ClearStringTables();
  SetResourceLanguage(RES_GERMAN);
}

TEST(ListBoxX, ItemsCarryData) {
  CListBoxX list;
  list.setSelectionMode(QAbstractItemView::MultiSelection);
  EXPECT_EQ(list.AddItem(3, "three"), 0);
  EXPECT_EQ(list.AddItem(4, "four"), 1);
  list.item(1)->setSelected(true);
  EXPECT_EQ(list.IsDataSelected(4), 1);
  EXPECT_EQ(list.IsDataSelected(3), 0);
  // Data that is not in the list gives the same 0 as an unselected item.
  EXPECT_EQ(list.IsDataSelected(5), 0);
}

TEST(DialogItems, TextsChecksAndValidity) {
  QPointer<QWidget> dialog = new QWidget;
  auto* edit = new QLineEdit(dialog);
  // The control's ID is its object name in decimal; GetDlgItem finds it by that, while ID 0 means
  // the dialog itself.
  edit->setObjectName("1000");
  auto* check = new QCheckBox(dialog);
  check->setObjectName("1001");
  EXPECT_EQ(GetDlgItem(dialog, 0), dialog.data());
  EXPECT_EQ(GetDlgItem(dialog, 1000), edit);
  EXPECT_EQ(GetDlgItem(dialog, 5), nullptr);
  int changes = 0;
  QObject::connect(edit, &QLineEdit::textChanged, [&changes] { ++changes; });
  EXPECT_EQ(SetDlgItemTextIfChanged(dialog, 1000, "1.50"), 1);
  EXPECT_EQ(SetDlgItemTextIfChanged(dialog, 1000, "1.50"), 0);
  EXPECT_EQ(SetWindowTextIfChanged(edit, "1.50"), 0);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(SetWindowTextIfChanged(edit, "2.50"), 1);
  EXPECT_EQ(edit->text(), "2.50");
  // A null window or unknown ID returns 0, just as unchanged text does, so callers cannot tell
  // these cases apart.
  EXPECT_EQ(SetWindowTextIfChanged(nullptr, "x"), 0);
  EXPECT_EQ(SetDlgItemTextIfChanged(dialog, 7, "x"), 0);
  EXPECT_EQ(SetDlgItemCheck(dialog, 1001, 1), 1);
  EXPECT_EQ(IsDlgItemChecked(dialog, 1001), 1);
  EXPECT_EQ(EnableDlgItem(dialog, 1000, 0), 1);
  EXPECT_FALSE(edit->isEnabled());
  EXPECT_EQ(IsValidWindow(dialog), true);
  // Deleting the widget clears the QPointer, so the next check sees null instead of a dangling
  // address.
  delete dialog.data();
  EXPECT_EQ(IsValidWindow(dialog), false);  // a deleted window is simply not valid
  QWidget a, b;
  a.setGeometry(0, 0, 100, 100);
  b.setParent(&a);
  b.setGeometry(10, 10, 20, 20);
  // The point is in the first window's coordinates, where the child covers 10 to 29 both ways. In
  // the child's own coordinates (5, 15) would be inside.
  EXPECT_EQ(IsPointInWindow(&a, &b, 15, 15), 1);
  EXPECT_EQ(IsPointInWindow(&a, &b, 5, 15), 0);
  QFont font;
  // A negative height gives its absolute value as the pixel size, here 13.
  CreateSimpleFont(font, "Sans", -13, 1, 1);
  EXPECT_EQ(font.pixelSize(), 13);
  EXPECT_TRUE(font.bold());
  EXPECT_TRUE(font.italic());
  std::string version;
  EXPECT_EQ(GetWindowsVersionName(version), 0);
  EXPECT_EQ(version, "Windows ???");
}

using LayoutTest = toolkittest::ProfileTest;

TEST_F(LayoutTest, MoveControlEdgeByEdge) {
  QWidget dialog;
  dialog.resize(300, 200);
  auto* button = new QPushButton(&dialog);
  button->setObjectName("1");
  button->setGeometry(10, 20, 100, 30);
  CDialogLayout layout;
  EXPECT_EQ(layout.GetLeft(1), 0);  // not attached
  ASSERT_EQ(layout.Attach(&dialog), 1);
  // The getters return the last pixel inside: 10 + 100 - 1 = 109 and 20 + 30 - 1 = 49.
  EXPECT_EQ(layout.GetRight(1), 109);
  EXPECT_EQ(layout.GetBottom(1), 49);
  EXPECT_EQ(layout.GetWidth(1), 100);
  EXPECT_EQ(layout.MoveControl(1, LAYOUT_KEEP, LAYOUT_KEEP, LAYOUT_KEEP, LAYOUT_KEEP), 1);
  EXPECT_EQ(button->geometry(), QRect(10, 20, 100, 30));
  button->setGeometry(10, 20, 80, 30);
  // The kept size is the current width of 80, not the 100 at the time of Attach. The left edge
  // would be 50 - 80 = -30, so it is held at 1 and the width wins over the requested right edge.
  layout.MoveControl(1, LAYOUT_KEEP_SIZE, LAYOUT_KEEP, 50, LAYOUT_KEEP);
  EXPECT_EQ(button->geometry(), QRect(1, 20, 80, 30));  // would start left of 1
  layout.MoveControl(1, 100, LAYOUT_KEEP_SIZE, LAYOUT_KEEP_SIZE, 190);
  EXPECT_EQ(button->geometry(), QRect(100, 160, 80, 30));
  // Right and bottom passed to MoveControl lie one past the control, unlike what GetRight returns:
  // 25 - 5 gives a width of 20.
  layout.MoveControl(1, 5, 6, 25, 26);
  EXPECT_EQ(button->geometry(), QRect(5, 6, 20, 20));
  EXPECT_EQ(layout.MoveControl(2, 0, 0, 1, 1), 0);
  QWidget empty;
  empty.resize(0, 0);
  EXPECT_EQ(layout.Attach(&empty), 0);
  EXPECT_EQ(layout.Attach(nullptr), 0);
}

TEST_F(LayoutTest, WindowRectanglesAndPlacements) {
  // Shown, a window has a frame (the offscreen platform's too): the stored
  // rectangle is the outer one.
  QWidget w;
  w.setGeometry(40, 50, 320, 200);
  w.show();
  const QRect outer = w.frameGeometry();
  ASSERT_GT(outer.width(), 320) << "the case needs a frame";
  EXPECT_EQ(SaveWindowRect(nullptr, "Plant"), 0);
  ASSERT_EQ(SaveWindowRect(&w, "Plant"), 1);
  const std::string stored = GetProfileString("WindowSettings", "WindowPos.Plant", "");
  EXPECT_EQ(stored,
            QString("%1,%2,%3,%4").arg(outer.x()).arg(outer.y()).arg(outer.width()).arg(outer.height()).toStdString());
  // Restored to a window shown before or only after, and stored again, any
  // number of times: the same rectangle, the same size inside the frame.
  for (const bool shownFirst : {true, false}) {
    QWidget again;
    again.setGeometry(0, 0, 100, 100);
    if (shownFirst) again.show();
    // Repeating shows up any drift: passing the outer rectangle to setGeometry, which sets the
    // inner one, would enlarge the window by its frame in each cycle.
    for (int cycle = 0; cycle < 3; ++cycle) {
      ASSERT_EQ(RestoreWindowRect(&again, "Plant"), 1);
      again.show();
      EXPECT_EQ(again.frameGeometry(), outer) << shownFirst << cycle;
      EXPECT_EQ(again.size(), QSize(320, 200)) << shownFirst << cycle;
      ASSERT_EQ(SaveWindowRect(&again, "Plant"), 1);
      EXPECT_EQ(GetProfileString("WindowSettings", "WindowPos.Plant", ""), stored) << shownFirst << cycle;
      again.hide();
    }
  }
  QWidget other;
  other.setGeometry(0, 0, 100, 100);
  other.show();
  ASSERT_EQ(RestoreWindowRect(&other, "Plant"), 1);
  EXPECT_EQ(other.size(), QSize(320, 200));
  // Exactly four numbers with a positive width are needed. Anything else returns 0 and leaves the
  // window at the size restored above.
  for (const char* bad : {"1,2,3", "1,2,0,5", "1,2,3,4,5", "a,b,c,d", ""}) {
    WriteProfileString("WindowSettings", "WindowPos.Bad", bad);
    EXPECT_EQ(RestoreWindowRect(&other, "Bad"), 0) << bad;
    EXPECT_EQ(other.size(), QSize(320, 200)) << bad;
  }

  plat::WINDOWPLACEMENT wp;
  wp.showCmd = 1;
  wp.rcNormalPosition = {10, 10, 109, 200};  // 99 wide
  // Writing does not check the rectangle; reading does. The second number is the show command and
  // the last four are edges, not the width and height that SaveWindowRect stores.
  WritePlacement("Frame", "WindowPos", wp);
  EXPECT_EQ(GetProfileString("Frame", "WindowPos", ""), "0,1,0,0,0,0,10,10,109,200");
  plat::WINDOWPLACEMENT back;
  EXPECT_EQ(ReadPlacement("Frame", "WindowPos", &back), 0);
  // 110 - 10 = 100 is the narrowest width accepted here.
  wp.rcNormalPosition.right = 110;
  WritePlacement("Frame", "WindowPos", wp);
  EXPECT_EQ(ReadPlacement("Frame", "WindowPos", &back), 1);
  EXPECT_EQ(back.rcNormalPosition.right, 110);

  QMainWindow main;
  auto* mdi = new QMdiArea;
  main.setCentralWidget(mdi);
  main.setGeometry(20, 20, 500, 400);
  QMdiSubWindow* child = mdi->addSubWindow(new QWidget);
  child->show();
  mdi->setActiveSubWindow(child);
  // Saving the main window also stores its MDI children under the name plus a number from 1, and
  // WindowActive holds the active child's number.
  ASSERT_EQ(SaveFramePlacement(&main, "Main", 0), 1);
  EXPECT_EQ(GetProfileInt("Main", "WindowActive", 0), 1);
  EXPECT_FALSE(GetProfileString("Main.1", "WindowPos", "").empty());
  EXPECT_FALSE(GetProfileString("Main", "DockState", "").empty());
  QMdiSubWindow* fresh = mdi->addSubWindow(new QWidget);
  EXPECT_EQ(RestoreFramePlacement(fresh, "Never", 3), 0);
  EXPECT_TRUE(fresh->isMinimized());  // no stored placement: an MDI child opens minimised
  // Restored so, a child stores its normal rectangle while maximised.
  main.show();
  fresh->showNormal();
  fresh->setGeometry(30, 30, 300, 200);
  fresh->showMaximized();
  mdi->setActiveSubWindow(fresh);
  ASSERT_EQ(SaveFramePlacement(&main, "Max", 0), 1);
  EXPECT_EQ(GetProfileString("Max.2", "WindowPos", ""), "0,3,0,0,0,0,30,30,330,230");
  EXPECT_EQ(RestoreFramePlacement(&main, "Main", 0), 1);
}

// A stored placement whose normal rectangle no screen could hold is
// refused as a narrow one is: the frame opens shown normally where it was.
// One inside the screen limits, however far out, is set exactly.
TEST_F(LayoutTest, APlacementNoScreenCouldHoldIsRefused) {
  const QRect before(5, 6, 300, 200);
  // Subtracting INT_MIN from INT_MAX overflows an int, so the size check has to cope with such
  // edges. Position counts as well as size: -40000 to -39600 is only 400 wide, yet refused.
  const struct {
    plat::RECT normal;
    QRect taken;  // null: refused
  } cases[] = {
      {{INT_MIN, 0, INT_MAX, 100}, {}},    // a width beyond an int
      {{0, INT_MIN, 200, INT_MAX}, {}},    // a height beyond an int
      {{-500, -500, 100000, 100000}, {}},  // larger than a screen
      {{0, 0, 32768, 100}, {}},            // one pixel too wide
      {{-40000, 0, -39600, 300}, {}},      // left of every screen
      {{20, 30, 20, 330}, {}},             // empty
      {{420, 30, 20, 330}, {}},            // right of its right edge
      {{-32767, -32767, -32367, -32467}, QRect(-32767, -32767, 400, 300)},
      {{32367, 32467, 32767, 32767}, QRect(32367, 32467, 400, 300)},
      {{20, 30, 420, 330}, QRect(20, 30, 400, 300)},
  };
  for (const auto& c : cases) {
    plat::WINDOWPLACEMENT wp;
    wp.showCmd = plat::SW_SHOWNORMAL;
    wp.rcNormalPosition = c.normal;
    WritePlacement("Frame", "WindowPos", wp);
    const std::string text = GetProfileString("Frame", "WindowPos", "");
    plat::WINDOWPLACEMENT back;
    EXPECT_EQ(ReadPlacement("Frame", "WindowPos", &back), c.taken.isNull() ? 0 : 1) << text;
    QWidget window;
    window.setGeometry(before);
    EXPECT_EQ(RestoreFramePlacement(&window, "Frame", 0), 1) << text;  // stored, if refused
    EXPECT_TRUE(window.isVisible() && !window.isMinimized() && !window.isMaximized()) << text;
    EXPECT_EQ(window.geometry(), c.taken.isNull() ? before : c.taken) << text;
    // After a refusal the window stands at its earlier geometry, so saving it could not reproduce
    // the stored text.
    if (c.taken.isNull()) continue;
    ASSERT_EQ(SaveFramePlacement(&window, "Frame", 0), 1);
    EXPECT_EQ(GetProfileString("Frame", "WindowPos", ""), text);
  }
}

TEST(ReadLine, StepsThroughLinesAndRefusesEndlessOnes) {
  CTextFileX f;
  f.Open(nullptr, CTextFileX::modeCreate);
  const std::string text = "first\r\n" + std::string(100, 's') + "\nlast";
  f.WriteMemory(text.data(), text.size());
  std::string line;
  EXPECT_EQ(ReadLine(f, line), 1);
  EXPECT_EQ(line, "first");
  EXPECT_EQ(ReadLine(f, line), 1);
  EXPECT_EQ(line.size(), 100u);
  // A last line without a line end still counts as a line; only the call after it returns 0.
  EXPECT_EQ(ReadLine(f, line), 1);
  EXPECT_EQ(line, "last");
  EXPECT_EQ(ReadLine(f, line), 0);
  const std::string endless(9000, 'x');
  f.WriteMemory(endless.data(), endless.size());
  // The second WriteMemory replaced the earlier text. From offset 10, 8990 characters follow
  // without a line end, and it is this length that is refused, since the unterminated "last" was
  // accepted.
  f.Seek(10, 0);
  EXPECT_EQ(ReadLine(f, line), 0);
  EXPECT_EQ(f.Seek(0, 1), 10);  // back where it started
}
