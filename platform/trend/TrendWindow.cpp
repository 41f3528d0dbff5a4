/*
 * Draws a trend and lets the user edit its channel settings. Painting is a chain of functions over
 * a read-only TrendState: the layout is computed from the font, the legend and the axis labels,
 * then grid, axes, traces and legend are drawn into it. The widgets hold only the trend's handle
 * and look the state up at each use, so a trend that no longer exists gives an empty view. The
 * settings dialog notes the values it opened with, checks the edited texts on OK, and writes only
 * the differences into a configuration.
 */
#include "platform/trend/TrendWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTime>
#include <QToolButton>
#include <QValidator>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace trend {

namespace {

// Indexed by the language number; each row must follow the member order of TrendTexts, because the
// entries are assigned by position.
const TrendTexts kTexts[3] = {
    {"Kanäle…", "Kanaleinstellungen", "Name", "Sichtbar", "Farbe", "Skala min.", "Skala max.", "Linke Skala",
     "Rechte Skala", "keine", "Tageszeit", "Zeit seit Start", "OK", "Abbrechen", "s", "min", "h"},
    {"Channels…", "Channel settings", "Name", "Visible", "Colour", "Scale min.", "Scale max.", "Left scale",
     "Right scale", "none", "Time of day", "Time since start", "OK", "Cancel", "s", "min", "h"},
    {"Canaux…", "Réglage des canaux", "Nom", "Visible", "Couleur", "Échelle min.", "Échelle max.", "Échelle gauche",
     "Échelle droite", "aucune", "Heure", "Temps depuis le début", "OK", "Annuler", "s", "min", "h"},
};

QString Tr(const char* utf8) { return QString::fromUtf8(utf8); }

// Red sits in the low byte, so 0x000080 is a dark red. The top byte is ignored here.
QColor ColourOf(std::uint32_t colorref) {
  return QColor(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
}

std::uint32_t ColorRefOf(const QColor& c) {
  return static_cast<std::uint32_t>(c.red()) | static_cast<std::uint32_t>(c.green()) << 8 |
         static_cast<std::uint32_t>(c.blue()) << 16;
}

constexpr QChar kMinus(0x2212);

// Only a leading sign becomes the typographic minus; the sign inside an exponent stays as Qt
// writes it.
QString NumberText(double v, int digits = 12) {
  QString s = QString::number(v, 'g', digits);
  if (s.startsWith('-')) s[0] = kMinus;
  return s;
}

// Values of an axis, its ticks and their labels.
struct ValueAxis {
  int channel = 0;  // 1-based, 0 = none
  ScaleSpan span{0, 100};
  std::vector<double> ticks;
  std::vector<QString> labels;
  int labelWidth = 0;
};

// Builds ticks at multiples of a round step, allowing about two text lines of height for each. A
// plot 400 high with a 16 pixel font allows 12 intervals, so a scale of 0..100 gets step 10 and
// labels 0, 10 .. 100. The result depends on plotHeight, so layout and painting must pass the same
// height to get the same labels.
ValueAxis MakeValueAxis(const TrendState& s, std::uint16_t selector, int plotHeight, const QFontMetrics& fm) {
  ValueAxis a;
  a.channel = ScaleChannel(selector, s.analogCount);
  // Channel 0 leaves the axis without ticks, and the layout then reserves no label margin for it.
  if (a.channel == 0) return a;
  const TrendAnalogChannel& ch = s.config.analog[a.channel - 1];
  a.span = DrawnSpan(ch.ScaleMin(), ch.ScaleMax());
  // An inverted scale is put in order for the tick search only; a.span keeps its direction for
  // YOfValue.
  const double lo = std::min(a.span.min, a.span.max), hi = std::max(a.span.min, a.span.max);
  const double step = ValueStep(hi - lo, std::max(1, plotHeight / (2 * fm.height())));
  if (!(step > 0)) return a;
  // Fixed decimals as the step needs them; very large or fine scales in
  // exponent form, so that a label never outgrows the plot.
  const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
  // Steps below 1 get just enough decimals: 0.5 gives one, 0.05 gives two. More than nine
  // decimals, or an end of 1e7 or beyond, switches to the exponent form.
  const bool exponent = std::max(std::fabs(lo), std::fabs(hi)) >= 1e7 || decimals > 9;
  // Each tick is k times the step instead of a running sum, so rounding errors do not add up. With
  // lo = -5 and step 2, k starts at -2 and the first tick is -4. The small tolerances keep ticks
  // that fall exactly on either end.
  for (double k = std::ceil(lo / step - 1e-9); k * step <= hi + step * 1e-9 && a.ticks.size() < 200; k += 1) {
    const double v = k * step;
    QString text = exponent ? QString::number(v, 'g', 6) : QString::number(v, 'f', decimals);
    if (text.startsWith('-')) text[0] = kMinus;
    // For a scale from 0 the first k is ceil(-1e-9), a negative zero, whose text can carry a sign.
    if (text == QString(kMinus) + "0") text = "0";
    a.ticks.push_back(v);
    a.labels.push_back(text);
    a.labelWidth = std::max(a.labelWidth, fm.horizontalAdvance(text));
  }
  return a;
}

// Time axis: value t of sample n is n x interval + offset, where the offset
// makes the newest sample 0 (time before it), the first sample 0 (time since
// creation) or gives the time of day.
struct TimeAxis {
  double end = 0, span = 1;  // axis values at the right edge, width in ms
  std::vector<double> ticks;
  std::vector<QString> labels;
};

// Mode 2 prints a time of day; modes 0 and 1 print a signed distance in seconds, minutes or hours.
QString TimeLabel(double t, std::int64_t step, int mode, const TrendTexts& tx) {
  if (mode == 2) {
    const std::int64_t day = 86400000;
    std::int64_t ms = static_cast<std::int64_t>(std::llround(t)) % day;
    // The remainder keeps the sign of t, so ticks before midnight come out negative: -3600000
    // becomes 82800000, which is 23:00.
    if (ms < 0) ms += day;
    const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
    return time.toString(step >= 60000 ? "hh:mm" : "hh:mm:ss");
  }
  if (std::fabs(t) < 0.5) return "0";
  // The unit follows the step and not the value, so the labels of one axis share it: with a 30 min
  // step, 90 minutes reads "90 min" and not "1.5 h".
  const char* unit = step < 60000 ? tx.seconds : step < 3600000 ? tx.minutes : tx.hours;
  const double unitMs = step < 60000 ? 1000.0 : step < 3600000 ? 60000.0 : 3600000.0;
  return NumberText(t / unitMs) + " " + Tr(unit);
}

// Ticks lie on multiples of the step in axis time. In mode 0 the right edge stays at 0 and the
// ticks stand still while the trace moves; in modes 1 and 2 the edge advances with each sample and
// the ticks travel with the data.
TimeAxis MakeTimeAxis(const TrendState& s, int plotWidth, const QFontMetrics& fm) {
  TimeAxis a;
  const SampleRing& r = s.samples;
  // The width comes from the capacity and not from the samples present, so the time scale does not
  // change while the ring fills: 600 samples at 1000 ms span 600000 ms from the start.
  a.span = static_cast<double>(r.Capacity()) * s.intervalMs;
  const double newest = r.Total() > 0 ? static_cast<double>(r.Total() - 1) * s.intervalMs : 0.0;
  // Time of day wins when both switches are set.
  const int mode = s.config.AbsoluteTime() != 0 ? 2 : s.config.ChangeTime() != 0 ? 1 : 0;
  // With sample 900 the newest at 1000 ms, newest is 900000. Mode 0 subtracts it, so end is 0;
  // mode 1 leaves end at 900000; mode 2 adds the time of day of sample 0.
  const double offset = mode == 2 ? static_cast<double>(s.startMsOfDay) : mode == 1 ? 0.0 : -newest;
  a.end = newest + offset;
  // A long label plus a gap of 16 pixels sets how many ticks fit beside each other.
  const int labelSpace = fm.horizontalAdvance(QString(kMinus) + "600 min") + 16;
  const std::int64_t step = TimeStepMs(static_cast<std::int64_t>(a.span), std::max(1, plotWidth / labelSpace));
  const TrendTexts& tx = TextsFor(s.language);
  for (double k = std::ceil((a.end - a.span) / step - 1e-9); k * step <= a.end + 1e-6 && a.ticks.size() < 200; k += 1) {
    a.ticks.push_back(k * step);
    a.labels.push_back(TimeLabel(k * step, step, mode, tx));
  }
  return a;
}

// end - span falls on the left column and end on the right one; width - 1 is used because
// QRect::right() is left + width - 1.
int XOfTime(const QRect& plot, const TimeAxis& a, double t) {
  return plot.left() + static_cast<int>(std::lround((t - (a.end - a.span)) / a.span * (plot.width() - 1)));
}

// Maps span.min to the bottom row and span.max to the top row. Values off the scale are held at
// the edge, and this happens before rounding so that a huge value cannot overflow the int. The
// span must not be empty, which DrawnSpan ensures for analog channels.
int YOfValue(const QRect& area, ScaleSpan span, double v) {
  double y = area.bottom() - (v - span.min) / (span.max - span.min) * (area.height() - 1);
  y = std::clamp(y, static_cast<double>(area.top()), static_cast<double>(area.bottom()));
  return static_cast<int>(std::lround(y));
}

// The lines that draw one channel into area: per pixel column a vertical
// from its smallest to its largest value, and a line from each column's last
// value to the next column's first. A non-finite value breaks the line.
template <typename ValueOf>
void TraceChannel(const TrendState& s, const QRect& area, ScaleSpan span, ValueOf valueOf, QVector<QLine>& out) {
  const SampleRing& r = s.samples;
  const std::uint32_t count = r.Count();
  if (count == 0) return;
  // Spacing follows the capacity, matching the time axis. An area 601 wide with 1200 samples gives
  // 0.5 pixel each, so about two samples share a column.
  const double pixelsPerSample = static_cast<double>(area.width() - 1) / r.Capacity();
  // open means that a column is being collected; linked means that the column before it ended in a
  // value the next line may start from.
  bool open = false, linked = false;
  int column = 0, prevColumn = 0, prevLast = 0;
  double first = 0, last = 0, low = 0, high = 0;
  // Ends the current column. The joining line must be added before prevColumn and prevLast are
  // overwritten, as it starts at the old ones.
  auto flush = [&] {
    if (!open) return;
    const int yFirst = YOfValue(area, span, first);
    if (linked) out.append(QLine(prevColumn, prevLast, column, yFirst));
    if (low != high) out.append(QLine(column, YOfValue(area, span, low), column, YOfValue(area, span, high)));
    prevColumn = column;
    prevLast = YOfValue(area, span, last);
    linked = true;
    open = false;
  };
  // Walks from the oldest kept sample and wraps by comparison, so the ring needs no division per
  // sample.
  std::size_t row = r.Row(r.First());
  for (std::uint32_t i = 0; i < count; ++i) {
    const double v = valueOf(row);
    if (++row == r.Capacity()) row = 0;
    if (!std::isfinite(v)) {
      // Finishes the column before the gap, then drops the link so that no line crosses it. The
      // order matters, because flush sets linked.
      flush();
      linked = false;
      continue;
    }
    // Columns are counted back from the right edge, where the newest sample (i = count - 1) lands.
    // A ring that is partly filled therefore leaves the left side empty.
    const int x = area.right() - static_cast<int>((count - 1 - i) * pixelsPerSample);
    if (open && x == column) {
      low = std::min(low, v);
      high = std::max(high, v);
      last = v;
      continue;
    }
    // The sample starts a new column, so the finished one is written out first.
    flush();
    open = true;
    column = x;
    first = last = low = high = v;
  }
  flush();
  // A single value has neither a neighbour to join nor a range to span and would give no line at
  // all; a line of zero length shows it as a dot. This relies on the caller passing an empty list.
  if (out.isEmpty() && linked) out.append(QLine(prevColumn, prevLast, prevColumn, prevLast));
}

struct LegendItem {
  QColor colour;
  QString text;
};

// Lists the visible channels with their newest value, analog first. An empty ring or a non-finite
// value shows "---".
std::vector<LegendItem> LegendItems(const TrendState& s) {
  std::vector<LegendItem> items;
  const SampleRing& r = s.samples;
  const bool any = r.Count() > 0;
  for (int k = 0; k < s.analogCount; ++k) {
    const TrendAnalogChannel& ch = s.config.analog[k];
    if (ch.Visible() == 0) continue;
    const double v = any ? r.Analog(r.Total() - 1, k) : NAN;
    const QString value = std::isfinite(v) ? NumberText(v, 6) : QStringLiteral("---");
    items.push_back({ColourOf(ch.Colour()), QString::fromLatin1(ch.Name()) + ": " + value});
  }
  for (int k = 0; k < s.digitalCount; ++k) {
    const TrendDigitalChannel& ch = s.config.digital[k];
    if (ch.Visible() == 0) continue;
    const QString value = any ? QString::number(r.Digital(r.Total() - 1, k)) : QStringLiteral("---");
    items.push_back({ColourOf(ch.Colour()), QString::fromLatin1(ch.Name()) + ": " + value});
  }
  return items;
}

// Pixels: side of a legend colour square, general margin, length of an axis tick.
constexpr int kSwatch = 10, kPad = 4, kTick = 4;

// Legend items flowed into rows of the given width: the top-left corner of
// each item; returns the height used.
int FlowLegend(const std::vector<LegendItem>& items, int width, const QFontMetrics& fm, int top,
               std::vector<QPoint>* at) {
  // With no visible channel the legend takes no height at all, not even its padding.
  if (items.empty()) return 0;
  const int rowHeight = fm.height() + 2;
  int x = kPad, y = top + kPad;
  for (const LegendItem& item : items) {
    const int w = kSwatch + 4 + fm.horizontalAdvance(item.text) + 14;
    // The test on x keeps an item wider than the window in the row it starts; without it such an
    // item would leave an empty row above itself.
    if (x > kPad && x + w > width) {
      x = kPad;
      y += rowHeight;
    }
    // The layout passes null to learn the height alone; painting passes a list to get the
    // positions.
    if (at) at->push_back(QPoint(x, y));
    x += w;
  }
  return y + rowHeight - top + kPad;
}

}  // namespace

const TrendTexts& TextsFor(int language) { return kTexts[language >= 0 && language <= 2 ? language : 0]; }

// Works upwards from the bottom edge: legend, time labels, digital strips, and the plot gets what
// is left. The plot height must be known before the value axes, since it decides their ticks, and
// the widest tick label then decides the side margins and the plot width.
TrendLayout LayoutTrend(const TrendState& s, QSize size, const QFontMetrics& fm) {
  TrendLayout l;
  const int lineHeight = fm.height();
  // The legend texts hold current values, so a longer number can wrap a row and change the plot
  // height between two paints.
  const int legendHeight = FlowLegend(LegendItems(s), size.width(), fm, 0, nullptr);
  l.legendTop = size.height() - legendHeight;
  l.timeLabelTop = l.legendTop - lineHeight - kTick - 2;
  const int stripHeight = lineHeight + 4;
  int stripNames = 0;
  for (int k = 0; k < s.digitalCount; ++k) {
    const TrendDigitalChannel& ch = s.config.digital[k];
    if (ch.Visible() == 0) continue;
    l.stripChannels.push_back(k);
    stripNames = std::max(stripNames, fm.horizontalAdvance(QString::fromLatin1(ch.Name())));
  }
  const int stripsTop = l.timeLabelTop - kTick - static_cast<int>(l.stripChannels.size()) * stripHeight;
  const int plotTop = lineHeight / 2 + kPad;
  // The floor of 8 pixels, like the one for the width below, keeps the coordinate divisions valid
  // in a very small window, at the price of overlapping parts.
  const int plotHeight = std::max(8, stripsTop - plotTop);

  const ValueAxis left = MakeValueAxis(s, s.config.LeftScale(), plotHeight, fm);
  const ValueAxis right = MakeValueAxis(s, s.config.RightScale(), plotHeight, fm);
  int leftMargin = left.channel ? left.labelWidth + kTick + 2 * kPad : kPad;
  // Strip names share the left margin with the scale labels, so the wider of the two decides.
  if (stripNames > 0) leftMargin = std::max(leftMargin, stripNames + 2 * kPad);
  const int rightMargin = right.channel ? right.labelWidth + kTick + 2 * kPad : kPad + 2;
  l.plot = QRect(leftMargin, plotTop, std::max(8, size.width() - leftMargin - rightMargin), plotHeight);
  for (std::size_t i = 0; i < l.stripChannels.size(); ++i) {
    l.strips.push_back(
        QRect(l.plot.left(), l.plot.bottom() + 1 + static_cast<int>(i) * stripHeight, l.plot.width(), stripHeight));
  }
  return l;
}

// Goes through the same layout and axis code as PaintTrend, so it returns the labels painted for
// this size and font.
QStringList TimeAxisLabels(const TrendState& s, QSize size, const QFontMetrics& fm) {
  const TimeAxis a = MakeTimeAxis(s, LayoutTrend(s, size, fm).plot.width(), fm);
  return QStringList(a.labels.begin(), a.labels.end());
}

QStringList ValueAxisLabels(const TrendState& s, std::uint16_t selector, QSize size, const QFontMetrics& fm) {
  const ValueAxis a = MakeValueAxis(s, selector, LayoutTrend(s, size, fm).plot.height(), fm);
  return QStringList(a.labels.begin(), a.labels.end());
}

// Draws from back to front: background, grid, axes and names, traces, legend. Everything is
// computed anew from the state at each call; nothing is kept between paints.
void PaintTrend(QPainter& p, const TrendState& s, QSize size) {
  const QFontMetrics fm = p.fontMetrics();
  const TrendLayout l = LayoutTrend(s, size, fm);
  const QColor grid(0xE0, 0xE0, 0xE0), frame(0x80, 0x80, 0x80);

  p.fillRect(QRect(QPoint(0, 0), size), QApplication::palette().window());
  // The strips are stacked directly below the plot, so joining the plot with the last one covers
  // them all.
  const QRect field = l.strips.empty() ? l.plot : l.plot.united(l.strips.back());
  p.fillRect(field, Qt::white);

  const TimeAxis time = MakeTimeAxis(s, l.plot.width(), fm);
  // The same selectors and height as in LayoutTrend, so the labels fit the margins reserved there.
  const ValueAxis left = MakeValueAxis(s, s.config.LeftScale(), l.plot.height(), fm);
  const ValueAxis right = MakeValueAxis(s, s.config.RightScale(), l.plot.height(), fm);

  // Grid and ticks.
  p.setPen(grid);
  for (double t : time.ticks) {
    const int x = XOfTime(l.plot, time, t);
    p.drawLine(x, field.top(), x, field.bottom());
  }
  // Only the left scale draws horizontal grid lines; ticks of a right scale with another step
  // would not fall on them.
  for (double v : left.ticks) {
    const int y = YOfValue(l.plot, left.span, v);
    p.drawLine(l.plot.left(), y, l.plot.right(), y);
  }
  p.setPen(frame);
  for (const QRect& strip : l.strips) p.drawLine(strip.left(), strip.top(), strip.right(), strip.top());
  p.drawRect(field.adjusted(0, 0, -1, -1));

  // Time labels, kept inside the widget.
  p.setPen(QApplication::palette().windowText().color());
  for (std::size_t i = 0; i < time.ticks.size(); ++i) {
    const int x = XOfTime(l.plot, time, time.ticks[i]);
    p.drawLine(x, field.bottom() + 1, x, field.bottom() + kTick);
    const int w = fm.horizontalAdvance(time.labels[i]);
    // Shifts the first and last labels inwards instead of cutting them off. The inner max keeps
    // the upper bound at 0 or more, as std::clamp requires.
    const int lx = std::clamp(x - w / 2, 0, std::max(0, size.width() - w));
    p.drawText(QRect(lx, field.bottom() + kTick + 1, w, fm.height()), Qt::AlignCenter, time.labels[i]);
  }

  // Value axes in their channel's colour.
  auto drawAxis = [&](const ValueAxis& a, bool onLeft) {
    if (a.channel == 0) return;
    p.setPen(ColourOf(s.config.analog[a.channel - 1].Colour()));
    for (std::size_t i = 0; i < a.ticks.size(); ++i) {
      const int y = YOfValue(l.plot, a.span, a.ticks[i]);
      const int x0 = onLeft ? l.plot.left() - kTick : l.plot.right() + 1;
      p.drawLine(x0, y, x0 + kTick - 1, y);
      const int w = fm.horizontalAdvance(a.labels[i]);
      const int ly = std::clamp(y - fm.height() / 2, 0, std::max(0, size.height() - fm.height()));
      const int lx = onLeft ? l.plot.left() - kTick - kPad - w : l.plot.right() + kTick + kPad;
      p.drawText(QRect(lx, ly, w, fm.height()),
                 onLeft ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter, a.labels[i]);
    }
  };
  drawAxis(left, true);
  drawAxis(right, false);

  // Digital names beside their strips.
  p.setPen(QApplication::palette().windowText().color());
  for (std::size_t i = 0; i < l.strips.size(); ++i) {
    const QRect& strip = l.strips[i];
    const QString name = QString::fromLatin1(s.config.digital[l.stripChannels[i]].Name());
    p.drawText(QRect(kPad, strip.top(), l.plot.left() - 2 * kPad, strip.height()), Qt::AlignRight | Qt::AlignVCenter,
               name);
  }

  // Traces: digital strips, then the analog channels, channel 1 on top.
  QVector<QLine> lines;
  // Keeps the 2 pixel pens from painting over the labels around the field.
  p.setClipRect(field);
  for (std::size_t i = 0; i < l.strips.size(); ++i) {
    const int k = l.stripChannels[i];
    // TraceChannel appends, so the shared list is emptied for each channel.
    lines.clear();
    TraceChannel(
        s, l.strips[i].adjusted(0, 3, 0, -3), ScaleSpan{0, 1},
        [&](std::size_t row) { return static_cast<double>(s.samples.DigitalAt(row, k)); }, lines);
    p.setPen(QPen(ColourOf(s.config.digital[k].Colour()), 2));
    p.drawLines(lines);
  }
  // Counts down so that the channel painted last, channel 1, covers the others.
  for (int k = s.analogCount - 1; k >= 0; --k) {
    const TrendAnalogChannel& ch = s.config.analog[k];
    if (ch.Visible() == 0) continue;
    lines.clear();
    TraceChannel(
        s, l.plot.adjusted(1, 1, -1, -1), DrawnSpan(ch.ScaleMin(), ch.ScaleMax()),
        [&](std::size_t row) { return static_cast<double>(s.samples.AnalogAt(row, k)); }, lines);
    p.setPen(QPen(ColourOf(ch.Colour()), 2));
    p.drawLines(lines);
  }
  p.setClipping(false);

  // Legend.
  const std::vector<LegendItem> items = LegendItems(s);
  std::vector<QPoint> at;
  // Same items, width and font as in the layout, so the rows fill exactly the height measured
  // there.
  FlowLegend(items, size.width(), fm, l.legendTop, &at);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const int mid = at[i].y() + fm.height() / 2;
    p.fillRect(QRect(at[i].x(), mid - kSwatch / 2, kSwatch, kSwatch), items[i].colour);
    p.setPen(QApplication::palette().windowText().color());
    p.drawText(QRect(at[i].x() + kSwatch + 4, at[i].y(), size.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               items[i].text);
  }
}

// The attribute tells Qt not to clear the widget before painting, so both branches of paintEvent
// must fill the whole area themselves.
CTrendView::CTrendView(TrendHandle handle, QWidget* parent) : QWidget(parent), handle_(handle) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CTrendView::paintEvent(QPaintEvent*) {
  const TrendState* s = FindTrend(handle_);
  QPainter p(this);
  if (s == nullptr) {
    p.fillRect(rect(), palette().window());
    return;
  }
  PaintTrend(p, *s, size());
}

// The menu entry is created without text because Refresh sets it in the trend's language. The menu
// action captures the handle by value and calls the dialog function with it, so it holds no
// pointer to the state.
CTrendWnd::CTrendWnd(TrendHandle handle) : handle_(handle), view_(new CTrendView(handle, this)) {
  setCentralWidget(view_);
  channels_ = menuBar()->addAction(QString());
  connect(channels_, &QAction::triggered, this, [h = handle_] { VqTrendChannelConfigDialog(h); });
  resize(800, 500);
  Refresh();
}

// Brings title, menu text and drawing in line with the state. update() only schedules a repaint,
// so several calls in a row can end in one paint.
void CTrendWnd::Refresh() {
  const TrendState* s = FindTrend(handle_);
  if (s == nullptr) return;
  setWindowTitle(QString::fromUtf8(s->title));
  channels_->setText(Tr(TextsFor(s->language).channelsMenu));
  view_->update();
}

// ---- Channel settings dialog ----

namespace {

// Names are stored as Latin-1 bytes: characters beyond it are refused.
class Latin1Validator : public QValidator {
 public:
  using QValidator::QValidator;
  // Returning Invalid makes the line edit reject the input at once. Each accepted character
  // becomes one byte, so the limit of 16 characters equals the field's 16 bytes.
  State validate(QString& input, int&) const override {
    for (QChar c : input) {
      if (c.unicode() > 0xFF) return Invalid;
    }
    return Acceptable;
  }
};

// Seven digits do not carry every float exactly: 1.00000012 shows as "1". That is why the dialog
// compares texts and leaves a value alone when its text was not edited.
QString ScaleTextOf(float v) { return QString::number(v, 'g', 7); }

QIcon SwatchIcon(std::uint32_t colorref) {
  QPixmap pm(24, 14);
  pm.fill(ColourOf(colorref));
  QPainter p(&pm);
  p.setPen(Qt::gray);
  p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
  return QIcon(pm);
}

}  // namespace

// Builds one row per created channel, analog rows first, and stores the initial value of each
// field beside its widget. accept and ApplyTo compare against these values, so they must be what
// the widgets show on opening.
CTrendChannelDlg::CTrendChannelDlg(const TrendState& s) {
  const TrendTexts& tx = TextsFor(s.language);
  setWindowTitle(Tr(tx.dialogTitle));
  auto* grid = new QGridLayout;
  const char* headers[] = {"", tx.name, tx.visible, tx.colour, tx.scaleMin, tx.scaleMax};
  for (int c = 1; c < 6; ++c) grid->addWidget(new QLabel(Tr(headers[c])), 0, c);
  auto* validator = new Latin1Validator(this);
  const int total = s.analogCount + s.digitalCount;
  for (int i = 0; i < total; ++i) {
    // Zeroed so that min and max stay null in digital rows, which accept relies on.
    Row row{};
    row.analog = i < s.analogCount;
    row.channel = row.analog ? i : i - s.analogCount;
    std::uint32_t colour;
    std::string name, text;
    std::uint16_t visible;
    if (row.analog) {
      const TrendAnalogChannel& ch = s.config.analog[row.channel];
      name = ch.Name(), text = ch.Text(), visible = ch.Visible(), colour = ch.Colour();
      row.initialMin = ScaleTextOf(ch.ScaleMin());
      row.initialMax = ScaleTextOf(ch.ScaleMax());
    } else {
      const TrendDigitalChannel& ch = s.config.digital[row.channel];
      name = ch.Name(), text = ch.Text(), visible = ch.Visible(), colour = ch.Colour();
    }
    const int r = i + 1;
    grid->addWidget(new QLabel(QString("%1%2").arg(row.analog ? 'A' : 'D').arg(row.channel + 1)), r, 0);
    row.initialName = QString::fromLatin1(name);
    row.name = new QLineEdit(row.initialName);
    row.name->setMaxLength(static_cast<int>(TrendAnalogChannel::kNameMax));
    row.name->setValidator(validator);
    // The channel's text is shown only as a tooltip and cannot be edited here.
    row.name->setToolTip(QString::fromLatin1(text));
    grid->addWidget(row.name, r, 1);
    row.initialVisible = visible != 0;
    row.visible = new QCheckBox;
    row.visible->setChecked(row.initialVisible);
    grid->addWidget(row.visible, r, 2, Qt::AlignCenter);
    row.initialColour = row.colour = colour & 0xFFFFFF;
    row.colourButton = new QToolButton;
    row.colourButton->setIcon(SwatchIcon(row.colour));
    row.colourButton->setIconSize(QSize(24, 14));
    grid->addWidget(row.colourButton, r, 3, Qt::AlignCenter);
    if (row.analog) {
      row.min = new QLineEdit(row.initialMin);
      row.max = new QLineEdit(row.initialMax);
      grid->addWidget(row.min, r, 4);
      grid->addWidget(row.max, r, 5);
    }
    // Captures the index because row is a local that ends with this pass; the lasting copy lives
    // in rows_.
    connect(row.colourButton, &QToolButton::clicked, this, [this, i] {
      const QColor c = QColorDialog::getColor(ColourOf(rows_[i].colour), this);
      if (c.isValid()) SetColour(i, ColorRefOf(c));
    });
    rows_.push_back(row);
  }

  auto* scales = new QGridLayout;
  left_ = new QComboBox;
  right_ = new QComboBox;
  for (QComboBox* box : {left_, right_}) {
    // With "none" at index 0, the index of each entry equals the 1-based channel number stored as
    // the selector.
    box->addItem(Tr(tx.none));
    for (int k = 0; k < s.analogCount; ++k) {
      box->addItem(QString("A%1  %2").arg(k + 1).arg(QString::fromLatin1(s.config.analog[k].Name())));
    }
  }
  // A selector beyond the analog count shows as "none". With two analog channels a stored 9 gives
  // 0 here, and the 9 survives unless the user picks a channel.
  initialLeft = ScaleChannel(s.config.LeftScale(), s.analogCount);
  initialRight = ScaleChannel(s.config.RightScale(), s.analogCount);
  left_->setCurrentIndex(initialLeft);
  right_->setCurrentIndex(initialRight);
  scales->addWidget(new QLabel(Tr(tx.leftScale)), 0, 0);
  scales->addWidget(left_, 0, 1);
  scales->addWidget(new QLabel(Tr(tx.rightScale)), 1, 0);
  scales->addWidget(right_, 1, 1);
  initialAbsolute = s.config.AbsoluteTime() != 0;
  initialChange = s.config.ChangeTime() != 0;
  absolute_ = new QCheckBox(Tr(tx.timeOfDay));
  absolute_->setChecked(initialAbsolute);
  change_ = new QCheckBox(Tr(tx.sinceStart));
  change_->setChecked(initialChange);
  scales->addWidget(absolute_, 0, 2);
  scales->addWidget(change_, 1, 2);
  scales->setColumnStretch(3, 1);

  auto* buttons = new QDialogButtonBox;
  buttons->addButton(Tr(tx.ok), QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton(Tr(tx.cancel), QDialogButtonBox::RejectRole);
  // QDialog::accept is virtual, so this connection runs the override below with its checks.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(scales);
  layout->addWidget(buttons);
}

void CTrendChannelDlg::SetColour(int row, std::uint32_t colorref) {
  rows_[row].colour = colorref & 0xFFFFFF;
  rows_[row].colourButton->setIcon(SwatchIcon(rows_[row].colour));
}

// Accepts a decimal comma as well as a point: "12,5" gives 12.5, while "1.000,5" turns into
// "1.000.5" and fails. On failure *value is left untouched.
bool CTrendChannelDlg::ScaleText(const QLineEdit* edit, float* value) const {
  QString text = edit->text().trimmed();
  text.replace(',', '.');
  bool ok = false;
  const float v = text.toFloat(&ok);
  if (!ok || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

// Checks every row before closing; the first bad field gets a beep and the focus, and the dialog
// stays open. Scale texts that were not edited are skipped, so a stored non-finite limit does not
// block OK.
void CTrendChannelDlg::accept() {
  for (const Row& row : rows_) {
    float v;
    for (QLineEdit* edit : {row.min, row.max}) {
      // In digital rows both pointers are null; the null test in the next condition comes first
      // and skips them.
      const QString& initial = edit == row.min ? row.initialMin : row.initialMax;
      if (edit != nullptr && edit->text() != initial && !ScaleText(edit, &v)) {
        QApplication::beep();
        edit->setFocus();
        edit->selectAll();
        return;
      }
    }
    if (!row.name->hasAcceptableInput()) {
      QApplication::beep();
      row.name->setFocus();
      return;
    }
  }
  QDialog::accept();
}

// Writes only the fields whose widget differs from its initial value; the rest of c stays as it
// is, even where c differs from the state the dialog was built from.
void CTrendChannelDlg::ApplyTo(TrendChannelConfig& c) const {
  for (const Row& row : rows_) {
    TrendAnalogChannel* analog = row.analog ? &c.analog[row.channel] : nullptr;
    TrendDigitalChannel* digital = row.analog ? nullptr : &c.digital[row.channel];
    auto apply = [&](auto& ch) {
      // SetName zeroes the rest of the field, so calling it for an unedited name would lose bytes
      // stored after the terminator.
      if (row.name->text() != row.initialName) ch.SetName(row.name->text().toLatin1().toStdString());
      // A stored value such as 5 also counts as visible and stays 5 unless the box is toggled.
      if (row.visible->isChecked() != row.initialVisible) ch.SetVisible(row.visible->isChecked() ? 1 : 0);
      // The dialog handles 24 bits of colour; the stored top byte is put back from c.
      if (row.colour != row.initialColour) ch.SetColour((ch.Colour() & 0xFF000000u) | row.colour);
    };
    if (analog) {
      apply(*analog);
      float v;
      if (row.min->text() != row.initialMin && ScaleText(row.min, &v)) analog->SetScaleMin(v);
      if (row.max->text() != row.initialMax && ScaleText(row.max, &v)) analog->SetScaleMax(v);
    } else {
      apply(*digital);
    }
  }
  // The combo index is the selector itself, with 0 for none.
  if (left_->currentIndex() != initialLeft) c.SetLeftScale(static_cast<std::uint16_t>(left_->currentIndex()));
  if (right_->currentIndex() != initialRight) c.SetRightScale(static_cast<std::uint16_t>(right_->currentIndex()));
  if (absolute_->isChecked() != initialAbsolute) c.SetAbsoluteTime(absolute_->isChecked() ? 1 : 0);
  if (change_->isChecked() != initialChange) c.SetChangeTime(change_->isChecked() ? 1 : 0);
}

}  // namespace trend
