/*
 * Renders an LED's pictures once and afterwards only chooses among them. Border and colours are
 * read in Create, so a value set later shows only after another Create. SetState stores the state
 * and schedules a repaint, and paintEvent draws the picture ImageOf picks.
 */
#include "frontpanel/LedWnd.h"

#include <QPainter>
#include <QPalette>

namespace {

// Array index of a state: 1, 2, 3 give 0, 1, 2; 0 and anything else, such as -1 or 7, give 3.
int Slot(int state) { return state >= 1 && state <= 3 ? state - 1 : 3; }

}  // namespace

CLedWnd::CLedWnd() : QWidget(nullptr) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
  const QPalette pal = palette();
  background_ = pal.color(QPalette::Base);
  frame_ = pal.color(QPalette::WindowText);
  colours_ = {pal.color(QPalette::Text), pal.color(QPalette::Base), pal.color(QPalette::Base),
              pal.color(QPalette::Base)};
}

void CLedWnd::SetStateColor(int state, QColor c) {
  if (state >= 0 && state <= 3) colours_[Slot(state)] = c;
}

int CLedWnd::Create(const QRect& rectIn, QWidget* parent) {
  const int w = std::max(0, rectIn.width()), h = std::max(0, rectIn.height());
  QRect r(0, 0, w, h);
  for (QImage& img : images_) {
    if (r.isEmpty()) {
      img = QImage();
      continue;
    }
    img = QImage(w, h, QImage::Format_RGB32);
    img.fill(background_);
  }
  if (!r.isEmpty()) {
    if (border_ > 0) {
      for (QImage& img : images_) img.fill(frame_);
      // Multiplied in 64 bits, so width times border cannot overflow an int; the 500 rounds to the
      // nearest pixel.
      const int d = static_cast<int>((static_cast<long long>(w) * border_ + 500) / 1000);
      r.adjust(d, d, -d, -d);
    }
    for (int i = 0; i < 4; ++i) {
      // A wide border leaves no inner square; the pictures then stay plain frame colour.
      if (r.isEmpty()) break;
      QPainter p(&images_[i]);
      p.fillRect(r, colours_[i]);
    }
  }
  // setParent hides the widget, so show must come after it.
  if (parentWidget() != parent) setParent(parent);
  setGeometry(rectIn.x(), rectIn.y(), w, h);
  show();
  update();
  return 1;
}

void CLedWnd::SetState(int state) {
  if (state == state_) return;
  state_ = state;
  update();
}

const QImage& CLedWnd::ImageOf(int state) const { return images_[Slot(state)]; }

void CLedWnd::paintEvent(QPaintEvent*) {
  const QImage& img = ImageOf(state_);
  if (img.isNull()) return;
  QPainter p(this);
  p.drawImage(0, 0, img);
}
