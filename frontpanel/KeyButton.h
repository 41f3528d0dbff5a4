// A key of the panel (also the screw): a released and a pressed picture.
//
// The left mouse button presses it and gives the panel the keyboard focus;
// while the button is held (Qt keeps sending this widget the mouse moves)
// leaving the key releases it and coming back presses it again; letting go
// anywhere releases it. A double-click presses like a press. A disabled key
// takes no mouse input and changes only through SetState.
#pragma once

#include <QWidget>

#include "frontpanel/PanelBitmaps.h"

class CKeyButton : public QWidget {
 public:
  CKeyButton();

  // Places the button at rect in the parent and shows it. 1.
  int Create(const QString& text, const QRect& rect, QWidget* parent, int id);
  void SetState(int pressed);
  int State() const { return pressed_; }
  int Id() const { return id_; }
  // Both pictures scaled to width x height (0: the pressed picture's size)
  // with the blit mode; a missing source leaves that picture empty.
  void SetImages(const CPaletteBitmap& released, const CPaletteBitmap& pressed, int width, int height, int blitMode);
  const CPaletteBitmap& ReleasedImage() const { return released_; }
  const CPaletteBitmap& PressedImage() const { return pressedImage_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  int pressed_ = 0;
  int id_ = 0;
  CPaletteBitmap released_;
  CPaletteBitmap pressedImage_;
};
