/*
 * Writes a block description as text, one line per block, in an order that matters. I/O blocks
 * come first, then chain blocks, whose predecessor links follow the order of the Begin calls.
 * While the general blocks are written, the numbers of the latest usable analog and digital
 * sources are carried along, and the closing L1READ blocks take their inputs from the last of
 * them.
 */
#include "MixedEngineering.h"

#include <sstream>

#include "engineering/EngineeringBuilder.h"
#include "runtime/engine/BlockTypes.h"

const char* const MIXED_GENERAL_TYPES[15] = {"ABSV", "ADSU", "MUDI", "SQRT", "SCAL",  "LINEAR", "SIN", "LAG1",
                                             "ALLP", "COUN", "AND",  "OR",   "LIMIT", "TIMER",  "FILT"};

namespace {
// These lines bypass ChainWriter and so carry no group or predecessor. Links may name a block
// written later: 81 reads 100.1 before block 100 appears.
constexpr const char* IO_BLOCKS =
    "61 AINP1\n63 AINP3\n64 AINP4\n65 AINP5\n66 AINP6 k1=40\n81 OUT1 k1=1 x1=100.1\n82 OUT2 k1=1 x1=101.1\n"
    "83 OUT3 x1=61.1\n84 OUT4 d1=91.1\n85 OUT5 k1=1 x1=66.1\n91 DINPUT\n95 DIGOUT d1=91.2 d2=91.3\n"
    "96 LED d1=61.1 d2=91.4\n";

// Appends chain blocks in the given order, each linked behind the last block
// of its time group.
class ChainWriter {
 public:
  ChainWriter(std::ostringstream& out, MixedGroups groups) : out_(out), groups_(groups) {}

  // Starts a block's line: number, type, group and predecessor.
  void Begin(int block, const char* type) {
    // Spread takes groups 1 to 15 in turn. Blocks 1..10 get g1..g10, 100 and 101 get g11 and g12,
    // 102..104 get g13..g15, and 105 returns to g1 with p1.
    const int g = groups_ == MixedGroups::AllInGroupOne ? 1 : 1 + (count_++ % 15);
    out_ << block << ' ' << type << " g" << g;
    // 0 means the group is still empty, so its first block gets no predecessor.
    if (last_[g]) out_ << " p" << last_[g];
    last_[g] = block;
  }

 private:
  std::ostringstream& out_;
  MixedGroups groups_;
  int count_ = 0;
  int last_[16] = {};
};
}  // namespace

std::string MixedEngineering(MixedGroups groups, MixedContent content) {
  std::ostringstream d;
  d << IO_BLOCKS;
  ChainWriter chain(d, groups);
  for (int b = 1; b <= 10; ++b) {
    chain.Begin(b, "L1WRIT");
    d << '\n';
  }
  chain.Begin(100, "CONTR");
  d << '\n';
  chain.Begin(101, "CONTR+");
  d << " x11=100.8\n";
  // The first general blocks read the serial interface's values.
  int lastAnalog = 1, lastDigital = 1;
  const int lastGeneral = content == MixedContent::WithLargerBlocks ? 445 : 450;
  for (int b = 102; b <= lastGeneral; ++b) {
    // Block 102 is ABSV, 116 is FILT and 117 is ABSV again.
    const char* type = MIXED_GENERAL_TYPES[(b - 102) % 15];
    chain.Begin(b, type);
    const BlockTypeRow& row = BlockTypeTable[FindTypeByName(type)];
    if (row.I > 0) d << " x1=" << lastAnalog << ".1";
    if (row.J > 0) d << " d1=" << lastDigital << ".1";
    if (row.J > 1) d << " d2=" << lastDigital << ".2";
    if (row.A > 0) lastAnalog = b;
    // Needs two digital outputs, because a follower may link both .1 and .2 of this block.
    if (row.D > 1) lastDigital = b;
    d << '\n';
  }
  if (content == MixedContent::WithLargerBlocks) {
    chain.Begin(446, "APROGD");
    d << " f1=10 f2=100 f3=10 f4=0\n";
    chain.Begin(447, "APROG");
    d << " x2=446.1 d3=91.1\n";
    chain.Begin(448, "DPROGD");
    d << " f1=10 f2=101 f3=10 f4=10\n";
    chain.Begin(449, "DPROG");
    d << " x2=448.1 d3=91.1\n";
    chain.Begin(450, "DUROV");
    d << " x1=" << lastAnalog << ".1\n";
  }
  for (int b = 11; b <= 20; ++b) {
    chain.Begin(b, "L1READ");
    d << " x1=" << lastAnalog << ".1 d1=" << lastDigital << ".1\n";
  }
  return d.str();
}
