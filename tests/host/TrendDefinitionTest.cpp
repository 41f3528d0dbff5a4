// The trend definition file reader: line forms, sections, pieces of long
// lines, malformed lines, channel numbers beyond the record, texts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "host/project/TrendDefinition.h"

namespace {

// The tests hand definition texts to the reader and check both its result, 1 or 0, and the record
// it filled. Lines before the first separator belong to block 1, and each separator moves on to
// the next block, so a line's place decides which block it changes. A read adds to the record it
// is given, which is why most tests start from a fresh one. This helper turns the one-based block
// numbers of the texts into the zero-based array index.
const TrendBlockDefinition& Block(const TrendDefinitionFile& f, int b) { return f.blocks[b - 1]; }

TEST(TrendDefinition, ReadsSectionsInBlockOrder) {
  TrendDefinitionFile f;
  // The first separator ends block 1 and the second ends the empty section of block 2, so the line
  // bl=3 stands in the third section.
  ASSERT_EQ(ReadTrendDefinitionText("def:1 0 1\r\n"
                                    "bl=1 ts=2 ns=3 ak=4 bI=5 t=First block title\r\n"
                                    "iScaleLeft=2 iScaleRight=0 bAbsTime=0 bChangeTime=1\r\n"
                                    "1a0=Some text\r\n"
                                    "2d3:bVisible=7 crLine=-1\r\n"
                                    "--\r\n"
                                    "--\r\n"
                                    "bl=3 ts=60 ns=10 ak=0 bI=0 t=\r\n"
                                    "2a7:bVisible=1 crLine=16777471 fScaleMin=-1e3 fScaleMax=nan\r\n",
                                    &f),
            1);
  EXPECT_EQ(Block(f, 1).defined, 1);
  EXPECT_EQ(Block(f, 2).defined, 0);
  EXPECT_EQ(Block(f, 3).defined, 1);
  EXPECT_EQ(Block(f, 4).defined, 0) << "flags not given stay";
  EXPECT_EQ(Block(f, 1).ts, 2);
  EXPECT_EQ(Block(f, 1).ns, 3);
  EXPECT_EQ(Block(f, 1).bI, 5);
  // The title has 17 characters and is cut to 16.
  EXPECT_EQ(Block(f, 1).title, "First block titl");
  EXPECT_EQ(Block(f, 1).channels.LeftScale(), 2);
  EXPECT_EQ(Block(f, 1).channels.ChangeTime(), 1);
  EXPECT_EQ(Block(f, 1).channels.analog[0].Text(), "Some text");
  EXPECT_EQ(Block(f, 1).channels.digital[3].Visible(), 1);
  // crLine=-1 sets all bits, of which the colour shows the low 24.
  EXPECT_EQ(Block(f, 1).channels.digital[3].Colour(), 0xFFFFFFu);
  EXPECT_EQ(Block(f, 3).ts, 60);
  // 16777471 is 0x10000FF, so the bit above the 24 colour bits drops out and 0x0000FF is left.
  EXPECT_EQ(Block(f, 3).channels.analog[7].Colour(), 0x0000FFu);
  EXPECT_EQ(Block(f, 3).channels.analog[7].ScaleMin(), -1000.0f);
  EXPECT_TRUE(std::isnan(Block(f, 3).channels.analog[7].ScaleMax()));
}

TEST(TrendDefinition, AMalformedLineStopsTheReadingAndKeepsWhatCameBefore) {
  struct Case {
    const char* line;
    int result;
  } cases[] = {
      {"bl=2 ts=5", 0},
      {"bl=2 ts=5 ns=720 ak=0 bI=1", 0},
      {"iScaleLeft=1 iScaleRight=x bAbsTime=0 bChangeTime=0", 0},
      {"iScaleLeft=70000 iScaleRight=0 bAbsTime=0 bChangeTime=0", 0},
      {"0a1 Level", 0},
      {"2a1:bVisible=1 crLine=255", 0},
      {"2d1:bVisible=1", 0},
      {"0a8=Beyond", 1},
      {"0d16=Beyond", 1},
      {"2a-1:bVisible=1 crLine=1 fScaleMin=0 fScaleMax=1", 1},
      {"xy anything else", 1},
      {"d", 1},
  };
  // Each case stands between two good lines. The first name shows that earlier lines stay in
  // force, the second whether the reading went on. A channel number beyond the record or an
  // unknown line is passed over with result 1.
  for (const Case& c : cases) {
    TrendDefinitionFile f;
    const std::string text = std::string("0a0=Kept\n") + c.line + "\n0a1=After\n";
    EXPECT_EQ(ReadTrendDefinitionText(text, &f), c.result) << c.line;
    EXPECT_EQ(Block(f, 1).channels.analog[0].Name(), "Kept") << c.line;
    EXPECT_EQ(Block(f, 1).channels.analog[1].Name(), c.result ? "After" : "") << c.line;
    // Nothing beyond the record was touched.
    for (int b = 2; b <= TREND_DEFINITION_BLOCKS; ++b) EXPECT_EQ(Block(f, b).channels.analog[0].Name(), "");
  }
}

TEST(TrendDefinition, LongLinesArePiecesAndTheTwentiethSeparatorEnds) {
  TrendDefinitionFile f;
  // 150 characters: the second piece (51 characters) is a line of its own.
  const std::string tail = "0a5=Second piece";
  // The first piece is 0a0= and 95 letters, 99 characters in all. The other 51 are the 16 of tail
  // and 35 spaces.
  const std::string line = "0a0=" + std::string(99 - 4, 'n') + tail + std::string(150 - 99 - tail.size(), ' ');
  ASSERT_EQ(line.size(), 150u);
  std::string text = line + "\n";
  for (int i = 0; i < 20; ++i) text += "--\n";
  // This line would give result 0 if it were read.
  text += "bl=broken\n";
  EXPECT_EQ(ReadTrendDefinitionText(text, &f), 1) << "nothing after the 20th separator is read";
  EXPECT_EQ(Block(f, 1).channels.analog[0].Name(), std::string(16, 'n'));
  // The padding counts as text: 12 letters and 4 of the spaces make up the 16 characters of the
  // name.
  EXPECT_EQ(Block(f, 1).channels.analog[5].Name(), "Second piece    ");
}

TEST(TrendDefinition, TextsAreUtf8OrLatin1AndCut) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"Stellgr\xC3\xB6\xC3\x9F"
       "enbegrenzung",
       "Stellgr\xF6\xDF"
       "enbegre"},
      {"Gr\xF6\xDF"
       "e",
       "Gr\xF6\xDF"
       "e"},
      {"\xE2\x82\xAC und \xF0\x9F\x98\x80", "? und ?"},
      {"\xC0\xAF", "\xC0\xAF"},
      {"", ""},
  };
  // The limit of 16 counts characters after the conversion, not UTF-8 bytes. A character beyond
  // Latin-1 becomes one question mark, and bytes that are not valid UTF-8 are taken as Latin-1.
  for (const Case& c : cases) EXPECT_EQ(TrendTextToLatin1(c.in, 16), c.out) << c.in;
  EXPECT_EQ(Latin1ToUtf8("Gr\xF6\xDF"
                         "e"),
            "Gr\xC3\xB6\xC3\x9F"
            "e");
}

TEST(TrendDefinition, ALaterReadChangesOnlyWhatItGives) {
  TrendDefinitionFile f;
  ASSERT_EQ(ReadTrendDefinitionText("def:1\n0a0=One\n0a1=Two\n", &f), 1);
  // This text has no def line, so the flag of block 1 must survive from the first read.
  ASSERT_EQ(ReadTrendDefinitionText("0a1=Three\n", &f), 1);
  EXPECT_EQ(Block(f, 1).defined, 1);
  EXPECT_EQ(Block(f, 1).channels.analog[0].Name(), "One");
  EXPECT_EQ(Block(f, 1).channels.analog[1].Name(), "Three");
  EXPECT_EQ(ReadTrendDefinitionFile("", &f), 0);
  EXPECT_EQ(ReadTrendDefinitionFile("/nonexistent/plant.dat", &f), 0);
}

}  // namespace
