// One LED of the panel: four pictures (states 1, 2, 3 and 0) rendered when
// the LED is placed, so a state change only picks another picture.
//
// Picture: the background colour, a frame over the whole LED when the border
// is above 0, and inside it, d = (width x border + 500) / 1000 pixels in from
// every side, a square of the state's colour (border in per mille of the
// width; 3 pixels for a 32-pixel LED with border 100).
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>
#include <array>
#include <cstdint>

class CLedWnd : public QWidget {
 public:
  // Colours start as the system's: background, states 2, 3 and 0 the
  // window base colour, frame the window-text colour, state 1 the text colour.
  CLedWnd();

  void SetBorder(int perMille) { border_ = perMille; }
  void SetBackground(QColor c) { background_ = c; }
  void SetFrame(QColor c) { frame_ = c; }
  // state 0..3
  void SetStateColor(int state, QColor c);

  // Renders the four pictures for rect's size, places the window at rect in
  // the parent and shows it. 1.
  int Create(const QRect& rect, QWidget* parent);
  void SetState(int state);
  int State() const { return state_; }
  // The picture state s shows: 1, 2, 3 their own, anything else state 0's.
  const QImage& ImageOf(int state) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::array<QImage, 4> images_;  // states 1, 2, 3, 0
  int state_ = 0;
  int border_ = 100;
  QColor background_, frame_;
  std::array<QColor, 4> colours_;  // states 1, 2, 3, 0
};
