// The hand checks of the expected recordings: for each case of expected/,
// the lines that carry the unit's numbers, computed here from the unit's own
// rules (input scaling, output words, the plants' equations, the protocols'
// answers, the program's segments) and not taken from a run. The curves of a
// run (the process value on a plant, a program's output) are checked at
// every step, to the digits the recording prints. The byte-for-byte
// comparison (E2eTest.cpp) keeps a recording as it is; these tests say why
// it is right, and they read whatever recording is stored, so a regenerated
// one is checked again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <ostream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The digits a printed number shows behind its point.
int Decimals(const std::string& number) {
  const std::size_t point = number.find('.');
  return point == std::string::npos ? 0 : static_cast<int>(number.size() - point - 1);
}

// A recording read back: every line with the simulated time of the wait line
// before it, in steps of 0.1 s.
class Recording {
 public:
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

  // A printed number at a step: the number and how far the true value may lie
  // from it, half a unit of its last printed digit. NaN before the first
  // line.
  struct Sample {
    double value;
    double tolerance;
  };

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
  std::size_t size() const { return lines_.size(); }
  const std::string& Text(std::size_t index) const { return lines_[index].text; }
  // A copy with the line at index replaced (not a wait line: the steps stay).
  Recording WithLine(std::size_t index, const std::string& text) const {
    Recording copy = *this;
    copy.lines_[index].text = text;
    return copy;
  }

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
  long LastStep() const { return lines_.empty() ? -1 : lines_.back().step; }
  // Whether the line at index is a "prefix value" line.
  bool Holds(std::size_t index, const std::string& prefix) const {
    return lines_[index].text.rfind(prefix + " ", 0) == 0;
  }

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

  // The value of "prefix" at every step 0..LastStep(): the recorder writes a
  // line only when the printed text changes, so a step without a line keeps
  // the value before it.
  std::vector<Sample> Samples(const std::string& prefix) const {
    std::vector<Sample> out(static_cast<std::size_t>(LastStep() + 1), Sample{std::nan(""), 0.0});
    Sample now{std::nan(""), 0.0};
    std::size_t i = 0;
    for (long k = 0; k <= LastStep(); ++k) {
      for (; i < lines_.size() && lines_[i].step <= k; ++i)
        if (lines_[i].text.rfind(prefix + " ", 0) == 0) now = Parse(lines_[i].text.substr(prefix.size() + 1));
      out[static_cast<std::size_t>(k)] = now;
    }
    return out;
  }

 private:
  struct Line {
    long step;
    std::string text;
  };
  static Sample Parse(const std::string& text) { return {std::stod(text), 0.5 * std::pow(10.0, -Decimals(text))}; }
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
// balance time Tg (inflection tangent). The unit bisects the quotient T2 / T1
// until Tu / Tg is within a millionth of the wanted ratio, then the scale
// until Tg is within 1e-4 of the wanted one, and runs its plant on the times
// where it stopped: four printed digits tell those from the converged times,
// so the search here stops where the unit's does.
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
    if (std::fabs(u / g - tu / tg) <= 1e-6 * tu / tg) break;
    (u / g >= tu / tg ? lo : hi) = t2;
  }
  const double q = t2 / tu;
  lo = 0.0;
  hi = 5.0 * (tu + tg);
  for (int i = 0; i < 200; ++i) {
    t2 = 0.5 * (lo + hi);
    double u = 0.0, g = 0.0;
    LagCharacteristics(t2 / q, t2, &u, &g);
    if (std::fabs(g - tg) <= 1e-4 * tg) break;
    (g >= tg ? hi : lo) = t2;
  }
  return {t2 / q, t2};
}

// A plant model: one step of 0.1 s from the drive in percent to the
// process value (range 0..100).
using PlantStep = std::function<double(double drive)>;

// The built-in plant: Kp / ((1 + T1 s)(1 + T2 s)) integrated by the
// trapezoidal rule over steps of dt = 0.1 s, the implicit step solved
// exactly. In the states y and y' = v, with y'' = (Kp u - y - (T1 + T2) v) /
// (T1 T2), the rule averages the derivatives at both ends of the step (the
// drive u of this step and of the one before).
PlantStep BuiltInPlant(double kp, double tu, double tg) {
  const TwoLags l = SolveTwoLags(tu, tg);
  const double a0 = 1.0 / (l.t1 * l.t2), a1 = (l.t1 + l.t2) / (l.t1 * l.t2), b = kp / (l.t1 * l.t2);
  const double h = 0.05;  // dt / 2
  struct State {
    double y = 0.0, v = 0.0, u = 0.0;
  };
  return [=, s = State{}](double u) mutable {
    // y1 = y + h (v + v1); v1 = v + h (-a0 y - a1 v + b u0) + h (-a0 y1 - a1 v1 + b u)
    const double r1 = s.y + h * s.v;
    const double r2 = s.v + h * (-a0 * s.y - a1 * s.v + b * s.u) + h * b * u;
    const double det = 1.0 + h * a1 + h * h * a0;
    s.y = (r1 * (1.0 + h * a1) + h * r2) / det;
    s.v = (r2 - h * a0 * r1) / det;
    s.u = u;
    return s.y;
  };
}

// The plug-in's model type 1 on one drive (gain 1): two lag stages
// s += dt / T (x - s), the process value the second.
PlantStep PluginTypeOne(double tu, double tg) {
  const TwoLags l = SolveTwoLags(tu, tg);
  return [l, s1 = 0.0, s2 = 0.0](double u) mutable {
    s1 += 0.1 / l.t1 * (u - s1);
    s2 += 0.1 / l.t2 * (s1 - s2);
    return s2;
  };
}

// Where a recorded curve leaves what the unit's rules give: one text per
// step that does, the first few in full.
struct Findings {
  int count = 0;
  std::string first;
  void Add(const std::string& what) {
    if (++count <= 5) first += what + "\n";
  }
  bool empty() const { return count == 0; }
};
std::ostream& operator<<(std::ostream& os, const Findings& f) {
  return os << f.count << " step(s) off:\n" << f.first;
}
std::string StepText(long step, const char* what, double recorded, double want) {
  char text[160];
  std::snprintf(text, sizeof text, "step %ld (%ld.%ld s): %s %.6g, the rules give %.6g", step, step / 10, step % 10,
                what, recorded, want);
  return text;
}

// The process value of a loop on a plant, at every step of the recording:
// the plant steps once per cycle on the drive of the cycle before, which is
// OUT1's word x 0.05 % (20 mA = 100 %). The recorded OUT1 word is exact, so
// every printed process value must be the model's to its last digit (and a
// few float roundings of the unit's single-precision value).
Findings PlantMismatches(const Recording& r, PlantStep plant) {
  Findings f;
  const std::vector<Recording::Sample> out1 = r.Samples("output out1");
  const std::vector<Recording::Sample> sim1 = r.Samples("output sim1");
  for (std::size_t k = 1; k < sim1.size(); ++k) {
    const double drive = std::isnan(out1[k - 1].value) ? 0.0 : std::round(out1[k - 1].value * 100.0) * 0.05;
    const double want = plant(drive);
    const Recording::Sample& got = sim1[k];
    if (!(std::fabs(got.value - want) <= got.tolerance + 1e-6 * std::fabs(want)))
      f.Add(StepText(static_cast<long>(k), "sim1", got.value, want));
  }
  return f;
}

// The steps from DI1 on during which OUT1 stood at 100 % (20.00 mA) without
// a break: the plant's own step response to 100 %.
long SaturatedSteps(const Recording& r) {
  const long start = r.StepOf("input di1 1");
  if (start < 0) return 0;
  const std::vector<Recording::Sample> out1 = r.Samples("output out1");
  long n = 0;
  while (start + n < static_cast<long>(out1.size()) && out1[static_cast<std::size_t>(start + n)].value == 20.0) ++n;
  return n;
}

// A program generator run (kProgramEngineering): times in seconds; the run
// input starts the program, the next cycle runs the start's search and the
// program time then grows by 0.1 s per cycle, so program time t is reached
// 1 + 10 t steps after DI1. Segments: 0 -> 50 in 10 s, a 5 s dwell (its end
// setpoint forced to its start value 50), 50 -> 20 in 10 s, then the end
// holds 20. OUT3 shows the setpoint, 0..100 as 0..20 mA, at every step.
Findings ProgramOutputMismatches(const Recording& r) {
  Findings f;
  const long start = r.StepOf("input di1 1");
  if (start < 0) {
    f.Add("no DI1 start");
    return f;
  }
  const std::vector<Recording::Sample> out3 = r.Samples("output out3");
  for (long k = r.Step(0); k < static_cast<long>(out3.size()); ++k) {
    const double t = std::clamp((k - start - 1) / 10.0, 0.0, 25.0);
    const double setpoint = t <= 10.0 ? 5.0 * t : t <= 15.0 ? 50.0 : 50.0 - 3.0 * (t - 15.0);
    // The shown value is a whole word x 0.01 mA. The unit computes in single
    // precision: where the word product is whole, its truncation may land
    // on that word or the one below.
    const double got = out3[static_cast<std::size_t>(k)].value;
    const double word = std::round(got * 100.0);
    const bool whole = std::fabs(got * 100.0 - word) < 1e-6;
    const double low = OutputMilliamps(setpoint * (1.0 - 1e-6)) * 100.0;
    const double high = OutputMilliamps(setpoint * (1.0 + 1e-6)) * 100.0;
    if (!whole || word < std::round(low) || word > std::round(high))
      f.Add(StepText(k, "out3", got, OutputMilliamps(setpoint)));
  }
  return f;
}

// The curves checked over their whole run, each with its check.
struct CheckedCurve {
  const char* recording;
  const char* prefix;  // the sample lines
  std::function<Findings(const Recording&)> check;
};
const CheckedCurve kCheckedCurves[] = {
    {"plant", "output sim1", [](const Recording& r) { return PlantMismatches(r, BuiltInPlant(2.0, 5.0, 50.0)); }},
    {"plantplugin", "output sim1", [](const Recording& r) { return PlantMismatches(r, PluginTypeOne(12.0, 600.0)); }},
    {"menu", "output sim1", [](const Recording& r) { return PlantMismatches(r, BuiltInPlant(1.0, 5.0, 50.0)); }},
    {"program", "output out3", ProgramOutputMismatches},
};
const CheckedCurve& Curve(const std::string& recording) {
  for (const CheckedCurve& c : kCheckedCurves)
    if (recording == c.recording) return c;
  throw std::invalid_argument(recording);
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
  // At every step the process value is the built-in plant's (Kp 1, Tu 5 s,
  // Tg 50 s) on OUT1: the start with the output at 100 %, the settling on 50,
  // the step to 55.
  const Findings off = Curve("menu").check(r);
  EXPECT_TRUE(off.empty()) << off;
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
// response to 100 %; then the controller brings it to 60, with the output
// at the plant's steady state y = 60 / gain. The process value follows the
// plant at every step of the run.
//
// Built-in plant, Kp 2 (the script's INPUT KP 2), Tu 5 s, Tg 50 s.
TEST(Recorded, PlantLoopFollowsTheBuiltInPlantsStepResponseAndSettles) {
  const Recording r("plant");
  ASSERT_FALSE(r.empty());
  EXPECT_NE(r.Index("input kp 2.000"), Recording::kNone);
  EXPECT_GE(SaturatedSteps(r), 150);
  const Findings off = Curve("plant").check(r);
  EXPECT_TRUE(off.empty()) << off;
  EXPECT_NEAR(r.LastValue("output sim1"), 60.0, 0.005);
  EXPECT_NEAR(r.LastValue("output out1"), OutputMilliamps(60.0 / 2.0), 0.011);
}

// The plug-in's plant, model type 1 on its defaults (gain 1, Tu 12 s,
// Tg 600 s); its steady state is the drive: y = 60 %.
TEST(Recorded, PlantLoopFollowsThePluginsTypeOneModelAndSettles) {
  const Recording r("plantplugin");
  ASSERT_FALSE(r.empty());
  EXPECT_GE(SaturatedSteps(r), 3000);
  const Findings off = Curve("plantplugin").check(r);
  EXPECT_TRUE(off.empty()) << off;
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

// A program generator run (kProgramEngineering): its output at every step,
// the segments' setpoints on the page.
TEST(Recorded, ProgramRunsItsSegmentsAndThePageFollows) {
  const Recording r("program");
  ASSERT_FALSE(r.empty());
  const Findings off = Curve("program").check(r);
  EXPECT_TRUE(off.empty()) << off;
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

// A sample line with its number moved by n units of its last printed digit:
// two units are the least change the print always tells from a rounding.
std::string Moved(const std::string& line, std::size_t numberAt, int n) {
  const std::string number = line.substr(numberAt);
  const int decimals = Decimals(number);
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, std::stod(number) + n * std::pow(10.0, -decimals));
  return line.substr(0, numberAt) + text;
}

// Samples a faulty run could give, one changed at a time.
TEST(Recorded, ACorruptedSampleFailsItsCheck) {
  const struct {
    const char* recording;
    const char* line;
    const char* corrupted;
  } cases[] = {
      {"plant", "output sim1 20.73", "output sim1 25.00"},           // 99 steps into the saturated approach
      {"plantplugin", "output sim1 9.674", "output sim1 14.67"},     // 700 steps in, +5
      {"program", "output out3  7.000", "output out3  7.500"},       // program time 7 s, +0.5 mA
      {"menu", "output sim1 48.35", "output sim1 99.99"},            // settling on 50
      {"plant", "output sim1 60.00", "output sim1 60.02"},           // settled
      {"menu", "output sim1 0.001", "output sim1 0.003"},            // the first sample off 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.recording) + ": " + c.line + " -> " + c.corrupted);
    const Recording r(c.recording);
    const std::size_t at = r.Index(c.line);
    ASSERT_NE(at, Recording::kNone);
    EXPECT_TRUE(Curve(c.recording).check(r).empty());
    EXPECT_FALSE(Curve(c.recording).check(r.WithLine(at, c.corrupted)).empty());
  }
}

// Samples spread over each whole run, each moved by two units of its last
// digit in turn, up and down.
TEST(Recorded, EverySampleOfACheckedCurveCounts) {
  for (const CheckedCurve& curve : kCheckedCurves) {
    SCOPED_TRACE(curve.recording);
    const Recording r(curve.recording);
    std::vector<std::size_t> samples;
    for (std::size_t i = 0; i < r.size(); ++i)
      if (r.Holds(i, curve.prefix)) samples.push_back(i);
    ASSERT_GT(samples.size(), 100u);
    const std::size_t stride = samples.size() / 40;
    for (std::size_t j = 0; j < samples.size(); j += stride) {
      const std::size_t i = samples[j];
      const std::size_t numberAt = r.Text(i).find_first_not_of(' ', std::strlen(curve.prefix));
      for (int n : {2, -2}) {
        const std::string corrupted = Moved(r.Text(i), numberAt, n);
        EXPECT_FALSE(curve.check(r.WithLine(i, corrupted)).empty()) << r.Text(i) << " -> " << corrupted;
      }
    }
  }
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
