/*
 * Builds small engineerings of data blocks and one or two generators in memory, steps them cycle
 * by cycle, and checks the outputs, the work view, the display page and the answer codes. A shared
 * rig keeps the order of calls: place and wire the blocks, set parameters, initialise, then
 * calculate the data blocks ahead of the generator that reads them. Commands reach the generator
 * by parameter codes, by wired inputs or by committed fields of its page, and they take effect
 * through later cycles. The analog type (APROG) and the digital type (DPROG) share this rig, and
 * several tests run both through the same cases. One cycle counts as 0.1 s while program times are
 * in minutes, so 600 running cycles make one minute.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ProgramRig.h"
#include "controllers/ControllerBlock.h"
#include "controllers/ProgramGenerator.h"
#include "runtime/device/SystemBlock.h"

namespace {

constexpr std::int16_t G = 200;  // the generator under test

// Holds the block numbers to be calculated and the helpers that both fixtures build on. A test
// that loops over cases calls SetUp again for fresh blocks; data_ and gens_ are not cleared by
// that, so such a test must assign data_ anew.
class GeneratorRig : public ProgramRig {
 protected:
  void SetUp() override {
    ProgramRig::SetUp();
    RunSwitch = SWITCH_RUN;
  }
  // A generator of type with "DBlock" fed by data block first.
  void Generator(int type, std::int16_t first, std::int16_t g = G) {
    // A first of 0 leaves "DBlock" unwired. Only wiring is done here: the caller still has to
    // initialise the block, and has to add any generator other than G to gens_ to have it
    // calculated.
    Place(type, g);
    if (first) WireAnalog(g, 2, first);
  }
  // Initialises the data blocks before the generator that is wired to them. Of the generators only
  // G is covered, so a second one needs its own Init call.
  void InitAll() {
    for (std::int16_t b : data_) Init(b);
    Init(G);
  }
  // One device cycle: data blocks first, then the generator(s).
  void Cycle(int n = 1) {
    for (int i = 0; i < n; ++i) {
      for (std::int16_t b : data_) Calc(b);
      for (std::int16_t b : gens_) Calc(b);
    }
  }
  // Returns a copy, so a test has to call it again after each cycle to see new values. If the
  // block has no program work, the expectation fails but the test goes on with the view as it was
  // left.
  ProgramWorkView Work(std::int16_t g = G) {
    ProgramWorkView v{};
    EXPECT_TRUE(ReadProgramWork(g, &v));
    return v;
  }
  // Cycles until the predicate holds (at most max); returns the cycles run.
  template <typename P>
  int CycleUntil(P pred, int max = 100000) {
    // The predicate is tested before the first cycle, so a condition that already holds gives 0. A
    // result equal to max is how callers recognise a timeout, which is why they assert that the
    // count is less than max.
    int n = 0;
    while (!pred() && n < max) {
      Cycle();
      ++n;
    }
    return n;
  }
  float Out(std::uint8_t n, std::int16_t g = G) { return GetAnalogOutput(g, n); }
  std::uint16_t Dout(std::uint8_t n, std::int16_t g = G) { return GetDigitalOutput(g, n); }
  // The record lies directly over the generator's private words. Writing through it therefore
  // changes the live block, just as an operation on the page would.
  ProgramPageRecord Page(std::int16_t g = G) { return {PrivateWordBytes(g)}; }

  std::vector<std::int16_t> data_;
  // Calculated in this order within a cycle; the master and slave test appends its slave behind G.
  std::vector<std::int16_t> gens_{G};
};

// APROG outputs.
constexpr std::uint8_t WP = 1, TNETTO = 2, TBRUTT = 3, TREST = 4, SEGNO = 5, WEND = 6, PROGNO = 7;
// Digital outputs; DPROG has the same three at the same numbers, so the shared tests use these
// names for both types.
constexpr std::uint8_t RUN = 1, RESET = 2, END = 3;

class AprogTest : public GeneratorRig {
 protected:
  // 100 -> 200 in 10 minutes, then 200 for 5 minutes; "Wp 0" 100.
  void RampProgram() {
    // The slope is 10 per minute and the whole program lasts 15 minutes: at net time 5 the
    // setpoint is 150 and 10 minutes remain. Many expected values below rest on these numbers.
    Place(APROGD_TYPE, 100);
    data_ = {100};
    Segments(100, {{10.0f, 200.0f}, {5.0f, 200.0f}});
    Generator(APROG_TYPE, 100);
    SetFloatParam(G, 1, 100.0f);
    InitAll();
  }
  // A ring of two full blocks of segments of the given time: the program
  // never ends (segments of no duration pass one per cycle).
  void Ring(float time) {
    Chain(APROGD_TYPE, {100, 101});
    // Closes the ring by naming block 100 as the one that follows 101. Both blocks are full with
    // ten segments each, so one round is 20 segments.
    WireAnalog(101, 1, 100);
    FullBlock(100, time, 5.0f);
    FullBlock(101, time, 5.0f);
    data_ = {100, 101};
    Generator(APROG_TYPE, 100);
    InitAll();
  }
};

// Pins the table rows of both types. The sizes count 16-bit words, so a change to the parameters
// or to the work layout shows up here first.
TEST_F(AprogTest, RowAndLayout) {
  const BlockTypeRow& row = BlockTypeTable[APROG_TYPE];
  ASSERT_NE(row.tmpl, nullptr);
  EXPECT_EQ(row.tmpl->size, 481);
  EXPECT_EQ(row.tmpl->M, 373);
  EXPECT_EQ(row.cost, 75);
  EXPECT_EQ(row.descriptors->floatParams[0].kind, 0x4d);
  EXPECT_EQ(BlockTypeTable[DPROG_TYPE].tmpl->size, 436);
  EXPECT_EQ(BlockTypeTable[DPROG_TYPE].tmpl->M, 346);
  EXPECT_EQ(BlockTypeTable[DPROG_TYPE].cost, 30);
}

// An uninitialised generator answers 'f' to status reads, while a code its type does not know gets
// 'i' even then. The same status read succeeds after Init and one cycle.
TEST_F(AprogTest, TimeStepStartDelayAndStatusReadBeforeInit) {
  Place(APROGD_TYPE, 100);
  Generator(APROG_TYPE, 100);
  ParamRequest r{};
  r.block = G;
  r.code = 0;
  std::uint16_t out = 0;
  EXPECT_EQ(BlockRow(G)->para(&r, &out), 'f');
  r.code = -1;
  EXPECT_EQ(BlockRow(G)->para(&r, &out), 'f');
  r.code = -9;
  EXPECT_EQ(BlockRow(G)->para(&r, &out), 'i');
  data_ = {100};
  InitAll();
  EXPECT_EQ(Out(9), static_cast<float>(G));
  EXPECT_EQ(BlockInstanceTable[G].displayArea, PrivateWordBytes(G));
  Cycle();
  // The cycle of 0.1 s expressed in minutes, the unit of all program times.
  EXPECT_FLOAT_EQ(Work().timeStep, 0.1f / 60.0f);
  r.code = 0;
  EXPECT_EQ(BlockRow(G)->para(&r, &out), 0);
  EXPECT_EQ(out, 1);
  EXPECT_EQ(r.data[0], 4);  // reset
}

// Follows one program from the run command through both segments to the end state, checking
// setpoint, net, gross and remaining time on the way.
TEST_F(AprogTest, RampProgramRunsToItsEnd) {
  RampProgram();
  ASSERT_EQ(WriteInt(G, 500, 1), 0);
  Cycle(8);  // the start delay
  EXPECT_EQ(Dout(RUN), 1);
  // Half of the first ramp: 100 + (200 - 100) * 5 / 10 = 150, with 15 - 5 = 10 minutes left.
  CycleUntil([&] { return Out(TNETTO) >= 5.0f; });
  EXPECT_NEAR(Out(WP), 150.0f, 0.01f);
  EXPECT_EQ(Out(SEGNO), 1.0f);
  EXPECT_NEAR(Out(TREST), 10.0f, 0.01f);
  const float gross = Out(TBRUTT);
  EXPECT_GE(gross, 5.0f);
  // One minute of segment time is 600 running cycles.
  const std::uint32_t before = static_cast<std::uint32_t>(Work().segElapsed * 600.0f + 0.5f);
  // Segment time is compared as a whole number of cycles, rounded from the float, so that an
  // accumulated rounding error cannot hide or fake a lost cycle.
  Cycle(600);
  EXPECT_EQ(static_cast<std::uint32_t>(Work().segElapsed * 600.0f + 0.5f), before + 600);
  CycleUntil([&] { return Out(SEGNO) == 2.0f; });
  EXPECT_NEAR(Out(TNETTO), 10.0f, 0.01f);
  EXPECT_NEAR(Out(WP), 200.0f, 0.01f);
  // The second segment lasts 5 minutes, which is 3000 cycles; the tolerance of 2 covers the cycles
  // in which the segment and the end are recognised.
  const int n = CycleUntil([&] { return Dout(END) == 1; });
  EXPECT_NEAR(n, 3000, 2);
  EXPECT_EQ(Out(TREST), 0.0f);
  EXPECT_EQ(Out(TNETTO), 15.0f);
  EXPECT_EQ(Dout(RUN), 0);
  EXPECT_EQ(Work().state, 7);
}

TEST_F(AprogTest, HaltFreezesNetButNotGrossTime) {
  RampProgram();
  // The feed returns the number of its source block, whose output 1 the test later switches to
  // work the input.
  const std::int16_t halt = FeedDigital(G, 8, 0);
  ASSERT_EQ(WriteInt(G, 500, 1), 0);
  Cycle(100);
  SetDigitalOutput(halt, 1, 1);
  // One cycle lets the halt take effect before the values are recorded; otherwise the net time
  // could still move once after the snapshot.
  Cycle();
  const float net = Out(TNETTO), rest = Out(TREST), gross = Out(TBRUTT);
  Cycle(50);
  EXPECT_EQ(Out(TNETTO), net);
  EXPECT_EQ(Out(TREST), rest);
  EXPECT_GT(Out(TBRUTT), gross);
}

// Integer parameter 2 selects how "PSet" is read: 0 as a segment number counted from 1, 1 as a net
// time in minutes. The program stays reset throughout, so the net time shows the preset alone.
TEST_F(AprogTest, PresetBySegmentAndTime) {
  RampProgram();
  const std::int16_t pset = FeedAnalog(G, 1, 0.0f);
  const std::int16_t preset = FeedDigital(G, 5, 0);
  Cycle(10);
  struct Case {
    std::int16_t mode;
    float value;
    float net;
    std::uint16_t segment;
  };
  // By segment, 2 goes to the start of the second segment (net 10, index 1), 0.5 falls back to the
  // first, and 9 goes to the program end at 15. By time, 12.5 lies in the second segment, 100 is
  // cut to 15, and negative or NaN values give 0.
  for (const Case& c :
       {Case{0, 0.0f, 0.0f, 0}, Case{0, 0.5f, 0.0f, 0}, Case{0, 2.0f, 10.0f, 1}, Case{0, 9.0f, 15.0f, 1},
        Case{1, 12.5f, 12.5f, 1}, Case{1, 100.0f, 15.0f, 1}, Case{1, -3.0f, 0.0f, 0}, Case{1, kProgNaN, 0.0f, 0}}) {
    SetIntParam(G, 2, c.mode);
    SetAnalogOutput(pset, 1, c.value);
    SetDigitalOutput(preset, 1, 1);
    Cycle();
    EXPECT_EQ(Dout(5), 1);
    EXPECT_NEAR(Out(TNETTO), c.net, 0.01f) << c.mode << " " << c.value;
    EXPECT_EQ(Work().segment, c.segment) << c.mode << " " << c.value;
    // The input is released for one cycle so that each case begins with the preset off.
    SetDigitalOutput(preset, 1, 0);
    Cycle();
  }
}

// Pins the answer to each kind of write: 'l' for a value outside its limits, 'g' for a command
// that an input owns or has not released, 'i' for an unknown code, and 'y' for a list of the wrong
// length.
TEST_F(AprogTest, AccessCodes) {
  RampProgram();
  Cycle();
  // With preset by segment, 1000 and NaN are both outside the range that code 304 accepts.
  SetIntParam(G, 2, 0);
  EXPECT_EQ(WriteFloat(G, 304, 1000.0f), 'l');
  EXPECT_EQ(WriteFloat(G, 304, kProgNaN), 'l');
  EXPECT_EQ(WriteFloat(G, 305, 50.0f), 0);  // not in manual: nothing
  Cycle();
  EXPECT_EQ(Out(WP), 100.0f);
  EXPECT_EQ(WriteInt(G, 504, 1), 'g');  // "manfree" unwired
  EXPECT_EQ(WriteInt(G, 500, 2), 'l');
  EXPECT_EQ(WriteFloat(G, 300, 100.0f), 'l');
  EXPECT_EQ(WriteFloat(G, 300, kProgNaN), 'l');
  EXPECT_EQ(WriteFloat(G, 300, 3.0f), 0);
  EXPECT_EQ(WriteInt(G, 1253, 4), 'l');  // Dp 0..3
  EXPECT_EQ(WriteInt(G, 3000, 3), 'l');
  EXPECT_EQ(WriteInt(G, 3000, 2), 0);
  EXPECT_EQ(WriteInt(G, 999, 0), 'i');
  std::uint16_t out = 0;
  // Seven integers where the block takes six, so the list is refused for its length before any
  // value counts.
  EXPECT_EQ(WriteAll(G, 4000, {0, 1, 0, 3, 99, 0, 9}, {0, 0, 0}, &out), 'y');
  // On 'l' the second result is the position of the refused value, counted from 1 through the
  // integers and then the floats: six integers plus the second float give 8.
  EXPECT_EQ(WriteAll(G, 4000, {0, 1, 0, 3, 99, 0}, {0, -40000, 5}, &out), 'l');
  EXPECT_EQ(out, 8);
  // The first float has to lie between the second and the third of the same list. With 7, 10, 5
  // the lower limit is 10, so the 7 is refused at position 7; with 7, 5, 10 the whole list is
  // taken.
  EXPECT_EQ(WriteAll(G, 4000, {0, 1, 0, 3, 99, 0}, {7, 10, 5}, &out), 'l');  // judged by the new limits
  EXPECT_EQ(out, 7);
  EXPECT_EQ(WriteAll(G, 4000, {0, 1, 0, 3, 99, 0}, {7, 5, 10}, &out), 0);
  Cycle(10);
  EXPECT_EQ(GetFloatParam(G, 3), 10.0f);
  EXPECT_EQ(Out(WP), 7.0f);

  // Wiring the run input takes the run command away from the interface: the code 500 write that
  // would otherwise be accepted now gets 'g'.
  const std::int16_t run = FeedDigital(G, 3, 0);
  (void)run;
  EXPECT_EQ(WriteInt(G, 500, 1), 'g');
  const std::int16_t manfree = FeedDigital(G, 9, 1);
  (void)manfree;
  EXPECT_EQ(WriteInt(G, 504, 1), 0);
  // Now that manual is on, the value is held to the limits 5 and 10 written above: 11 is refused,
  // 8 becomes the setpoint. The same code was accepted without effect while manual was off.
  EXPECT_EQ(WriteFloat(G, 305, 11.0f), 'l');
  EXPECT_EQ(WriteFloat(G, 305, 8.0f), 0);
  Cycle();
  EXPECT_EQ(Out(WP), 8.0f);
}

// Runs a program of one 0.1 minute segment, 60 cycles, past its end with "PEnd" 1 and 2. The first
// setting starts it again while the run command stands; the second leaves it in reset.
TEST_F(AprogTest, PEndResetRepeatsAndResetStopStops) {
  for (std::int16_t pend : {1, 2}) {
    SetUp();
    Place(APROGD_TYPE, 100);
    data_ = {100};
    Segments(100, {{0.1f, 10.0f}});
    Generator(APROG_TYPE, 100);
    SetNewIntConfig(G, 2, pend);
    InitAll();
    ASSERT_EQ(WriteInt(G, 500, 1), 0);
    CycleUntil([&] { return Work().state == 7 || Dout(END) == 1; }, 200);
    Cycle(30);
    if (pend == 1)
      EXPECT_EQ(Dout(RUN), 1);
    else
      EXPECT_EQ(Dout(RESET), 1);
    // With "PEnd" 1 the program comes round again.
    int ends = 0;
    // The sum counts cycles spent in the end state, not separate ends. In 400 cycles a repeating
    // program passes several rounds of 60 cycles plus the start delay, while a stopped one must
    // not get beyond 1.
    for (int i = 0; i < 400; ++i) {
      Cycle();
      ends += Work().state == 7;
    }
    EXPECT_EQ(ends > 1, pend == 1) << pend;
  }
}

// "PEnd" 1 resets at the end but keeps output "run": a program whose run
// input or run command stays on repeats without a gap in "run", also through
// the start delay that follows every reset.
TEST_F(AprogTest, PEndResetKeepsRunOnThroughEveryRepeat) {
  // Both types are run once by the input and once by the command, since "run" has to bridge the
  // reset in each of the four combinations.
  struct Case {
    int genType, dataType;
    bool runByInput;
  };
  for (const Case& c : {Case{APROG_TYPE, APROGD_TYPE, true}, Case{APROG_TYPE, APROGD_TYPE, false},
                        Case{DPROG_TYPE, DPROGD_TYPE, true}, Case{DPROG_TYPE, DPROGD_TYPE, false}}) {
    SetUp();
    Place(c.dataType, 100);
    data_ = {100};
    Segments(100, {{0.1f, 10.0f}});
    Generator(c.genType, 100);
    SetNewIntConfig(G, 2, 1);  // "PEnd" 1
    if (c.runByInput) FeedDigital(G, 3, 1);
    InitAll();
    if (!c.runByInput) {
      ASSERT_EQ(WriteInt(G, 500, 1), 0);
    }
    ASSERT_LT(CycleUntil([&] { return Dout(RUN) == 1; }, 50), 50);
    // A firstGap of -1 means that "run" never dropped; otherwise it holds the cycle of the first
    // drop, and the loop stops there.
    int ends = 0, firstGap = -1;
    std::uint16_t prevEnd = 0;
    for (int i = 0; i < 300 && firstGap < 0; ++i) {
      Cycle();
      if (Dout(RUN) != 1) firstGap = i;
      // Counts rising edges, because the end output may stay on for more than one cycle. A round
      // takes 60 cycles plus the short start delay, so 300 cycles have room for at least three
      // ends.
      ends += Dout(END) == 1 && prevEnd == 0;
      prevEnd = Dout(END);
    }
    EXPECT_EQ(firstGap, -1) << c.genType << " by input " << c.runByInput;
    // Guards the gap check: without repeats, an unbroken "run" would prove nothing.
    EXPECT_GE(ends, 3) << c.genType << " by input " << c.runByInput;
  }
}

// The flag 4 makes a segment wait once it has run out. The generator then goes to state 11 with
// "run" off and keeps its place.
TEST_F(AprogTest, WaitSegmentStopsUntilTheNextRun) {
  Place(APRGD2_TYPE, 100);
  data_ = {100};
  Segments(100, {{0.1f, 10.0f}, {0.1f, 20.0f}}, {4, 0});
  Generator(APROG_TYPE, 100);
  InitAll();
  ASSERT_EQ(WriteInt(G, 500, 1), 0);
  CycleUntil([&] { return Work().state == 11; }, 500);
  Cycle(5);
  EXPECT_EQ(Work().state, 11);
  EXPECT_EQ(Dout(RUN), 0);
  EXPECT_EQ(Work().segment, 0);
  // The same run command that started the program now releases the wait and moves on to the second
  // segment; it does not start over from the first.
  ASSERT_EQ(WriteInt(G, 500, 1), 0);
  Cycle(2);
  EXPECT_EQ(Work().segment, 1);
  EXPECT_EQ(Dout(RUN), 1);
}

// An endless chain is recognised by meeting a block already marked as visited, so the remaining
// time becomes a fixed value and the status 2. The marks have to be gone afterwards, or the next
// walk would find a ring where none is.
TEST_F(AprogTest, RingOfTwoFullBlocksIsEndless) {
  Ring(1.0f);
  ASSERT_EQ(WriteInt(G, 500, 1), 0);
  Cycle(20);
  EXPECT_EQ(Work().status, 2);
  EXPECT_EQ(Out(TREST), ENDLESS_REST);
  EXPECT_EQ(Link(100).Visited(), 0);
  EXPECT_EQ(Link(101).Visited(), 0);
}

TEST_F(AprogTest, EndlessProgramSegmentCountsOnFromZero) {
  Ring(0.0f);
  ASSERT_EQ(WriteInt(G, 500, 1), 0);
  std::uint16_t highest = 0;
  bool wrapped = false;
  // Segments without duration pass at one per cycle, so 70000 cycles take the 16-bit segment
  // number past any value it can hold.
  for (int i = 0; i < 70000; ++i) {
    Cycle();
    const std::uint16_t s = Work().segment;
    // A step backwards counts as the wrap only once MAX_SEGMENT has been reached; a fall to 0 at
    // the end of a round of 20 would not be accepted.
    if (s < highest && highest >= MAX_SEGMENT) wrapped = true;
    highest = std::max(highest, s);
  }
  EXPECT_EQ(highest, MAX_SEGMENT);
  EXPECT_TRUE(wrapped);
  EXPECT_EQ(Dout(END), 0);
}

// Output "SegNo" goes one past the last segment at the end; the page's segment
// number stops at the number of segments. An endless program has no such
// bound and shows the segment it runs.
TEST_F(AprogTest, PageSegmentNumberStopsAtTheNumberOfSegments) {
  struct Case {
    int genType, dataType;
    std::uint8_t segNoOutput;
  };
  // DPROG has its segment number on output 4, APROG on output 5.
  for (const Case& c : {Case{APROG_TYPE, APROGD_TYPE, SEGNO}, Case{DPROG_TYPE, DPROGD_TYPE, 4}}) {
    SetUp();
    Place(c.dataType, 100);
    data_ = {100};
    Segments(100, {{0.1f, 10.0f}, {0.1f, 1.0f}});
    Generator(c.genType, 100);
    InitAll();
    ASSERT_EQ(WriteInt(G, 500, 1), 0);
    ASSERT_LT(CycleUntil([&] { return Dout(END) == 1; }, 500), 500);
    Cycle(3);
    // With two segments the output shows 3 after the end, while the page stays at 2.
    EXPECT_EQ(Out(c.segNoOutput), 3.0f) << c.genType;
    EXPECT_EQ(Page().SegmentNumber().Value(), 2) << c.genType;
  }
  SetUp();
  Ring(0.0f);
  ASSERT_EQ(WriteInt(G, 500, 1), 0);
  // The ring has 20 segments, so a number above 25 proves that the page is not cut at the count of
  // segments found in the chain.
  ASSERT_LT(CycleUntil([&] { return Out(SEGNO) > 25.0f; }, 200), 200);
  EXPECT_EQ(Work().status, 2);
  EXPECT_EQ(Page().SegmentNumber().Value(), static_cast<std::int16_t>(Out(SEGNO)));
}

// Changes the target of a ramp halfway. At net time 5 the setpoint is 150; with the target now 300
// it climbs the remaining 150 in the remaining 5 minutes. Recomputing from the start value would
// make it jump to 100 + 200 * 5 / 10 = 200.
TEST_F(AprogTest, EditedRunningSetpointRampsOnFromWhereItStands) {
  RampProgram();
  ASSERT_EQ(WriteInt(G, 500, 1), 0);
  CycleUntil([&] { return Out(TNETTO) >= 5.0f; });
  const float at = Out(WP);
  ASSERT_EQ(WriteFloat(100, 1001, 300.0f), 0);
  Cycle(2);
  EXPECT_NEAR(Out(WP), at, 0.5f);
  EXPECT_EQ(Out(WEND), 300.0f);
  CycleUntil([&] { return Out(SEGNO) == 2.0f; });
  EXPECT_NEAR(Out(WP), 300.0f, 0.05f);
  // The edit changes the height of the ramp but not the program's duration.
  EXPECT_NEAR(Out(TREST) + Out(TNETTO), 15.0f, 0.01f);
}

// After a power failure the generator adds the time that the clock shows as passed. Saturday 23:50
// to Sunday 00:20 is 30 minutes over the end of the week, where a plain subtraction of weekdays
// would turn negative.
TEST_F(AprogTest, PowerUpByClockAdvancesNetTime) {
  for (std::int16_t turbo : {0, 1}) {
    SetUp();
    Place(APROGD_TYPE, 100);
    data_ = {100};
    // The segment is long enough to hold the 1800 that the fast setting adds, so neither case
    // reaches the end of the program.
    Segments(100, {{5000.0f, 200.0f}});
    Generator(APROG_TYPE, 100);
    SetNewIntConfig(G, 1, 2);
    SetNewIntConfig(G, 3, turbo);
    InitAll();
    SystemRecord[SR_WEEKDAY] = 6;  // Saturday 23:50
    SystemRecord[SR_HOUR] = 23;
    SystemRecord[SR_MINUTE] = 50;
    SystemRecord[SR_SECOND] = 0;
    ASSERT_EQ(WriteInt(G, 500, 1), 0);
    Cycle(20);
    const float net = Out(TNETTO);
    SystemRecord[SR_WEEKDAY] = 0;  // Sunday 00:20
    SystemRecord[SR_HOUR] = 0;
    SystemRecord[SR_MINUTE] = 20;
    // The flag is set around Init alone, because Init is where a warm start is told from a cold
    // one; the cycles that follow run as usual.
    WarmStart = 1;
    Init(G);
    WarmStart = 0;
    Cycle();
    // With the third configuration value at 1, net time runs sixty times as fast, so the same half
    // hour counts as 30 * 60 = 1800.
    EXPECT_NEAR(Out(TNETTO) - net, turbo ? 1800.0f : 30.0f, Work().timeStep * 1.01f) << turbo;  // and one running cycle
  }
}

// No segment is ever defined here, so the run command has nothing to start: the generator keeps
// state 1 and reports neither a segment nor an end.
TEST_F(AprogTest, EmptyAprgd2ProgramStaysReset) {
  Place(APRGD2_TYPE, 100);
  data_ = {100};
  Generator(APROG_TYPE, 100);
  InitAll();
  ASSERT_EQ(WriteInt(G, 500, 1), 0);
  Cycle(30);
  EXPECT_EQ(Work().state, 1);
  EXPECT_EQ(Out(SEGNO), 0.0f);
  EXPECT_EQ(Dout(RESET), 1);
  EXPECT_EQ(Dout(END), 0);
}

// Takes the block that is being run out of the chain. The generator cannot keep its place in a
// block it no longer reaches, so it gives up with status 1 and returns to reset.
TEST_F(AprogTest, RewiredRingWithoutCurrentBlockEndsWithStatusOne) {
  Chain(APROGD_TYPE, {100, 101, 102});
  FullBlock(100, 0.0f, 1.0f);
  FullBlock(101, 0.0f, 1.0f);
  Segments(102, {{1000.0f, 1.0f}});
  data_ = {100, 101, 102};
  Generator(APROG_TYPE, 100);
  InitAll();
  ASSERT_EQ(WriteInt(G, 500, 1), 0);
  // The 20 segments of the two full blocks have no duration and pass one per cycle, so index 20 is
  // the first segment of block 102, where the long duration holds the program.
  CycleUntil([&] { return Work().segment == 20; }, 500);
  ASSERT_EQ(Work().dataBlock, 102);
  WireAnalog(101, 1, 100);  // 100 <-> 101, without 102
  // Marks the data block as changed, which makes the generator walk the chain again in the next
  // cycle instead of relying on what it counted before.
  Link(102).SetChanged(1);
  Cycle();
  EXPECT_EQ(Work().status, 1);
  EXPECT_EQ(Work().state, 1);
}

TEST_F(AprogTest, WalkClearsExactlyItsOwnMarks) {
  // An empty first block chained to a full one: no segment is counted, and a
  // stale prevBlock naming an unrelated block is never followed.
  Chain(APROGD_TYPE, {100, 101});
  FullBlock(101, 1.0f, 1.0f);
  Place(APROGD_TYPE, 150);
  Link(100).SetPrevBlock(150);
  data_ = {100, 101, 150};
  Generator(APROG_TYPE, 100);
  InitAll();
  // The data blocks are calculated once before the snapshot and not again. From there on only G
  // runs, so a change in block 150 could come from nowhere but the walk.
  for (std::int16_t b : data_) Calc(b);
  const std::vector<unsigned char> before(PrivateWordBytes(150), PrivateWordBytes(150) + 26);
  for (int i = 0; i < 10; ++i) Calc(G);
  EXPECT_EQ(Link(100).Visited(), 0);
  EXPECT_EQ(Link(101).Visited(), 0);
  EXPECT_EQ(std::vector<unsigned char>(PrivateWordBytes(150), PrivateWordBytes(150) + 26), before);
  // Meeting an empty block first must not be mistaken for a ring.
  EXPECT_NE(Work().status, 2);
}

// Feeds unusable block numbers and NaN to the inputs and then puts a wrong block number into the
// page. A controller placed beside the generator serves as the witness: its bytes must stay
// exactly the same.
TEST_F(AprogTest, BadInputsChangeNothingOutside) {
  RampProgram();
  Place(CONTR_TYPE, 350);
  Init(350);
  const std::uint16_t words = BlockRow(350)->tmpl->size;
  // The size counts words, hence the factor 2 for the bytes to compare.
  const std::vector<unsigned char> contr(InstanceBytes(350), InstanceBytes(350) + 2u * words);
  const std::int16_t slave = FeedAnalog(G, 5, 350.0f);
  const std::int16_t xval = FeedAnalog(G, 4, kProgNaN);
  const std::int16_t pset = FeedAnalog(G, 1, kProgNaN);
  const std::int16_t preset = FeedDigital(G, 5, 0);
  ASSERT_EQ(WriteInt(G, 500, 1), 0);
  // The slave input has to name a generator: a controller, 451, NaN, a huge and a negative number
  // must all leave the line without a slave, which the page shows by the flag kNotHead staying 1.
  for (float s : {350.0f, 451.0f, kProgNaN, 1e9f, -5.0f}) {
    SetAnalogOutput(slave, 1, s);
    Cycle(20);
    EXPECT_EQ(le::LoadU8(PrivateWordBytes(G), program_page::kNotHead), 1);
  }
  // The page names a controller as the shown generator.
  le::StoreI16(PrivateWordBytes(G), program_page::kShownBlock, 350);
  // Every page request that acts on the shown block is committed at once, so each of them has to
  // check the kind of block before it writes.
  Page().ShownValue().SetValue(5.0f);
  Page().ShownValue().SetCommitted(1);
  Page().ManualShown().SetCommitted(1);
  Page().PageLink().SetCommitted(1);
  Cycle(3);
  EXPECT_EQ(std::vector<unsigned char>(InstanceBytes(350), InstanceBytes(350) + 2u * words), contr);
  EXPECT_FALSE(std::isnan(Out(WP)));
  SetDigitalOutput(preset, 1, 1);
  Cycle();
  EXPECT_EQ(Out(TNETTO), 0.0f);  // "PSet" NaN presets to 0
  (void)xval;
  (void)pset;
}

// G names 201 as its slave by a wired input. The slave then holds G as its master, and G's page
// can step along the line to show the slave's data.
TEST_F(AprogTest, MasterSlaveLineAndSlavePage) {
  RampProgram();
  Place(DPROGD_TYPE, 110);
  Segments(110, {{1.0f, 101.0f}});
  data_.push_back(110);
  Generator(DPROG_TYPE, 110, 201);
  gens_.push_back(201);
  // InitAll has already run inside RampProgram and covers G and its data block only, so the added
  // pair is initialised here, again with the data block first.
  Init(110);
  Init(201);
  FeedAnalog(G, 5, 201.0f);
  Cycle(3);
  EXPECT_EQ(le::LoadI16(PrivateWordBytes(201), DprogKind.priv.masterBlock), G);
  EXPECT_EQ(le::LoadU8(PrivateWordBytes(G), program_page::kNotHead), 0);
  // Committing the link moves the page one generator further along the line.
  Page().PageLink().SetCommitted(1);
  Cycle();
  EXPECT_EQ(Page().Head().Type(), DPROG_TYPE);
  EXPECT_EQ(le::LoadI16(PrivateWordBytes(G), program_page::kShownBlock), 201);
  EXPECT_EQ(std::memcmp(Page().Head().Name(), "DPROG", 5), 0);
  // The shown slave is a DPROG, which has no process value, so the page gets the marker for a
  // missing value and not a leftover of G.
  EXPECT_EQ(le::LoadF32(PrivateWordBytes(G), program_page::kProcessValue), NO_VALUE_F);
}

// ---- DPROG -----------------------------------------------------------------------------------

class DprogTest : public GeneratorRig {
 protected:
  // Each pair is a duration in minutes and a pattern, written as a decimal number with one digit
  // per output.
  void Program(std::initializer_list<std::pair<float, float>> seg) {
    Place(DPROGD_TYPE, 100);
    data_ = {100};
    Segments(100, seg);
    Generator(DPROG_TYPE, 100);
    InitAll();
  }
  // Gathers digital outputs 5 to 10 into bits 0 to 5, output 5 being the lowest. The pattern 100
  // therefore reads as 0x04.
  std::uint8_t Pattern() {
    std::uint8_t bits = 0;
    for (int i = 0; i < 6; ++i)
      if (Dout(static_cast<std::uint8_t>(5 + i))) bits = static_cast<std::uint8_t>(bits | (1u << i));
    return bits;
  }
};

// Each decimal digit switches one output, the units digit the first. 101 gives bits 0 and 2, thus
// 0x05; a digit of 2 counts as on, and the fraction of 0.9 is dropped.
TEST_F(DprogTest, PatternDigits) {
  Program({{1.0f, 0.0f}});
  ASSERT_EQ(WriteInt(G, 504, 1), 'g');
  FeedDigital(G, 8, 1);  // manfree
  ASSERT_EQ(WriteInt(G, 504, 1), 0);
  struct Case {
    float pattern;
    std::uint8_t bits;
  };
  for (const Case& c : {Case{111111.0f, 0x3F}, Case{2.0f, 0x01}, Case{10.0f, 0x02}, Case{0.9f, 0x00},
                        Case{101.0f, 0x05}, Case{100.0f, 0x04}}) {
    ASSERT_EQ(WriteFloat(G, 305, c.pattern), 0);
    // The write itself sets the outputs in manual. The second check makes sure that the next cycle
    // does not replace them.
    EXPECT_EQ(Pattern(), c.bits) << c.pattern;  // at once
    Cycle();
    EXPECT_EQ(Pattern(), c.bits) << c.pattern;
  }
  // The limits are 0 and 111111, the number with all six digits on.
  EXPECT_EQ(WriteFloat(G, 305, 111112.0f), 'l');
  EXPECT_EQ(WriteFloat(G, 305, -1.0f), 'l');
}

// The reset pattern 100000 sets the sixth output only. The first segment's pattern appears in the
// very cycle that leaves reset, and the last one's stays on after the end.
TEST_F(DprogTest, ResetStartAndEndPatterns) {
  Program({{0.2f, 1.0f}, {0.2f, 10.0f}});
  SetFloatParam(G, 1, 100000.0f);
  Cycle(10);
  EXPECT_EQ(Pattern(), 0x20);  // "D 0" while reset
  ASSERT_EQ(WriteInt(G, 500, 1), 0);
  CycleUntil([&] { return Dout(RESET) == 0; }, 50);
  EXPECT_EQ(Pattern(), 0x01);  // segment 1 in the start cycle
  EXPECT_EQ(Out(4), 1.0f);
  CycleUntil([&] { return Dout(END) == 1; }, 500);
  EXPECT_EQ(Pattern(), 0x02);
  Cycle(5);
  EXPECT_EQ(Pattern(), 0x02);
}

// The answers that differ from APROG: the search command 502 is unknown here, and -9 is answered,
// which APROG refuses.
TEST_F(DprogTest, AccessCodes) {
  Program({{1.0f, 1.0f}});
  Cycle();
  EXPECT_EQ(WriteInt(G, 3000, 1), 'l');
  EXPECT_EQ(WriteInt(G, 3000, 2), 0);
  EXPECT_EQ(WriteInt(G, 3000, 0), 0);
  EXPECT_EQ(WriteInt(G, 502, 1), 'i');
  EXPECT_EQ(WriteInt(G, 1251, 100), 'l');
  std::uint16_t out = 0;
  EXPECT_EQ(WriteAll(G, 4010, {1, 0, 0, 0}, {}, &out), 'l');
  EXPECT_EQ(out, 1);
  // Two integers come first, so the refused float is at position 3.
  EXPECT_EQ(WriteAll(G, 4000, {1, 99}, {111112.0f}, &out), 'l');
  EXPECT_EQ(out, 3);
  // The highest power-up setting depends on the option bits: continuing by the clock is offered
  // only when the real-time clock option is present, and without it 0 is all that remains.
  NvImage[NV_OPTION_BITS] = 0;
  EXPECT_EQ(DprogPwrUpMax(G), 0);
  NvImage[NV_OPTION_BITS] = OPTION_RTC;
  EXPECT_EQ(DprogPwrUpMax(G), 2);
  ParamRequest r{};
  r.block = G;
  r.code = -9;
  EXPECT_EQ(BlockRow(G)->para(&r, &out), 0);
  EXPECT_EQ(out, 1);
}

// ---- page ------------------------------------------------------------------------------------

TEST_F(AprogTest, CommandLists) {
  RampProgram();
  FeedAnalog(G, 4, 150.0f);  // "XVal" wired: search offered
  FeedDigital(G, 7, 1);      // "p-show"
  Cycle();
  struct Step {
    std::int16_t from, next;
  };
  // The list offered in reset is 2, 3, 4, 9, 8. Stepping forward stops at its last entry, and a
  // value that is not in the list, such as 6 or 0, is led back to one that is.
  for (const Step& s : {Step{2, 3}, Step{3, 4}, Step{4, 9}, Step{9, 8}, Step{8, 8}, Step{6, 3}, Step{0, 2}})
    EXPECT_EQ(AprogNextCommand(G, s.from), s.next) << s.from;
  EXPECT_EQ(AprogPrevCommand(G, 8), 9);
  EXPECT_EQ(AprogPrevCommand(G, 2), 2);
  EXPECT_EQ(AprogPrevCommand(G, 3), 2);
  EXPECT_EQ(AprogNextCommand(G, 1), 2);  // run is offered, not stop
  // The page reaches them through its record.
  EXPECT_EQ(Page().ProgramStatus().Next(), &AprogNextCommand);
  // With input 2 on, only 9 and 8 are left, so stepping back from 9 stays at 9 instead of reaching
  // a command that would act on the program.
  const std::int16_t lock = FeedDigital(G, 2, 1);
  (void)lock;
  EXPECT_EQ(AprogNextCommand(G, 0), 9);
  EXPECT_EQ(AprogNextCommand(G, 9), 8);
  EXPECT_EQ(AprogPrevCommand(G, 9), 9);
}

TEST_F(AprogTest, CommandRequestsThroughThePage) {
  RampProgram();
  Cycle(10);
  // The value is written before the commit flag, since the flag is what the generator acts on. It
  // clears the flag once the request is taken.
  Page().ProgramStatus().SetValue(2);
  Page().ProgramStatus().SetCommitted(1);
  Cycle(3);
  EXPECT_EQ(Dout(RUN), 1);
  EXPECT_EQ(Page().ProgramStatus().Committed(), 0);
  // Each command gets its own cycles to be taken before the next one overwrites the same page
  // field.
  for (std::int16_t command : {1, 3}) {  // stop, then reset
    Page().ProgramStatus().SetValue(command);
    Page().ProgramStatus().SetCommitted(1);
    Cycle(2);
  }
  EXPECT_EQ(Dout(RESET), 1);
  EXPECT_EQ(Page().ProgramStatus().Value(), 3);
  // A new program number acts at the next reset only.
  Page().ProgramNumber().SetValue(5.0f);
  // The program is in reset here, so the request needs no extra reset command, in contrast to a
  // request made while the program runs.
  Page().ProgramNumber().SetCommitted(1);
  Cycle(10);
  EXPECT_EQ(Out(PROGNO), 5.0f);  // taken by the reset after the start delay
  Page().ProgramStatus().SetValue(9);
  Page().ProgramStatus().SetCommitted(1);
  Cycle();
  EXPECT_EQ(le::LoadU8(PrivateWordBytes(G), program_page::kProgramSelected), 1);
  EXPECT_EQ(le::LoadU8(PrivateWordBytes(G), program_page::kProgramChanged), 1);
}

// A search needs a process value, which DPROG does not have. The request is dropped, and the page
// value returns to 3, the status that really holds.
TEST_F(DprogTest, SearchCommandDoesNothing) {
  Program({{1.0f, 1.0f}});
  Cycle(10);
  Page().ProgramStatus().SetValue(4);
  Page().ProgramStatus().SetCommitted(1);
  Cycle(3);
  EXPECT_EQ(Work().state, 1);
  EXPECT_EQ(Page().ProgramStatus().Value(), 3);
}

class ListingTest : public GeneratorRig {
 protected:
  // Two SELV2 (deeper 301, upper 300 feeding "DBlock"); program p's first
  // block is 100 + p, a single APROGD.
  void Cascade() {
    // Selector 301 carries programs 1 to 4. Its output goes to input 1 of 300, whose inputs 2 to 4
    // add programs 5 to 7. The generator's "ProgNo" output feeds 301, and 301 passes the number on
    // to 300 by its second output.
    Place(SELV2_TYPE, 300);
    Place(SELV2_TYPE, 301);
    for (int p = 1; p <= 7; ++p) Place(APROGD_TYPE, static_cast<std::int16_t>(100 + p));
    WireAnalog(301, 1, 101);
    WireAnalog(301, 2, 102);
    WireAnalog(301, 3, 103);
    WireAnalog(301, 4, 104);
    WireAnalog(300, 1, 301, 1);
    WireAnalog(300, 2, 105);
    WireAnalog(300, 3, 106);
    WireAnalog(300, 4, 107);
    WireAnalog(300, 5, 301, 2);
    Place(APROG_TYPE, G);
    WireAnalog(G, 2, 300, 1);
    WireAnalog(301, 5, G, PROGNO);
    // Only the data blocks are calculated, not the selectors, so the listing has to find the
    // blocks from the wiring and cannot rely on what the selectors give out at the moment.
    for (int p = 1; p <= 7; ++p) Calc(static_cast<std::int16_t>(100 + p));
    Init(G);
  }
  // The list holds 16-bit block numbers, and a 0 marks its end.
  std::int16_t Listed(int i) { return le::LoadI16(PrivateWordBytes(G), AprogKind.priv.programBlockList + 2 * i); }
};

// The listing finds the first block of any program number, not only of the one selected. It
// returns 0 with a cascade in front of "DBlock" and 1 when the blocks are wired directly.
TEST_F(ListingTest, ProgramsThroughACascade) {
  Cascade();
  EXPECT_EQ(AprogListProgramBlocks(G, 7.0f), 0);
  EXPECT_EQ(Listed(0), 107);
  EXPECT_EQ(Listed(1), 0);
  EXPECT_EQ(AprogListProgramBlocks(G, 1.0f), 0);
  EXPECT_EQ(Listed(0), 101);
  EXPECT_EQ(AprogListProgramBlocks(G, 5.0f), 0);
  EXPECT_EQ(Listed(0), 105);
  EXPECT_EQ(le::LoadU32(PrivateWordBytes(G), program_page::kTypedBlockList), 0u);  // APROGD met
  // Numbers outside the range, NaN included, are brought to a usable program, so the list is never
  // empty.
  for (float p : {-5.0f, kProgNaN, 1e9f, 99.0f}) {
    AprogListProgramBlocks(G, p);
    EXPECT_NE(Listed(0), 0) << p;
  }
}

// The three blocks form a ring, and the listing must stop after naming each of them once. The
// typed block list is not 0 here because these are APRGD2 blocks.
TEST_F(ListingTest, NoCascadeAndARing) {
  Chain(APRGD2_TYPE, {100, 101, 102});
  WireAnalog(102, 1, 100);
  Generator(APROG_TYPE, 100);
  for (std::int16_t b : {100, 101, 102}) Calc(b);
  Init(G);
  EXPECT_EQ(AprogListProgramBlocks(G, 1.0f), 1);
  EXPECT_EQ(Listed(0), 100);
  EXPECT_EQ(Listed(1), 101);
  EXPECT_EQ(Listed(2), 102);
  EXPECT_EQ(Listed(3), 0);
  EXPECT_NE(le::LoadU32(PrivateWordBytes(G), program_page::kTypedBlockList), 0u);
}

// ---- search over several segments, power-up at a wait, stored bounds --------------------

class SearchTest : public AprogTest {
 protected:
  // 0 -> 10 -> 20 -> 30 -> 40 (rising, one minute each), then down to 20
  // (sign -1: the mirror image, from "Wp 0" = at); "SMode" 1 ("Suchl.Abs")
  // with "TPrio" 0; "halt" holds the net time so that the place the search
  // found stays readable.
  void Program(float x, float sign = 1.0f, float at = 0.0f) {
    Place(APROGD_TYPE, 100);
    data_ = {100};
    Segments(100, {{1.0f, at + sign * 10.0f},
                   {1.0f, at + sign * 20.0f},
                   {1.0f, at + sign * 30.0f},
                   {1.0f, at + sign * 40.0f},
                   {1.0f, at + sign * 20.0f}});
    Generator(APROG_TYPE, 100);
    SetFloatParam(G, 1, at);
    SetIntParam(G, 6, 1);
    xval_ = FeedAnalog(G, 4, x);
    // The halt is on before the start, and it does not keep the search from moving through the
    // segments.
    FeedDigital(G, 8, 1);
    InitAll();
    Cycle(10);
  }
  std::int16_t xval_ = 0;
};

// The search starts in the current segment and passes to a neighbour for as long as the process
// value lies beyond it. 25 is half of the third segment, net 2.5; 45 is never reached, so the
// search ends at the peak of 40. From the preset fourth segment it goes back to find 15 at net
// 1.5.
TEST_F(SearchTest, AbsoluteSearchMovesOneSegmentPerCycle) {
  struct Case {
    float x;
    float presetSegment;  // 0: searched from the start
    std::uint16_t segment;
    float net, wp;
  };
  for (const Case& c : {Case{25.0f, 0, 2, 2.5f, 25.0f}, Case{5.0f, 0, 0, 0.5f, 5.0f},
                        Case{45.0f, 0, 4, 4.0f, 40.0f},  // stops where the slope turns
                        Case{-5.0f, 0, 0, 0.0f, 0.0f}, Case{15.0f, 4, 1, 1.5f, 15.0f}}) {
    SetUp();
    Program(c.x);
    if (c.presetSegment > 0) {
      SetIntParam(G, 2, 0);
      ASSERT_EQ(WriteFloat(G, 304, c.presetSegment), 0);
      Cycle(2);
      ASSERT_EQ(Work().segment, c.presetSegment - 1);
      ASSERT_EQ(WriteInt(G, 502, 1), 0);
    } else {
      ASSERT_EQ(WriteInt(G, 500, 1), 0);  // the start searches
    }
    // State 10 is the search. Its beginning is awaited first, so that the count below covers the
    // search cycles alone.
    CycleUntil([&] { return Work().state == 10; }, 5);
    const int searchCycles = CycleUntil([&] { return Work().state != 10; }, 20);
    Cycle(3);
    EXPECT_EQ(Work().segment, c.segment) << c.x;
    EXPECT_NEAR(Out(TNETTO), c.net, 0.01f) << c.x;
    EXPECT_NEAR(Out(WP), c.wp, 0.01f) << c.x;
    EXPECT_LE(searchCycles, 4) << c.x;
  }
}

// NaN and an unwired input both mean that there is no process value, so the start leaves the
// program at its beginning. Taking the unwired input's 0 as a real value would send the search
// down the falling segments.
TEST_F(SearchTest, SearchWithoutAProcessValueStaysInItsSegment) {
  // A program falling from 100, so that the unconnected input's 0 lies ahead.
  for (float x : {kProgNaN, 75.0f}) {
    SetUp();
    Program(x, -1.0f, 100.0f);
    if (std::isnan(x)) {
      SetAnalogOutput(xval_, 1, x);
    } else {
      // Takes away the feed that Program has just wired. The generator is initialised again after
      // the change and cycled past its start delay.
      WireAnalog(G, 4, 0, 0);  // unwired
      Init(G);
      Cycle(10);
    }
    ASSERT_EQ(WriteInt(G, 500, 1), 0);
    Cycle(20);
    EXPECT_EQ(Work().segment, 0) << x;
    EXPECT_EQ(Out(TNETTO), 0.0f) << x;
    EXPECT_FALSE(std::isnan(Out(WP))) << x;
    EXPECT_EQ(Out(WP), 100.0f) << x;
  }
}

// The time off is added to net time 5 but does not pass a waiting segment. After 30 minutes the
// sum would be 35, so the program stops at 20 and waits in state 11; after 3 minutes it is at 8,
// still running in the first segment.
TEST_F(AprogTest, PowerUpByClockStopsAtAWaitingSegment) {
  struct Case {
    std::uint16_t offMinutes;
    std::uint16_t state, segment;
    float net, wp;
  };
  // Ten minutes to 10, a waiting segment of ten minutes to 20, ten to 30.
  for (const Case& c : {Case{30, 11, 1, 20.0f, 20.0f}, Case{3, 5, 0, 8.0f, 8.0f}}) {
    SetUp();
    Place(APRGD2_TYPE, 100);
    data_ = {100};
    Segments(100, {{10.0f, 10.0f}, {10.0f, 20.0f}, {10.0f, 30.0f}}, {0, 4, 0});
    Generator(APROG_TYPE, 100);
    SetNewIntConfig(G, 1, 2);  // "Fort.Zeit"
    const std::int16_t halt = FeedDigital(G, 8, 0);
    InitAll();
    SystemRecord[SR_WEEKDAY] = 2;
    SystemRecord[SR_HOUR] = 10;
    SystemRecord[SR_MINUTE] = 0;
    SystemRecord[SR_SECOND] = 0;
    ASSERT_EQ(WriteInt(G, 500, 1), 0);
    CycleUntil([&] { return Out(TNETTO) >= 5.0f; });
    SetDigitalOutput(halt, 1, 1);  // the place of the power failure stays fixed
    Cycle();
    ASSERT_NEAR(Out(TNETTO), 5.0f, 0.01f);
    // The record's clock stood at 10:00 during the whole run, so the minute written here is the
    // full time off.
    SystemRecord[SR_MINUTE] = c.offMinutes;
    WarmStart = 1;
    Init(G);
    WarmStart = 0;
    Cycle(3);
    EXPECT_EQ(Work().state, c.state) << c.offMinutes;
    EXPECT_EQ(Work().segment, c.segment) << c.offMinutes;
    EXPECT_NEAR(Out(TNETTO), c.net, 0.01f) << c.offMinutes;
    EXPECT_NEAR(Out(WP), c.wp, 0.01f) << c.offMinutes;
  }
}

// The stored maximum is used as if it were cut to 1..99: 0 and -7 act as 1, 200 acts as 99.
// Output, both page fields, interface writes and the listing have to agree on that bound.
TEST_F(AprogTest, StoredRecMaxOutsideItsRowActsAsTheNearestBound) {
  struct Case {
    std::int16_t stored;
    float accepted, refused;
  };
  for (const Case& c : {Case{0, 1.0f, 2.0f}, Case{200, 99.0f, 100.0f}, Case{-7, 1.0f, 2.0f}}) {
    SetUp();
    RampProgram();
    SetIntParam(G, 5, c.stored);
    FeedAnalog(G, 3, 150.0f);  // a program number from the input above any bound
    Init(G);
    Cycle(10);
    EXPECT_EQ(Out(PROGNO), c.accepted) << c.stored;
    EXPECT_EQ(Page().ProgramNumber().Maximum(), c.accepted) << c.stored;
    EXPECT_EQ(Page().ListedProgram().Maximum(), c.accepted) << c.stored;
    // While the program number input is wired, it owns the number; it is unwired so that the
    // writes below are judged by the limit alone.
    WireAnalog(G, 3, 0, 0);
    Init(G);
    EXPECT_EQ(WriteFloat(G, 300, c.accepted), 0) << c.stored;
    EXPECT_EQ(WriteFloat(G, 300, c.refused), 'l') << c.stored;
    AprogListProgramBlocks(G, 150.0f);
    EXPECT_EQ(le::LoadI16(PrivateWordBytes(G), AprogKind.priv.programBlockList), 100) << c.stored;
  }
}

// A number requested on the page during a run is taken but kept back. Until the reset, the page
// shows the running program and is locked against further requests.
TEST_F(AprogTest, ProgramRequestActsAtTheNextReset) {
  RampProgram();
  ASSERT_EQ(WriteInt(G, 500, 1), 0);
  Cycle(20);
  ASSERT_EQ(Dout(RUN), 1);
  Page().ProgramNumber().SetValue(5.0f);
  Page().ProgramNumber().SetCommitted(1);
  Cycle(20);
  EXPECT_EQ(Page().ProgramNumber().Committed(), 0);
  EXPECT_EQ(Out(PROGNO), 1.0f) << "the running program is kept";
  EXPECT_EQ(Page().ProgramNumber().Value(), 1.0f);
  EXPECT_EQ(Page().ProgramNumber().Locked(), 1);
  // Code 501 resets the program; the waiting number takes effect in that same cycle.
  ASSERT_EQ(WriteInt(G, 501, 1), 0);
  Cycle();
  EXPECT_EQ(Out(PROGNO), 5.0f);
  EXPECT_EQ(Dout(RESET), 1);
}

// With "PEnd" 1 the end lasts one cycle in which the last pattern is still out. The next cycle is
// already the reset, with the pattern 100 of "D 0".
TEST_F(DprogTest, EndWithPEndResetShowsTheResetPatternAgain) {
  Place(DPROGD_TYPE, 100);
  data_ = {100};
  Segments(100, {{0.1f, 1.0f}, {0.1f, 10.0f}});
  Generator(DPROG_TYPE, 100);
  SetFloatParam(G, 1, 100.0f);
  SetNewIntConfig(G, 2, 1);  // "PEnd" 1
  InitAll();
  ASSERT_EQ(WriteInt(G, 500, 1), 0);
  CycleUntil([&] { return Dout(END) == 1; }, 500);
  EXPECT_EQ(Pattern(), 0x02) << "the last segment's pattern at the end";
  Cycle();
  EXPECT_EQ(Pattern(), 0x04) << "\"D 0\" after the reset";
  EXPECT_EQ(Dout(RESET), 1);
}

// Manual holds the outputs while the program goes on below them. When it is switched off, the
// outputs take the pattern of the segment reached by then, not the one that ran when manual began.
TEST_F(DprogTest, ManualPatternFreezesWhileTheProgramTimeGoesOn) {
  Program({{5.0f, 1.0f}, {5.0f, 10.0f}});
  FeedDigital(G, 8, 1);  // manfree
  ASSERT_EQ(WriteInt(G, 500, 1), 0);
  Cycle(20);
  ASSERT_EQ(WriteInt(G, 504, 1), 0);
  ASSERT_EQ(WriteFloat(G, 305, 100.0f), 0);
  EXPECT_EQ(Pattern(), 0x04);
  const float net = Out(2);
  // Segment 1 lasts 5 minutes, or 3000 cycles, so the limit of 5000 leaves a margin.
  CycleUntil([&] { return Out(4) == 2.0f; }, 5000);  // into segment 2
  EXPECT_GT(Out(2), net);
  EXPECT_EQ(Pattern(), 0x04);
  ASSERT_EQ(WriteInt(G, 504, 0), 0);
  Cycle();
  EXPECT_EQ(Pattern(), 0x02);
}

// ---- segment lookups under both types' names ---------------------------------------------

TEST_F(GeneratorRig, SegmentLookupsAcrossTwoBlocks) {
  // Both types offer the same lookups under their own names; the function pointers let one set of
  // expected values check the two.
  struct Kind {
    int generator, data;
    float (*startTime)(std::int16_t, int);
    int (*atTime)(std::int16_t, float);
    std::int16_t (*select)(std::int16_t, int);
  };
  for (const Kind& k : {Kind{APROG_TYPE, APROGD_TYPE, AprogSegmentStartTime, AprogSegmentAtTime, AprogSelectBlock},
                        Kind{DPROG_TYPE, DPROGD_TYPE, DprogSegmentStartTime, DprogSegmentAtTime, DprogSelectBlock}}) {
    SetUp();
    // Block 100: segments of 1..10 minutes ending at 10..100; block 101: two of 5.
    Chain(k.data, {100, 101});
    // Parameters come in pairs: the odd number holds a segment's duration, the even one its
    // target. The ten durations add up to 55, and the two segments of block 101 bring the total to
    // 65.
    for (int i = 0; i < 10; ++i) {
      SetFloatParam(100, static_cast<std::uint8_t>(2 * i + 1), static_cast<float>(i + 1));
      SetFloatParam(100, static_cast<std::uint8_t>(2 * i + 2), 10.0f * static_cast<float>(i + 1));
    }
    Segments(101, {{5.0f, 1.0f}, {5.0f, 10.0f}});
    data_ = {100, 101};
    Generator(k.generator, 100);
    InitAll();
    Cycle(10);  // the start delay counts the program
    ASSERT_EQ(Work().lastSegment, 11) << k.generator;
    ASSERT_EQ(Work().netTotal, 65.0f) << k.generator;
    struct Start {
      int n;
      float t;
    };
    // Segment numbers count from 0 here. Segment 2 begins after 1 + 2 = 3 minutes, segment 10
    // after 55, and a number past the end is treated as the last segment, 11, which begins at 60.
    for (const Start& c : {Start{0, 0.0f}, Start{2, 3.0f}, Start{10, 55.0f}, Start{11, 60.0f}, Start{50, 60.0f}})
      EXPECT_EQ(k.startTime(G, c.n), c.t) << k.generator << " " << c.n;
    struct At {
      float t;
      int n;
    };
    // The reverse lookup: 3.5 lies between 3 and 6, so in segment 2. Negative times and NaN give
    // the first segment, times past the end the last.
    for (const At& c : {At{-1.0f, 0}, At{kProgNaN, 0}, At{3.5f, 2}, At{55.5f, 10}, At{1000.0f, 11}})
      EXPECT_EQ(k.atTime(G, c.t), c.n) << k.generator << " " << c.t;
    // Reuses the Start pair, with t holding the expected block number: segments 0 to 9 are in
    // block 100, 10 and 11 in block 101.
    for (const Start& c : {Start{3, 100}, Start{10, 101}, Start{11, 101}})
      EXPECT_EQ(k.select(G, c.n), static_cast<std::int16_t>(c.t)) << k.generator << " " << c.n;
  }
  // Another kind (G is a DPROG now), or a block that is no generator:
  // nothing runs.
  EXPECT_EQ(AprogSelectBlock(G, 10), 0);
  // A lookup checks that the block is a generator of its own type and answers 0 otherwise, so it
  // never reads one type's work with the layout of the other.
  EXPECT_EQ(AprogSegmentStartTime(G, 10), 0.0f);
  EXPECT_EQ(DprogSegmentStartTime(101, 10), 0.0f);
}

// The start value of the first segment of a later block is the end of the
// block before it, reached through the walk's prevBlock.
TEST_F(AprogTest, StartValueAcrossABlockBoundary) {
  Chain(APROGD_TYPE, {100, 101});
  FullBlock(100, 1.0f, 42.0f);
  Segments(101, {{1.0f, 50.0f}});
  data_ = {100, 101};
  Generator(APROG_TYPE, 100);
  SetFloatParam(G, 1, 7.0f);
  InitAll();
  Cycle(10);
  // Only the first segment of the program begins at "Wp 0", which is 7 here.
  EXPECT_EQ(AprogSegmentStartValue(G, 0), 7.0f);
  EXPECT_EQ(AprogSegmentDuration(G, 3), 1.0f);
  ASSERT_EQ(AprogSelectBlock(G, 10), 101);
  // 42 is the target that every segment of the full block 100 ends at; falling back to "Wp 0" at
  // the block boundary would give 7.
  EXPECT_EQ(AprogSegmentStartValue(G, 10), 42.0f);
  // A rise from 42 to 50 is reported as 0 and a level segment from 42 to 42 as 2.
  EXPECT_EQ(AprogSegmentSlope(G, 10), 0);
  EXPECT_EQ(AprogSegmentSlope(G, 3), 2);
}

}  // namespace
