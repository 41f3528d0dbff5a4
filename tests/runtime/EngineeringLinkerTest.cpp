/*
 * Checks how block definitions become something that runs: blocks are placed into the data and
 * wiring pools, chained by group and predecessor, their inputs resolved to source cells, and the
 * chains walked. Tests either write the wiring bytes themselves and call BuildBlockChains, or boot
 * a textual engineering and inspect the tables it leaves. Both ways work on global pools, tables
 * and ChainSteps, so order matters: the links of an earlier pass must be cleared before chains are
 * built again. The later tests compare walks by prepared steps with walks by links or block
 * numbers, using types that log their calls.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "blocks/LimitFamily.h"
#include "interfaces/LeBytes.h"
#include "runtime/engine/BlockContract.h"
#include "runtime/engine/BlockTypes.h"
#include "runtime/engine/EngineeringLinker.h"
#include "runtime/engine/EngineeringStore.h"
#include "runtime/device/DeviceRunStates.h"
#include "support/EngineHarness.h"
#include "engineering/EngineeringBuilder.h"
#include "support/ProbeTypes.h"

namespace {

class LinkerTest : public ::testing::Test {
 protected:
  // Pools, tables and the probe log are global, so they are reset on both sides of a test: before
  // it against leftovers, after it for whatever runs next.
  void SetUp() override {
    ResetEngine();
    ProbeLog.clear();
  }
  void TearDown() override {
    ResetEngine();
    ProbeLog.clear();
  }

  // Places an ABSV block and gives it group and predecessor, as a block
  // definition over the interface does.
  static void Define(std::int16_t block, std::uint16_t group, std::uint16_t pred) {
    // A block that already exists is kept and only gets its new group and predecessor, so a test
    // can define it twice.
    if (!BlockExists(block)) {
      ASSERT_EQ(CreateBlockInstance(1, block), 0);
    }
    SetGroup(block, group, pred);
  }
  // The group is stored twice, in the wiring bytes at offset 4 and in the instance bytes at offset
  // 6, and both must agree. The predecessor is stored in the wiring bytes alone.
  static void SetGroup(std::int16_t block, std::uint16_t group, std::uint16_t pred) {
    unsigned char* w = WiringBytes(block);
    le::StoreU16(w, 4, group);
    le::StoreU16(w, 6, pred);
    le::StoreU16(InstanceBytes(block), 6, group);
  }
};

// The expected value is what BuildBlockChains returns: 0 for success, otherwise the code of the
// failure.
struct ChainCase {
  const char* name;
  std::vector<std::array<int, 3>> blocks;  // block, group, predecessor
  std::uint16_t expected;
};

TEST_F(LinkerTest, ChainErrors) {
  // Failures do not end the pass, and a later one replaces the code. In "the last failure wins"
  // block 110 misses its predecessor (2), then 112 is a second head of group 4 (6), so 6 is
  // returned. The case after it has the same two failures in the opposite order and returns 2.
  const ChainCase cases[] = {
      {"head and successor", {{110, 3, 0}, {111, 3, 110}}, 0},
      {"second head", {{110, 3, 0}, {111, 3, 0}}, 6},
      {"loop without head", {{110, 3, 111}, {111, 3, 110}}, 4},
      {"predecessor in another group", {{110, 3, 0}, {111, 2, 110}}, 5},
      {"predecessor missing", {{110, 3, 120}}, 2},
      {"predecessor taken", {{110, 3, 0}, {111, 3, 110}, {112, 3, 110}}, 3},
      {"no group", {{110, 0, 0}}, 7},
      {"own predecessor", {{110, 3, 110}}, 4},
      {"own predecessor beside a head", {{110, 3, 0}, {111, 3, 111}}, 4},
      {"the last failure wins", {{110, 3, 120}, {111, 4, 0}, {112, 4, 0}}, 6},
      {"an earlier one is overwritten too", {{110, 4, 0}, {111, 4, 0}, {112, 3, 130}}, 2},
  };
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Blocks and links of the previous case would otherwise take part in this one.
    ResetEngine();
    for (const auto& b : c.blocks)
      Define(static_cast<std::int16_t>(b[0]), static_cast<std::uint16_t>(b[1]), static_cast<std::uint16_t>(b[2]));
    EXPECT_EQ(BuildBlockChains(), c.expected);
  }
  ResetEngine();
  Define(110, 3, 0);
  Define(111, 3, 110);
  ASSERT_EQ(BuildBlockChains(), 0);
  EXPECT_EQ(ChainHeads[3], 110);
  EXPECT_EQ(BlockInstanceTable[110].next, 111);
  EXPECT_EQ(BlockInstanceTable[111].next, 0);
  // The links of the first pass still stand: 110 already has a successor when 111 asks for it,
  // which gives 3, the code for a taken predecessor.
  EXPECT_EQ(BuildBlockChains(), 3) << "linking twice without clearing";
}

TEST_F(LinkerTest, StaleLinksThatCloseALoopAreReported) {
  Define(110, 3, 0);
  Define(111, 3, 110);
  ASSERT_EQ(LinkEngineering(), 0);
  // Redefined the other way round and linked again without a clear: the old
  // 110 -> 111 link and the new 111 -> 110 link make a loop.
  SetGroup(110, 3, 111);
  // By the new wiring alone 111 is the head and 110 follows it, which would be a valid chain. It
  // is the old link that makes the pass fail.
  SetGroup(111, 3, 0);
  EXPECT_EQ(BuildBlockChains(), 4);
  EXPECT_EQ(LinkEngineering(), 1);
  EXPECT_TRUE(DeviceErrorBytes[3] & ENGINEERING_ERROR_BIT);
  // Even run as it stands, the chain comes to an end.
  RunState = RUN_RUNNING;
  // The check is that this call returns at all; a walk that followed the loop forever would hang
  // the test.
  RunBlockChain(3);
  SUCCEED();
}

TEST_F(LinkerTest, ListsOfTheLink) {
  ProbeType aprog(24, "APROGP", ProbeCounts{}, {{100, 450}}, 0);
  ProbeType contr(90, "CONTRP", ProbeCounts{}, {{100, 450}}, 0);
  ProbeType l1writ(101, "L1WRITP", ProbeCounts{}, {{1, 20}, {100, 450}}, 0);
  ASSERT_EQ(BootFrom(EngineeringBuilder().Blocks(
                "3 L1WRITP g1; 120 CONTRP g1 p3; 110 APROGP g1 p120; 105 APROGP g1 p110; 130 L1WRITP g1 p105")),
            0);
  // The chain runs 3, 120, 110, 105, 130, yet the list holds 105 before 110: it is ordered by
  // block number, not by running order. LIST_UNUSED marks the first free entry.
  EXPECT_EQ(ProgramGeneratorList[0], 105);
  EXPECT_EQ(ProgramGeneratorList[1], 110);
  EXPECT_EQ(ProgramGeneratorList[2], LIST_UNUSED);
  EXPECT_EQ(ControllerList[0], 120);
  EXPECT_EQ(ControllerList[1], LIST_UNUSED);
  // The flag index is the block number minus one, so block 3 is found at 2. Block 130 has the same
  // type but lies above 20 and leaves no flag.
  EXPECT_EQ(L1WritFlags[2], 1);
  int flags = 0;
  for (std::uint16_t f : L1WritFlags) flags += f;
  EXPECT_EQ(flags, 1) << "only blocks 1..20 are flagged";
}

TEST_F(LinkerTest, BadDigitalSourceKeepsEarlierSlots) {
  ProbeType sink(23, "SINK", ProbeCounts{.J = 3, .A = 1}, {{100, 450}}, 0);
  ProbeType source(29, "SRC", ProbeCounts{.A = 1, .D = 2}, {{100, 450}}, 0);
  // SRC has two digital outputs, so 100.3 does not exist. The first two inputs are crossed over
  // (d1 from output 2, d2 from output 1), so that a mix-up of input and output numbers would show.
  ASSERT_EQ(BootFrom(EngineeringBuilder().Blocks("100 SRC g1; 120 SINK g1 p100 d1=100.2 d2=100.1 d3=100.3")), 0);
  // The boot itself answers 0 although the inputs could not be resolved; the missing flag is what
  // tells.
  EXPECT_FALSE(EngineeringFlags & ENG_LINKED);
  // The result is the number of the block whose input failed, not an error code.
  EXPECT_EQ(ResolveAllInputs(), 120);
  std::uint32_t cell2 = 0, cell1 = 0;
  ASSERT_TRUE(DigitalOutputCell(100, 2, &cell2));
  ASSERT_TRUE(DigitalOutputCell(100, 1, &cell1));
  unsigned char* slot = nullptr;
  ASSERT_TRUE(GetDigitalInputSlot(120, 1, &slot));
  EXPECT_EQ(le::LoadU32(slot, 0), cell2);
  ASSERT_TRUE(GetDigitalInputSlot(120, 2, &slot));
  EXPECT_EQ(le::LoadU32(slot, 0), cell1);
  ASSERT_TRUE(GetDigitalInputSlot(120, 3, &slot));
  // The failed input keeps 0 in its slot, while the two resolved before it hold the cells of their
  // sources.
  EXPECT_EQ(le::LoadU32(slot, 0), 0u);
  // The slot reads what the source writes.
  SetDigitalOutput(100, 2, 1);
  EXPECT_EQ(ReadDigitalInput(120, 1), 1);
  // Block 7 was never placed, which has a result of its own.
  EXPECT_EQ(ResolveBlockInputs(7), 2);
}

TEST_F(LinkerTest, FullPoolsPlaceNothing) {
  struct Case {
    std::uint16_t dataFill, wiringFill;
    std::uint16_t expected;
  };
  // ABSV: 36 instance words, 8 wiring words.
  const Case cases[] = {{30000 - 36, 0, 131}, {30000 - 37, 0, 0}, {1, 10000 - 8, 131}, {1, 10000 - 9, 0}};
  // The new fill must stay below the pool size. With 36 words, 29964 would end at exactly 30000
  // and is refused, while 29963 ends at 29999 and fits. For the wiring 9992 + 8 is refused and
  // 9991 + 8 fits.
  for (const Case& c : cases) {
    ResetEngine();
    // Setting the fill marks directly imitates a nearly full pool without placing hundreds of
    // blocks.
    BlockDataFill = c.dataFill;
    BlockWiringFill = c.wiringFill;
    EXPECT_EQ(CreateBlockInstance(1, 100), c.expected);
    if (c.expected) {
      EXPECT_FALSE(BlockExists(100));
      // A refused block must leave both marks alone, even when only one of the pools is short.
      EXPECT_EQ(BlockDataFill, c.dataFill);
      EXPECT_EQ(BlockWiringFill, c.wiringFill);
    } else {
      EXPECT_TRUE(BlockExists(100));
    }
  }
}

TEST_F(LinkerTest, CreatingABlockDropsTheTextList) {
  ASSERT_EQ(BootFrom(EngineeringBuilder().Blocks("100 ABSV g1").Text(100, {1, 2}).Text(455, {3})), 0);
  const std::int32_t w = InstanceWord(100);
  // Word 35 is the last of the 36 instance words of an ABSV and links to the text of the block.
  // The text given for 455 is reached through the system link instead.
  ASSERT_NE(BlockDataPool[w + 35], 0);
  ASSERT_NE(GetSystemTextLink(), 0);
  ASSERT_EQ(CreateBlockInstance(1, 101), 0);
  EXPECT_EQ(BlockDataPool[w + 35], 0);
  EXPECT_EQ(GetSystemTextLink(), 0);
  EXPECT_EQ(BlockDataPool[BlockTextStart], 0) << "the list starts with its end word";
  // The text list begins right behind the instance data, where the next block goes. Placing a
  // block therefore empties the list and clears the links into it, which would otherwise point
  // into other data.
  EXPECT_EQ(BlockTextStart, BlockDataFill);
  // The new block starts from its template.
  EXPECT_EQ(GetFloatParam(101, 1), 1.0f);
  EXPECT_EQ(le::LoadU16(InstanceBytes(101), 6), 0) << "no group until defined";
}

TEST_F(LinkerTest, ResolvesAnalogSourcesAndUnconnectedInputs) {
  ASSERT_EQ(BootFrom(EngineeringBuilder().Blocks("100 ADSU g1 x2=101.1; 101 ABSV g1 p100")), 0);
  // The source 101 runs after 100 in the chain; an input can be resolved to a block that comes
  // later.
  SetAnalogOutput(101, 1, 4.5f);
  EXPECT_EQ(ReadAnalogInput(100, 2), 4.5f);
  EXPECT_EQ(ReadAnalogInput(100, 1), 0.0f);
  // Starting from 9 shows that the call writes zeros for an input without a source instead of
  // leaving the variables untouched.
  std::uint16_t sb = 9, so = 9;
  EXPECT_EQ(FindInputSource(100, 2, &sb, &so), 1);
  EXPECT_EQ(sb, 101);
  EXPECT_EQ(so, 1);
  EXPECT_EQ(FindInputSource(100, 1, &sb, &so), 0);
  EXPECT_EQ(sb, 0);
  EXPECT_EQ(so, 0);
  sb = so = 9;
  EXPECT_EQ(FindInputSource(100, 5, &sb, &so), 0);
  EXPECT_EQ(sb + so, 0);
  unsigned char* a = nullptr;
  unsigned char* b = nullptr;
  // Input 2 does have a source, but that is an ABSV, so there are no parameters to hand out.
  EXPECT_FALSE(FindAllpSource(100, 2, &a, &b));
}

TEST_F(LinkerTest, AllpSourceOnlyWithConfigurationZero) {
  ProbeType allp(40, "ALLPP", ProbeCounts{.A = 1, .F = 3, .K = 1}, {{100, 450}}, 0);
  ASSERT_EQ(BootFrom(EngineeringBuilder().Blocks("100 ALLPP g1; 101 ABSV g1 p100 x1=100.1")), 0);
  unsigned char* a = nullptr;
  unsigned char* b = nullptr;
  // For input 1 of block 101 the lookup goes to the source block 100 and returns the addresses of
  // its parameters f1 and f3.
  ASSERT_TRUE(FindAllpSource(101, 1, &a, &b));
  unsigned char* f1 = nullptr;
  unsigned char* f3 = nullptr;
  GetFloatParamPtr(100, 1, &f1);
  GetFloatParamPtr(100, 3, &f3);
  EXPECT_EQ(a, f1);
  EXPECT_EQ(b, f3);
  unsigned char* k1 = nullptr;
  GetIntConfigPtr(100, 1, &k1);
  // Written straight into the instance without linking again: the next lookup already follows the
  // new value.
  le::StoreI16(k1, 0, 1);
  EXPECT_FALSE(FindAllpSource(101, 1, &a, &b));
  // Both pointers still held the addresses of the successful call, so null shows that a refusal
  // clears them.
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, nullptr);
}

}  // namespace

namespace {
// The blocks a chain runs, in order, with the operation each got.
std::vector<std::pair<std::int16_t, char>> RunChainLogged(std::uint16_t group) {
  ProbeLog.clear();
  RunBlockChain(group);
  std::vector<std::pair<std::int16_t, char>> log;
  for (const ProbeCall& c : ProbeLog) log.emplace_back(c.block, c.op);
  return log;
}

// Clears the links of the last pass, so that the chains can be built again.
void UnhookChains() {
  // Without this, a second BuildBlockChains meets its own earlier links and fails, as ChainErrors
  // shows.
  for (auto& e : BlockInstanceTable) e.next = 0;
}
}  // namespace

// After a good link ChainSteps.built is 1 and the walks use the prepared steps; once these are
// forgotten they follow the next links. Both ways must run the same blocks in the same order, and
// the steps must not outlive a change to what they were built from.
TEST_F(LinkerTest, ChainStepsRunWhatTheLinksRunAndGoStaleWithEveryChange) {
  ProbeType probe(105, "PROBE", ProbeCounts{}, {{100, 450}}, 0);
  ASSERT_EQ(BootFrom(EngineeringBuilder().Blocks("120 PROBE g3; 110 PROBE g3 p120; 130 PROBE g3 p110; 140 PROBE g2")),
            0);
  ASSERT_EQ(ChainSteps.built, 1);
  for (const std::uint16_t state : {RUN_RUNNING, RUN_START_PASS}) {
    SCOPED_TRACE(state);
    RunState = state;
    // The run state picks the operation a block gets: 'i' in the start pass, 'c' while running.
    const char op = state == RUN_START_PASS ? 'i' : 'c';
    const auto fromSteps = RunChainLogged(3);
    EXPECT_EQ(fromSteps, (std::vector<std::pair<std::int16_t, char>>{{120, op}, {110, op}, {130, op}}));
    EXPECT_EQ(RunChainLogged(2), (std::vector<std::pair<std::int16_t, char>>{{140, op}}));
    EXPECT_EQ(CurrentInstance.key, 0u) << "no block runs after the walk";
    ForgetChainSteps();
    EXPECT_EQ(RunChainLogged(3), fromSteps) << "the links run the same blocks";
    // The steps were just forgotten, so the chains are built again to give the next state a fresh
    // set.
    UnhookChains();
    ASSERT_EQ(BuildBlockChains(), 0);
    ASSERT_EQ(ChainSteps.built, 1);
  }

  // Whatever places blocks, relinks or replaces a row leaves the steps stale.
  ASSERT_EQ(CreateBlockInstance(static_cast<std::int16_t>(probe.type()), 150), 0);
  EXPECT_EQ(ChainSteps.built, 0) << "a placed block";
  // A block without a group would make the next link fail with 7, so 150 joins group 2 behind 140.
  SetGroup(150, 2, 140);
  UnhookChains();
  ASSERT_EQ(BuildBlockChains(), 0);
  {
    ProbeType other(106, "OTHER", ProbeCounts{}, {{100, 450}}, 0);
    EXPECT_EQ(ChainSteps.built, 0) << "a replaced row";
  }
  UnhookChains();
  ASSERT_EQ(BuildBlockChains(), 0);
  ForgetEngineeringRuntime();
  EXPECT_EQ(ChainSteps.built, 0) << "the runtime forgotten";
  UnhookChains();
  // Block 110 becomes a second head of group 3 beside 120. The steps are already stale here, and
  // the failed pass must not mark them as built.
  SetGroup(110, 3, 0);
  EXPECT_EQ(BuildBlockChains(), 6);
  EXPECT_EQ(ChainSteps.built, 0) << "a failed link";
}

namespace {
// A type whose calc, run for block 110, cuts the chain behind it and drops
// the steps, as an operation that relinks the engineering would.
constexpr char CutterTexts[] = "CUTTER          ";
// size, type, A D I J, F and defaults, P, C, K, T and texts, N, M.
constexpr BlockTemplate CutterTemplate{static_cast<std::uint16_t>(InstanceSizeWords(1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0)),
                                       105, 1, 0, 0, 0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 1,
                                       CutterTexts, 0, nullptr, 0};
// Calc of both test types, told apart by the running block. It logs first, so the block that
// causes the change appears in the log too.
void CutterCalc() {
  ProbeLog.push_back({CurrentBlock, 'c'});
  if (CurrentBlock == 110) {
    BlockInstanceTable[110].next = 0;
    ForgetChainSteps();
  }
  // Block 62 drops the steps but changes no link, so the blocks behind it are still due.
  if (CurrentBlock == 62) ForgetChainSteps();
}
// The pair of zeros ends the list of ranges.
constexpr BlockNumberRange CutterNumbers[] = {{100, 450}, {0, 0}};
constexpr char FixedCutterTexts[] = "FIXCUT          ";
constexpr BlockTemplate FixedCutterTemplate{
    static_cast<std::uint16_t>(InstanceSizeWords(1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0)),
    106, 1, 0, 0, 0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 1, FixedCutterTexts, 0, nullptr, 0};
constexpr BlockNumberRange FixedCutterNumbers[] = {{61, 70}, {91, 91}, {0, 0}};
}  // namespace

TEST_F(LinkerTest, FixedBlocksRunFromStepsAsByTheirNumbers) {
  // Fixed blocks at 62, 64 and 91 of the input phase (63 and the rest empty).
  ProbeType probe(105, "FIXED", ProbeCounts{}, {{61, 70}, {91, 91}}, 7);
  // Listed as 91, 64, 62 but expected as 62, 64, 91: fixed blocks run by ascending number,
  // whatever the order of their definition.
  ASSERT_EQ(BootFrom(EngineeringBuilder().Blocks("91 FIXED; 64 FIXED; 62 FIXED")), 0);
  ASSERT_EQ(ChainSteps.built, 1);
  const std::vector<std::pair<std::int16_t, char>> expected{{62, 'c'}, {64, 'c'}, {91, 'c'}};
  RunState = RUN_RUNNING;
  for (const bool fromSteps : {true, false}) {
    SCOPED_TRACE(fromSteps);
    // The second round has no steps and must find the blocks by going through the numbers, passing
    // over the empty ones.
    if (!fromSteps) ForgetChainSteps();
    ProbeLog.clear();
    RunInputBlocks();
    std::vector<std::pair<std::int16_t, char>> log;
    for (const ProbeCall& c : ProbeLog) log.emplace_back(c.block, c.op);
    EXPECT_EQ(log, expected);
    EXPECT_EQ(CurrentInstance.key, 0u);
  }
}

TEST_F(LinkerTest, AWalkWhoseBlockRelinksGoesOnAsTheLinksThenSay) {
  // The replaced rows are kept, because the type table is global and must get them back at the
  // end.
  const BlockTypeRow old = InstallBlockTypeForTest(
      105, RowFromTemplate(CutterTemplate, CutterCalc, nullptr, nullptr, nullptr, CutterNumbers, 0, 0, 0));
  const BlockTypeRow oldFixed = InstallBlockTypeForTest(
      106, RowFromTemplate(FixedCutterTemplate, CutterCalc, nullptr, nullptr, nullptr, FixedCutterNumbers, 7, 0, 0));
  ASSERT_EQ(BootFrom(EngineeringBuilder().Blocks(
                "120 CUTTER g3; 110 CUTTER g3 p120; 130 CUTTER g3 p110; 61 FIXCUT; 62 FIXCUT; 64 FIXCUT")),
            0);
  ASSERT_EQ(ChainSteps.built, 1);
  RunState = RUN_RUNNING;
  // The steps were built with 130 behind 110. Since 110 cuts its link while it runs, the walk must
  // stop there and not finish from the old steps.
  EXPECT_EQ(RunChainLogged(3), (std::vector<std::pair<std::int16_t, char>>{{120, 'c'}, {110, 'c'}}));
  // A fixed block that drops the steps: the phase goes on by the numbers
  // behind it, each block once.
  UnhookChains();
  // The chain walk dropped the steps, so they are built again; the phase below has to start from
  // steps for block 62 to drop them midway.
  ASSERT_EQ(BuildBlockChains(), 0);
  ProbeLog.clear();
  RunInputBlocks();
  std::vector<std::int16_t> fixedRun;
  for (const ProbeCall& c : ProbeLog) fixedRun.push_back(c.block);
  // After 62 the walk changes from steps to numbers. A restart would run 61 again, and an early
  // end would lose 64.
  EXPECT_EQ(fixedRun, (std::vector<std::int16_t>{61, 62, 64}));
  InstallBlockTypeForTest(106, oldFixed);
  InstallBlockTypeForTest(105, old);
}
