/*
 * Shows one of two prepared pictures according to pressed_, which is set either by the mouse or by
 * the owner through SetState. SetImages scales both pictures ahead of time, so painting merely
 * copies one. The owner reads the result by polling State; no signal is sent on a change.
 */
#include "frontpanel/KeyButton.h"

#include <QMouseEvent>
#include <QPainter>

// Never takes the focus, so the arrow keys keep reaching the panel.
CKeyButton::CKeyButton() : QWidget(nullptr) { setFocusPolicy(Qt::NoFocus); }

int CKeyButton::Create(const QString& text, const QRect& rect, QWidget* parent, int id) {
  if (parentWidget() != parent) setParent(parent);
  setWindowTitle(text);
  setObjectName(text);
  id_ = id;
  setGeometry(rect.x(), rect.y(), std::max(0, rect.width()), std::max(0, rect.height()));
  show();
  return 1;
}

void CKeyButton::SetState(int pressed) {
  if (pressed == pressed_) return;
  pressed_ = pressed;
  update();
}

void CKeyButton::SetImages(const CPaletteBitmap& released, const CPaletteBitmap& pressed, int width, int height,
                           int blitMode) {
  // The defaults come from the pressed picture for both, so the key does not change size when
  // pressed.
  if (width == 0) width = pressed.Width();
  if (height == 0) height = pressed.Height();
  released_.Clear();
  pressedImage_.Clear();
  released.StretchCopy(released_, width, height, blitMode);
  pressed.StretchCopy(pressedImage_, width, height, blitMode);
  update();
}

void CKeyButton::paintEvent(QPaintEvent*) {
  const CPaletteBitmap& img = pressed_ ? pressedImage_ : released_;
  if (img.IsNull()) return;
  QPainter p(this);
  p.drawImage(0, 0, img.Image());
}

void CKeyButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = 1;
  update();
  // Without this a click on a key would leave the panel without keyboard input, as the event is
  // accepted here and does not reach the parent.
  if (parentWidget() != nullptr) parentWidget()->setFocus(Qt::MouseFocusReason);
  event->accept();
}

void CKeyButton::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  // Qt sends this in place of the second press of a fast pair, so both clicks count as presses.
  pressed_ = 1;
  update();
  event->accept();
}

void CKeyButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  pressed_ = 0;
  update();
  event->accept();
}

void CKeyButton::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) {
    const int inside = rect().contains(event->position().toPoint()) ? 1 : 0;
    if (inside != pressed_) SetState(inside);
  }
  event->accept();
}
