// The panel window and the state it shows.
//
// `FrontPanel` is plain state that exists from library load on: panel type,
// LCD stretch, blit mode, picture sizes, the states of the LEDs, the ET key
// and the screw, the last LCD image and alarm, and the open bitmap file. The
// widget `CFrontPanelWnd` is made only by Emu6xCreate (a widget needs the
// application object) and belongs to its parent, which deletes it; the state
// only watches it through a QPointer.
//
// Layout, in pixels of the "FRONT" picture, each value converted to the
// window with MulDiv(v, scaled side, FRONT side):
//
//   element        position           size
//   keys ET..OK    x 98, 282, 466,    of KEY_xx_D     ids 101..105, ET disabled
//                  650, 834; y 866
//   screw          497, 45            of SCREW000     disabled, 0 = SCREW045
//   LEDs 0..3      x 241, 385, 675,   32 x 32         border 100, frame 0x444444,
//                  819; y 109                         on 0x00CC99, off 0x003300
//   LCD type 1     204, 264           690 x 480       128 x 64 dots, margin 10
//   LCD others     153, 215           765 x 440       160 x 80 dots, margin 10
//
// A bitmap file beside the library may be replaced by the user, so its
// pictures are checked where it is read: FRONT must be there and hold every
// element above at its place, and each key and screw picture must lie
// inside FRONT where it is put. Every picture then scales to at most the
// panel's own size.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <string>

#include "frontpanel/KeyButton.h"
#include "frontpanel/LcdWnd.h"
#include "frontpanel/LedWnd.h"
#include "frontpanel/PanelBitmaps.h"
#include "platform/BitmapContainer.h"

class CFrontPanelWnd;

struct FrontPanel {
  int type = 1;
  int stretch = 1;
  int blitMode = 3;
  int frontWidth = 0, frontHeight = 0;
  int scaledWidth = 0, scaledHeight = 0;
  std::array<int, 4> ledState{};
  int comm = 0;   // ET key shown pressed
  int screw = 0;  // 0 SCREW045, else SCREW000
  std::array<std::uint8_t, 1600> pixels{};
  int lastAlarm = 0;
  bcr::Container container;
  QPointer<CFrontPanelWnd> window;
};

// Type-dependent facts of the panel.
const char* PanelFileName(int type);  // nullptr for an unknown type
int PanelImageBytes(int type);        // 1024, 1600, or 0 for an unknown type

// Why the pictures of an opened bitmap file cannot hold the layout of a
// panel of that type (see above); empty when they can.
std::string CheckPanelPictures(const bcr::Container& container, int type);

class CFrontPanelWnd : public QWidget {
 public:
  explicit CFrontPanelWnd(FrontPanel& state);
  ~CFrontPanelWnd() override;

  // Opens the type's bitmap file in `directory` (nothing for an empty
  // directory, an unknown type or a missing file: the panel stays blank),
  // places the panel at rect in the parent, shows it and lays it out: 1.
  // A file that is there but cannot be read or whose pictures cannot hold
  // the layout is refused: 0, the reason on stderr, nothing placed.
  int Create(QWidget* parent, const QRect& rect, const std::string& directory);

  // Whole layout: pictures scaled, children placed, LCD redrawn.
  void Layout();
  // LCD alone: rectangle, colours of the type, stretch, then the last image.
  void LayoutLcd();

  int SetPixels(const void* image, int alarm);
  void SetComm(int on);
  void SetScrew(int state);
  int GetKey(int index) const;
  int SetLed(int index, int state);
  void SetLcdColors(std::uint32_t margin, std::uint32_t background, std::uint32_t pixel);
  int CopyLcdToClipboard(int scaled, int framed);
  void SetColorMode(int mode);

  // The screenshot picture before it is turned into a DIB.
  QImage RenderScreenshot(int scaled, int framed) const;

  FrontPanel& State() { return s_; }
  CLcdWnd& Lcd() { return lcd_; }
  CKeyButton& Key(int i) { return keys_[i]; }  // 0 ET, 1 AH, 2 DN, 3 UP, 4 OK
  CKeyButton& Screw() { return screw_; }
  CLedWnd& Led(int i) { return leds_[i]; }
  const CPaletteBitmap& FrontPicture() const { return front_; }
  const CPaletteBitmap& Source(const char* name) const;
  const CClipboardDib& ClipboardDib() const { return clipboard_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void CreateKeyButton(int index);
  int X(int v) const;
  int Y(int v) const;

  FrontPanel& s_;
  QSize laidOut_;
  bool created_ = false;
  // The thirteen pictures as loaded, in the order of kSourceNames.
  std::array<CPaletteBitmap, 13> sources_;
  CPaletteBitmap front_;
  CKeyButton screw_;
  std::array<CKeyButton, 5> keys_;
  CLcdWnd lcd_;
  std::array<CLedWnd, 4> leds_;
  int keyboardHeld_ = 0;  // bit i: key AH + i held by an arrow key
  CClipboardDib clipboard_;
};
