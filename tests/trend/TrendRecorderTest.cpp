// The recorder's functions: creation bounds, handles, the byte-exact channel
// configuration, and the sample store.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/trend/TrendRecorder.h"
#include "platform/trend/TrendStore.h"

namespace {

// Both records start as 0xCD bytes, so a byte that a Get leaves alone still reads 0xCD and two
// fresh Records compare equal with memcmp. The size words go in after the fill, because Get and
// Set refuse a record with another size.
struct Records {
  TrendChannelConfig config;
  TrendViewConfig view;
  Records() {
    std::memset(&config, 0xCD, sizeof config);
    std::memset(&view, 0xCD, sizeof view);
    config.SetSize(TrendChannelConfig::kSize);
    view.SetSize(TrendViewConfig::kSize);
  }
};

// A configuration as a project may carry it: bytes after terminators,
// a colour high byte, NaN and equal scales, selectors out of range, a name
// without terminator and unused channels full of bytes.
TrendChannelConfig FixtureConfig() {
  TrendChannelConfig c;
  // Byte i gets i * 7 + 3 modulo 256: byte 0 is 3, byte 1 is 10, byte 37 wraps from 262 to 6. The
  // fill covers the size word too, so SetSize has to follow it.
  for (std::size_t i = 0; i < sizeof c; ++i)
    reinterpret_cast<unsigned char*>(&c)[i] = static_cast<unsigned char>(i * 7 + 3);
  c.SetSize(TrendChannelConfig::kSize);
  c.SetLeftScale(99);
  c.SetRightScale(2);
  c.analog[0].SetName("Setpoint");
  // "Setpoint" ends with its terminator at byte 8, so this byte lies behind the text. Code that
  // copied names as strings would lose it.
  c.analog[0].bytes[10] = 'x';  // garbage after the terminator
  c.analog[0].SetColour(0xAB0000FF);
  c.analog[0].SetScaleMin(0.0f);
  c.analog[0].SetScaleMax(std::numeric_limits<float>::quiet_NaN());
  // The literal has 18 bytes with its own terminator; copying 17 leaves that terminator out.
  std::memcpy(c.analog[1].bytes, "ABCDEFGHIJKLMNOPQ", 17);  // 17 bytes, no terminator
  c.analog[2].SetScaleMin(5.0f);
  c.analog[2].SetScaleMax(5.0f);
  return c;
}

class TrendTest : public ::testing::Test {
 protected:
  // A test may have destroyed a handle itself. Destroying it again just returns 0, and as handles
  // are not reused it cannot hit another trend.
  void TearDown() override {
    for (TrendHandle h : made_) VqTrendDestroy(h);
  }
  // A refused creation gives 0, which is returned but not kept for TearDown. The defaults span 200
  // ms * 1800 = 360 s.
  TrendHandle Make(std::uint32_t intervalMs = 200, std::uint32_t samples = 1800, int analog = 6, int digital = 5) {
    const TrendHandle h = VqTrendCreate(0, 7, intervalMs, samples, 1, analog, digital);
    if (h != 0) made_.push_back(h);
    return h;
  }
  std::vector<TrendHandle> made_;
};

struct CreateCase {
  std::uint32_t intervalMs, samples;
  int analog, digital;
  bool made;
};

TEST_F(TrendTest, CreateTakesOnlyValuesWithinBounds) {
  // Accepted rows sit on the bounds: interval 1 to 3600000 ms, samples 1 to 100000, analog 0 to 8,
  // digital 0 to 16. Most refused rows break one bound by one step with the rest valid, so a
  // failure points at that argument. The last row has values beyond a signed 32-bit integer.
  const CreateCase cases[] = {
      {200, 1800, 6, 5, true},    {1, 1, 0, 0, true},           {3600000, 100000, 8, 16, true},
      {0, 1800, 6, 5, false},     {3600001, 1800, 6, 5, false}, {200, 0, 6, 5, false},
      {200, 100001, 6, 5, false}, {200, 1800, 9, 5, false},     {200, 1800, 6, 17, false},
      {200, 1800, -1, 5, false},  {200, 1800, 6, -1, false},    {4000000000u, 4000000000u, 6, 5, false},
  };
  for (const CreateCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.intervalMs << " ms, " << c.samples << " samples, " << c.analog << "/"
                                    << c.digital);
    EXPECT_EQ(Make(c.intervalMs, c.samples, c.analog, c.digital) != 0, c.made);
  }
}

TEST_F(TrendTest, HandlesCountUpAndAreNeverReused) {
  const TrendHandle a = Make();
  const TrendHandle b = Make();
  ASSERT_NE(a, 0u);
  EXPECT_GT(b, a);
  EXPECT_EQ(VqTrendDestroy(a), 1);
  // The second Destroy finds no trend and reports 0 rather than failing.
  EXPECT_EQ(VqTrendDestroy(a), 0);
  const TrendHandle c = Make();
  EXPECT_GT(c, b);
}

TEST_F(TrendTest, NullAndUnknownHandlesAreIgnored) {
  // A live trend keeps the lookup from being tested against an empty set; the unknown handle is
  // 1000 beyond it.
  const TrendHandle live = Make();
  const float analog[8] = {};
  const std::uint8_t digital[16] = {};
  for (TrendHandle h : {TrendHandle{0}, live + 1000}) {
    SCOPED_TRACE(h);
    Records r, before;
    EXPECT_EQ(VqTrendGetChannelConfig(h, &r.config, &r.view), 0);
    // Both objects were built with the same bytes, so any write by the refused Get shows up here.
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0) << "Get filled bytes";
    EXPECT_EQ(VqTrendSetChannelConfig(h, &r.config, &r.view), 0);
    EXPECT_EQ(VqTrendCycle(h, analog, digital, 1), 0);
    EXPECT_EQ(VqTrendSetTitle(h, "x"), 0);
    EXPECT_EQ(VqTrendSetLanguage(h, 1), 0);
    EXPECT_EQ(VqTrendShowFrame(h, 5), 0);
    EXPECT_EQ(VqTrendIsVisible(h), 0);
    EXPECT_EQ(VqTrendChannelConfigDialog(h), 0);
    EXPECT_EQ(VqTrendReset(h), 0);
    EXPECT_EQ(VqTrendDestroy(h), 0);
    EXPECT_EQ(VqTrendTestWindow(h), nullptr);
  }
}

TEST_F(TrendTest, ConfigurationRoundTripsByteForByte) {
  const TrendHandle h = Make();
  const TrendChannelConfig given = FixtureConfig();
  TrendViewConfig view;
  // The view is given 0x55 bytes so that the zeros expected from Get below cannot be an echo of
  // what was set.
  std::memset(&view, 0x55, sizeof view);
  view.SetSize(TrendViewConfig::kSize);
  const TrendChannelConfig givenCopy = given;
  ASSERT_EQ(VqTrendSetChannelConfig(h, &given, &view), 1);
  EXPECT_EQ(std::memcmp(&given, &givenCopy, sizeof given), 0) << "Set wrote into the caller's bytes";

  Records r;
  ASSERT_EQ(VqTrendGetChannelConfig(h, &r.config, &r.view), 1);
  // Bytes are compared, not fields: a NaN scale is unequal to itself, and bytes behind a
  // terminator do not show in Name().
  EXPECT_EQ(std::memcmp(&r.config, &given, sizeof given), 0);
  EXPECT_EQ(r.view.Size(), TrendViewConfig::kSize);
  // The first four bytes hold the size word, which was checked above.
  for (std::size_t i = 4; i < sizeof r.view; ++i) ASSERT_EQ(r.view.bytes[i], 0) << "view byte " << i;
}

TEST_F(TrendTest, WrongSizeWordsHaveNoEffect) {
  const TrendHandle h = Make();
  Records original;
  ASSERT_EQ(VqTrendGetChannelConfig(h, &original.config, &original.view), 1);

  TrendChannelConfig changed = FixtureConfig();
  TrendViewConfig view{};
  view.SetSize(TrendViewConfig::kSize);
  changed.SetSize(1419);
  EXPECT_EQ(VqTrendSetChannelConfig(h, &changed, &view), 0);
  // The channel record is valid again, so the next refusal comes from the view's size alone.
  changed.SetSize(TrendChannelConfig::kSize);
  view.SetSize(551);
  EXPECT_EQ(VqTrendSetChannelConfig(h, &changed, &view), 0);
  EXPECT_EQ(VqTrendSetChannelConfig(h, nullptr, &view), 0);

  Records r, untouched;
  r.config.SetSize(1419);
  // The same wrong size goes into the reference copy; otherwise the comparison would differ by the
  // test's own change.
  untouched.config.SetSize(1419);
  EXPECT_EQ(VqTrendGetChannelConfig(h, &r.config, &r.view), 0);
  EXPECT_EQ(std::memcmp(&r, &untouched, sizeof r), 0);

  Records now;
  ASSERT_EQ(VqTrendGetChannelConfig(h, &now.config, &now.view), 1);
  EXPECT_EQ(std::memcmp(&now.config, &original.config, sizeof now.config), 0);
}

TEST(TrendRecords, FieldsReadWithinTheirLengths) {
  TrendChannelConfig c = FixtureConfig();
  EXPECT_EQ(c.analog[0].Name(), "Setpoint");
  EXPECT_EQ(c.analog[1].Name(), "ABCDEFGHIJKLMNOP");  // 16 bytes, the 17th not read
  // The whole digital record is filled, leaving no terminator anywhere in it, so Text() has to
  // stop by length, at 32 characters.
  std::memset(c.digital[3].bytes, 'z', sizeof c.digital[3].bytes);
  EXPECT_EQ(c.digital[3].Text(), std::string(32, 'z'));

  // The literal is split because "\xDF" followed by "e" would be read as one longer hex escape.
  // The 21 characters are cut to 16, with byte 16 left for the terminator.
  c.analog[4].SetName(
      "Stellgr\xF6\xDF"
      "enbegrenzung");
  EXPECT_EQ(c.analog[4].Name(),
            "Stellgr\xF6\xDF"
            "enbegre");
  EXPECT_EQ(c.analog[4].bytes[16], 0);
  // A shorter name must clear the rest of the field, or parts of the longer one would stay behind
  // the terminator.
  c.analog[4].SetName("PV");
  for (int i = 2; i <= 16; ++i) EXPECT_EQ(c.analog[4].bytes[i], 0) << i;

  c.digital[0].SetColour(0x00123456);
  // Raw offsets pin the layout: a 12-byte head, then eight analog records of 64 bytes, so the
  // digital ones start at 12 + 8 * 64 = 524.
  EXPECT_EQ(le::LoadU32(&c, 524 + 52), 0x00123456u);
  c.analog[7].SetScaleMax(5.5f);
  EXPECT_EQ(le::LoadF32(&c, 12 + 7 * 64 + 60), 5.5f);
  c.SetChangeTime(1);
  EXPECT_EQ(le::LoadU16(&c, 10), 1);
}

TEST_F(TrendTest, NewTrendStartsWithItsDefaults) {
  const TrendHandle h = Make(200, 1800, 6, 5);
  Records r;
  ASSERT_EQ(VqTrendGetChannelConfig(h, &r.config, &r.view), 1);
  EXPECT_EQ(r.config.Size(), TrendChannelConfig::kSize);
  EXPECT_EQ(r.config.LeftScale(), 1);
  EXPECT_EQ(r.config.RightScale(), 0);
  EXPECT_EQ(r.config.analog[0].Name(), "A1");
  // Channels the trend has start visible: with 6 analog ones index 5 is on and index 6 off, with 5
  // digital ones index 4 is on and index 5 off.
  EXPECT_EQ(r.config.analog[5].Visible(), 1);
  EXPECT_EQ(r.config.analog[6].Visible(), 0);
  EXPECT_EQ(r.config.digital[4].Visible(), 1);
  EXPECT_EQ(r.config.digital[5].Visible(), 0);
  EXPECT_EQ(r.config.analog[2].ScaleMax(), 100.0f);
}

TEST(TrendStore, RingKeepsTheNewestSamples) {
  // Samples keep the number they were appended under, counted from 0, even after older ones are
  // dropped. With 2000 appended and room for 1800, numbers 200 to 1999 remain, and number i holds
  // the value i + 1.
  trend::SampleRing ring(2, 1, 1800);
  for (int n = 1; n <= 2000; ++n) {
    const float a[2] = {static_cast<float>(n), -static_cast<float>(n)};
    const std::uint8_t d[1] = {static_cast<std::uint8_t>(n % 3 == 0 ? 7 : 0)};
    ring.Append(a, d);
  }
  EXPECT_EQ(ring.Total(), 2000u);
  EXPECT_EQ(ring.Count(), 1800u);
  EXPECT_EQ(ring.First(), 200u);
  EXPECT_EQ(ring.Analog(ring.First(), 0), 201.0f);  // the first kept is the 201st
  EXPECT_EQ(ring.Analog(1999, 1), -2000.0f);
  EXPECT_EQ(ring.Digital(1998, 0), 0);
  EXPECT_EQ(ring.Digital(1997, 0), 1);  // the 1998th sample gave 7: stored as 1
  ring.Clear();
  EXPECT_EQ(ring.Count(), 0u);
}

TEST_F(TrendTest, CycleReadsTheTrendsOwnCountsAndResetDiscards) {
  const TrendHandle h = Make(200, 3, 2, 1);
  const float a[2] = {1.0f, 2.0f};
  const std::uint8_t d[1] = {1};
  // A null array is refused when the trend has channels of that kind; the trend without channels
  // below takes null for both.
  EXPECT_EQ(VqTrendCycle(h, nullptr, d, 1), 0);
  EXPECT_EQ(VqTrendCycle(h, a, nullptr, 1), 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(VqTrendCycle(h, a, d, 1), 1);
  const trend::TrendState* s = trend::FindTrend(h);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->samples.Count(), 3u);
  EXPECT_EQ(VqTrendReset(h), 1);
  // The pointer from before the reset is read again, so Reset has to empty the samples in place
  // and leave the state where it is.
  EXPECT_EQ(s->samples.Total(), 0u);

  const TrendHandle none = Make(200, 10, 0, 0);
  EXPECT_EQ(VqTrendCycle(none, nullptr, nullptr, 1), 1);
}

struct SpanCase {
  float min, max;
  double drawnMin, drawnMax;
};

TEST(TrendStore, EmptyOrNonFiniteSpansAreDrawnAsZeroToHundred) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // A reversed scale such as 10 to 0 is kept as given. Equal ends would mean dividing by a span of
  // 0, so they fall back to 0 to 100, as does a NaN or infinite end.
  const SpanCase cases[] = {{0, 5.5f, 0, 5.5}, {10, 0, 10, 0},    {5, 5, 0, 100},   {nan, 1, 0, 100},
                            {0, nan, 0, 100},  {-inf, 1, 0, 100}, {0, inf, 0, 100}, {-1e37f, 1e37f, -1e37f, 1e37f}};
  for (const SpanCase& c : cases) {
    const trend::ScaleSpan s = trend::DrawnSpan(c.min, c.max);
    EXPECT_EQ(s.min, c.drawnMin) << c.min << ".." << c.max;
    EXPECT_EQ(s.max, c.drawnMax) << c.min << ".." << c.max;
  }
}

TEST(TrendStore, SelectorsOutsideTheChannelsNameNone) {
  // Selectors count channels from 1, and 0 means none. With 6 channels, 6 is the last valid one
  // and 7 gives 0.
  EXPECT_EQ(trend::ScaleChannel(0, 6), 0);
  EXPECT_EQ(trend::ScaleChannel(1, 6), 1);
  EXPECT_EQ(trend::ScaleChannel(6, 6), 6);
  EXPECT_EQ(trend::ScaleChannel(7, 6), 0);
  EXPECT_EQ(trend::ScaleChannel(99, 6), 0);
  EXPECT_EQ(trend::ScaleChannel(0xFFFF, 8), 0);
}

TEST(TrendRecorderTable, HoldsTheRecordersFunctions) {
  const TrendRecorderApi& api = TrendRecorder();
  const TrendHandle h = api.Create(0, 7, 200, 10, 1, 1, 1);
  // This test has no fixture to clean up after it, so it destroys its trend through the table.
  ASSERT_NE(h, 0u);
  EXPECT_EQ(api.IsVisible(h), 0);
  EXPECT_EQ(api.Destroy, &VqTrendDestroy);
  EXPECT_EQ(api.ChannelConfigDialog, &VqTrendChannelConfigDialog);
  EXPECT_EQ(api.Destroy(h), 1);
}

}  // namespace
