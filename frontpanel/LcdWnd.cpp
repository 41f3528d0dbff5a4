/*
 * Keeps a one-bit bitmap of the LCD dots and a window-sized colour image rendered from it. Draw
 * takes a new dot image, notes which rows differ and renders just those, unless colours, size or
 * dot count changed since the last rendering. Create, resizes and SetColors end in Draw without an
 * image, which renders everything from the kept dots. Painting only copies the finished image.
 * SetDisplaySize and SetStretch have to come before Create, which builds on both.
 */
#include "frontpanel/LcdWnd.h"

#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cstring>

#include "frontpanel/PanelBitmaps.h"

CLcdWnd::CLcdWnd() : QWidget(nullptr) {
  // The off-screen image covers every pixel: nothing beneath needs painting
  // when only the LCD changes.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
}

void CLcdWnd::SetDisplaySize(int width, int height) {
  // Rounded down to whole bytes, 130 becoming 128, because rows are compared and copied as width_
  // / 8 bytes.
  width_ = std::clamp(width, 8, 1024) / 8 * 8;
  height_ = std::clamp(height, 1, 1024);
}

int CLcdWnd::Create(const QRect& rectIn, int mx, int my, QWidget* parent) {
  const QRect rect(rectIn.x(), rectIn.y(), std::max(0, rectIn.width()), std::max(0, rectIn.height()));
  if (parentWidget() != parent) setParent(parent);
  dots_ = QImage(width_, height_, QImage::Format_Mono);
  dots_.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  dots_.fill(0);
  imageBytes_ = width_ * height_ / 8;

  const int W = rect.width(), H = rect.height();
  // Without stretch each dot gets a whole number of pixels and the margins grow to centre the
  // field. For 690 x 480 with margins of 10 and 128 x 64 dots: 670 / 128 = 5 gives 640 and a
  // margin of 25, 460 / 64 = 7 gives 448 and a margin of 16. If not even one pixel per dot fits,
  // the given margins stay.
  if (!stretch_) {
    const int sx = (W - 2 * mx) / width_;
    if (width_ * sx > 0) {
      const int hh = height_ * ((H - 2 * my) / height_);
      if (hh > 0) {
        mx = (W - width_ * sx) / 2;
        my = (H - hh) / 2;
      }
    }
  }
  marginX_ = mx;
  marginY_ = my;
  setGeometry(rect);
  coloursChanged_ = true;
  // Called directly because setGeometry sends no resize event when the size stays the same.
  ResizeOffscreen();
  show();
  return 1;
}

void CLcdWnd::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (offscreen_.size() != event->size()) ResizeOffscreen();
}

void CLcdWnd::ResizeOffscreen() {
  const QSize s = size();
  if (s.isEmpty()) {
    offscreen_ = QImage();
  } else {
    offscreen_ = QImage(s, QImage::Format_RGB32);
    offscreen_.fill(ColorRefToQColor(margin_));
  }
  Draw(nullptr);
}

QRect CLcdWnd::TargetRect() const {
  int tw = width() - 2 * marginX_, th = height() - 2 * marginY_;
  if (!stretch_) {
    // Halving an odd remainder loses a pixel: a width of 691 also gets margin 25, leaving 641,
    // which is cut back to the exact 640.
    tw -= tw & 1;
    th -= th & 1;
  }
  if (tw <= 0 || th <= 0) return {};
  return QRect(marginX_, marginY_, tw, th);
}

// A null image means render all from the kept dots. A given image must hold width_ / 8 * height_
// bytes. The dots are stored even while there is no off-screen image, so they appear once the
// window gets a size.
int CLcdWnd::Draw(const void* image) {
  bool whole = image == nullptr;
  if (image != nullptr && !dots_.isNull()) {
    const auto* src = static_cast<const std::uint8_t*>(image);
    const int rowBytes = width_ / 8;
    rowChanged_.assign(static_cast<std::size_t>(height_), 0);
    for (int y = 0; y < height_; ++y) {
      const std::uint8_t* row = src + static_cast<std::size_t>(y) * rowBytes;
      if (std::memcmp(dots_.constScanLine(y), row, rowBytes) == 0) continue;
      std::memcpy(dots_.scanLine(y), row, rowBytes);
      rowChanged_[static_cast<std::size_t>(y)] = 1;
    }
  }
  if (offscreen_.isNull() || dots_.isNull()) return 1;
  if (coloursChanged_) {
    coloursChanged_ = false;
    offscreen_.fill(ColorRefToQColor(margin_));
    // The fill has wiped the dot field as well, so unchanged rows must be rendered too.
    whole = true;
  }
  const QRect t = TargetRect().intersected(offscreen_.rect());
  if (!t.isEmpty()) {
    const QRect full = TargetRect();
    // Maps each target column to its dot, rebuilt only when a width changes. With 670 pixels for
    // 128 dots, x = 5 gives 640 / 670 = 0, x = 6 gives 1 and x = 669 gives 127.
    if (static_cast<int>(columnDot_.size()) != full.width() || columnFor_ != width_) {
      columnFor_ = width_;
      columnDot_.resize(full.width());
      for (int x = 0; x < full.width(); ++x)
        columnDot_[x] = static_cast<int>(static_cast<long long>(x) * width_ / full.width());
    }
    const QRgb bg = ColorRefToQColor(background_).rgb(), px = ColorRefToQColor(pixel_).rgb();
    const Rendered now{true, full, offscreen_.size(), bg, px, width_, height_};
    // Comparing with the last rendering catches each change that makes old pixels useless. The
    // size test on rowChanged_ also keeps the lookup by dot row below within range.
    whole = whole || !rendered_.valid || rendered_.target != now.target || rendered_.size != now.size ||
            rendered_.background != bg || rendered_.pixel != px || rendered_.width != width_ ||
            rendered_.height != height_ || rowChanged_.size() != static_cast<std::size_t>(height_);
    int lastDy = -1;
    for (int y = t.top(); y <= t.bottom(); ++y) {
      const int dy = static_cast<int>(static_cast<long long>(y - full.top()) * height_ / full.height());
      if (!whole && rowChanged_[static_cast<std::size_t>(dy)] == 0) {
        lastDy = dy;
        continue;
      }
      QRgb* out = reinterpret_cast<QRgb*>(offscreen_.scanLine(y));
      // Equal dot rows are neighbours, and an unchanged row is skipped on all its lines, so the
      // line above was rendered in this same pass. The start value -1 matches no row, so the first
      // line never copies from outside the field.
      if (dy == lastDy) {  // the same dot row again: copy the row above
        std::memcpy(out + t.left(), reinterpret_cast<const QRgb*>(offscreen_.constScanLine(y - 1)) + t.left(),
                    sizeof(QRgb) * static_cast<std::size_t>(t.width()));
        continue;
      }
      lastDy = dy;
      const uchar* dotRow = dots_.constScanLine(dy);
      for (int x = t.left(); x <= t.right(); ++x) {
        const int dx = columnDot_[x - full.left()];
        out[x] = (dotRow[dx >> 3] & (0x80 >> (dx & 7))) ? px : bg;
      }
    }
    rendered_ = now;
  } else {
    // Nothing was rendered, so the next call with room for the dots must draw them all.
    rendered_.valid = false;
  }
  // The rows rendered are now current: a later call without an image (a
  // resize, new colours) renders everything anyway.
  std::fill(rowChanged_.begin(), rowChanged_.end(), 0);
  update();
  return 1;
}

void CLcdWnd::SetColors(std::uint32_t margin, std::uint32_t background, std::uint32_t pixel) {
  // The top byte is dropped first, so a difference there alone causes no redraw.
  margin &= 0xFFFFFF;
  background &= 0xFFFFFF;
  pixel &= 0xFFFFFF;
  if (margin == margin_ && background == background_ && pixel == pixel_) return;
  margin_ = margin;
  background_ = background;
  pixel_ = pixel;
  coloursChanged_ = true;
  Draw(nullptr);
}

void CLcdWnd::paintEvent(QPaintEvent*) {
  if (offscreen_.isNull()) return;
  QPainter p(this);
  p.drawImage(0, 0, offscreen_);
}
