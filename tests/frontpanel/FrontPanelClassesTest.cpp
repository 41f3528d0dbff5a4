// The panel's classes driven directly: LCD margins and rendering, LED
// pictures, picture conversions, the clipboard holder, the module
// directory, and whole panels of other types or without their file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QTemporaryDir>
#include <cstring>
#include <memory>
#include <string>

#include "frontpanel/FrontPanelWnd.h"
#include "frontpanel/KeyButton.h"
#include "frontpanel/LcdWnd.h"
#include "frontpanel/LedWnd.h"
#include "frontpanel/PanelBitmaps.h"
#include "platform/PackedDib.h"

namespace {

// Drives the panel's widgets and bitmap helpers one at a time and then assembled, checking pixels,
// geometry, DIB bytes and return values. Pixel() drops the alpha byte so that colours compare as
// plain RGB. The LCD tests set display size, stretch and colours, call Create() with a parent,
// then draw and read the off-screen image. The bitmap tests build DIBs in memory and convert in
// both directions. PanelFixture puts a whole panel into a shown parent, and its tests reach the
// LCD, keys, lamps and pictures through the panel window.
QRgb Pixel(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

// One window size with the margins and dot area expected for it. Without stretch each axis takes
// the largest whole multiple of its dots: 765 - 2 * 10 = 745 holds 4 * 160 = 640, so the margin
// grows to (765 - 640) / 2 = 62.
struct LcdCase {
  const char* what;
  int w, h, margin, stretch;
  int mx, my;
  QRect target;
};

TEST(LcdWnd, MarginsAndTargetRectangle) {
  // When one axis cannot give every dot a pixel, both axes keep the margins passed in: 170 - 20 =
  // 150 is below 160, so the height stays 420 although 5 * 80 would fit. Without stretch an odd
  // side loses a pixel: 331 - 2 * 5 = 321 becomes 320.
  const LcdCase cases[] = {
      {"whole pixels", 765, 440, 10, 0, 62, 20, QRect(62, 20, 640, 400)},
      {"stretched", 765, 440, 10, 1, 10, 10, QRect(10, 10, 745, 420)},
      {"too narrow keeps the margins", 170, 440, 10, 0, 10, 10, QRect(10, 10, 150, 420)},
      {"too low keeps the margins", 765, 90, 10, 0, 10, 10, QRect(10, 10, 744, 70)},
      {"half side", 383, 220, 5, 0, 31, 30, QRect(31, 30, 320, 160)},
      {"odd target trimmed", 331, 91, 0, 0, 5, 5, QRect(5, 5, 320, 80)},
      {"margins eat it all", 15, 15, 10, 1, 10, 10, QRect()},
  };
  // Declared before the LCD windows so that it is destroyed after them; a Qt parent deletes the
  // children it still has, and these live on the stack.
  QWidget parent;
  for (const LcdCase& c : cases) {
    CLcdWnd lcd;
    lcd.SetDisplaySize(160, 80);
    lcd.SetStretch(c.stretch);
    lcd.Create(QRect(0, 0, c.w, c.h), c.margin, c.margin, &parent);
    EXPECT_EQ(lcd.MarginX(), c.mx) << c.what;
    EXPECT_EQ(lcd.MarginY(), c.my) << c.what;
    EXPECT_EQ(lcd.TargetRect(), c.target) << c.what;
    // One bit per dot, 160 * 80 / 8, whatever the window size.
    EXPECT_EQ(lcd.ImageBytes(), 1600) << c.what;
    lcd.setParent(nullptr);
  }
}

TEST(LcdWnd, RendersDotsBackgroundAndMargins) {
  QWidget parent;
  CLcdWnd lcd;
  lcd.SetDisplaySize(160, 80);
  lcd.SetStretch(1);
  // The order is set dot, cleared dot, margin. The image gives these values back unchanged, so
  // they read as 0xRRGGBB, while the LED test converts from COLORREF.
  lcd.SetColors(0x0000FF, 0x00FF00, 0xFF0000);
  // The margins leave 320 x 160, so a dot covers 2 x 2 pixels and the dot area runs from 10 to 329
  // across and 10 to 169 down.
  lcd.Create(QRect(0, 0, 340, 180), 10, 10, &parent);
  std::uint8_t all[1600];
  std::memset(all, 0xFF, sizeof all);
  lcd.Draw(all);
  const QImage& img = lcd.Offscreen();
  // Odd steps land on both the first and the second pixel of the 2 x 2 dots.
  for (int y = 10; y < 170; y += 7)
    for (int x = 10; x < 330; x += 5) ASSERT_EQ(Pixel(img, x, y), 0x0000FFu);  // every dot: pixel colour
  EXPECT_EQ(Pixel(img, 9, 50), 0xFF0000u);                                     // margins: margin colour
  EXPECT_EQ(Pixel(img, 330, 50), 0xFF0000u);
  EXPECT_EQ(Pixel(img, 50, 170), 0xFF0000u);
  std::memset(all, 0, sizeof all);
  lcd.Draw(all);
  EXPECT_EQ(Pixel(lcd.Offscreen(), 10, 10), 0x00FF00u);
  EXPECT_EQ(Pixel(lcd.Offscreen(), 329, 169), 0x00FF00u);
  EXPECT_EQ(Pixel(lcd.Offscreen(), 5, 5), 0xFF0000u);
  // The dot bitmap keeps the image for the screenshot.
  EXPECT_EQ(lcd.DotBitmap().size(), QSize(160, 80));
}

// Images drawn one after another (single rows changed, all of them, none,
// between new colours and a new size) leave the off-screen image as a new
// window that draws only the last image shows it.
TEST(LcdWnd, EachImageRendersAsAFreshWindowWould) {
  QWidget parent;
  // The colour passed in goes third to SetColors(), which is the margin colour; dot and background
  // colours stay the same in every step.
  auto make = [&parent](CLcdWnd& lcd, int w, int h, std::uint32_t pixel) {
    lcd.SetDisplaySize(160, 80);
    lcd.SetStretch(0);
    lcd.SetColors(0x0000FF, 0x00FF00, pixel);
    lcd.Create(QRect(0, 0, w, h), 10, 10, &parent);
  };
  CLcdWnd lcd;
  make(lcd, 340, 180, 0xFF0000);
  std::uint8_t image[1600] = {};
  // A fixed seed gives the same rows and bytes on every run, so a failing step can be repeated.
  std::uint32_t seed = 7;
  struct Step {
    const char* what;
    int rows;  // rows changed at random; -1 all
    int w, h;
    std::uint32_t pixel;
  } steps[] = {{"first image", -1, 340, 180, 0xFF0000}, {"one row", 1, 340, 180, 0xFF0000},
               {"no row", 0, 340, 180, 0xFF0000},       {"three rows", 3, 340, 180, 0xFF0000},
               {"new colour", 2, 340, 180, 0x123456},   {"new size", 1, 500, 260, 0x123456},
               {"one row again", 1, 500, 260, 0x123456}};
  for (const Step& step : steps) {
    for (int k = 0; k < (step.rows < 0 ? 80 : step.rows); ++k) {
      seed = seed * 1103515245u + 12345u;
      // The shift leaves at most 65535, so the cast cannot turn negative and the row stays within
      // 0 to 79. A row may come up twice, which makes the step's count an upper limit.
      const int row = step.rows < 0 ? k : static_cast<int>(seed >> 16) % 80;
      for (int b = 0; b < 20; ++b) image[row * 20 + b] = static_cast<std::uint8_t>(seed >> (b % 24));
    }
    // True only at the "new size" step. Create() then runs again on the same object, and dots grow
    // from 2 x 2 to 3 x 3 pixels (480 / 160 and 240 / 80).
    if (lcd.size() != QSize(step.w, step.h)) {
      make(lcd, step.w, step.h, step.pixel);
      lcd.Draw(image);  // the cleared dots of the new window take the image
    }
    lcd.SetColors(0x0000FF, 0x00FF00, step.pixel);
    lcd.Draw(image);
    CLcdWnd fresh;
    make(fresh, step.w, step.h, step.pixel);
    fresh.Draw(image);
    EXPECT_TRUE(lcd.Offscreen() == fresh.Offscreen()) << step.what;
    fresh.setParent(nullptr);
  }
  lcd.setParent(nullptr);
}

TEST(LedWnd, FourPicturesWithFrameAndStateSquare) {
  QWidget parent;
  CLedWnd led;
  led.SetBorder(100);
  led.SetBackground(ColorRefToQColor(0));
  led.SetFrame(ColorRefToQColor(0x444444));
  led.SetStateColor(1, ColorRefToQColor(0x00CC99));
  led.SetStateColor(0, ColorRefToQColor(0x003300));
  led.Create(QRect(0, 0, 32, 32), &parent);
  const QRgb base = parent.palette().color(QPalette::Base).rgb() & 0xFFFFFF;
  // States 2 and 3 show the palette's base colour, and numbers outside 0 to 3 fall back to state
  // 0. COLORREF keeps red in the low byte, so 0x00CC99 is expected as RGB 0x99CC00.
  const struct {
    int state;
    QRgb inner;
  } cases[] = {{1, 0x99CC00}, {0, 0x003300}, {2, base}, {3, base}, {5, 0x003300}, {-1, 0x003300}};
  for (const auto& c : cases) {
    const QImage& img = led.ImageOf(c.state);
    // The diagonal crosses the frame at both corners: pixels 0 to 2 and 29 to 31 are frame, 3 to
    // 28 the state square.
    for (int i = 0; i <= 2; ++i) EXPECT_EQ(Pixel(img, i, i), 0x444444u) << c.state;
    EXPECT_EQ(Pixel(img, 31, 31), 0x444444u) << c.state;
    EXPECT_EQ(Pixel(img, 29, 29), 0x444444u) << c.state;
    for (int i = 3; i <= 28; ++i) EXPECT_EQ(Pixel(img, i, i), c.inner) << c.state << " at " << i;
  }
  led.SetState(1);
  EXPECT_EQ(Pixel(led.grab().toImage(), 16, 16), 0x99CC00u);
}

// An 8-bit DIB of w x h with a 256-entry grey table; pixel value = x + y.
std::vector<std::uint8_t> GreyDib(int w, int h, std::uint32_t sizeImage) {
  dib::DibHeader hd;
  hd.width = w;
  hd.height = h;
  hd.bitCount = 8;
  hd.sizeImage = sizeImage;
  // Header of 40 bytes, 256 table entries of 4 bytes, then the rows padded to the stride.
  std::vector<std::uint8_t> d(40 + 1024 + dib::DibRowStride(hd) * h, 0);
  dib::WriteDibHeader(d.data(), hd);
  for (int i = 0; i < 256; ++i) d[40 + 4 * i] = d[41 + 4 * i] = d[42 + 4 * i] = static_cast<std::uint8_t>(i);
  // y counts from the top while a DIB stores its bottom row first, hence the row h - 1 - y.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      d[40 + 1024 + (h - 1 - y) * dib::DibRowStride(hd) + x] = static_cast<std::uint8_t>(x + y);
  return d;
}

TEST(PanelBitmaps, DibToBitmapPalettesAndIncompleteBlocks) {
  // Five 8-bit pixels pad to a stride of 8, and three rows make the 24 bytes.
  const std::vector<std::uint8_t> grey = GreyDib(5, 3, 24);
  const QImage img = DibToBitmap(grey);
  ASSERT_EQ(img.size(), QSize(5, 3));
  EXPECT_EQ(Pixel(img, 4, 2), 0x060606u);  // top row first
  EXPECT_EQ(Pixel(img, 0, 0), 0x000000u);
  const QList<QRgb> pal = CreateDibPalette(grey);
  ASSERT_EQ(pal.size(), 256);
  EXPECT_EQ(pal[200] & 0xFFFFFF, 0xC8C8C8u);

  dib::DibHeader h24;
  h24.width = h24.height = 2;
  h24.bitCount = 24;
  std::vector<std::uint8_t> d24(dib::DibSize(h24), 0);
  dib::WriteDibHeader(d24.data(), h24);
  const QList<QRgb> def = CreateDibPalette(d24);
  ASSERT_EQ(def.size(), 256);
  // A 24-bit DIB has no colour table, so the default palette comes back; entry 7 is 7 * 32 = 0xE0
  // in red alone.
  EXPECT_EQ(def[7] & 0xFFFFFF, 0xE00000u);
  EXPECT_EQ(CreateDibPalette({}).size(), 256);  // no DIB: the default palette

  // Rows missing at the end: no picture, nothing read beyond the block.
  std::vector<std::uint8_t> cut = grey;
  // The byte cut off is only padding of the last stored row, yet the block counts as incomplete.
  cut.resize(cut.size() - 1);
  EXPECT_TRUE(DibToBitmap(cut).isNull());
  EXPECT_TRUE(DibToBitmap(std::vector<std::uint8_t>(grey.begin(), grey.begin() + 40 + 1024)).isNull());
}

TEST(PanelBitmaps, BitmapToDibOneBitScreenshotLayout) {
  QImage img(160, 80, QImage::Format_RGB32);
  img.fill(Qt::white);
  img.setPixel(0, 79, qRgb(0, 0, 0));
  const std::vector<std::uint8_t> d = BitmapToDib(img, nullptr, 1);
  // 40 header bytes, two table entries of 4 bytes, and 80 rows of 160 / 8 = 20 bytes.
  ASSERT_EQ(d.size(), 1648u);
  const dib::DibHeader h = dib::ReadDibHeader(d.data());
  EXPECT_EQ(h.bitCount, 1);
  EXPECT_EQ(h.sizeImage, 1600u);
  EXPECT_EQ(h.xPelsPerMeter, 2953);
  EXPECT_EQ(h.clrUsed, 2u);
  EXPECT_EQ(d[48], 0x7F);  // bottom row first, black = 0
  EXPECT_TRUE(BitmapToDib(QImage(), nullptr, 1).empty());
  EXPECT_TRUE(BitmapToDib(img, nullptr, 16).empty());
  // 8 bits: each pixel takes the nearest entry of the palette given.
  QImage two(3, 1, QImage::Format_RGB32);
  two.setPixel(0, 0, qRgb(250, 10, 10));
  two.setPixel(1, 0, qRgb(10, 10, 240));
  // Nearest is red: the squared distance is 55² + 90² = 11125, against 200² + 165² = 67225 for
  // blue.
  two.setPixel(2, 0, qRgb(200, 0, 90));
  const QList<QRgb> redBlue = {qRgb(255, 0, 0), qRgb(0, 0, 255)};
  const std::vector<std::uint8_t> d8 = BitmapToDib(two, &redBlue, 8);
  // The last 4 bytes are the single row, three pixels padded to a multiple of four.
  ASSERT_EQ(d8.size(), 40u + 8u + 4u);
  EXPECT_EQ(d8[48], 0);
  EXPECT_EQ(d8[49], 1);
  EXPECT_EQ(d8[50], 0);
  EXPECT_EQ(dib::ReadDibHeader(BitmapToDib(two, nullptr, 8).data()).clrUsed, 256u);  // default palette
  // A bit count of 0 yields 24 bits, which keeps every colour and lets the picture come back
  // equal.
  const std::vector<std::uint8_t> d24 = BitmapToDib(img, nullptr, 0);
  EXPECT_EQ(dib::ReadDibHeader(d24.data()).bitCount, 24);
  EXPECT_EQ(DibToBitmap(d24), img.convertToFormat(QImage::Format_RGB32));
}

TEST(ClipboardDib, FailureLeavesTheClipboardAlone) {
  QClipboard* cb = QGuiApplication::clipboard();
  cb->setText(QStringLiteral("before"));
  CClipboardDib holder;
  EXPECT_EQ(holder.CopyToClipboard(), 0);  // nothing held yet
  EXPECT_EQ(cb->text(), QStringLiteral("before"));
  EXPECT_EQ(holder.SetFromBitmap(QImage(), nullptr, 1), 0);
  EXPECT_EQ(holder.CopyToClipboard(), 0);
  EXPECT_EQ(cb->text(), QStringLiteral("before"));

  QImage img(8, 2, QImage::Format_RGB32);
  img.fill(Qt::black);
  ASSERT_EQ(holder.SetFromBitmap(img, nullptr, 1), 1);
  const std::vector<std::uint8_t> kept = holder.Dib();
  // A failed conversion must not drop the DIB already held; the copy below still uses it.
  EXPECT_EQ(holder.SetFromBitmap(QImage(), nullptr, 1), 0);
  EXPECT_EQ(holder.Dib(), kept);
  ASSERT_EQ(holder.CopyToClipboard(), 1);
  // A 14-byte file header goes before the DIB: 40 header, 8 table, and two rows of one byte padded
  // to 4.
  EXPECT_EQ(cb->mimeData()->data("image/bmp").size(), 14 + 40 + 8 + 8);
}

// A whole panel of a given type from a given directory, shown in a parent.
struct PanelFixture {
  // Members are destroyed in reverse order, so the state outlives the parent and the panel window
  // inside it, which the fixture never deletes itself.
  FrontPanel state;
  QWidget parent;
  CFrontPanelWnd* wnd = nullptr;
  PanelFixture(int type, const std::string& dir, int side = 1092) {
    state.type = type;
    parent.resize(side, side);
    parent.show();
    wnd = new CFrontPanelWnd(state);
    state.window = wnd;
    wnd->Create(&parent, QRect(0, 0, side, side), dir);
  }
};

TEST(FrontPanelWnd, TypeOneHasItsOwnLcdAndNoAlarmColour) {
  PanelFixture p(1, EMU6X_ART_DIR, 1092);
  EXPECT_TRUE(p.state.container.IsOpen());
  EXPECT_EQ(p.wnd->Lcd().geometry(), QRect(204, 264, 690, 480));
  EXPECT_EQ(p.wnd->Lcd().DisplayWidth(), 128);
  EXPECT_EQ(p.wnd->Lcd().ImageBytes(), 1024);
  // All dots are cleared, so the centre pixel read below shows the background colour.
  std::uint8_t img[1024] = {};
  EXPECT_EQ(p.wnd->SetPixels(img, 1), 1);
  const QImage off = p.wnd->Lcd().Offscreen();
  EXPECT_EQ(Pixel(off, 345, 240), 0x999900u);  // type-1 background, alarm ignored
  EXPECT_EQ(Pixel(off, 2, 2), 0x999900u);      // type-1 margin
  // The alarm argument was 1, but this type does not record it.
  EXPECT_EQ(p.state.lastAlarm, 0);
  const QImage shot = p.wnd->RenderScreenshot(1, 1);
  EXPECT_EQ(shot.size(), QSize(404, 276));
  ASSERT_EQ(p.wnd->CopyLcdToClipboard(0, 0), 1);
  EXPECT_EQ(qvariant_cast<QImage>(QGuiApplication::clipboard()->mimeData()->imageData()).size(), QSize(128, 64));
}

TEST(FrontPanelWnd, UnknownTypeOrMissingFileGivesABlankPanelThatStillReportsKeys) {
  QTemporaryDir empty;
  const struct {
    int type;
    std::string dir;
  } cases[] = {{7, EMU6X_ART_DIR}, {2, empty.path().toStdString() + "/"}, {2, ""}};
  for (const auto& c : cases) {
    PanelFixture p(c.type, c.dir, 300);
    EXPECT_FALSE(p.state.container.IsOpen()) << c.type;
    EXPECT_TRUE(p.wnd->FrontPicture().IsNull());
    const QImage shot = p.wnd->grab().toImage();
    EXPECT_EQ(p.wnd->Key(1).width(), 0);
    std::uint8_t img[1600] = {};
    // Type 7 refuses the image, while type 2 accepts it even without its picture file.
    EXPECT_EQ(p.wnd->SetPixels(img, 1), c.type == 7 ? 0 : 1);
    // Keyboard input goes to the panel window, so key 0 reports down and up although no key
    // picture was loaded.
    QTest::keyPress(p.wnd, Qt::Key_Left);
    EXPECT_EQ(p.wnd->GetKey(0), 1);
    QTest::keyRelease(p.wnd, Qt::Key_Left);
    EXPECT_EQ(p.wnd->GetKey(0), 0);
  }
}

TEST(FrontPanelWnd, SmoothModeScalesPicturesOnlyOnLayout) {
  PanelFixture p(2, EMU6X_ART_DIR, 315);
  p.wnd->SetColorMode(4);
  EXPECT_EQ(p.wnd->FrontPicture().Width(), 315);
  // Converted positions: MulDiv(282, 315, 1092) = 81, MulDiv(866, 315, 1092) = 250.
  EXPECT_EQ(p.wnd->Key(1).geometry().topLeft(), QPoint(81, 250));
  // Positions and sizes are rounded, not cut: 241 * 315 / 1092 = 69.5 gives 70, and the LCD width
  // 765 gives 220.7, so 221.
  EXPECT_EQ(p.wnd->Led(0).geometry(), QRect(70, 31, 9, 9));
  EXPECT_EQ(p.wnd->Lcd().geometry(), QRect(44, 62, 221, 127));
  // The reference is scaled here from the full-size source without smoothing; mode 4 must differ
  // from it and mode 3 must match it exactly, straight after the switch.
  const QImage fast = p.wnd->Source("FRONT").Image().scaled(315, 315, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  EXPECT_NE(p.wnd->FrontPicture().Image(), fast);
  p.wnd->SetColorMode(3);
  EXPECT_EQ(p.wnd->FrontPicture().Image(), fast);
}

TEST(KeyButton, DoubleClickPressesAndReleaseLetsGo) {
  QWidget parent;
  parent.resize(200, 200);
  parent.show();
  CKeyButton key;
  key.Create(QString(), QRect(10, 10, 50, 50), &parent, 102);
  // Press, release, then the double-click: the second press of a double
  // click arrives as a double-click event and presses like a press.
  QTest::mouseDClick(&key, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(key.State(), 1);
  // The double click leaves the button held, so the state stays 1 until this release.
  QTest::mouseRelease(&key, Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(key.State(), 0);
  key.setParent(nullptr);
}

}  // namespace
