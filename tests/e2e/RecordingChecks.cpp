// The hand checks of the expected recordings: for each case of expected/,
// the few lines that carry the unit's numbers, computed here from the
// unit's own rules (input scaling, output words, the plants' equations, the
// protocols' answers, the program's segments) and not taken from a run. The
// byte-for-byte comparison (E2eTest.cpp) keeps a recording as it is; these
// tests say why it is right, and they read whatever recording is stored, so
// a regenerated one is checked again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A recording read back: every line with the simulated time of the wait line
// before it, in steps of 0.1 s.
class Recording {
 public:
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

  explicit Recording(const std::string& name) {
    std::ifstream f(std::string(E2E_DIR) + "/expected/" + name + ".rec", std::ios::binary);
    std::string text;
    long step = 0;
    while (std::getline(f, text)) {
      int h = 0, m = 0, s = 0, t = 0;
      if (std::sscanf(text.c_str(), "wait %*d (%d:%d:%d.%d)", &h, &m, &s, &t) == 4)
        step = ((h * 60L + m) * 60L + s) * 10L + t;
      lines_.push_back({step, text});
    }
  }
  bool empty() const { return lines_.empty(); }

  // Index of the first line equal to text at or after index from.
  std::size_t Index(const std::string& text, std::size_t from = 0) const {
    for (std::size_t i = from; i < lines_.size(); ++i)
      if (lines_[i].text == text) return i;
    return kNone;
  }
  // Index of the first print line with this text and these marks at or after
  // index from ("print nn \"text\"" and its mark line).
  std::size_t Print(int line, const std::string& text, const std::string& marks, std::size_t from = 0) const {
    char head[16];
    std::snprintf(head, sizeof head, "print %2d \"", line);
    const std::string want = head + text + "\"";
    const std::string markLine = "         \"" + marks + "\"";
    for (std::size_t i = Index(want, from); i != kNone; i = Index(want, i + 1))
      if (i + 1 < lines_.size() && lines_[i + 1].text == markLine) return i;
    return kNone;
  }
  long Step(std::size_t index) const { return index < lines_.size() ? lines_[index].step : -1; }
  // The step of the first line equal to text; -1 when there is none.
  long StepOf(const std::string& text) const { return Step(Index(text)); }

  // The number of the last line "prefix value" at or before step; NaN when
  // there is none.
  double ValueAt(const std::string& prefix, long step) const {
    double value = std::nan("");
    for (const Line& l : lines_) {
      if (l.step > step) break;
      if (l.text.rfind(prefix + " ", 0) == 0) value = std::stod(l.text.substr(prefix.size()));
    }
    return value;
  }
  // The number of the first line "prefix value" at or after index from.
  double ValueAfter(const std::string& prefix, std::size_t from) const {
    for (std::size_t i = from; i < lines_.size(); ++i)
      if (lines_[i].text.rfind(prefix + " ", 0) == 0) return std::stod(lines_[i].text.substr(prefix.size()));
    return std::nan("");
  }
  // The last number of a "prefix value" line in the whole recording.
  double LastValue(const std::string& prefix) const { return ValueAt(prefix, std::numeric_limits<long>::max()); }

 private:
  struct Line {
    long step;
    std::string text;
  };
  std::vector<Line> lines_;
};

// ---- the unit's rules, written out again ---------------------------------

// An analog output's shown value: the word gain x percent x 0.2 + offset
// (gain 100, offset 0), truncated, shown as word x 0.01 (mA).
double OutputMilliamps(double percent) { return std::trunc(100.0 * percent * 0.2) * 0.01; }
// A live-zero output puts percent p out as 20 + 0.8 p.
double LiveZero(double percent) { return 20.0 + 0.8 * percent; }
// A "#" shell value x of signal range s0..s1 on the range start..end.
double Scaled(double x, double s0, double s1, double start, double end) {
  return (x - s0) / (s1 - s0) * (end - start) + start;
}

// The two lags T1 < T2 whose step response has the delay time Tu and the
// balance time Tg (inflection tangent), solved to convergence.
struct TwoLags {
  double t1, t2;
};
void LagCharacteristics(double t1, double t2, double* tu, double* tg) {
  const double tw = std::log(t1 / t2) / (1.0 / t2 - 1.0 / t1);
  const double h = 1.0 + t1 / (t2 - t1) * std::exp(-tw / t1) - t2 / (t2 - t1) * std::exp(-tw / t2);
  const double slope = std::exp(-tw / t2) / t2;
  *tg = 1.0 / slope;
  *tu = tw - h / slope;
}
TwoLags SolveTwoLags(double tu, double tg) {
  double lo = tu, hi = 5.0 * (tu + tg), t2 = tu;
  for (int i = 0; i < 200; ++i) {
    t2 = 0.5 * (lo + hi);
    double u = 0.0, g = 0.0;
    LagCharacteristics(tu, t2, &u, &g);
    (u / g >= tu / tg ? lo : hi) = t2;
  }
  const double q = t2 / tu;
  lo = 0.0;
  hi = 5.0 * (tu + tg);
  for (int i = 0; i < 200; ++i) {
    t2 = 0.5 * (lo + hi);
    double u = 0.0, g = 0.0;
    LagCharacteristics(t2 / q, t2, &u, &g);
    (g >= tg ? hi : lo) = t2;
  }
  return {t2 / q, t2};
}
// Unit step response of 1 / ((1 + T1 s)(1 + T2 s)).
double LagStep(const TwoLags& l, double t) {
  return 1.0 + l.t1 / (l.t2 - l.t1) * std::exp(-t / l.t1) - l.t2 / (l.t2 - l.t1) * std::exp(-t / l.t2);
}

// Modbus RTU check word (start 0xFFFF, reflected polynomial 0xA001), low byte
// first.
std::vector<std::uint8_t> WithCrc(std::vector<std::uint8_t> frame) {
  std::uint16_t crc = 0xFFFF;
  for (std::uint8_t b : frame) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  frame.push_back(static_cast<std::uint8_t>(crc));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  return frame;
}
// A recorded binary telegram line of these bytes: "# " and the bytes, two
// blanks after every eighth.
std::string BinaryLine(const char* head, const std::vector<std::uint8_t>& bytes) {
  std::string s = std::string(head) + "\"# ";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) s += (i % 8 == 0) ? "  " : " ";
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
    s += hex;
  }
  return s + "\"";
}

// ---- the cases --------------------------------------------------------------

// Menu by keys (default project: CONTR 100, Xp 50 %, setpoint 50, built-in
// plant Kp 1). With integral action the loop settles where the process value
// equals the setpoint, so the plant's steady state Kp x y = W gives the
// output y = W / Kp: 50 % (10.00 mA) before the edit, 55 % (11.00 mA)
// after it. The edit itself moves the output at once by the proportional
// part, 100 / Xp x dW = 2 x 5 = 10 %: from 50 % to 60 % (12.00 mA).
TEST(Recorded, MenuByKeysEditsTheSetpointAndTheLoopFollows) {
  const Recording r("menu");
  ASSERT_FALSE(r.empty());
  // The controller page: field 3 shows the setpoint 50, after five UP steps
  // of 1 (no decimals) the editor shows 55; OK writes it.
  const std::size_t page = r.Index("page 1");
  ASSERT_NE(page, Recording::kNone);
  EXPECT_NE(r.Print(3, "    50", "      ", page), Recording::kNone);
  const std::size_t edited = r.Print(3, "    55", "######", page);
  ASSERT_NE(edited, Recording::kNone);
  const long editStep = r.Step(edited);
  EXPECT_NEAR(r.ValueAt("output sim1", editStep), 50.0, 0.02);
  EXPECT_NEAR(r.ValueAt("output out1", editStep), OutputMilliamps(50.0), 0.011);
  // The first output line after the commit (the OK press after the edit).
  const std::size_t commit = r.Index("key 0001", edited);
  ASSERT_NE(commit, Recording::kNone);
  EXPECT_NEAR(r.ValueAfter("output out1", commit), OutputMilliamps(50.0 + 100.0 / 50.0 * 5.0), 0.011);
  // Settled on 55.
  EXPECT_NEAR(r.LastValue("output sim1"), 55.0, 0.02);
  EXPECT_NEAR(r.LastValue("output out1"), OutputMilliamps(55.0), 0.011);
}

// Inputs to outputs and LEDs (kIoEngineering): INP1 4..20 mA on 0..200 to
// OUT1 with live zero over 0..200; INP3 0..20 mA on 0..100 (fail mode 3,
// substitute 55) to OUT3 over 0..100.
TEST(Recorded, InputsReachOutputsAndLedsScaledAndFailed) {
  const Recording r("io");
  ASSERT_FALSE(r.empty());
  // Every LED line of the first step is 0 but LED4, inverted on an open input.
  EXPECT_NE(r.Index("led4 1"), Recording::kNone);
  // 12 mA -> 100 of 0..200 = 50 % -> live zero 60 % -> 12.00 mA;
  // 5 mA -> 25 of 0..100 = 25 % -> 5.000 mA; DI1 lights LED1; DI2 sets DO1
  // and, inverted, clears DO2 (1 while DI2 was 0).
  const std::size_t inRange = r.Index("input inp1 #12");
  ASSERT_NE(inRange, Recording::kNone);
  const double inp1 = Scaled(12.0, 4.0, 20.0, 0.0, 200.0);
  EXPECT_DOUBLE_EQ(inp1, 100.0);
  EXPECT_NEAR(r.ValueAfter("output out1", inRange), OutputMilliamps(LiveZero(inp1 / 200.0 * 100.0)), 1e-6);
  EXPECT_NEAR(r.ValueAfter("output out3", inRange), OutputMilliamps(Scaled(5.0, 0.0, 20.0, 0.0, 100.0)), 1e-6);
  const long inRangeStep = r.Step(inRange);
  EXPECT_EQ(r.Step(r.Index("led1 1", inRange)), inRangeStep);
  EXPECT_EQ(r.Step(r.Index("output do1 1", inRange)), inRangeStep);
  EXPECT_EQ(r.Step(r.Index("output do2 0", inRange)), inRangeStep);
  EXPECT_LT(r.Index("output do2 1"), inRange);
  // 1.5 mA lies below type 31's threshold of 2 mA: failed, fail mode 1 gives
  // the range end 200 -> 100 % -> live zero 100 % -> 20.00 mA; the failure
  // output lights LED2. "F" fails INP3: the substitute 55 -> 11.00 mA, LED3.
  const std::size_t failed = r.Index("input inp1 #1.5");
  ASSERT_NE(failed, Recording::kNone);
  EXPECT_NEAR(r.ValueAfter("output out1", failed), OutputMilliamps(LiveZero(100.0)), 1e-6);
  EXPECT_NEAR(r.ValueAfter("output out3", failed), OutputMilliamps(55.0), 1e-6);
  EXPECT_EQ(r.Step(r.Index("led2 1", failed)), r.Step(failed));
  EXPECT_EQ(r.Step(r.Index("led3 1", failed)), r.Step(failed));
  // 4 mA is the range start: 0 % -> live zero 20 % -> 4.000 mA.
  const std::size_t zero = r.Index("input inp1 #4");
  ASSERT_NE(zero, Recording::kNone);
  EXPECT_NEAR(r.ValueAfter("output out1", zero), OutputMilliamps(LiveZero(0.0)), 1e-6);
  EXPECT_EQ(r.Step(r.Index("led2 0", zero)), r.Step(zero));
}

// The plant loop: CONTR 100 (Xp 5 %, Tn 60 s) at rest on setpoint 0; DI1
// switches to the second setpoint 60 and the output saturates at 100 %. As
// long as it stays there, the process value is the plant's own step
// response to 100 %; at the end the loop has settled on 60 with the output
// at the plant's steady state y = 60 / gain.
void CheckSaturatedApproach(const Recording& r, const std::vector<int>& steps, double (*expected)(int k),
                            const char* what) {
  const long start = r.StepOf("input di1 1");
  ASSERT_GE(start, 0);
  for (int k : steps) {
    SCOPED_TRACE(std::string(what) + " " + std::to_string(k) + " steps after the setpoint step");
    // The output was at 100 % in the cycle before (20.00 mA).
    ASSERT_NEAR(r.ValueAt("output out1", start + k - 1), 20.0, 1e-6);
    const double want = expected(k);
    EXPECT_NEAR(r.ValueAt("output sim1", start + k), want, 0.01 + 0.001 * want);
  }
}

// Built-in plant, Kp 2 (the script's INPUT KP 2), Tu 5 s, Tg 50 s: the model
// Kp / ((1 + T1 s)(1 + T2 s)) integrated by the trapezoidal rule in steps of
// 0.1 s. The rule meets the drive's step between two samples as a ramp over
// the first step, i.e. the step half a step late: after k steps the process
// value is 100 Kp h(0.1 k - 0.05).
TEST(Recorded, PlantLoopFollowsTheBuiltInPlantsStepResponseAndSettles) {
  const Recording r("plant");
  ASSERT_FALSE(r.empty());
  EXPECT_NE(r.Index("input kp 2.000"), Recording::kNone);
  CheckSaturatedApproach(
      r, {10, 50, 100, 150},
      [](int k) {
        static const TwoLags lags = SolveTwoLags(5.0, 50.0);
        return 100.0 * 2.0 * LagStep(lags, 0.1 * k - 0.05);
      },
      "built-in plant");
  EXPECT_NEAR(r.LastValue("output sim1"), 60.0, 0.005);
  EXPECT_NEAR(r.LastValue("output out1"), OutputMilliamps(60.0 / 2.0), 0.011);
}

// The plug-in's plant, model type 1 on its defaults (gain 1, Tu 12 s,
// Tg 600 s): two lag stages s += dt / T (x - s), stepped forward once per
// cycle from the drive of the cycle before; after k steps the process value
// is the second stage. Its steady state is the drive: y = 60 %.
TEST(Recorded, PlantLoopFollowsThePluginsTypeOneModelAndSettles) {
  const Recording r("plantplugin");
  ASSERT_FALSE(r.empty());
  CheckSaturatedApproach(
      r, {50, 500, 1000, 2000, 3000},
      [](int k) {
        static const TwoLags lags = SolveTwoLags(12.0, 600.0);
        double s1 = 0.0, s2 = 0.0;
        for (int i = 0; i < k; ++i) {
          s1 += 0.1 / lags.t1 * (100.0 - s1);
          s2 += 0.1 / lags.t2 * (s1 - s2);
        }
        return s2;
      },
      "plug-in plant");
  EXPECT_NEAR(r.LastValue("output sim1"), 60.0, 0.005);
  EXPECT_NEAR(r.LastValue("output out1"), OutputMilliamps(60.0), 0.011);
}

// The serial link inside a script (default project). ISO 1745 answers: a
// float as "%.3f" with trailing zeros cut ("50." for 50), ACK and NAK, the
// status letter as its character code, the identification "23,15", the
// stored identification's first six characters, ",", the option code's
// characters 5..8 ("4" for 2 relays with 2 current outputs on AC, "2" for
// the RS 422/485 interface, "1" for the first I/O extension, "0").
TEST(Recorded, SerialLinkRequestsGetTheProtocolsAnswers) {
  const Recording r("comm");
  ASSERT_FALSE(r.empty());
  // Each request is followed by its answer in the same step.
  const std::vector<std::pair<std::string, std::string>> exchanges = {
      {"0165,100,20", "65=50."},  // Xp1 of the default project: 50
      {"0165,100,20=25", "(ACK)"},
      {"0165,100,20", "65=25."},
      {"0165,100,20=1000", "(NAK)"},                   // above Xp1's limit 999.9
      {"0121,0,2", "21=" + std::to_string(int{'l'})},  // the write's result: 'l'
      {"0118", "18=23,15516093,4210"},
      {"0171,0,35=3", "(ACK)"},
  };
  std::size_t from = 0;
  for (const auto& [request, answer] : exchanges) {
    SCOPED_TRACE(request);
    const std::size_t at = r.Index("input comm  \"" + request + "\"", from);
    ASSERT_NE(at, Recording::kNone);
    const std::size_t reply = r.Index("output comm \"" + answer + "\"", at);
    ASSERT_NE(reply, Recording::kNone);
    EXPECT_EQ(r.Step(reply), r.Step(at));
    from = at + 1;
  }
  // Modbus, slave 1: the first controller's setpoint (code 310) is float
  // register 352 + 28 = 380, address 0x8000 + 2 x 380 = 0x82F8; 60.0 is
  // 0x42700000. Function 16 echoes address and count; function 3 answers
  // the byte count and the two registers.
  const std::vector<std::uint8_t> write = WithCrc({0x01, 0x10, 0x82, 0xF8, 0x00, 0x02, 0x04, 0x42, 0x70, 0x00, 0x00});
  const std::vector<std::uint8_t> read = WithCrc({0x01, 0x03, 0x82, 0xF8, 0x00, 0x02});
  const std::size_t w = r.Index(BinaryLine("input comm  ", write), from);
  ASSERT_NE(w, Recording::kNone);
  EXPECT_NE(r.Index(BinaryLine("output comm ", WithCrc({0x01, 0x10, 0x82, 0xF8, 0x00, 0x02})), w), Recording::kNone);
  const std::size_t rd = r.Index(BinaryLine("input comm  ", read), w);
  ASSERT_NE(rd, Recording::kNone);
  EXPECT_NE(r.Index(BinaryLine("output comm ", WithCrc({0x01, 0x03, 0x04, 0x42, 0x70, 0x00, 0x00})), rd),
            Recording::kNone);
  // The controller page shows the new setpoint.
  EXPECT_NE(r.Print(3, "    60", "      ", rd), Recording::kNone);
}

// The alarm list: "%d%d : Alarm" with block and alarm number, seven blanks
// and three blanks or gone markers (0xFD) between blanks; an unacknowledged
// active alarm blinks ('%', '@' when selected), the selected line is
// otherwise inverse ('#'), an alarm that is off shows 16 dashes.
TEST(Recorded, AlarmListMarksAcknowledgesAndClears) {
  const Recording r("alarm");
  ASSERT_FALSE(r.empty());
  const std::string alarm1 = "11 : Alarm            ";
  const std::string alarm2 = "12 : Alarm            ";
  const std::string gone2 = "12 : Alarm       \xFD \xFD \xFD";
  const std::string off(16, '-');
  const auto marks = [](char c, const std::string& text) { return std::string(text.size(), c); };
  std::size_t at = 0;
  const auto next = [&](int line, const std::string& text, const std::string& m) {
    at = r.Print(line, text, m, at);
    return at;
  };
  ASSERT_NE(next(12, alarm1, marks('@', alarm1)), Recording::kNone) << "alarm 1 selected, blinking";
  ASSERT_NE(next(13, alarm2, marks('%', alarm2)), Recording::kNone) << "alarm 2 blinking";
  ASSERT_NE(next(12, alarm1, marks('#', alarm1)), Recording::kNone) << "alarm 1 acknowledged";
  const std::size_t drop1 = r.Index("input di1 0", at);
  ASSERT_NE(drop1, Recording::kNone);
  at = drop1;
  ASSERT_NE(next(12, off, marks('#', off)), Recording::kNone) << "alarm 1 off";
  ASSERT_NE(next(13, alarm2, marks('@', alarm2)), Recording::kNone) << "DN selects alarm 2";
  const std::size_t drop2 = r.Index("input di2 0", at);
  ASSERT_NE(drop2, Recording::kNone);
  at = drop2;
  ASSERT_NE(next(13, gone2, marks('#', gone2)), Recording::kNone) << "alarm 2 gone, not acknowledged";
  ASSERT_NE(next(13, off, marks('#', off)), Recording::kNone) << "alarm 2 acknowledged: off";
  ASSERT_NE(next(14, "End", "###"), Recording::kNone) << "DN to End";
  EXPECT_NE(r.Index("print  0 \"Operating pages\"", at), Recording::kNone) << "OK on End leaves the list";
}

// A program generator run (kProgramEngineering): times in seconds; the run
// input starts the program, the next cycle runs the start's search and the
// program time then grows by 0.1 s per cycle, so program time t is reached
// 1 + 10 t steps after DI1. Segments: 0 -> 50 in 10 s, a 5 s dwell (its end
// setpoint forced to its start value 50), 50 -> 20 in 10 s. OUT3 shows the
// setpoint, 0..100 as 0..20 mA.
TEST(Recorded, ProgramRunsItsSegmentsAndThePageFollows) {
  const Recording r("program");
  ASSERT_FALSE(r.empty());
  const long start = r.StepOf("input di1 1");
  ASSERT_GE(start, 0);
  const auto setpointAt = [](double t) {
    if (t <= 10.0) return 5.0 * t;
    if (t <= 15.0) return 50.0;
    return 50.0 - 3.0 * (t - 15.0);
  };
  for (double t : {5.0, 10.0, 12.5, 15.0, 15.1, 20.0, 25.0}) {
    SCOPED_TRACE("program time " + std::to_string(t));
    const long step = start + 1 + std::lround(t * 10.0);
    EXPECT_NEAR(r.ValueAt("output out3", step), OutputMilliamps(setpointAt(t)), 0.011);
  }
  // The page: segment numbers, the segments' start and end setpoints, the
  // net time of the whole program (25 s as minutes:seconds).
  const std::size_t seg2 = r.Print(5, "  2", "   ");
  const std::size_t seg3 = r.Print(5, "  3", "   ");
  ASSERT_NE(seg2, Recording::kNone);
  ASSERT_NE(seg3, Recording::kNone);
  EXPECT_LT(seg2, seg3);
  EXPECT_NE(r.Print(6, "  50.0...50.0", "             "), Recording::kNone);
  EXPECT_NE(r.Print(6, "  50.0...20.0", "             "), Recording::kNone);
  EXPECT_NE(r.Print(11, "    0:25", "        "), Recording::kNone);
  EXPECT_NE(r.Print(15, "end", "   "), Recording::kNone);
  // After the end "SegNo" goes to 4, but the page's segment number stays at
  // the program's three segments. (The segment values then show the pair
  // behind the last segment, "20.0...0.0": not checked.)
  EXPECT_EQ(r.Print(5, "  4", "   "), Recording::kNone);
}

// Device options after a restart: [Device] Tqx=4 (the CAN model), Relais=2,
// Power=0, ModB=2 (RS 422/485), ModC=4 (modular option C). Option code
// bytes 4..10: "2" (CAN), "4" (2 relays, AC), "2", "3" (ModC 4), "000":
// the HW code TQ63-124-23000 is the device dialog's order code, model part
// 100 + 10 x 2 + 4 and option part 10000 x 2 + 1000 x 3.
TEST(Recorded, DeviceOptionsShowInTheInfoAndStatusLists) {
  const Recording r("options");
  ASSERT_FALSE(r.empty());
  EXPECT_NE(r.Print(12, "HWcode = TQ63-124-23000", std::string(23, ' ')), Recording::kNone);
  // The Miscellaneous list carries the rows of the two options.
  EXPECT_NE(r.Print(17, "Status CAN-Bus", std::string(14, ' ')), Recording::kNone);
  EXPECT_NE(r.Print(18, "Status Mod-C", std::string(12, ' ')), Recording::kNone);
  // The Mod-C status: four empty slots, the card controller present.
  const std::size_t modc = r.Index("print  0 \"Status Mod-C\"");
  ASSERT_NE(modc, Recording::kNone);
  for (int line = 12; line <= 15; ++line) EXPECT_NE(r.Print(line, "--- ----", "        ", modc), Recording::kNone);
  EXPECT_NE(r.Print(16, "    Power  = O.K.", std::string(17, ' '), modc), Recording::kNone);
  // The CAN status: the project's own node 3 is "it's me".
  const std::size_t can = r.Index("print  0 \"Status CAN-Bus\"");
  ASSERT_NE(can, Recording::kNone);
  EXPECT_NE(r.Print(14, " 3: OK-Op-NU-it's me ", std::string(21, ' '), can), Recording::kNone);
}

}  // namespace
