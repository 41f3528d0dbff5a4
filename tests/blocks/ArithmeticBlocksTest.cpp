/*
 * Checks the arithmetic of five block types through the engine itself: an engineering text is
 * booted, block 110 is called by the dispatcher, and its single output is compared with exact
 * values. Load must come first, then Init for the start pass, then Calc, which places values on
 * the outputs of block 100 before it runs block 110. Parameters are changed through the type's own
 * parameter service, so a write meets the same checks as in operation. The last two tests go over
 * all five types and compare their write-all answers and catalogue rows. Engine state is global,
 * so it is reset after each test.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/engine/EngineeringLinker.h"
#include "runtime/device/DeviceRunStates.h"
#include "support/EngineHarness.h"
#include "engineering/EngineeringBuilder.h"
#include "support/ProbeTypes.h"

namespace {

// Block 100 is a source with four outputs the test sets; block 110 is the
// block under test with its inputs wired to them (or left open).
class ArithmeticTest : public ::testing::Test {
 protected:
  // The four-output source type is a member, so it exists before a test body runs and Load can
  // name SRC4 in its text.
  ArithmeticTest() : source_(23, "SRC4", ProbeCounts{.A = 4}, {{100, 450}}, 0) {}
  void TearDown() override { ResetEngine(); }

  // The argument is the type name followed by its links and presets, for example "SQRT x1=100.1
  // f3=10". An input that is left out stays open.
  void Load(const std::string& block) {
    ASSERT_EQ(BootFrom(EngineeringBuilder().Blocks("100 SRC4 g1\n110 " + block + " g1 p100")), 0);
    ASSERT_TRUE(EngineeringFlags & ENG_LINKED);
  }
  // CallBlock chooses the operation by RunState, so the start pass is set for this one call and
  // running is restored for the calcs that follow.
  static void Init() {
    CurrentBlock = 110;
    RunState = RUN_START_PASS;
    CallBlock();
    RunState = RUN_RUNNING;
  }
  // Only block 110 is called; block 100 never runs here, so the values placed on its outputs
  // stand. An output beyond the list keeps what an earlier call gave it.
  static float Calc(std::initializer_list<float> inputs) {
    std::uint8_t n = 1;
    for (float x : inputs) SetAnalogOutput(100, n++, x);
    CurrentBlock = 110;
    CallBlock();
    return GetAnalogOutput(110, 1);
  }
  // Parameter n has code 1000 + n - 1, so n = 1 is written with code 1000.
  static void Write(std::uint8_t n, float value) {
    ParamRequest r{};
    r.block = 110;
    r.code = static_cast<std::int16_t>(1000 + n - 1);
    le::StoreF32(r.data, 0, value);
    std::uint16_t out = 0;
    ASSERT_EQ(BlockRow(110)->para(&r, &out), 0);
  }

  ProbeType source_;
};

constexpr float kOver = 1.5e37f;

TEST_F(ArithmeticTest, Absv) {
  Load("ABSV x1=100.1");
  Init();
  EXPECT_EQ(Calc({-5.0f}), 5.0f);
  EXPECT_EQ(Calc({-2e37f}), kOver) << "positive for negative overflow too";
  EXPECT_EQ(Calc({2e37f}), kOver);
  // The absolute value is taken after scaling and offset: 2 * -3 - 1 = -7 gives 7. Taken on the
  // input alone it would give 5.
  Write(1, 2.0f);
  Write(2, -1.0f);
  EXPECT_EQ(Calc({-3.0f}), 7.0f);
}

TEST_F(ArithmeticTest, Adsu) {
  Load("ADSU x1=100.1 x2=100.2 x4=100.4");
  Init();
  EXPECT_EQ(Calc({1.0f, 2.0f, 30.0f, 4.0f}), 7.0f) << "input 3 is open and adds 0";
  // Parameter 5 is added to the sum and parameter 4 is the factor of X4: 1 + 2 - 2 * 4 + 0.5 =
  // -4.5.
  Write(5, 0.5f);
  Write(4, -2.0f);
  EXPECT_EQ(Calc({1.0f, 2.0f, 0.0f, 4.0f}), -4.5f);
  EXPECT_EQ(Calc({-1e37f, -1e37f, 0.0f, 0.0f}), -kOver);
  EXPECT_EQ(Calc({1e37f, 1e37f, 0.0f, 0.0f}), kOver);
}

TEST_F(ArithmeticTest, AdsuSumsInTheWrittenOrder) {
  Load("ADSU x1=100.1 x2=100.2 x3=100.3 x4=100.4");
  Init();
  // (((d X4 + c X3) + b X2) + a X1): 0.25 is lost against 1e17 before the two
  // large terms cancel, 1 is added after; summed from X1 on it would be 0.25.
  EXPECT_EQ(Calc({1.0f, -1e17f, 1e17f, 0.25f}), 1.0f);
}

TEST_F(ArithmeticTest, MudiUnconnectedFactorsAndDivisor) {
  Load("MUDI x1=100.1 x2=100.2");
  Init();
  EXPECT_EQ(Calc({3.0f, 4.0f}), 12.0f) << "open X3 with c0 0 reads 1.0";
}

TEST_F(ArithmeticTest, MudiVanishingDivisor) {
  Load("MUDI x1=100.1 x2=100.2 x3=100.3");
  Init();
  EXPECT_EQ(Calc({3.0f, 4.0f, 0.0f}), kOver);
  EXPECT_EQ(Calc({0.0f, 4.0f, 0.0f}), kOver) << "also with a zero numerator";
  // A divisor as small as 1e-38 counts as zero, and the result is then positive even though the
  // numerator is -12. With a usable divisor the overflow keeps its sign, as the -1e20 case shows.
  EXPECT_EQ(Calc({-3.0f, 4.0f, 1e-38f}), kOver);
  EXPECT_EQ(Calc({-3.0f, 4.0f, 2.0f}), -6.0f);
  EXPECT_EQ(Calc({-1e20f, 1e20f, 1e-3f}), -kOver);
}

TEST_F(ArithmeticTest, MudiRepointedInputStaysUntilRelinked) {
  Load("MUDI x2=100.2 x3=100.3");
  Init();
  EXPECT_EQ(Calc({0.0f, 5.0f, 1.0f}), 5.0f) << "open X1 reads 1.0";
  Write(4, 2.0f);  // a0, stopped: active at once
  EXPECT_EQ(Calc({0.0f, 5.0f, 1.0f}), 15.0f) << "(a * 1.0 + 2) * 5";
  // The parameter write leaves the open input pointing at 1.0, so only linking again brings the
  // 0.0 back: (1 * 0 + 2) * 5 = 10.
  ASSERT_EQ(ResolveAllInputs(), 0);
  EXPECT_EQ(Calc({0.0f, 5.0f, 1.0f}), 10.0f) << "the link points X1 at 0.0 again";
  Init();
  EXPECT_EQ(Calc({0.0f, 5.0f, 1.0f}), 10.0f) << "a0 is not 0: X1 stays at 0.0";
}

TEST_F(ArithmeticTest, Sqrt) {
  Load("SQRT x1=100.1 f3=10");
  Init();
  // The preset 10 is added to the root: a negative input counts as root 0 and gives 10, and 16
  // gives 4 + 10 = 14.
  EXPECT_EQ(Calc({-4.0f}), 10.0f);
  EXPECT_EQ(Calc({16.0f}), 14.0f);
  EXPECT_EQ(Calc({3e37f}), kOver) << "y0 is not added";
}

TEST_F(ArithmeticTest, Scal) {
  Load("SCAL x1=100.1");
  Init();
  struct Case {
    float x, exponent, y;
  };
  // A negative base works with a whole exponent, as in (-2)^3 = -8, but gives 0 with a fractional
  // one. Zero to a negative power and results too large, such as 2^200, give the overflow value.
  const Case cases[] = {
      {-8.0f, 1.0f, -8.0f}, {-8.0f, 0.5f, 0.0f}, {0.0f, -1.0f, kOver},   {0.0f, 0.0f, 1.0f},   {2.0f, 200.0f, kOver},
      {-2.0f, 3.0f, -8.0f}, {2.0f, -1.0f, 0.5f}, {-2e37f, 3.0f, -kOver}, {-2e37f, 0.5f, 0.0f}, {4.0f, 0.5f, 2.0f},
  };
  for (const Case& c : cases) {
    Write(3, c.exponent);
    EXPECT_EQ(Calc({c.x}), c.y) << c.x << " ^ " << c.exponent;
  }
}

TEST_F(ArithmeticTest, WarmStartKeepsTheOutput) {
  Load("ABSV x1=100.1");
  Init();
  EXPECT_EQ(Calc({-7.0f}), 7.0f);
  // A warm start leaves the output at 7 through the init; the cold start afterwards clears it to
  // 0.
  WarmStart = 1;
  Init();
  EXPECT_EQ(GetAnalogOutput(110, 1), 7.0f);
  WarmStart = 0;
  Init();
  EXPECT_EQ(GetAnalogOutput(110, 1), 0.0f);
}

struct TypeCase {
  const char* name;
  std::uint8_t F;
};
constexpr TypeCase kTypes[] = {{"ABSV", 2}, {"ADSU", 5}, {"MUDI", 6}, {"SQRT", 3}, {"SCAL", 3}};

TEST_F(ArithmeticTest, WriteAllChecksShapeAndEveryValue) {
  for (const TypeCase& t : kTypes) {
    SCOPED_TRACE(t.name);
    Load(t.name);
    const int type = FindTypeByName(t.name);
    ParamRequest r{};
    r.block = 110;
    r.code = 4000;
    // The request starts with two counts, one word (the type number) and F floats. The type word
    // follows at offset 2 and the floats from offset 4.
    r.data[0] = 1;
    r.data[1] = t.F;
    le::StoreI16(r.data, 2, static_cast<std::int16_t>(type));
    for (int i = 0; i < t.F; ++i) le::StoreF32(r.data, 4 + 4 * i, 2.0f + i);
    // Offset 8 is the second float, and -30000 lies just below the minimum of -29999, so the
    // answer names value 2.
    le::StoreF32(r.data, 8, -30000.0f);
    std::uint16_t out = 0;
    EXPECT_EQ(BlockRow(110)->para(&r, &out), 'l');
    EXPECT_EQ(out, 2);
    EXPECT_EQ(GetFloatParam(110, 1), 1.0f) << "nothing taken";
    // The bad float is still in place, so the answers 'y' and 'z' show that both counts are
    // checked before any value.
    r.data[0] = 2;
    EXPECT_EQ(BlockRow(110)->para(&r, &out), 'y');
    r.data[0] = 1;
    r.data[1] = static_cast<unsigned char>(t.F + 1);
    EXPECT_EQ(BlockRow(110)->para(&r, &out), 'z');
    r.data[1] = t.F;
    // 3.0 is what the fill loop had put in second place, so parameter i + 1 reads back as 2 + i.
    le::StoreF32(r.data, 8, 3.0f);
    EXPECT_EQ(BlockRow(110)->para(&r, &out), 0);
    for (int i = 0; i < t.F; ++i) EXPECT_EQ(GetFloatParam(110, static_cast<std::uint8_t>(i + 1)), 2.0f + i);
    r.code = -1000;
    EXPECT_EQ(BlockRow(110)->para(&r, &out), 'i');
    // This is the first code past the last parameter, 1002 for ABSV with its two.
    r.code = static_cast<std::int16_t>(1000 + t.F);
    EXPECT_EQ(BlockRow(110)->para(&r, &out), 'i');
  }
}

TEST_F(ArithmeticTest, RowsOfTheFiveTypes) {
  struct Row {
    const char* name;
    int type, I, F, size, cost;
  };
  const Row rows[] = {{"ABSV", 1, 1, 2, 36, 2},
                      {"ADSU", 3, 4, 5, 54, 5},
                      {"MUDI", 5, 3, 6, 56, 5},
                      {"SQRT", 8, 1, 3, 40, 4},
                      {"SCAL", 9, 1, 3, 40, 22}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_EQ(FindTypeByName(r.name), r.type);
    const BlockTypeRow& row = BlockTypeTable[r.type];
    EXPECT_EQ(row.I, r.I);
    EXPECT_EQ(row.A, 1);
    EXPECT_EQ(row.F, r.F);
    EXPECT_EQ(row.J + row.D + row.P + row.C + row.K, 0);
    EXPECT_EQ(row.T, 1);
    EXPECT_EQ(row.tmpl->size, r.size);
    EXPECT_EQ(row.cost, r.cost);
    EXPECT_EQ(row.group, 1);
    EXPECT_EQ(row.fixedKey, 0);
    EXPECT_EQ(row.allowed[0].lo, 100);
    EXPECT_EQ(row.allowed[0].hi, 450);
    // All float parameters of the five types share the same limits.
    for (int i = 0; i < r.F; ++i) {
      EXPECT_EQ(row.descriptors->floatParams[i].min, -29999.0f);
      EXPECT_EQ(row.descriptors->floatParams[i].max, 999999.0f);
      EXPECT_EQ(row.descriptors->floatParams[i].kind, 3);
    }
  }
}

}  // namespace
