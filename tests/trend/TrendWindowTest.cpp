// The trend window: what it draws (checked in grabs, which are also saved as
// PNG in the test's directory to be looked at), its axes, showing and hiding,
// and the channel settings dialog driven through a timer.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QTime>
#include <QTimer>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "platform/trend/TrendRecorder.h"
#include "platform/trend/TrendWindow.h"

namespace {

// Colours hold red in the lowest byte, then green, then blue: 0x000080 is dark red and 0x800000
// dark blue.
constexpr std::uint32_t kGreen = 0x008000, kDarkRed = 0x000080, kDarkBlue = 0x800000, kMagenta = 0xFF00FF;

// Turns such a colour into Qt's order, so 0x000080 becomes qRgb(128, 0, 0). qRgb sets alpha to
// 255, as pixel() reports for an RGB32 image, so the two can be compared with ==.
QRgb Rgb(std::uint32_t colorref) { return qRgb(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF); }

struct ChannelSpec {
  const char* name;
  std::uint32_t colour;
  bool visible;
};

// A controller-like trend: setpoint, process value, output, and a hidden
// deviation in magenta; "Auto/Manual" as the one visible digital channel.
TrendChannelConfig ControllerConfig(const ChannelSpec (&analog)[4], const char* digital1) {
  TrendChannelConfig c;
  std::memset(&c, 0, sizeof c);
  c.SetSize(TrendChannelConfig::kSize);
  // Selectors count from 1, so 2 puts the left axis on analog[1], the process value.
  c.SetLeftScale(2);
  for (int k = 0; k < 6; ++k) {
    TrendAnalogChannel& a = c.analog[k];
    // The specs cover four of the six channels; the last two get fixed names and stay hidden and
    // black.
    a.SetName(k < 4 ? analog[k].name : (k == 4 ? "X2" : "X3"));
    a.SetVisible(k < 4 && analog[k].visible ? 1 : 0);
    a.SetColour(k < 4 ? analog[k].colour : 0);
    a.SetScaleMin(0.0f);
    a.SetScaleMax(100.0f);
  }
  c.digital[0].SetName(digital1);
  c.digital[0].SetVisible(1);
  for (int k = 1; k < 5; ++k) c.digital[k].SetName("D");
  return c;
}

const ChannelSpec kEnglish[4] = {{"Setpoint", kGreen, true},
                                 {"Process value", kDarkRed, true},
                                 {"Output value Y", kDarkBlue, true},
                                 {"Deviation", kMagenta, false}};
const ChannelSpec kFrench[4] = {{"Consigne", kGreen, true},
                                {"Mesure", kDarkRed, true},
                                {"Sortie interne", kDarkBlue, true},
                                {"Ecart de r\xE9glage", kMagenta, false}};

// A failed ASSERT leaves only this helper, and the calling test runs on.
void Apply(TrendHandle h, const TrendChannelConfig& c) {
  TrendViewConfig view{};
  view.SetSize(TrendViewConfig::kSize);
  ASSERT_EQ(VqTrendSetChannelConfig(h, &c, &view), 1);
}

TrendChannelConfig Current(TrendHandle h) {
  TrendChannelConfig c;
  TrendViewConfig view;
  // Both size words must be set before the call, since Get refuses a record without the right one.
  c.SetSize(TrendChannelConfig::kSize);
  view.SetSize(TrendViewConfig::kSize);
  EXPECT_EQ(VqTrendGetChannelConfig(h, &c, &view), 1);
  return c;
}

// 1800 samples: setpoint 50, process value rising 0 -> 100, output 25, the
// hidden channel 60; Auto/Manual switching every 300 samples.
void FeedController(TrendHandle h, int samples) {
  for (int n = 0; n < samples; ++n) {
    // Dividing by samples - 1 lets the last sample reach exactly 100. It needs at least 2 samples:
    // with 1 the division is 0 / 0 and gives NaN. The arrays fit a trend with 6 analog and 5
    // digital channels.
    const float a[6] = {50.0f, 100.0f * n / (samples - 1), 25.0f, 60.0f, 0.0f, 0.0f};
    // Samples 0 to 299 give 0, 300 to 599 give 1, and so on in turn.
    const std::uint8_t d[5] = {static_cast<std::uint8_t>((n / 300) % 2), 0, 0, 0, 0};
    VqTrendCycle(h, a, d, 1);
  }
}

class TrendWindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (TrendHandle h : made_) VqTrendDestroy(h);
  }
  TrendHandle Make(std::uint32_t intervalMs, std::uint32_t samples, int analog, int digital) {
    const TrendHandle h = VqTrendCreate(0, 7, intervalMs, samples, 1, analog, digital);
    // A handle of 0 would be kept as well, which does no harm because destroying it is ignored.
    made_.push_back(h);
    return h;
  }
  std::vector<TrendHandle> made_;
};

// The trend must exist, because an unknown handle has no window and the pointer is used unchecked.
// The size is set before showing, and processEvents lets the pending resize and show events
// through so that a grab sees the final layout.
trend::CTrendWnd* ShownWindow(TrendHandle h, QSize size) {
  auto* w = static_cast<trend::CTrendWnd*>(VqTrendTestWindow(h));
  w->resize(size);
  VqTrendShowFrame(h, 5);
  QApplication::processEvents();
  return w;
}

// The view grabbed, with the plot's place in it; the whole window saved.
struct Grab {
  QImage image;
  QRect plot;
};
Grab GrabTrend(TrendHandle h, QSize size, const char* pngName) {
  trend::CTrendWnd* w = ShownWindow(h, size);
  w->grab().save(pngName);
  Grab g;
  g.image = w->View()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The layout is computed again from the view's own size and font metrics. Other inputs would
  // give a plot rectangle that does not match what was painted.
  g.plot = trend::LayoutTrend(*trend::FindTrend(h), w->View()->size(), w->View()->fontMetrics()).plot;
  return g;
}

// Row of the first pixel of the colour in column x of the plot, or -1.
int RowOf(const Grab& g, int x, QRgb colour) {
  for (int y = g.plot.top(); y <= g.plot.bottom(); ++y) {
    if (g.image.pixel(x, y) == colour) return y;
  }
  return -1;
}

TEST_F(TrendWindowTest, ControllerTrendDrawsItsChannelsOnTheirScales) {
  const TrendHandle h = Make(200, 1800, 6, 5);
  VqTrendSetTitle(h, "Trend/EMU63 (6 min.)");
  VqTrendSetLanguage(h, 1);
  Apply(h, ControllerConfig(kEnglish, "Auto/Manual"));
  FeedController(h, 1800);
  const Grab g = GrabTrend(h, QSize(800, 500), "trend_6min.png");

  // The curves use the plot's rows without its first and last one. On the scale 0 to 100, value 50
  // lies halfway down and 25 three quarters down: with 400 rows these are 199 and 299 rows below
  // the first.
  const int height = g.plot.height() - 2;
  const int mid = g.plot.top() + 1 + (height - 1) / 2;
  const int threeQuarters = g.plot.top() + 1 + (height - 1) * 3 / 4;
  int greenColumns = 0, blueColumns = 0;
  for (int x = g.plot.left(); x <= g.plot.right(); ++x) {
    const int green = RowOf(g, x, Rgb(kGreen));
    if (green >= 0 && std::abs(green - mid) <= 1) ++greenColumns;
    const int blue = RowOf(g, x, Rgb(kDarkBlue));
    if (blue >= 0 && std::abs(blue - threeQuarters) <= 1) ++blueColumns;
  }
  // A tenth of the columns may miss, since another curve can cover the line, as where the rising
  // process value crosses 50 and 25.
  EXPECT_GE(greenColumns, g.plot.width() * 9 / 10);
  EXPECT_GE(blueColumns, g.plot.width() * 9 / 10);

  // The 1800 samples fill the whole span, so the process value is near 25 at a quarter of the
  // width and near 75 at three quarters. That is about half the height apart; a third is asked
  // for.
  const int redEarly = RowOf(g, g.plot.left() + g.plot.width() / 4, Rgb(kDarkRed));
  const int redLate = RowOf(g, g.plot.left() + g.plot.width() * 3 / 4, Rgb(kDarkRed));
  ASSERT_GE(redEarly, 0);
  ASSERT_GE(redLate, 0);
  EXPECT_GT(redEarly, redLate + height / 3) << "the process value does not rise";

  bool magenta = false, axisInRed = false;
  for (int y = 0; y < g.image.height(); ++y) {
    for (int x = 0; x < g.image.width(); ++x) {
      magenta = magenta || g.image.pixel(x, y) == Rgb(kMagenta);
      // Only pixels left of the plot count for the axis, because the red curve inside it would
      // satisfy the check by itself.
      axisInRed = axisInRed || (x < g.plot.left() && g.image.pixel(x, y) == Rgb(kDarkRed));
    }
  }
  EXPECT_FALSE(magenta) << "a hidden channel is drawn";
  EXPECT_TRUE(axisInRed) << "the left axis is not in the process value's colour";

  const trend::TrendState& s = *trend::FindTrend(h);
  const QFontMetrics fm = static_cast<trend::CTrendWnd*>(VqTrendTestWindow(h))->View()->fontMetrics();
  const QStringList values = trend::ValueAxisLabels(s, 2, QSize(800, 480), fm);
  ASSERT_FALSE(values.isEmpty());
  EXPECT_EQ(values.front(), "0");
  EXPECT_EQ(values.back(), "100");
  // A selector beyond the channels names no channel, so that axis has no labels.
  EXPECT_TRUE(trend::ValueAxisLabels(s, 99, QSize(800, 480), fm).isEmpty());
}

TEST_F(TrendWindowTest, FrenchTrendForTheEye) {
  const TrendHandle h = Make(200, 1800, 6, 5);
  VqTrendSetTitle(h, "Tendance/EMU63 (6 min.)");
  VqTrendSetLanguage(h, 2);
  TrendChannelConfig c = ControllerConfig(kFrench, "Auto/Manuel");
  c.SetRightScale(3);
  // The escape needs no split literal here, as the "g" after "\xE9" is not a hex digit.
  c.digital[4].SetName("FAIL de r\xE9gulat.");
  c.digital[4].SetVisible(1);
  Apply(h, c);
  // With 1200 of 1800 samples the saved picture shows a trend that is still filling.
  FeedController(h, 1200);
  GrabTrend(h, QSize(800, 500), "trend_6min_fr.png");
  auto* w = static_cast<trend::CTrendWnd*>(VqTrendTestWindow(h));
  EXPECT_EQ(w->windowTitle(), "Tendance/EMU63 (6 min.)");
  EXPECT_EQ(w->menuBar()->actions().at(0)->text(), QString::fromUtf8("Canaux…"));
  // The window already exists, so the menu text has to change in place. Language 7 gives the
  // German texts.
  VqTrendSetLanguage(h, 7);
  EXPECT_EQ(w->menuBar()->actions().at(0)->text(), QString::fromUtf8("Kanäle…"));
}

struct TimeAxisCase {
  std::uint32_t intervalMs;
  const char* first;
};

TEST_F(TrendWindowTest, TimeAxisRunsFromTheSpanToTheNewestSample) {
  // Labels use the typographic minus sign U+2212, not the ASCII hyphen.
  const QString minus = QString(QChar(0x2212));
  // The span is the interval times 1800 samples: 200 ms gives 360 s or 6 min, 2000 ms gives 60
  // min, still counted in minutes, 20000 ms gives 10 h and 10 ms gives 18 s.
  const TimeAxisCase cases[] = {{200, "6 min"}, {2000, "60 min"}, {20000, "10 h"}, {10, "18 s"}};
  for (const TimeAxisCase& c : cases) {
    const TrendHandle h = Make(c.intervalMs, 1800, 6, 5);
    Apply(h, ControllerConfig(kEnglish, "Auto/Manual"));
    // Just 30 samples are stored, yet the axis must cover the full span, so its length comes from
    // the settings and not from the number of samples.
    FeedController(h, 30);
    const QStringList labels =
        trend::TimeAxisLabels(*trend::FindTrend(h), QSize(800, 480), QFontMetrics(QApplication::font()));
    ASSERT_GE(labels.size(), 3) << c.intervalMs;
    EXPECT_EQ(labels.front(), minus + c.first) << c.intervalMs;
    EXPECT_EQ(labels.back(), "0") << c.intervalMs;
  }
  const QStringList six =
      trend::TimeAxisLabels(*trend::FindTrend(made_[0]), QSize(800, 480), QFontMetrics(QApplication::font()));
  EXPECT_EQ(six.join(','), QString("-6 min,-5 min,-4 min,-3 min,-2 min,-1 min,0").replace('-', QChar(0x2212)));
}

TEST_F(TrendWindowTest, TimeFlagsLabelTimeOfDayOrTimeSinceCreation) {
  const TrendHandle h = Make(1000, 600, 1, 0);
  const float v = 1.0f;
  // One analog channel lets the address of a single float serve as the array, and without digital
  // channels null is accepted.
  for (int n = 0; n < 900; ++n) VqTrendCycle(h, &v, nullptr, 1);  // newest at 899 s
  TrendChannelConfig c = Current(h);
  // With this flag the labels count from the trend's creation. The span is 600 s and the newest
  // sample is at 899 s, so the axis runs from about 299 s to 899 s, and the whole minutes in it
  // are 5 to 14.
  c.SetChangeTime(1);
  Apply(h, c);
  const QFontMetrics fm(QApplication::font());
  const QStringList since = trend::TimeAxisLabels(*trend::FindTrend(h), QSize(800, 480), fm);
  EXPECT_EQ(since.front(), "5 min");
  EXPECT_EQ(since.back(), "14 min");
  c.SetAbsoluteTime(1);
  Apply(h, c);
  const QStringList clock = trend::TimeAxisLabels(*trend::FindTrend(h), QSize(800, 480), fm);
  ASSERT_FALSE(clock.isEmpty());
  // The labels depend on when the test runs, so their form is checked and not their values.
  for (const QString& label : clock) EXPECT_TRUE(QTime::fromString(label, "hh:mm").isValid()) << label.toStdString();
  GrabTrend(h, QSize(800, 300), "trend_time_of_day.png");
}

TEST_F(TrendWindowTest, ANonFiniteSampleLeavesAGap) {
  const TrendHandle h = Make(200, 100, 1, 0);
  TrendChannelConfig c = Current(h);
  c.analog[0].SetColour(kGreen);
  // An infinite end makes the scale fall back to 0 to 100, which puts the value 50 in the middle
  // of the plot.
  c.analog[0].SetScaleMax(std::numeric_limits<float>::infinity());  // drawn 0..100
  Apply(h, c);
  for (int n = 0; n < 100; ++n) {
    // Samples 40 to 59 are NaN. The columns checked below, at a fifth, a half and four fifths of
    // the width, fall near samples 20, 50 and 80: before, inside and after the gap.
    const float v = n >= 40 && n < 60 ? std::numeric_limits<float>::quiet_NaN() : 50.0f;
    VqTrendCycle(h, &v, nullptr, 1);
  }
  const Grab g = GrabTrend(h, QSize(600, 300), "trend_gap.png");
  const int w = g.plot.width();
  EXPECT_GE(RowOf(g, g.plot.left() + w / 5, Rgb(kGreen)), 0);
  EXPECT_EQ(RowOf(g, g.plot.left() + w / 2, Rgb(kGreen)), -1);
  EXPECT_GE(RowOf(g, g.plot.left() + w * 4 / 5, Rgb(kGreen)), 0);
}

// Values far outside the scale sit at the plot's edge; odd scales and tiny
// windows still draw (the sanitizer build checks every conversion).
TEST_F(TrendWindowTest, ExtremeValuesAndTinySizesDraw) {
  const TrendHandle h = Make(1, 120, 3, 2);
  TrendChannelConfig c = Current(h);
  c.analog[0].SetColour(kGreen);
  c.analog[1].SetScaleMin(-1e37f);
  c.analog[1].SetScaleMax(1e37f);
  c.analog[2].SetScaleMin(1.0f);
  // This is the next float above 1, the narrowest span possible there. The sample 1.00000005f fed
  // below rounds to 1, so it lies on the lower end.
  c.analog[2].SetScaleMax(1.0000001f);
  c.SetRightScale(2);
  Apply(h, c);
  const float inf = std::numeric_limits<float>::infinity();
  for (int n = 0; n < 120; ++n) {
    const float big = n % 2 ? 1.5e37f : -1.5e37f;
    // The first channel keeps its default scale and lies far above it for 60 samples, then far
    // below. That gives the top edge at a quarter of the width and the bottom edge at three
    // quarters.
    const float a[3] = {n < 60 ? 1.5e37f : -1.5e37f, n % 7 ? big : inf, 1.00000005f};
    const std::uint8_t d[2] = {static_cast<std::uint8_t>(n), 255};
    VqTrendCycle(h, a, d, 1);
  }
  const Grab g = GrabTrend(h, QSize(500, 300), "trend_extremes.png");
  EXPECT_NEAR(RowOf(g, g.plot.left() + g.plot.width() / 4, Rgb(kGreen)), g.plot.top() + 1, 1);
  EXPECT_NEAR(RowOf(g, g.plot.left() + g.plot.width() * 3 / 4, Rgb(kGreen)), g.plot.bottom() - 1, 1);
  for (QSize size : {QSize(1, 1), QSize(40, 30), QSize(120, 0)}) {
    // An image with no height cannot be painted on, so it gets at least one pixel each way, while
    // PaintTrend is still given the real size such as 120 by 0. The image is declared before the
    // painter because it must outlive it.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    QPainter p(&image);
    trend::PaintTrend(p, *trend::FindTrend(h), size);
  }
}

TEST_F(TrendWindowTest, ShowHideAndCloseOnlyHide) {
  const TrendHandle h = Make(200, 10, 1, 1);
  EXPECT_EQ(VqTrendIsVisible(h), 0);
  EXPECT_EQ(VqTrendShowFrame(h, 5), 1);
  EXPECT_EQ(VqTrendIsVisible(h), 1);
  // The result says that the trend was found, not that the window is visible, so hiding returns 1
  // too.
  EXPECT_EQ(VqTrendShowFrame(h, 0), 1);
  EXPECT_EQ(VqTrendIsVisible(h), 0);
  VqTrendShowFrame(h, 5);
  // A QPointer turns null when its widget is deleted, which tells a hidden window from a destroyed
  // one.
  QPointer<QWidget> w = VqTrendTestWindow(h);
  w->close();
  EXPECT_EQ(VqTrendIsVisible(h), 0);
  EXPECT_EQ(VqTrendTestWindow(h), w.data()) << "closing destroyed the window";
  // Titles are given as UTF-8, while the channel names in the configuration are single Latin-1
  // bytes.
  VqTrendSetTitle(h, "Trend/EMU63: Kessel \xC3\xA4");
  EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Trend/EMU63: Kessel ä"));
  VqTrendDestroy(h);
  // With no dialog running the window is gone as soon as Destroy returns; the last test covers the
  // delayed case.
  EXPECT_TRUE(w.isNull());
}

// Types text into a line edit as key presses; unlike QTest::keyClicks it
// takes characters beyond ASCII.
void Type(QLineEdit* edit, const QString& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    // The event lives on the stack, so it has to be sent at once; posting it would hand it to the
    // event queue, which deletes it.
    QApplication::sendEvent(edit, &press);
  }
}

// Runs the channel dialog of trend h; `edit` gets the open dialog and must
// accept or reject it.
int RunDialog(TrendHandle h, const std::function<void(trend::CTrendChannelDlg&)>& edit) {
  bool found = false;
  // The dialog call below blocks in its own event loop, so the timer is set first and fires inside
  // that loop. If the callback left the dialog open, the call would not return.
  QTimer::singleShot(0, [&] {
    auto* dlg = dynamic_cast<trend::CTrendChannelDlg*>(QApplication::activeModalWidget());
    found = dlg != nullptr;
    if (dlg) edit(*dlg);
  });
  const int result = VqTrendChannelConfigDialog(h);
  EXPECT_TRUE(found);
  return result;
}

// Byte positions where two records differ.
std::vector<int> Differences(const TrendChannelConfig& a, const TrendChannelConfig& b) {
  std::vector<int> at;
  for (int i = 0; i < static_cast<int>(sizeof a); ++i) {
    if (reinterpret_cast<const unsigned char*>(&a)[i] != reinterpret_cast<const unsigned char*>(&b)[i]) at.push_back(i);
  }
  return at;
}

TrendChannelConfig DialogFixture() {
  TrendChannelConfig c = ControllerConfig(kEnglish, "Auto/Manual");
  // Channel index 6 gets bytes 0, 3, 6 and 9 and index 7 gets bytes 12, 15, 18 and 21. The trend
  // made with this has 6 analog channels, so the dialog has no row for these two.
  for (int i = 0; i < 8; ++i) c.analog[6 + i / 4].bytes[i * 3] = 0xEE;  // unused channels
  c.analog[0].bytes[12] = 'x';                                          // after the terminator
  c.analog[0].SetScaleMax(std::numeric_limits<float>::quiet_NaN());
  c.analog[1].SetColour(0xAB000080);
  c.SetRightScale(99);
  return c;
}

TEST_F(TrendWindowTest, DialogChangesOnlyTheEditedFields) {
  const TrendHandle h = Make(200, 1800, 6, 5);
  const TrendChannelConfig before = DialogFixture();
  Apply(h, before);

  // OK without edits must return the odd bytes, the NaN scale and the selector 99 as they were. A
  // dialog that rebuilt the record from its widgets would lose them.
  EXPECT_EQ(RunDialog(h,
                      [](trend::CTrendChannelDlg& d) {
                        d.grab().save("trend_dialog.png");
                        d.accept();
                      }),
            1);
  EXPECT_TRUE(Differences(before, Current(h)).empty()) << "OK without edits changed bytes";

  EXPECT_EQ(RunDialog(h,
                      [](trend::CTrendChannelDlg& d) {
                        // The same edits are made here and in the accepted run below, so the
                        // difference lies in reject against accept.
                        d.VisibleBox(1)->setChecked(false);
                        d.SetColour(1, 255);
                        d.NameEdit(1)->setText("PV");
                        d.reject();
                      }),
            0);
  EXPECT_TRUE(Differences(before, Current(h)).empty()) << "Cancel changed bytes";

  EXPECT_EQ(RunDialog(h,
                      [](trend::CTrendChannelDlg& d) {
                        // There is a row for each of the trend's 6 analog and 5 digital channels,
                        // not for the 8 and 16 the record has room for.
                        ASSERT_EQ(d.Rows(), 11);
                        d.VisibleBox(1)->setChecked(false);
                        d.SetColour(1, 255);
                        d.NameEdit(1)->setText("PV");
                        d.accept();
                      }),
            1);
  const TrendChannelConfig after = Current(h);
  // The second analog record starts at 12 + 64 = 76. Its name takes bytes 76 to 92, and its
  // visibility and colour lie in bytes 126 to 131.
  const int ch2 = 12 + 64;
  for (int at : Differences(before, after)) {
    const bool inField = (at >= ch2 && at < ch2 + 17) || (at >= ch2 + 50 && at < ch2 + 56);
    EXPECT_TRUE(inField) << "byte " << at << " changed";
  }
  EXPECT_EQ(after.analog[1].Name(), "PV");
  EXPECT_EQ(after.analog[1].Visible(), 0);
  // The dialog sets the lower three bytes: 0xAB000080 with the new colour 255 becomes 0xAB0000FF.
  EXPECT_EQ(after.analog[1].Colour(), 0xAB0000FFu) << "the colour's high byte is kept";
}

TEST_F(TrendWindowTest, DialogTakesLatin1NamesOfSixteenCharactersAndCheckedScales) {
  const TrendHandle h = Make(200, 1800, 6, 5);
  Apply(h, DialogFixture());
  bool refusedBadScale = false, refusedForeignName = false;
  EXPECT_EQ(RunDialog(h,
                      [&](trend::CTrendChannelDlg& d) {
                        d.NameEdit(0)->clear();
                        // All 21 characters are typed, and the edit stops taking them after 16.
                        Type(d.NameEdit(0), QString::fromUtf8("Stellgrößenbegrenzung"));
                        d.NameEdit(2)->clear();
                        Type(d.NameEdit(2), QString::fromUtf8("ΩHz"));
                        // The omega has no Latin-1 code, so its key press is dropped while the
                        // letters after it are taken.
                        EXPECT_EQ(d.NameEdit(2)->text(), "Hz");
                        d.MinEdit(0)->setText("abc");
                        d.accept();
                        // An accepted dialog is hidden at once, so being still visible means that
                        // accept refused the input.
                        refusedBadScale = d.isVisible();
                        // A comma is taken as the decimal sign. The same row's maximum is the NaN
                        // from the fixture; left unedited, it does not stop accept.
                        d.MinEdit(0)->setText("-5,5");
                        // setText gets past the check on typing, so accept has to look at the name
                        // again.
                        d.NameEdit(3)->setText(QString::fromUtf8("Ω"));
                        d.accept();
                        refusedForeignName = d.isVisible();
                        d.NameEdit(3)->setText("Dev");
                        // The index in the box equals the stored selector, so 3 names the third
                        // channel.
                        d.LeftScaleBox()->setCurrentIndex(3);
                        d.accept();
                      }),
            1);
  EXPECT_TRUE(refusedBadScale);
  EXPECT_TRUE(refusedForeignName);
  const TrendChannelConfig c = Current(h);
  EXPECT_EQ(c.analog[0].Name(),
            "Stellgr\xF6\xDF"
            "enbegre");
  EXPECT_EQ(c.analog[0].ScaleMin(), -5.5f);
  EXPECT_EQ(c.analog[2].Name(), "Hz");
  EXPECT_EQ(c.analog[3].Name(), "Dev");
  EXPECT_EQ(c.LeftScale(), 3);
  EXPECT_EQ(c.RightScale(), 99) << "an untouched selector is kept";
}

TEST_F(TrendWindowTest, TrendDestroyedWhileItsDialogRunsFromItsMenu) {
  const TrendHandle h = Make(200, 1800, 6, 5);
  trend::CTrendWnd* w = ShownWindow(h, QSize(600, 400));
  // The guard tells when the window is really deleted, which here comes later than the end of the
  // trend.
  QPointer<trend::CTrendWnd> guard(w);
  bool found = false;
  QTimer::singleShot(0, [&] {
    auto* dlg = dynamic_cast<trend::CTrendChannelDlg*>(QApplication::activeModalWidget());
    found = dlg != nullptr;
    // The trend ends while its window's menu action and the dialog's loop are still on the call
    // stack. Destroy must therefore put off deleting them: the dialog is used again on the next
    // line, and control returns through the window's code.
    VqTrendDestroy(h);
    if (dlg) dlg->accept();
  });
  w->menuBar()->actions().at(0)->trigger();
  EXPECT_TRUE(found);
  // The handle stops working at once, although the window may still be waiting for its deletion.
  EXPECT_EQ(trend::FindTrend(h), nullptr);
  // Deferred deletions wait for an event loop, and none runs at this point in the test, so they
  // are delivered by hand before the guard is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(guard.isNull());
}

}  // namespace
