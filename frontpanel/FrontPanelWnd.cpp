/*
 * Scales the panel pictures to the window, places keys, screw, LEDs and LCD on them, and turns
 * keyboard and mouse input into key states that GetKey reports. Create checks the bitmap file,
 * loads its pictures and hands the kept state to the child widgets; Layout then derives positions
 * and sizes from the pictures and the window. X and Y depend on the scaled FRONT picture, so
 * Layout makes that one first. LED, comm, screw and pixel changes are also written to FrontPanel,
 * which outlives the widget. Resizes and colour mode changes go through Layout again.
 */
#include "frontpanel/FrontPanelWnd.h"

#include <sys/stat.h>

#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/MulDiv.h"
#include "platform/PackedDib.h"

namespace {

// The values index both kSourceNames and sources_, so the orders must agree. Keys come as
// released/pressed pairs, which lets CreateKeyButton and CheckPanelPictures compute an index or a
// column instead of looking it up.
enum Source { kFront, kEtU, kEtD, kAhU, kAhD, kDnU, kDnD, kUpU, kUpD, kOkU, kOkD, kScrew000, kScrew045 };
constexpr const char* kSourceNames[13] = {"FRONT",    "KEY_ET_U", "KEY_ET_D", "KEY_AH_U", "KEY_AH_D",
                                          "KEY_DN_U", "KEY_DN_D", "KEY_UP_U", "KEY_UP_D", "KEY_OK_U",
                                          "KEY_OK_D", "SCREW000", "SCREW045"};

constexpr int kKeyX[5] = {98, 282, 466, 650, 834};
constexpr int kKeyY = 866;
constexpr int kScrewX = 497, kScrewY = 45;
constexpr int kLedX[4] = {241, 385, 675, 819};
constexpr int kLedY = 109, kLedSide = 32;
constexpr int kLcdMargin = 10;

// Rectangles are in FRONT pixels. Colours have red in the low byte, so kAlarmBackground 0x0000CC
// is a red.
struct LcdRow {
  int x, y, w, h, dotsW, dotsH;
  std::uint32_t margin, background, pixel;
};
constexpr LcdRow kLcdType1{204, 264, 690, 480, 128, 64, 0x009999, 0x009999, 0x333333};
constexpr LcdRow kLcdType2{153, 215, 765, 440, 160, 80, 0x000000, 0x009999, 0x000000};
constexpr std::uint32_t kAlarmBackground = 0x0000CC;

// Any type but 1 gets the second row, unknown types included, so a panel without a bitmap file
// still has an LCD geometry.
const LcdRow& LcdOf(int type) { return type == 1 ? kLcdType1 : kLcdType2; }

bool HasAlarmColour(int type) { return type == 2 || type == 102 || type == 103; }

}  // namespace

const char* PanelFileName(int type) {
  switch (type) {
    case 1: return "FP63H.bcr";
    case 2: return "FP63-1H.bcr";
    case 102: return "FP880H.bcr";
    case 103: return "FP63XCL.bcr";
    default: return nullptr;
  }
}

// One bit per dot: 128 x 64 / 8 = 1024 and 160 x 80 / 8 = 1600. The 1600 is also the size of
// FrontPanel::pixels, so a larger image needs a larger buffer there.
int PanelImageBytes(int type) {
  if (type == 1) return 1024;
  return HasAlarmColour(type) ? 1600 : 0;
}

namespace {

// Width and height of a picture that loads, from its header; 0 x 0 when it
// is missing or would not load.
QSize PictureSize(const bcr::Container& container, const char* name) {
  const std::vector<std::uint8_t> block = dib::LoadDibResource(container, name);
  // The header is read only after the block has proved complete; a picture cut short counts as
  // missing.
  if (!dib::IsCompleteDib(block)) return {0, 0};
  const dib::DibHeader h = dib::ReadDibHeader(block.data());
  return {h.width, h.height};
}

}  // namespace

// Collects the rectangles that the layout will use, in FRONT pixels, and reports the first one
// that sticks out. For type 1 the LCD alone demands a FRONT of at least 204 + 690 = 894 by 264 +
// 480 = 744.
std::string CheckPanelPictures(const bcr::Container& container, int type) {
  const QSize front = PictureSize(container, kSourceNames[kFront]);
  if (front.isEmpty()) return "no usable picture FRONT";
  struct Part {
    std::string what;
    QRect place;
  };
  std::vector<Part> parts;
  const LcdRow& l = LcdOf(type);
  parts.push_back({"the LCD window", QRect(l.x, l.y, l.w, l.h)});
  for (int i = 0; i < 4; ++i)
    parts.push_back({"LED " + std::to_string(i + 1), QRect(kLedX[i], kLedY, kLedSide, kLedSide)});
  for (int i = kEtU; i <= kScrew045; ++i) {
    const QSize size = PictureSize(container, kSourceNames[i]);
    if (size.isEmpty()) continue;  // a missing picture shows nothing
    // Both pictures of a pair share a column: KEY_AH_U is 3 and KEY_AH_D is 4, and (3 - 1) / 2 and
    // (4 - 1) / 2 both give 1, so x is 282.
    const QPoint at = i >= kScrew000 ? QPoint(kScrewX, kScrewY) : QPoint(kKeyX[(i - kEtU) / 2], kKeyY);
    parts.push_back({std::string("picture ") + kSourceNames[i], QRect(at, size)});
  }
  const QRect inside(QPoint(0, 0), front);
  for (const Part& p : parts) {
    if (inside.contains(p.place)) continue;
    char text[160];
    std::snprintf(text, sizeof text, " (%d x %d at %d, %d) does not fit in the picture FRONT (%d x %d)",
                  p.place.width(), p.place.height(), p.place.x(), p.place.y(), front.width(), front.height());
    return p.what + text;
  }
  return {};
}

CFrontPanelWnd::CFrontPanelWnd(FrontPanel& state) : QWidget(nullptr), s_(state) {
  setFocusPolicy(Qt::StrongFocus);
  const LcdRow& l = LcdOf(1);  // the LCD starts in the colours of type 1
  lcd_.SetColors(l.margin, l.background, l.pixel);
}

// A window on which Create never ran has opened nothing, so it leaves the container alone.
CFrontPanelWnd::~CFrontPanelWnd() {
  // The bitmap file goes with the window that opened it.
  if (created_) s_.container.Clear();
}

// The file is checked before the widget gets its parent, so a refusal leaves nothing on the
// screen. Pictures and states are loaded before Layout, and Layout runs before show, so the first
// resize event finds the size already laid out.
int CFrontPanelWnd::Create(QWidget* parent, const QRect& rect, const std::string& directory) {
  created_ = true;
  s_.container.Clear();
  const char* file = PanelFileName(s_.type);
  struct stat st {};
  if (file != nullptr && !directory.empty() && stat((directory + file).c_str(), &st) == 0) {
    const std::string path = directory + file;
    std::string why = s_.container.Open(path) ? CheckPanelPictures(s_.container, s_.type) : "not a bitmap file";
    if (!why.empty()) {
      std::fprintf(stderr, "front panel: %s refused: %s\n", path.c_str(), why.c_str());
      s_.container.Clear();
      return 0;
    }
  }
  // With no file open the container is empty and the sources stay empty too, which gives the blank
  // panel.
  for (int i = 0; i < 13; ++i) {
    sources_[i].Clear();
    sources_[i].LoadFromResource(kSourceNames[i], &s_.container);
  }
  // Brings in what was set through the exports while there was no window.
  for (int i = 0; i < 4; ++i) leds_[i].SetState(s_.ledState[i]);
  keys_[0].SetState(s_.comm);
  screw_.SetState(s_.screw);

  setParent(parent);
  setGeometry(rect);
  Layout();
  show();
  return 1;
}

// An unknown name yields the FRONT picture, not an error.
const CPaletteBitmap& CFrontPanelWnd::Source(const char* name) const {
  for (int i = 0; i < 13; ++i)
    if (std::strcmp(kSourceNames[i], name) == 0) return sources_[i];
  return sources_[kFront];
}

// Converts FRONT pixels to window pixels, valid once Layout has stored the sizes. With a FRONT
// 1000 wide scaled to 500, X(98) is 49.
int CFrontPanelWnd::X(int v) const { return plat::MulDiv(v, s_.scaledWidth, s_.frontWidth); }
int CFrontPanelWnd::Y(int v) const { return plat::MulDiv(v, s_.scaledHeight, s_.frontHeight); }

void CFrontPanelWnd::Layout() {
  laidOut_ = size();
  // Few colours on the screen: smooth scaling would only dither.
  const QScreen* scr = screen();
  // Overwrites the stored mode, so a mode chosen by SetColorMode does not survive a layout on such
  // a screen.
  if (scr != nullptr && scr->depth() <= 8) s_.blitMode = 3;
  // The panel is fitted to the shorter side: a window of 600 x 400 asks for a picture of 400 x
  // 400.
  const int side = std::min(width(), height());

  const CPaletteBitmap& front = sources_[kFront];
  front_.Clear();
  front.StretchCopy(front_, side, side, s_.blitMode);
  // These four numbers feed X and Y; each child placed below depends on them being current.
  s_.frontWidth = front.Width();
  s_.frontHeight = front.Height();
  s_.scaledWidth = front_.Width();
  s_.scaledHeight = front_.Height();

  for (int i = 0; i < 5; ++i) CreateKeyButton(i);
  keys_[0].setEnabled(false);

  const CPaletteBitmap& s000 = sources_[kScrew000];
  const int sw = X(s000.Width()), sh = Y(s000.Height());
  // SCREW045 takes the released place and SCREW000 the pressed one, so state 0 shows SCREW045.
  // Both are scaled to the size of SCREW000.
  screw_.SetImages(sources_[kScrew045], s000, sw, sh, s_.blitMode);
  screw_.Create(QStringLiteral("Screw"), QRect(X(kScrewX), Y(kScrewY), sw, sh), this, 105);
  screw_.setEnabled(false);

  const int lw = X(kLedSide), lh = Y(kLedSide);
  for (int i = 0; i < 4; ++i) {
    CLedWnd& led = leds_[i];
    led.SetBorder(100);
    led.SetBackground(ColorRefToQColor(0x000000));
    led.SetFrame(ColorRefToQColor(0x444444));
    led.SetStateColor(1, ColorRefToQColor(0x00CC99));
    led.SetStateColor(0, ColorRefToQColor(0x003300));
    led.Create(QRect(X(kLedX[i]), Y(kLedY), lw, lh), this);
  }
  LayoutLcd();
  update();
}

void CFrontPanelWnd::CreateKeyButton(int index) {
  // The step of 2 walks the pairs: index 4 gives 1 + 8 = 9, KEY_OK_U, and 10, KEY_OK_D.
  const CPaletteBitmap& up = sources_[kEtU + 2 * index];
  const CPaletteBitmap& down = sources_[kEtD + 2 * index];
  const int w = X(down.Width()), h = Y(down.Height());
  keys_[index].SetImages(up, down, w, h, s_.blitMode);
  keys_[index].Create(QString(), QRect(X(kKeyX[index]), Y(kKeyY), w, h), this, 101 + index);
}

// Dot size and stretch go in before lcd_.Create, which sizes the dot bitmap and works out the
// margins from them. Create also blanks the dots, so the kept image is drawn again at the end.
// That call passes alarm 0, which brings lastAlarm in line with the normal colours just set; the
// next image with an alarm then turns the background red again.
void CFrontPanelWnd::LayoutLcd() {
  const LcdRow& l = LcdOf(s_.type);
  lcd_.SetDisplaySize(l.dotsW, l.dotsH);
  lcd_.SetStretch(s_.stretch);
  lcd_.SetColors(l.margin, l.background, l.pixel);
  const int m = X(kLcdMargin);
  lcd_.Create(QRect(X(l.x), Y(l.y), X(l.w), Y(l.h)), m, m, this);
  SetPixels(s_.pixels.data(), 0);
}

int CFrontPanelWnd::SetPixels(const void* image, int alarm) {
  const int bytes = PanelImageBytes(s_.type);
  if (image == nullptr || bytes == 0) return 0;
  // LayoutLcd passes the buffer itself, and memcpy must not be given overlapping ranges.
  if (image != s_.pixels.data()) std::memcpy(s_.pixels.data(), image, static_cast<std::size_t>(bytes));
  // Colours change only when the alarm value does, because SetColors can cost a full redraw while
  // Draw alone renders just the changed rows.
  if (HasAlarmColour(s_.type) && alarm != s_.lastAlarm) {
    lcd_.SetColors(0, alarm != 0 ? kAlarmBackground : kLcdType2.background, 0);
    s_.lastAlarm = alarm;
  }
  lcd_.Draw(s_.pixels.data());
  return 1;
}

void CFrontPanelWnd::SetComm(int on) {
  s_.comm = on != 0;
  keys_[0].SetState(s_.comm);
}

void CFrontPanelWnd::SetScrew(int state) {
  s_.screw = state != 0;
  screw_.SetState(s_.screw);
}

int CFrontPanelWnd::GetKey(int index) const {
  if (index < 0 || index > 3) return 0;
  // Index 0 to 3 means AH, DN, UP, OK. The ET key at keys_[0] is a display driven by SetComm and
  // cannot be read here.
  return keys_[index + 1].State() != 0;
}

int CFrontPanelWnd::SetLed(int index, int state) {
  if (index < 0 || index > 3) return 0;
  s_.ledState[index] = state;
  leds_[index].SetState(state);
  return 1;
}

// Lasts until the next LayoutLcd, which puts the colours of the type back.
void CFrontPanelWnd::SetLcdColors(std::uint32_t margin, std::uint32_t background, std::uint32_t pixel) {
  lcd_.SetColors(margin, background, pixel);
}

void CFrontPanelWnd::SetColorMode(int mode) {
  s_.blitMode = mode;
  // The pictures were scaled with the old mode, so they are made anew from the sources.
  Layout();
}

// Draws from the dot bitmap, not from the window, so window size and LCD colours play no part.
// Scaled, type 1 gives 3 * 128 + 20 = 404 by 4 * 64 + 20 = 276, the others 7 * 160 + 20 = 1140 by
// 8 * 80 + 20 = 660. Without any dot bitmap the result is a null image.
QImage CFrontPanelWnd::RenderScreenshot(int scaled, int framed) const {
  const QImage& dots = lcd_.DotBitmap();
  if (dots.isNull()) return {};
  const int w = dots.width(), h = dots.height();
  int fx = 1, fy = 1;
  if (scaled) {
    fx = s_.type == 1 ? 3 : 7;
    fy = s_.type == 1 ? 4 : 8;
  }
  const int extra = scaled ? 20 : 0;
  QImage target(fx * w + extra, fy * h + extra, QImage::Format_RGB32);
  QRect r = target.rect();
  if (framed) {
    target.fill(Qt::black);
    r.adjust(3, 3, -3, -3);
  }
  // The block ends the painter before the scan lines are written directly.
  if (!r.isEmpty()) {
    QPainter p(&target);
    p.fillRect(r, Qt::white);
  }
  // Set dots invert what lies beneath: black on the white field.
  const int off = scaled ? 10 : 0;
  for (int y = 0; y < fy * h; ++y) {
    const uchar* dotRow = dots.constScanLine(y / fy);
    QRgb* out = reinterpret_cast<QRgb*>(target.scanLine(off + y));
    for (int x = 0; x < fx * w; ++x) {
      const int dx = x / fx;
      // The leftmost dot is the highest bit: dot 10 is in byte 1 under mask 0x80 >> 2 = 0x20. The
      // XOR leaves the top byte of the pixel as it is.
      if (dotRow[dx >> 3] & (0x80 >> (dx & 7))) out[off + x] ^= 0x00FFFFFFu;
    }
  }
  return target;
}

int CFrontPanelWnd::CopyLcdToClipboard(int scaled, int framed) {
  const QImage shot = RenderScreenshot(scaled, framed);
  if (shot.isNull()) return 0;
  if (!clipboard_.SetFromBitmap(shot, nullptr, 1)) return 0;
  return clipboard_.CopyToClipboard();
}

void CFrontPanelWnd::paintEvent(QPaintEvent*) {
  if (front_.IsNull()) return;
  QPainter p(this);
  p.drawImage(0, 0, front_.Image());
}

void CFrontPanelWnd::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Before Create there are no pictures to lay out, and a size already handled by Layout needs no
  // second pass.
  if (created_ && size() != laidOut_) Layout();
}

namespace {

// The result is both the bit in keyboardHeld_ and, plus 1, the index in keys_, since ET comes
// first there.
int KeyIndexOf(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Left: return 0;   // AH
    case Qt::Key_Down: return 1;   // DN
    case Qt::Key_Up: return 2;     // UP
    case Qt::Key_Right: return 3;  // OK
    default: return -1;
  }
}

}  // namespace

void CFrontPanelWnd::keyPressEvent(QKeyEvent* event) {
  const int i = KeyIndexOf(event->key());
  if (i < 0) return QWidget::keyPressEvent(event);
  // A held key repeats as release + press pairs on X11; the unit counts how
  // long a key is held, so repeats must not touch the state.
  if (!event->isAutoRepeat()) {
    keys_[i + 1].SetState(1);
    // Remembers that the keyboard, not the mouse, pressed this key; focusOutEvent releases by
    // these bits.
    keyboardHeld_ |= 1 << i;
  }
  event->accept();
}

void CFrontPanelWnd::keyReleaseEvent(QKeyEvent* event) {
  const int i = KeyIndexOf(event->key());
  if (i < 0) return QWidget::keyReleaseEvent(event);
  if (!event->isAutoRepeat()) {
    keys_[i + 1].SetState(0);
    keyboardHeld_ &= ~(1 << i);
  }
  event->accept();
}

// The screw doubles as the focus mark: SCREW045 while the panel has the keyboard, SCREW000
// otherwise.
void CFrontPanelWnd::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  SetScrew(0);
}

void CFrontPanelWnd::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  SetScrew(1);
  // The key-up of a key held now goes elsewhere: let go of it here, or the
  // unit would see it held for ever.
  for (int i = 0; i < 4; ++i) {
    // A key held down by the mouse alone has no bit set and stays pressed; its own release event
    // ends it.
    if (keyboardHeld_ & (1 << i)) keys_[i + 1].SetState(0);
  }
  keyboardHeld_ = 0;
}

void CFrontPanelWnd::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  QWidget::mousePressEvent(event);
}

void CFrontPanelWnd::mouseDoubleClickEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  QWidget::mouseDoubleClickEvent(event);
}
