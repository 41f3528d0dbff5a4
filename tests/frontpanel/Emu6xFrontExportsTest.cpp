// The shared library through its ten exports, as the simulator drives it:
// one panel in this process, a child of a shown parent, looked at through
// QWidget::grab(). At side F (the FRONT picture's side) the layout is the
// identity, so every picture can be compared pixel for pixel.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "Emu6xFront.h"
#include "LeBytes.h"
#include "frontpanel/PanelBitmaps.h"
#include "platform/BitmapContainer.h"
#include "platform/PackedDib.h"

// Drives a Qt front panel library through its C calls and checks the widget pictures, key states
// and clipboard contents that result. The main function records what the calls return before an
// application or a panel exists, and the first test run on the shared fixture then creates the one
// panel that the other fixture tests reuse. Because that panel keeps its state between tests, the
// fixture restores size, stretch mode and colours before each of them, while LED states and dots
// carry over. The last test loads a private copy of the library next to bitmap files it writes
// itself, so refused and accepted files can be tried without touching the shared panel.
extern "C" int Emu6xHeaderCompilesAsC(void);

namespace {

// Results of calls made before the panel (and partly before the
// application object) existed; see main().
struct BeforeCreate {
  // Starts as a non-null value, and the results below start at -1, so an expected null or 0 can
  // only come from a call that really ran in main.
  void* createWithoutApp = reinterpret_cast<void*>(1);
  int screenshot = -1;
  int pixelNull = -1;
  int getKey = -1;
  bool clipboardKept = false;
} g_before;

const int F = 1092;

// Reads from the container of panel type 2, the type SetUpTestSuite creates, so its pictures can
// be compared with the shared panel. The container is opened on first use and kept; a failed open
// is tried again on the next call.
QImage Art(const char* name) {
  static bcr::Container c;
  static bool opened = false;
  if (!opened) opened = c.Open(std::string(EMU6X_ART_DIR) + "FP63-1H.bcr") == 1;
  return DibToBitmap(dib::LoadDibResource(c, name));
}

QRgb Rgb(int r, int g, int b) { return qRgb(r, g, b); }

class Panel : public ::testing::Test {
 protected:
  // Builds the window once for the whole process. The library refuses a second panel while one
  // lives, so the guard keeps a repeated suite set-up from trying again, and nothing is torn down
  // afterwards.
  static void SetUpTestSuite() {
    if (parent_) return;
    parent_ = new QWidget;
    // The panel fills the left F pixels. The extra 120 on the right hold the line edit, which
    // gives the tests a second widget to move the focus to.
    parent_->resize(F + 120, F);
    other_ = new QLineEdit(parent_);
    other_->setGeometry(F + 10, 10, 100, 30);
    parent_->show();
    // Qt gives a widget the keyboard focus only inside the active window, and the focus and screw
    // tests depend on hasFocus().
    QApplication::setActiveWindow(parent_);
    (void)QTest::qWaitForWindowExposed(parent_);
    const Emu6xRect r{0, 0, F, F};
    panel_ = static_cast<QWidget*>(Emu6xCreate(parent_, &r, 2));
    createResult_ = panel_;
    Emu6xSetColorMode(3);
    QApplication::processEvents();
  }
  // Undoes what earlier tests leave behind, such as the 400 x 300 size of the non-square layout
  // test. Setting the colour mode also brings back the default LCD colours after a test that
  // changed them. A failed assertion here keeps the test body from running on a null panel.
  void SetUp() override {
    ASSERT_NE(panel_, nullptr);
    Emu6xSetStretchMode(1);
    if (panel_->size() != QSize(F, F)) panel_->resize(F, F);
    Emu6xSetColorMode(3);
  }

  // Renders the panel with its children into an image. RGB32 pixels read back with full alpha,
  // which is why they can be compared directly with the values from Rgb().
  static QImage Grab() { return panel_->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  // Compares the whole of the wanted picture with the part of the shot whose top left corner is
  // (x0, y0). The mask drops the alpha byte, which may differ between a picture from a file and a
  // grab.
  static bool RegionEquals(const QImage& shot, int x0, int y0, const QImage& want) {
    for (int y = 0; y < want.height(); ++y)
      for (int x = 0; x < want.width(); ++x)
        if ((shot.pixel(x0 + x, y0 + y) & 0xFFFFFF) != (want.pixel(x, y) & 0xFFFFFF)) return false;
    return true;
  }
  // Takes panel coordinates and gives null where no child window lies, so callers check the result
  // before sending events to it.
  static QWidget* ChildAt(int x, int y) { return panel_->childAt(x, y); }
  // Image with the given dots set (x, y).
  static std::array<std::uint8_t, 1600> Dots(std::initializer_list<std::pair<int, int>> dots) {
    std::array<std::uint8_t, 1600> img{};
    // A row is 20 bytes for 160 dots, with the leftmost dot in the highest bit. Dot (80, 40) lands
    // in byte 40 * 20 + 10 = 810 as 0x80, and dot (159, 79) in the last byte, 1599, as 0x01.
    for (auto [x, y] : dots) img[y * 20 + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    return img;
  }

  static QWidget* parent_;
  static QLineEdit* other_;
  static QWidget* panel_;
  static void* createResult_;
};
QWidget* Panel::parent_ = nullptr;
QLineEdit* Panel::other_ = nullptr;
QWidget* Panel::panel_ = nullptr;
void* Panel::createResult_ = nullptr;

TEST(BeforeCreation, CallsOnlyKeepState) {
  EXPECT_EQ(g_before.createWithoutApp, nullptr);
  EXPECT_EQ(g_before.screenshot, 0);
  EXPECT_TRUE(g_before.clipboardKept);
  EXPECT_EQ(g_before.pixelNull, 0);
  EXPECT_EQ(g_before.getKey, 0);
}

TEST(Interface, HeaderIsPlainCAndOnlyTenNamesAreExported) {
  EXPECT_EQ(Emu6xHeaderCompilesAsC(), 1);
  // Lists the dynamic symbols the library defines, one per line as address, kind and name.
  // Comparing whole sets below makes an additional export fail just as a missing one does.
  FILE* p = popen("nm -D --defined-only '" EMU6X_LIBRARY "'", "r");
  ASSERT_NE(p, nullptr);
  std::set<std::string> names;
  char line[512];
  while (std::fgets(line, sizeof line, p) != nullptr) {
    char addr[64], kind[8], name[400];
    // Lines without three fields are skipped, and the field widths leave room for the terminating
    // zero in each buffer.
    if (std::sscanf(line, "%63s %7s %399s", addr, kind, name) == 3) names.insert(name);
  }
  pclose(p);
  const std::set<std::string> want = {"Emu6xCreate",   "Emu6xGetKey",        "Emu6xScreenshot", "Emu6xSetColorMode",
                                      "Emu6xSetComm",  "Emu6xSetLed",        "Emu6xSetPixel",   "Emu6xSetPixelColor",
                                      "Emu6xSetScrew", "Emu6xSetStretchMode"};
  EXPECT_EQ(names, want);
}

TEST_F(Panel, CreateRefusesASecondPanelAndBadArguments) {
  EXPECT_EQ(createResult_, static_cast<void*>(panel_));
  EXPECT_EQ(panel_->parentWidget(), parent_);
  EXPECT_EQ(panel_->geometry(), QRect(0, 0, F, F));
  const Emu6xRect r{0, 0, 100, 100};
  const Emu6xRect negative{10, 0, 5, 100};
  EXPECT_EQ(Emu6xCreate(parent_, &r, 2), nullptr);
  EXPECT_EQ(Emu6xCreate(nullptr, &r, 2), nullptr);
  EXPECT_EQ(Emu6xCreate(parent_, nullptr, 2), nullptr);
  EXPECT_EQ(Emu6xCreate(parent_, &negative, 2), nullptr);
  // Checked again after the refused calls, since none of them may move or resize the living panel.
  EXPECT_EQ(panel_->geometry(), QRect(0, 0, F, F));
}

TEST_F(Panel, ShowsFrontAndKeyPicturesAtIdentityLayout) {
  const QImage shot = Grab();
  const QImage front = Art("FRONT");
  ASSERT_EQ(front.size(), QSize(F, F));
  // Everything outside the child windows is the FRONT picture itself.
  QImage covered(F, F, QImage::Format_Mono);
  covered.fill(0);
  int children = 0;
  for (QObject* o : panel_->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (w == nullptr || !w->isVisible()) continue;
    ++children;
    // Clipped to the panel so that setPixel stays inside the mask. The loops run up to and
    // including bottom() and right(), because QRect returns the last row and column that still
    // belong to the rectangle.
    const QRect g = w->geometry().intersected(QRect(0, 0, F, F));
    for (int y = g.top(); y <= g.bottom(); ++y)
      for (int x = g.left(); x <= g.right(); ++x) covered.setPixel(x, y, 1);
  }
  EXPECT_EQ(children, 11);  // 5 keys, screw, 4 LEDs, LCD
  int mismatches = 0;
  for (int y = 0; y < F; ++y)
    for (int x = 0; x < F; ++x)
      if (!covered.pixelIndex(x, y) && (shot.pixel(x, y) & 0xFFFFFF) != (front.pixel(x, y) & 0xFFFFFF)) ++mismatches;
  EXPECT_EQ(mismatches, 0);

  EXPECT_TRUE(RegionEquals(shot, 98, 866, Art("KEY_ET_U")));
  EXPECT_TRUE(RegionEquals(shot, 282, 866, Art("KEY_AH_U")));
  EXPECT_TRUE(RegionEquals(shot, 834, 866, Art("KEY_OK_U")));
  EXPECT_EQ(ChildAt(300, 900)->geometry(), QRect(282, 866, Art("KEY_AH_D").width(), Art("KEY_AH_D").height()));
  EXPECT_EQ(ChildAt(500, 60)->geometry().topLeft(), QPoint(497, 45));
}

TEST_F(Panel, ArrowKeysHoldKeysAndIgnoreAutoRepeat) {
  QTest::keyPress(panel_, Qt::Key_Left);
  EXPECT_EQ(Emu6xGetKey(0), 1);
  EXPECT_TRUE(RegionEquals(Grab(), 282, 866, Art("KEY_AH_D")));
  for (int i = 0; i < 3; ++i) {  // X11 repeats a held key as release + press pairs
    // The last argument marks the event as an auto-repeat. Neither half of such a pair may change
    // the key state or the release would show up as a short gap in a held key.
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(panel_, &up);
    EXPECT_EQ(Emu6xGetKey(0), 1);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(panel_, &down);
    EXPECT_EQ(Emu6xGetKey(0), 1);
  }
  QTest::keyRelease(panel_, Qt::Key_Left);
  EXPECT_EQ(Emu6xGetKey(0), 0);
  EXPECT_TRUE(RegionEquals(Grab(), 282, 866, Art("KEY_AH_U")));

  // Together with Left, which is key 0 above, this is the whole mapping of arrow keys to key
  // numbers. The inner loop also proves that one arrow presses no second key.
  const std::pair<Qt::Key, int> map[] = {{Qt::Key_Down, 1}, {Qt::Key_Up, 2}, {Qt::Key_Right, 3}};
  for (auto [key, index] : map) {
    QTest::keyPress(panel_, key);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Emu6xGetKey(i), i == index ? 1 : 0) << index;
    QTest::keyRelease(panel_, key);
    EXPECT_EQ(Emu6xGetKey(index), 0);
  }
  QTest::keyPress(panel_, Qt::Key_Return);  // no key of the unit
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Emu6xGetKey(i), 0);
  QTest::keyRelease(panel_, Qt::Key_Return);
  // Right is held while numbers outside 0 to 3 are asked for, so the zeros show that the range is
  // checked and not merely that no key is down.
  QTest::keyPress(panel_, Qt::Key_Right);
  EXPECT_EQ(Emu6xGetKey(4), 0);
  EXPECT_EQ(Emu6xGetKey(-1), 0);
  QTest::keyRelease(panel_, Qt::Key_Right);
}

TEST_F(Panel, LcdDotsWholePixelsAndAlarmBackground) {
  Emu6xSetStretchMode(0);
  const auto img = Dots({{0, 0}, {159, 0}, {0, 79}, {159, 79}, {80, 40}});
  EXPECT_EQ(Emu6xSetPixel(img.data(), 0), 1);
  const QImage shot = Grab();
  for (auto [x, y] : {std::pair{0, 0}, {159, 0}, {0, 79}, {159, 79}, {80, 40}}) {
    // In this layout a dot covers 4 x 5 pixels and dot (0, 0) starts at (215, 235). Dot (80, 40)
    // therefore covers x 535 to 538 and y 435 to 439.
    for (int py = 0; py < 5; ++py)
      for (int px = 0; px < 4; ++px)
        ASSERT_EQ(shot.pixel(215 + 4 * x + px, 235 + 5 * y + py) & 0xFFFFFF, 0u) << x << "," << y;
  }
  const QRgb clear = Rgb(153, 153, 0);
  EXPECT_EQ(shot.pixel(215 + 4, 235), clear);  // dot (1, 0)
  // Pixel (534, 434) is the last one of dot (79, 39), diagonally next to the set dot (80, 40). It
  // would turn black if that dot were drawn one pixel too far up and left.
  EXPECT_EQ(shot.pixel(215 + 4 * 80 - 1, 235 + 5 * 40 - 1), clear);
  EXPECT_EQ(shot.pixel(215 + 639, 235 + 399 - 5), clear);  // dot (159, 78)
  // The dot field covers x 215 to 854 and y 235 to 634. Four of these points lie one pixel outside
  // its edges, and the other two farther out towards the corners.
  for (auto [x, y] : {std::pair{153, 215}, {214, 300}, {855, 300}, {917, 654}, {400, 234}, {400, 635}})
    EXPECT_EQ(shot.pixel(x, y) & 0xFFFFFF, 0u) << "margin " << x << "," << y;

  EXPECT_EQ(Emu6xSetPixel(img.data(), 1), 1);
  EXPECT_EQ(Grab().pixel(219, 235), Rgb(204, 0, 0));
  EXPECT_EQ(Emu6xSetPixel(img.data(), 1), 1);
  EXPECT_EQ(Grab().pixel(219, 235), Rgb(204, 0, 0));
  EXPECT_EQ(Grab().pixel(215, 235) & 0xFFFFFF, 0u);
  EXPECT_EQ(Emu6xSetPixel(img.data(), 0), 1);
  EXPECT_EQ(Grab().pixel(219, 235), clear);

  // A new layout shows the normal background until the next alarm.
  EXPECT_EQ(Emu6xSetPixel(img.data(), 1), 1);
  // Resizing to the size a widget already has does nothing, so the detour over F - 2 is needed to
  // force a new layout at the original size.
  panel_->resize(F - 2, F - 2);
  panel_->resize(F, F);
  EXPECT_EQ(Grab().pixel(219, 235), clear);
  EXPECT_EQ(Emu6xSetPixel(img.data(), 1), 1);
  EXPECT_EQ(Grab().pixel(219, 235), Rgb(204, 0, 0));
  EXPECT_EQ(Emu6xSetPixel(img.data(), 0), 1);

  EXPECT_EQ(Emu6xSetPixel(nullptr, 1), 0);
  EXPECT_EQ(Grab().pixel(219, 235), clear);  // alarm of a refused call not applied
}

TEST_F(Panel, PixelColoursHoldUntilTheNextLayout) {
  Emu6xSetStretchMode(0);
  const auto img = Dots({{0, 0}});
  Emu6xSetPixel(img.data(), 0);
  // The colours are given for margin, clear dots and set dots, in that order, with red in the
  // lowest byte: 0x0000FF is red and 0xFF0000 is blue, the reverse of QRgb.
  EXPECT_EQ(Emu6xSetPixelColor(0x0000FF, 0x00FF00, 0xFF0000), 1);
  QImage shot = Grab();
  EXPECT_EQ(shot.pixel(160, 220), Rgb(255, 0, 0));  // margin
  EXPECT_EQ(shot.pixel(219, 235), Rgb(0, 255, 0));  // clear dot
  EXPECT_EQ(shot.pixel(215, 235), Rgb(0, 0, 255));  // set dot
  Emu6xSetPixel(img.data(), 0);
  EXPECT_EQ(Grab().pixel(219, 235), Rgb(0, 255, 0));
  // Setting the mode that is already active still makes a new layout, which drops the three
  // colours and returns to the defaults.
  Emu6xSetColorMode(3);
  shot = Grab();
  EXPECT_EQ(shot.pixel(160, 220) & 0xFFFFFF, 0u);
  EXPECT_EQ(shot.pixel(219, 235), Rgb(153, 153, 0));
}

TEST_F(Panel, LedsShowTheirStates) {
  // Points 16 pixels in from each LED's corner, well inside the lit area. The corner itself keeps
  // another colour, as the check at (241, 109) shows.
  const QPoint inside[4] = {{241 + 16, 109 + 16}, {385 + 16, 109 + 16}, {675 + 16, 109 + 16}, {819 + 16, 109 + 16}};
  const QRgb on = Rgb(153, 204, 0), off = Rgb(0, 51, 0);
  // LED 2 was switched on before the panel existed.
  EXPECT_EQ(Grab().pixel(inside[2]), on);
  Emu6xSetLed(2, 0);
  EXPECT_EQ(Emu6xSetLed(0, 1), 1);
  QImage shot = Grab();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(shot.pixel(inside[i]), i == 0 ? on : off) << i;
  EXPECT_EQ(shot.pixel(241, 109), Rgb(0x44, 0x44, 0x44));
  EXPECT_EQ(Emu6xSetLed(4, 1), 0);
  EXPECT_EQ(Emu6xSetLed(-1, 1), 0);
  EXPECT_EQ(Grab(), shot);
  Emu6xSetLed(1, 2);  // state 2 keeps the window base colour
  EXPECT_EQ(Grab().pixel(inside[1]), panel_->palette().color(QPalette::Base).rgb());
  Emu6xSetLed(1, 7);
  EXPECT_EQ(Grab().pixel(inside[1]), off);
  Emu6xSetLed(0, 0);
}

TEST_F(Panel, MouseKeysFocusAndScrew) {
  QWidget* dn = ChildAt(466 + 80, 866 + 75);
  ASSERT_NE(dn, nullptr);
  // Focus is given to the panel first and then taken away, so that it really loses it and the
  // screw starts from a known picture whatever test ran before.
  panel_->setFocus();
  other_->setFocus();
  QApplication::processEvents();
  EXPECT_TRUE(RegionEquals(Grab(), 497, 45, Art("SCREW000")));

  QTest::mousePress(dn, Qt::LeftButton, {}, QPoint(80, 75));
  EXPECT_EQ(Emu6xGetKey(1), 1);
  EXPECT_TRUE(panel_->hasFocus());
  EXPECT_TRUE(RegionEquals(Grab(), 497, 45, Art("SCREW045")));
  // While the button is held, the key follows the pointer: leaving the key releases it and coming
  // back presses it again. The release outside then has nothing left to change.
  QTest::mouseMove(dn, QPoint(300, 75));
  EXPECT_EQ(Emu6xGetKey(1), 0);
  QTest::mouseMove(dn, QPoint(80, 75));
  EXPECT_EQ(Emu6xGetKey(1), 1);
  QTest::mouseMove(dn, QPoint(-100, 75));
  EXPECT_EQ(Emu6xGetKey(1), 0);
  QTest::mouseRelease(dn, Qt::LeftButton, {}, QPoint(-100, 75));
  EXPECT_EQ(Emu6xGetKey(1), 0);

  // Double-click: the second press presses like the first.
  QTest::mouseDClick(dn, Qt::LeftButton, {}, QPoint(80, 75));  // press, release, double-click
  EXPECT_EQ(Emu6xGetKey(1), 1);
  QTest::mouseRelease(dn, Qt::LeftButton, {}, QPoint(80, 75));
  EXPECT_EQ(Emu6xGetKey(1), 0);

  // ET takes no mouse input; only the communication state shows it pressed.
  QWidget* et = ChildAt(98 + 80, 866 + 75);
  ASSERT_NE(et, nullptr);
  QTest::mousePress(et, Qt::LeftButton, {}, QPoint(80, 75));
  QTest::mouseRelease(et, Qt::LeftButton, {}, QPoint(80, 75));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Emu6xGetKey(i), 0);
  EXPECT_TRUE(RegionEquals(Grab(), 98, 866, Art("KEY_ET_U")));
  EXPECT_EQ(Emu6xSetComm(1), 1);
  EXPECT_TRUE(RegionEquals(Grab(), 98, 866, Art("KEY_ET_D")));
  Emu6xSetComm(0);
  EXPECT_TRUE(RegionEquals(Grab(), 98, 866, Art("KEY_ET_U")));

  // A press on the LCD focuses the panel too.
  other_->setFocus();
  QWidget* lcd = ChildAt(400, 400);
  ASSERT_NE(lcd, nullptr);
  QTest::mouseClick(lcd, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(panel_->hasFocus());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Emu6xGetKey(i), 0);

  // Focus gained and lost; the screw call overrides until the next change.
  panel_->setFocus();
  QApplication::processEvents();
  EXPECT_TRUE(RegionEquals(Grab(), 497, 45, Art("SCREW045")));
  EXPECT_EQ(Emu6xSetScrew(1), 1);
  EXPECT_TRUE(RegionEquals(Grab(), 497, 45, Art("SCREW000")));
  Emu6xSetScrew(0);
  other_->setFocus();
  QApplication::processEvents();
  EXPECT_TRUE(RegionEquals(Grab(), 497, 45, Art("SCREW000")));
}

// Without the release on focus loss the key would stay down for good, since the panel never sees
// the key-up that goes to the line edit.
TEST_F(Panel, FocusLossReleasesKeysHeldByKeyboard) {
  panel_->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(panel_->hasFocus());
  QTest::keyPress(panel_, Qt::Key_Up);
  EXPECT_EQ(Emu6xGetKey(2), 1);
  other_->setFocus();  // the key-up now goes to another window
  QApplication::processEvents();
  EXPECT_EQ(Emu6xGetKey(2), 0);
  QTest::keyRelease(other_, Qt::Key_Up);
  EXPECT_EQ(Emu6xGetKey(2), 0);
}

TEST_F(Panel, HalfSideLayoutAndNonSquarePanel) {
  panel_->resize(F / 2, F / 2);
  QWidget* lcd = ChildAt(77 + 100, 108 + 100);
  ASSERT_NE(lcd, nullptr);
  EXPECT_EQ(lcd->geometry(), QRect(77, 108, 383, 220));
  Emu6xSetStretchMode(0);
  const auto img = Dots({{0, 0}, {159, 79}});
  Emu6xSetPixel(img.data(), 0);
  // Grabs the LCD child alone, so coordinates count from its corner. The dot field starts at (31,
  // 30) and spans 320 x 160 pixels, ending at x 350 and y 189; the margin checks below use x 30, x
  // 351 and y 190.
  const QImage shot = lcd->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRgb clear = Rgb(153, 153, 0);
  EXPECT_EQ(shot.pixel(31, 30) & 0xFFFFFF, 0u);  // dot (0, 0): 2 x 2 pixels
  EXPECT_EQ(shot.pixel(32, 31) & 0xFFFFFF, 0u);
  EXPECT_EQ(shot.pixel(33, 30), clear);            // dot (1, 0)
  EXPECT_EQ(shot.pixel(31 + 319, 30 + 2), clear);  // dot (159, 1)
  EXPECT_EQ(shot.pixel(31 + 319, 30 + 159) & 0xFFFFFF, 0u);
  EXPECT_EQ(shot.pixel(31 + 317, 30 + 159), clear);
  EXPECT_EQ(shot.pixel(30, 40) & 0xFFFFFF, 0u);  // margins
  EXPECT_EQ(shot.pixel(31 + 320, 40) & 0xFFFFFF, 0u);
  EXPECT_EQ(shot.pixel(100, 30 + 160) & 0xFFFFFF, 0u);

  panel_->resize(400, 300);
  QApplication::processEvents();
  // The picture is a square of the shorter side, 300, at the left of the panel. The parent is
  // grabbed because from x = 300 on its own background must show through.
  const QImage whole = parent_->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage front = Art("FRONT").scaled(300, 300, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  EXPECT_EQ(whole.pixel(5, 150), front.pixel(5, 150));
  EXPECT_EQ(whole.pixel(299, 290), front.pixel(299, 290));
  const QRgb bg = parent_->palette().color(QPalette::Window).rgb();
  for (int x : {300, 350, 399}) EXPECT_EQ(whole.pixel(x, 150), bg) << x;
}

TEST_F(Panel, ScreenshotsOnTheClipboard) {
  Emu6xSetStretchMode(0);
  const auto img = Dots({{0, 0}, {159, 0}, {0, 79}, {159, 79}, {80, 40}});
  Emu6xSetPixel(img.data(), 0);
  QClipboard* cb = QGuiApplication::clipboard();

  ASSERT_EQ(Emu6xScreenshot(1, 1), 1);
  QImage shot = qvariant_cast<QImage>(cb->mimeData()->imageData());
  // The large picture draws a dot as 7 x 8 pixels with 10 pixels around the field: 160 * 7 + 20 =
  // 1140 and 80 * 8 + 20 = 660. With the second argument set, the outer 3 of those 10 form a black
  // frame.
  ASSERT_EQ(shot.size(), QSize(1140, 660));
  EXPECT_EQ(shot.format(), QImage::Format_Mono);
  const auto at = [&shot](int x, int y) { return shot.pixel(x, y) & 0xFFFFFF; };
  for (int i = 0; i <= 2; ++i) EXPECT_EQ(at(i, i), 0u);
  EXPECT_EQ(at(1139, 659), 0u);
  EXPECT_EQ(at(600, 1), 0u);
  for (int i = 3; i <= 9; ++i) EXPECT_EQ(at(i, i), 0xFFFFFFu) << i;
  for (int y = 10; y < 18; ++y)
    for (int x = 10; x < 17; ++x) ASSERT_EQ(at(x, y), 0u);
  EXPECT_EQ(at(17, 10), 0xFFFFFFu);
  EXPECT_EQ(at(10, 18), 0xFFFFFFu);
  EXPECT_EQ(at(10 + 7 * 159, 10 + 8 * 79), 0u);
  EXPECT_EQ(shot.dotsPerMeterX(), 2953);

  const QByteArray before = cb->mimeData()->data("image/bmp");
  Emu6xSetPixel(img.data(), 1);  // the alarm colour is not part of the picture
  ASSERT_EQ(Emu6xScreenshot(1, 1), 1);
  EXPECT_EQ(cb->mimeData()->data("image/bmp"), before);
  Emu6xSetPixel(img.data(), 0);

  ASSERT_EQ(Emu6xScreenshot(0, 0), 1);
  shot = qvariant_cast<QImage>(cb->mimeData()->imageData());
  EXPECT_EQ(shot.size(), QSize(160, 80));
  const QByteArray bmp = cb->mimeData()->data("image/bmp");
  // 14 bytes of file header, 40 of info header and 8 for two colours put the pixels at offset 62;
  // 80 rows of 20 bytes add 1600. The positive height checked below means the rows are stored
  // bottom up.
  ASSERT_EQ(bmp.size(), 1662);
  const auto* b = reinterpret_cast<const std::uint8_t*>(bmp.constData());
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(le::LoadU32(b, 2), 1662u);
  EXPECT_EQ(le::LoadU32(b, 10), 62u);
  EXPECT_EQ(le::LoadU32(b, 14), 40u);
  EXPECT_EQ(le::LoadI32(b, 18), 160);
  EXPECT_EQ(le::LoadI32(b, 22), 80);
  EXPECT_EQ(le::LoadU16(b, 26), 1);
  EXPECT_EQ(le::LoadU16(b, 28), 1);
  EXPECT_EQ(le::LoadU32(b, 30), 0u);
  EXPECT_EQ(le::LoadU32(b, 34), 1600u);
  EXPECT_EQ(le::LoadI32(b, 38), 2953);
  EXPECT_EQ(le::LoadI32(b, 42), 2953);
  EXPECT_EQ(le::LoadU32(b, 46), 2u);
  EXPECT_EQ(le::LoadU32(b, 50), 0u);
  EXPECT_EQ(le::LoadU32(b, 54), 0x00000000u);  // black
  EXPECT_EQ(le::LoadU32(b, 58), 0x00FFFFFFu);  // white
  // The first stored row is the bottom one: dots (0, 79) and (159, 79).
  EXPECT_EQ(b[62], 0x7F);
  for (int i = 1; i < 19; ++i) EXPECT_EQ(b[62 + i], 0xFF) << i;
  EXPECT_EQ(b[62 + 19], 0xFE);
  // The last stored row is the top one: dots (0, 0) and (159, 0).
  EXPECT_EQ(b[62 + 79 * 20], 0x7F);
  // Row 40 (stored 39th from the bottom): dot (80, 40) in byte 10.
  EXPECT_EQ(b[62 + 39 * 20 + 10], 0x7F);

  ASSERT_EQ(Emu6xScreenshot(1, 0), 1);
  shot = qvariant_cast<QImage>(cb->mimeData()->imageData());
  EXPECT_EQ(shot.size(), QSize(1140, 660));
  EXPECT_EQ(shot.pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(shot.pixel(10, 10) & 0xFFFFFF, 0u);
}

// The library reads its bitmap files from its own directory, so a copy of
// it in a directory of the test's own meets the files put there. The copy
// is a library of its own, with a panel of its own.
class LibraryCopy {
 public:
  // If copying, loading or the symbol lookup fails, create_ stays null and Loaded() reports it;
  // Create must not be called then. The function is looked up through the handle because a plain
  // call to Emu6xCreate would reach the library this program is linked with.
  explicit LibraryCopy(const QString& dir) {
    const QString path = dir + "/libEmu6xFront.so";
    if (!QFile::copy(EMU6X_LIBRARY, path)) return;
    handle_ = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ != nullptr) create_ = reinterpret_cast<CreateFn>(dlsym(handle_, "Emu6xCreate"));
  }
  bool Loaded() const { return create_ != nullptr; }
  void* Create(QWidget* parent, const Emu6xRect& r, int type) const { return create_(parent, &r, type); }

 private:
  using CreateFn = void* (*)(void*, const Emu6xRect*, int);
  void* handle_ = nullptr;  // kept loaded: its panel state lives until the program ends
  CreateFn create_ = nullptr;
};

// What `fn` writes to stderr.
std::string StderrOf(const std::function<void()>& fn) {
  char name[] = "/tmp/emu6x-stderr-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return "<no capture>";
  // Flushed before the switch so that older buffered text does not land in the capture, and again
  // after fn so that its own text does.
  std::fflush(stderr);
  const int saved = dup(2);
  // Redirects the descriptor itself rather than a stream object, which also catches what the
  // loaded library copy writes. The saved duplicate brings the old target back afterwards.
  dup2(fd, 2);
  fn();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string text(4096, '\0');
  // Reads from offset 0 because writing left the shared file position at the end. At most 4096
  // bytes are returned, and a failed or empty read gives an empty string.
  const ssize_t n = pread(fd, text.data(), text.size(), 0);
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  close(fd);
  unlink(name);
  return text;
}

// The generated file of type 1 with its FRONT picture replaced by one of
// the given width (and the generated height).
std::vector<bcr::Entry> WithFrontWidth(int width) {
  bcr::Container c;
  EXPECT_EQ(c.Open(std::string(EMU6X_ART_DIR) + "FP63H.bcr"), 1);
  std::vector<bcr::Entry> entries;
  for (std::size_t i = 0; i < c.Count(); ++i) {
    const std::span<const std::uint8_t> data = c.Find(c.NameAt(i));
    // The bytes are copied because Find returns a view, while the entries outlive the container
    // opened in this function.
    entries.push_back({c.NameAt(i), std::vector<std::uint8_t>(data.begin(), data.end())});
    if (c.NameAt(i) != "FRONT") continue;
    QImage narrow(width, F, QImage::Format_RGB32);
    narrow.fill(Qt::darkGray);
    entries.back().data = BitmapToDib(narrow, nullptr, 8);
  }
  return entries;
}

TEST(PanelFiles, PicturesThatCannotHoldTheLayoutAreRefusedAtCreation) {
  QTemporaryDir dir;
  LibraryCopy lib(dir.path());
  ASSERT_TRUE(lib.Loaded()) << dlerror();
  QWidget parent;  // never shown: the panel tests' window keeps the focus
  parent.resize(600, 600);
  const Emu6xRect r{0, 0, 600, 600};
  const std::string file = dir.path().toStdString() + "/FP63H.bcr";
  for (int width : {1, 8, 64}) {
    ASSERT_EQ(bcr::WriteContainerFile(file, WithFrontWidth(width)), 1);
    // A non-null start value, so the null expected below must come from Create.
    void* panel = reinterpret_cast<void*>(1);
    const std::string err = StderrOf([&] { panel = lib.Create(&parent, r, 1); });
    EXPECT_EQ(panel, nullptr) << width;
    EXPECT_NE(err.find(file + " refused"), std::string::npos) << err;
    const std::string why = "does not fit in the picture FRONT (" + std::to_string(width) + " x 1092)";
    EXPECT_NE(err.find(why), std::string::npos) << err;
    // A refused creation must not leave half-built child windows in the parent.
    EXPECT_TRUE(parent.findChildren<QWidget*>().isEmpty()) << width;
  }
  {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a container", f);
    std::fclose(f);
    void* panel = reinterpret_cast<void*>(1);
    const std::string err = StderrOf([&] { panel = lib.Create(&parent, r, 1); });
    EXPECT_EQ(panel, nullptr);
    EXPECT_NE(err.find(file + " refused: not a bitmap file"), std::string::npos) << err;
  }
  // The generated files still make whole panels.
  const struct {
    int type;
    const char* file;
  } generated[] = {{1, "FP63H.bcr"}, {2, "FP63-1H.bcr"}, {102, "FP880H.bcr"}, {103, "FP63XCL.bcr"}};
  for (const auto& g : generated) {
    const QString target = dir.path() + "/" + g.file;
    // QFile::copy does not overwrite an existing file, and FP63H.bcr is still there from the
    // refused attempts above.
    QFile::remove(target);
    ASSERT_TRUE(QFile::copy(QString(EMU6X_ART_DIR) + g.file, target));
    void* panel = nullptr;
    const std::string err = StderrOf([&] { panel = lib.Create(&parent, r, g.type); });
    ASSERT_NE(panel, nullptr) << g.file << ": " << err;
    auto* w = static_cast<QWidget*>(panel);
    EXPECT_EQ(w->parentWidget(), &parent);
    EXPECT_EQ(w->findChildren<QWidget*>().size(), 11) << g.file;  // keys, screw, LEDs, LCD
    EXPECT_TRUE(err.empty()) << err;
    // The library copy allows one panel at a time, so this one has to go before the next type can
    // be created.
    delete w;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Lets the tests run without a display, while a platform chosen in the environment still wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // No application object yet: the panel cannot be made.
  const Emu6xRect r{0, 0, 10, 10};
  // No QWidget can be constructed before the application object, so the address of an int serves
  // as a non-null parent. The call has to return null without using it as a widget.
  int dummyParent = 0;
  g_before.createWithoutApp = Emu6xCreate(&dummyParent, &r, 2);
  QApplication app(argc, argv);
  // Known text on the clipboard shows whether the refused screenshot below replaced it.
  QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
  g_before.screenshot = Emu6xScreenshot(1, 1);
  g_before.clipboardKept = QGuiApplication::clipboard()->text() == QStringLiteral("kept");
  g_before.pixelNull = Emu6xSetPixel(nullptr, 0);
  g_before.getKey = Emu6xGetKey(0);
  Emu6xSetLed(2, 1);  // shown once the panel exists
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
