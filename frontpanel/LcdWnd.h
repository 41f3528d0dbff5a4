// The LCD of the panel: the unit's one-bit display scaled into its rectangle
// in three colours (margin, background, dots).
//
// The dots are kept in a one-bit bitmap of the display's size and rendered
// into an off-screen image as large as the window; painting copies that
// image. Dots are always scaled nearest-neighbour, whatever the panel's
// picture scaling. Without stretch each dot becomes a whole number of pixels
// and the image is centred; with stretch it fills the rectangle inside the
// margins.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <vector>

class CLcdWnd : public QWidget {
 public:
  CLcdWnd();

  // Set before Create.
  void SetDisplaySize(int width, int height);
  void SetStretch(int stretch) { stretch_ = stretch; }

  // Places the window at rect in the parent and shows it; a new, cleared dot
  // bitmap; margins as given, or centred whole-pixel margins without
  // stretch. Always 1.
  int Create(const QRect& rect, int marginX, int marginY, QWidget* parent);
  // Copies width x height / 8 bytes of image (when given) into the dot
  // bitmap, renders the off-screen image and schedules a repaint. 1. Only
  // the dot rows the image changed are rendered again while the target,
  // the colours and the off-screen image stay as they were last rendered.
  int Draw(const void* image);
  // Colours as 0x00BBGGRR; a change redraws.
  void SetColors(std::uint32_t margin, std::uint32_t background, std::uint32_t pixel);

  const QImage& DotBitmap() const { return dots_; }
  const QImage& Offscreen() const { return offscreen_; }
  int MarginX() const { return marginX_; }
  int MarginY() const { return marginY_; }
  // The rectangle the dots cover, in window coordinates.
  QRect TargetRect() const;
  int DisplayWidth() const { return width_; }
  int DisplayHeight() const { return height_; }
  int ImageBytes() const { return imageBytes_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ResizeOffscreen();

  int imageBytes_ = 1024;
  QImage offscreen_;
  QImage dots_;
  int marginX_ = 0, marginY_ = 0;
  bool coloursChanged_ = true;
  int width_ = 128, height_ = 64;
  int stretch_ = 1;
  std::uint32_t margin_ = 0xFFFFFF, background_ = 0xFFFFFF, pixel_ = 0x000000;
  std::vector<int> columnDot_;  // dot column of every target column
  int columnFor_ = 0;           // display width columnDot_ was made for
  std::vector<std::uint8_t> rowChanged_;  // dot rows the last image changed
  // What the off-screen image was last rendered for; valid_ false: nothing.
  struct Rendered {
    bool valid = false;
    QRect target;
    QSize size;
    QRgb background = 0, pixel = 0;
    int width = 0, height = 0;
  } rendered_;
};
