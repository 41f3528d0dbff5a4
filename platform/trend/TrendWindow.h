// The trend window, its drawing and its channel settings dialog.
//
// The window shows, top to bottom: a menu with "Channels…", the plot of the
// visible analog channels (each on its own scale; the left and right axes
// show the scales the selectors name, in their channel's colour), one strip
// per visible digital channel, the time axis, and a legend of the visible
// channels with their newest values.
//
// Neither the window nor the dialog keeps a pointer to the trend: they look
// it up by handle, so a trend destroyed while its dialog runs is simply gone
// when the dialog ends.
#pragma once

#include <QDialog>
#include <QMainWindow>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "platform/trend/TrendStore.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFontMetrics;
class QLineEdit;
class QPainter;
class QToolButton;

namespace trend {

struct TrendTexts {
  const char* channelsMenu;
  const char* dialogTitle;
  const char* name;
  const char* visible;
  const char* colour;
  const char* scaleMin;
  const char* scaleMax;
  const char* leftScale;
  const char* rightScale;
  const char* none;
  const char* timeOfDay;
  const char* sinceStart;
  const char* ok;
  const char* cancel;
  const char* seconds;
  const char* minutes;
  const char* hours;
};
// Language 0 German, 1 English, 2 French; any other value German.
const TrendTexts& TextsFor(int language);

// Where the parts of the drawing lie in a widget of the given size.
struct TrendLayout {
  QRect plot;
  std::vector<QRect> strips;       // one per visible digital channel
  std::vector<int> stripChannels;  // their 0-based channel numbers
  int timeLabelTop = 0;
  int legendTop = 0;
};
TrendLayout LayoutTrend(const TrendState& state, QSize size, const QFontMetrics& fm);

// The labels of the time axis and of the axis a selector names, as drawn in
// a widget of the given size.
QStringList TimeAxisLabels(const TrendState& state, QSize size, const QFontMetrics& fm);
QStringList ValueAxisLabels(const TrendState& state, std::uint16_t selector, QSize size, const QFontMetrics& fm);

// The whole drawing, as the window paints it.
void PaintTrend(QPainter& painter, const TrendState& state, QSize size);

class CTrendView : public QWidget {
 public:
  explicit CTrendView(TrendHandle handle, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {800, 480}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TrendHandle handle_;
};

class CTrendWnd : public QMainWindow {
 public:
  explicit CTrendWnd(TrendHandle handle);
  // Title, language and contents from the trend's state.
  void Refresh();
  CTrendView* View() const { return view_; }

 private:
  TrendHandle handle_;
  CTrendView* view_;
  QAction* channels_;
};

// Modal channel settings. Edits the trend's values as they were when the
// dialog opened; ApplyTo writes only the fields the user changed.
class CTrendChannelDlg : public QDialog {
 public:
  explicit CTrendChannelDlg(const TrendState& state);

  void ApplyTo(TrendChannelConfig& config) const;

  // Rows 0..analogCount-1 are the analog channels, then the digital ones.
  int Rows() const { return static_cast<int>(rows_.size()); }
  QCheckBox* VisibleBox(int row) const { return rows_[row].visible; }
  QLineEdit* NameEdit(int row) const { return rows_[row].name; }
  QLineEdit* MinEdit(int row) const { return rows_[row].min; }  // null for digital rows
  QLineEdit* MaxEdit(int row) const { return rows_[row].max; }
  std::uint32_t Colour(int row) const { return rows_[row].colour; }
  void SetColour(int row, std::uint32_t colorref);
  QComboBox* LeftScaleBox() const { return left_; }
  QComboBox* RightScaleBox() const { return right_; }

  void accept() override;

 private:
  struct Row {
    int channel;  // 0-based
    bool analog;
    QCheckBox* visible;
    QLineEdit* name;
    QToolButton* colourButton;
    QLineEdit* min;
    QLineEdit* max;
    QString initialName, initialMin, initialMax;
    bool initialVisible;
    std::uint32_t initialColour, colour;
  };
  bool ScaleText(const QLineEdit* edit, float* value) const;

  std::vector<Row> rows_;
  QComboBox* left_;
  QComboBox* right_;
  QCheckBox* absolute_;
  QCheckBox* change_;
  int initialLeft, initialRight;
  bool initialAbsolute, initialChange;
};

}  // namespace trend
