/*
 * Tests the section store CArcStore: paths and the current section, typed and binary items, the
 * history, and the archive text in memory, in files and on the clipboard. The round-trip tests
 * fill one store, write it, read it into another and compare the values; others compare exact
 * archive text or feed damaged text. Items belong to the current section, so a section is opened
 * or selected before they are put or read. The calls answer 1 for done and 0 for refused or not
 * found.
 */
#include "toolkit/ArcStore.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <cstring>

#include "LinkTestSupport.h"
#include "platform/FileText.h"
#include "toolkit/StringX.h"

using namespace toolkit;

namespace {

class ArcStoreTest : public plattest::PlatformTest {
 protected:
  std::string Archive(CArcStore& s, int history = 0) {
    std::string text;
    EXPECT_TRUE(s.BuildArchiveText("t.arc", history, &text));
    return text;
  }
  // The body of an archive: everything after the header's empty line.
  static std::string Body(const std::string& text) { return text.substr(text.find("\r\n\r\n") + 4); }
  std::string File(const char* name) { return root_ + "/" + name; }
};

}  // namespace

// With no current section the current path is empty, so ".\A" becomes "\A" with its leading
// backslash. ".." has no parent to step up to then: selecting it finds nothing, and opening it
// makes a section of that very name.
TEST_F(ArcStoreTest, PathsResolveAgainstTheCurrentPath) {
  CArcStore s;
  EXPECT_EQ(s.WriteString("k", "v"), 0);  // no current section
  EXPECT_EQ(s.OpenSection(".\\A"), 1);
  EXPECT_EQ(s.CurrentPath(), "\\A");
  s.Clear();
  EXPECT_EQ(s.SelectSection(".."), 0);
  EXPECT_EQ(s.OpenSection(".."), 1);
  EXPECT_EQ(s.CurrentPath(), "..");
  s.OpenSection("A\\B");
  EXPECT_EQ(s.OpenSection(".\\C"), 1);
  EXPECT_EQ(s.CurrentPath(), "A\\B\\C");
  s.OpenSection("A\\B");
  // A is opened in its own right, so that the step up from A\B has a section to land on.
  s.OpenSection("A");
  s.OpenSection("A\\B");
  EXPECT_EQ(s.SelectSection(".."), 1);
  EXPECT_EQ(s.CurrentPath(), "A");
  EXPECT_EQ(s.SelectSection("a\\b"), 1);  // without case, the first spelling kept
  EXPECT_EQ(s.CurrentPath(), "A\\B");
}

TEST_F(ArcStoreTest, KeysFoldCaseAndTheHistoryKeepsEveryPut) {
  CArcStore s;
  s.OpenSection("S");
  s.WriteString("Key", "1");
  // The second spelling finds the same item: the value is replaced and the first spelling stays,
  // while the history holds both puts.
  s.WriteString("KEY", "2");
  ASSERT_EQ(s.Current()->ItemCount(), 1u);
  EXPECT_EQ(s.Current()->KeyAt(0), "Key");
  EXPECT_EQ(s.Current()->ValueAt(0), "2");
  EXPECT_EQ(s.Current()->HistoryCount(), 2u);
  std::string k, v;
  // The filter is a list of names parted by '|' and matched without case. The oldest entry comes
  // first, so this gives "Key" with "1", not the current value "2".
  EXPECT_EQ(s.GetNextHistoryItem(&k, &v, "other|key"), 1);
  EXPECT_EQ(k + v, "Key1");
  EXPECT_EQ(s.GetNextHistoryItem(&k, &v, "other"), 0);

  s.WriteString("h", "#x");
  // The store holds the escaped form, since a leading '#' marks a binary item. 043 is the octal
  // code of '#', and ReadString turns it back.
  EXPECT_EQ(s.Current()->ValueAt(1), "\\043x");
  std::string text;
  EXPECT_EQ(s.ReadString("h", &text), 1);
  EXPECT_EQ(text, "#x");
  EXPECT_NE(Archive(s).find("h=\\043x\r\n"), std::string::npos);
  // A raw '#' would pose as a binary item without a block.
  EXPECT_EQ(s.WriteRaw("r", "#12;1"), 0);

  std::int32_t n = 5;
  s.WriteString("bad", "12a");
  // One character after the digits makes the whole read fail, and a failed read leaves the
  // caller's variable as it was, hence the 5 below.
  EXPECT_EQ(s.ReadLong("bad", &n), 0);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(s.ReadLong("missing", &n), 0);
  s.WriteLong("l", -7);
  EXPECT_EQ(s.ReadLong("l", &n), 1);
  EXPECT_EQ(n, -7);
  std::int16_t sh = 0;
  s.WriteLong("big", 40000);
  // 40000 is over 32767, the largest 16-bit value; the read is refused rather than cut down.
  EXPECT_EQ(s.ReadShort("big", &sh), 0);
}

TEST_F(ArcStoreTest, TypedItemsRoundTrip) {
  CArcStore s;
  s.OpenSection("T");
  s.WriteDouble("d", 1.0 / 3);
  s.WriteFloatLong("fl", 2.5f, 9);
  s.WriteLongPair("lp", 3, -4);
  s.WriteColor("c", 0x00112233);
  plat::WINDOWPLACEMENT wp;
  wp.showCmd = 3;
  wp.rcNormalPosition = {1, 2, 300, 400};
  s.WritePlacementItem("p", wp);
  s.WriteTime("t", 1104580800);  // a time the store form keeps to the second
  double d = 0;
  float f = 0;
  std::int32_t a = 0, b = 0;
  COLORREF c = 0;
  plat::WINDOWPLACEMENT back;
  std::time_t t = 0;
  EXPECT_EQ(s.ReadDouble("d", &d), 1);
  // Compared without a tolerance: the stored text must carry enough digits to give back the same
  // double.
  EXPECT_EQ(d, 1.0 / 3);
  EXPECT_EQ(s.ReadFloatLong("fl", &f, &a), 1);
  EXPECT_EQ(f, 2.5f);
  EXPECT_EQ(a, 9);
  EXPECT_EQ(s.ReadLongPair("lp", &a, &b), 1);
  // Checks both halves at once: 3 * 10 + (-4) = 26.
  EXPECT_EQ(a * 10 + b, 26);
  EXPECT_EQ(s.ReadColor("c", &c), 1);
  EXPECT_EQ(c, 0x00112233u);
  EXPECT_EQ(s.ReadPlacementItem("p", &back), 1);
  // 44 bytes is the size of the Win32 structure: three 4-byte fields, two points of 8 bytes and a
  // rectangle of 16.
  EXPECT_EQ(back.length, 44u);
  EXPECT_EQ(back.showCmd, 3u);
  EXPECT_EQ(back.rcNormalPosition.bottom, 400);
  EXPECT_EQ(s.ReadTime("t", &t), 1);
  EXPECT_EQ(t, 1104580800);
}

TEST_F(ArcStoreTest, SectionsDeleteCopyAndStack) {
  CArcStore s;
  s.OpenSection("A");
  s.WriteString("a", "1");
  s.OpenSection("A\\B");
  s.WriteString("b", "2");
  // AB shares its first letter with A but is no subsection of it. Deleting A with its subsections
  // takes A and A\B and must leave AB, which is the one section counted below.
  s.OpenSection("AB");
  s.OpenSection("A\\B");
  EXPECT_EQ(s.DeleteSection("A", 1), 1);
  EXPECT_EQ(s.SectionCount(), 1u);
  EXPECT_EQ(s.Current(), nullptr);  // the current section was among them
  EXPECT_EQ(s.CurrentPath(), "");
  EXPECT_EQ(s.DeleteSection("A", 1), 0);

  CArcStore src;
  src.OpenSection("X");
  src.WriteString("x", "1");
  src.OpenSection("X\\Y");
  std::uint8_t bytes[3] = {1, 2, 3};
  src.WriteBinary("bin", bytes, 3);
  CArcStore dst;
  dst.OpenSection("Keep");
  // The subsections move along under the new name: X\Y arrives as Z\Y. The section dst held before
  // does not stand in the way.
  EXPECT_EQ(dst.CopySection("Z", src, "X", 1), 1);
  EXPECT_EQ(dst.SelectSection("Z\\Y"), 1);
  std::uint32_t n = 0;
  // Without a buffer the call still delivers the length.
  EXPECT_EQ(dst.ReadBinary("bin", nullptr, &n), 1);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(dst.PushSection(), 1);
  dst.SelectSection("Z");
  // Brings Z\Y back as the current section, which the pack and unpack checks below rely on. The
  // stack is then empty, so another pop answers 0.
  EXPECT_EQ(dst.PopSection(), 1);
  EXPECT_EQ(dst.PopSection(), 0);

  dst.PackAll();
  // Packed items are not counted until UnpackAll brings them back.
  EXPECT_EQ(dst.Current()->ItemCount(), 0u);
  dst.UnpackAll();
  EXPECT_EQ(dst.ReadBinary("bin", nullptr, &n), 1);
}

TEST_F(ArcStoreTest, BinaryItemsUpToEveryBlockHeld) {
  CArcStore s;
  s.OpenSection("B");
  // 262144 bytes (256 KB) is the largest block WriteBinary takes; one byte more is refused, and so
  // is an empty block.
  std::vector<std::uint8_t> big(262144, 0xAB);
  EXPECT_EQ(s.WriteBinary("big", big.data(), 262144), 1);
  EXPECT_EQ(s.WriteBinary("huge", big.data(), 262145), 0);
  EXPECT_EQ(s.WriteBinary("none", big.data(), 0), 0);
  std::uint32_t n = 0;
  EXPECT_EQ(s.ReadBinary("big", nullptr, &n), 1);  // the getters take every block held
  EXPECT_EQ(n, 262144u);
  std::uint8_t part[4] = {0};
  // 262140 + 4 ends exactly at the block's end. From 262141 the part would reach one byte past it
  // and is refused whole, as are a negative offset and a length of 0.
  EXPECT_EQ(s.ReadBinaryPart("big", part, 262140, 4), 1);
  EXPECT_EQ(s.ReadBinaryPart("big", part, 262141, 4), 0);
  EXPECT_EQ(s.ReadBinaryPart("big", part, -1, 4), 0);
  EXPECT_EQ(s.ReadBinaryPart("big", part, 0, 0), 0);
}

TEST_F(ArcStoreTest, ArchiveLayout) {
  CArcStore s;
  s.OpenSection("Sec");
  // 64 characters still fit on one line, while the 65 of the next item are split. That item's own
  // line then gives the number of pieces ("$2"), and the pieces follow as "$1" and "$2".
  s.WriteString("k", std::string(64, 'a'));
  s.WriteString("long", std::string(64, 'b') + "c");
  std::vector<std::uint8_t> bytes(40);
  for (int i = 0; i < 40; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  s.WriteBinary("bin", bytes.data(), 40);
  const std::string text = Archive(s);
  const std::string header =
      "[VqArcHdr]\r\nFileType=unknown\r\nFileVersion=1\r\nToolVersion=unknown\r\nFileName=t.arc\r\n";
  EXPECT_EQ(text.substr(0, header.size()), header);
  EXPECT_NE(text.find("\r\nCheckSum=0\r\nDataCrypt=0\r\n\r\n[Sec]\r\n"), std::string::npos);
  // The 40 bytes take two data lines of 32 and 8 bytes. Their keys end in the offset in
  // hexadecimal, so the second is 0020, which is 32.
  std::string hex32, hex8;
  for (int i = 0; i < 32; ++i) hex32 += Format("%02X", i);
  for (int i = 32; i < 40; ++i) hex8 += Format("%02X", i);
  EXPECT_EQ(Body(text), "[Sec]\r\nk=" + std::string(64, 'a') + "\r\nlong=$2\r\nlong$1=" + std::string(64, 'b') +
                            "\r\nlong$2=c\r\nbin=#40;32\r\nbin#0000=" + hex32 + "\r\nbin#0020=" + hex8 + "\r\n\r\n");
  // Holds the checksum function to one fixed value, so a changed algorithm shows here even where
  // writer and reader still agree with each other.
  EXPECT_EQ(ArcCrc("abc", 3), 0xA6FFBCB0u);
}

TEST_F(ArcStoreTest, ArchiveRoundTripInBothEscapeModes) {
  for (bool escape : {false, true}) {
    SCOPED_TRACE(escape);
    CArcStore s;
    s.EscapeValues = escape;
    s.CheckSumOn = true;
    s.OpenSection("Values");
    // Values that look like the archive's own marks ('$', '#', backslash escapes), blanks at the
    // edges that a line reader could lose, and long values whose cut after 64 characters falls on
    // a backslash or a blank. In "blank64" the last piece is a single blank.
    const std::vector<std::pair<std::string, std::string>> items = {
        {"dollar", "$1"},
        {"slash", "a\\040b\\c"},
        {"path", "C:\\temp\\new"},
        {"edges", "  both  "},
        {"hash", "#x"},
        {"escapedHash", "\\#x"},
        {"empty", ""},
        {"long", " " + std::string(100, 'x') + " "},
        {"longSlash", std::string(63, 'p') + "\\" + std::string(30, '\\') + " "},
        {"trail", "x "},
        {"longDollar", "$" + std::string(70, 'd')},
        {"blank64", std::string(63, 'q') + " " + std::string(64, 'r') + " "}};
    for (const auto& [k, v] : items) {
      // A value with the text "\040" is put only when escaping is on. The read-back loop below
      // skips by the same condition, and the two must stay alike.
      if (!escape && v.find("\\040") != std::string::npos) continue;
      s.WriteString(k, v);
    }
    // Line ends would break the archive's line structure if written as they are, so this value is
    // put only with escaping on.
    if (escape) s.WriteString("ctl", "line\r\nbreak\x7f\xc3\xa4");
    std::vector<std::uint8_t> big(262144);
    // 7 is odd, so the pattern runs through all 256 byte values before it repeats, and the block
    // holds zeros and line-end bytes too.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
    s.WriteBinary("big", big.data(), static_cast<std::uint32_t>(big.size()));
    s.OpenSection("Values\\Sub");
    s.WriteLong("n", 1);

    // Each store read back is saved and read again: every cycle gives the
    // values as they were put.
    CArcStore read[2];
    // The first cycle writes s, the second writes what the first one read. The stores in read
    // outlive the inner loop, so the pointer stays valid.
    CArcStore* from = &s;
    for (int cycle = 0; cycle < 2; ++cycle) {
      SCOPED_TRACE(cycle);
      const std::string name = cycle == 0 ? "a.arc" : "b.arc";
      ASSERT_EQ(from->WriteArchive(File(name.c_str()).c_str(), 0), 1);
      CArcStore& r = read[cycle];
      r.EscapeValues = escape;
      r.CheckSumOn = true;
      ASSERT_EQ(r.ReadArchive(File(name.c_str()).c_str()), 1);
      EXPECT_FALSE(r.CheckSumError);
      // The reader takes the name without its directory.
      EXPECT_EQ(r.FileName, name);
      ASSERT_EQ(r.SelectSection("Values"), 1);
      for (const auto& [k, v] : items) {
        if (!escape && v.find("\\040") != std::string::npos) continue;
        std::string got;
        EXPECT_EQ(r.ReadString(k, &got), 1) << k;
        EXPECT_EQ(got, v) << k;
      }
      if (escape) {
        std::string got;
        r.ReadString("ctl", &got);
        EXPECT_EQ(got, "line\r\nbreak\x7f\xc3\xa4");
      }
      std::uint32_t n = 0;
      const std::uint8_t* data = nullptr;
      ASSERT_EQ(r.GetBinaryRef("big", &data, &n), 1);
      EXPECT_EQ(n, big.size());
      EXPECT_EQ(std::memcmp(data, big.data(), big.size()), 0);
      EXPECT_EQ(r.SelectSection("Values\\Sub"), 1);
      from = &r;
    }
  }
}

// Escaped values in an archive whose writer left '\' itself unescaped: a
// backslash that starts no escape stays, and a save and load keep the values.
TEST_F(ArcStoreTest, EscapedArchiveWithPlainBackslashesKeepsItsValues) {
  // In "dir" the "\t" of "\temp" is an escape and becomes a tab, while "\z" and the last backslash
  // start none and stay. "\101" is the octal code of 'A'. The first piece of "long" is 4 + 60 = 64
  // characters as written, though it decodes to 61.
  const std::string text =
      "[VqArcHdr]\r\nFileType=t\r\nDataCrypt=0\r\n\r\n[S]\r\ndir=C:\\temp\\zip\\\r\nhash=\\043x\r\n"
      "tab=a\\tb\\qc\r\nlong=$2\r\nlong$1=\\101" +
      std::string(60, 'x') + "\r\nlong$2=\\040y\\\\\r\n\r\n";
  const std::vector<std::pair<std::string, std::string>> values = {
      {"dir", "C:\temp\\zip\\"}, {"hash", "#x"}, {"tab", "a\tb\\qc"}, {"long", "A" + std::string(60, 'x') + " y\\"}};
  CArcStore first;
  first.EscapeValues = true;
  ASSERT_EQ(first.ParseArchiveText(text, false), 1);
  std::string again;
  ASSERT_TRUE(first.BuildArchiveText("t.arc", 0, &again));
  CArcStore second;
  second.EscapeValues = true;
  ASSERT_EQ(second.ParseArchiveText(again, false), 1);
  for (CArcStore* r : {&first, &second}) {
    ASSERT_EQ(r->SelectSection("S"), 1);
    for (const auto& [k, v] : values) {
      std::string got;
      EXPECT_EQ(r->ReadString(k, &got), 1) << k;
      EXPECT_EQ(got, v) << k;
    }
  }
}

TEST_F(ArcStoreTest, ScramblerIsAnInvolutionThatAvoidsLineBytes) {
  // The 253 byte values a line can hold: 1 to 255 without line feed (10) and carriage return (13).
  std::string all;
  for (int b = 1; b < 256; ++b)
    if (b != 10 && b != 13) all += static_cast<char>(b);
  std::string once = all;
  ScrambleLine(once);
  EXPECT_EQ(once.size(), all.size());
  EXPECT_NE(once, all);
  // A scrambled character must not turn into a zero or a line end, or the reader would split the
  // line at the wrong place.
  for (char c : once) EXPECT_TRUE(c != 0 && c != 10 && c != 13);
  ScrambleLine(once);
  EXPECT_EQ(once, all);
  std::string empty;
  ScrambleLine(empty);
  EXPECT_EQ(empty, "");

  CArcStore s;
  s.DataCrypt = 1;
  s.OpenSection("Secret");
  s.WriteString("k", "value");
  const std::string text = Archive(s);
  EXPECT_EQ(text.find("value"), std::string::npos);
  CArcStore r;
  // The reading store does not set DataCrypt itself; the header of the archive tells it that the
  // lines are scrambled.
  ASSERT_EQ(r.ParseArchiveText(text, false), 1);
  r.SelectSection("Secret");
  std::string v;
  r.ReadString("k", &v);
  EXPECT_EQ(v, "value");
}

TEST_F(ArcStoreTest, WriterRefusesWhatItsReaderCouldNotReadBack) {
  // '=', '$' and '#' part a key from what follows it on the line, and '[' and ';' have a meaning
  // at a line's start. The last value is 31937 characters long and would need 500 pieces, one over
  // the 499 allowed.
  const std::vector<std::pair<std::string, std::string>> refused = {{"a=b", "v"},
                                                                    {"a$b", "v"},
                                                                    {"a#b", "v"},
                                                                    {" a", "v"},
                                                                    {"a ", "v"},
                                                                    {"[a", "v"},
                                                                    {";a", "v"},
                                                                    {"a\tb", "v"},
                                                                    {"k", "line\nbreak"},
                                                                    {"k", "a\\040b"},
                                                                    {"k", std::string(499 * 64 + 1, 'x')}};
  // An existing file is the target, so that the check after the loop shows a refused write leaves
  // its content alone.
  ASSERT_TRUE(plat::WriteFileAtomic(File("old.arc"), "old", false));
  for (const auto& [k, v] : refused) {
    CArcStore s;
    s.OpenSection("S");
    s.WriteString(k, v);
    EXPECT_EQ(s.WriteArchive(File("old.arc").c_str(), 0), 0) << k;
  }
  std::string kept;
  ASSERT_TRUE(plat::ReadWholeFile(File("old.arc"), &kept, 100));
  EXPECT_EQ(kept, "old");
  CArcStore s;
  s.OpenSection("S");
  // Exactly 499 full pieces, the longest value the writer takes.
  s.WriteString("k", std::string(499 * 64, 'x'));
  EXPECT_EQ(s.WriteArchive(File("ok.arc").c_str(), 0), 1);
}

// Every line the writer writes is one its reader takes: a section line or
// item line of 65536 bytes reads back, one byte more refuses the archive.
TEST_F(ArcStoreTest, WriterHoldsEveryLineToTheReadersLimit) {
  struct Case {
    const char* name;
    std::size_t pathLength, keyLength, valueLength;
    int written;
  };
  // The lengths add up to the limit of 65536: 65534 + 2 brackets for the section line, 65534 + 1 +
  // 1 for the item line, 65469 + 3 + 64 for the piece line. A value of 65 characters is the
  // shortest that is split. The two cases of 70000 lie well past the limit.
  const Case cases[] = {
      {"section line at the limit", 65534, 1, 1, 1},  // "[" path "]"
      {"section line one past", 65535, 1, 1, 0},
      {"item line at the limit", 1, 65534, 1, 1},  // key "=" value
      {"item line one past", 1, 65535, 1, 0},
      {"piece line at the limit", 1, 65469, 65, 1},  // key "$2=" 64 characters
      {"piece line one past", 1, 65470, 65, 0},
      {"section path of 70000", 70000, 1, 1, 0},
      {"key of 70000", 1, 70000, 1, 0},
  };
  ASSERT_TRUE(plat::WriteFileAtomic(File("old.arc"), "old", false));
  for (const Case& c : cases) {
    CArcStore s;
    s.OpenSection(std::string(c.pathLength, 'p'));
    s.WriteString(std::string(c.keyLength, 'k'), std::string(c.valueLength, 'v'));
    // Cases that must be refused aim at old.arc, whose content is compared after the loop; the
    // others write new.arc anew.
    const std::string file = File(c.written ? "new.arc" : "old.arc");
    ASSERT_EQ(s.WriteArchive(file.c_str(), 0), c.written) << c.name;
    if (!c.written) continue;
    CArcStore r;
    ASSERT_EQ(r.ReadArchive(file.c_str()), 1) << c.name;
    ASSERT_EQ(r.SelectSection(std::string(c.pathLength, 'p')), 1) << c.name;
    std::string v;
    EXPECT_EQ(r.ReadString(std::string(c.keyLength, 'k'), &v), 1) << c.name;
    EXPECT_EQ(v, std::string(c.valueLength, 'v')) << c.name;
  }
  std::string kept;
  ASSERT_TRUE(plat::ReadWholeFile(File("old.arc"), &kept, 100));
  EXPECT_EQ(kept, "old");
  // A block larger than any archive holds (put past WriteBinary's limit).
  CArcStore s;
  s.OpenSection("S");
  std::vector<std::uint8_t> big(kMaxBinaryBlock + 1);
  ASSERT_EQ(s.Current()->PutBinary("b", big.data(), static_cast<std::uint32_t>(big.size())), 1);
  EXPECT_EQ(s.WriteArchive(File("old.arc").c_str(), 0), 0);
}

TEST_F(ArcStoreTest, BadArchivesLeaveTheStoreAsItWas) {
  CArcStore good;
  good.OpenSection("S");
  // 70 characters give two pieces and 40 bytes give two data lines, so the archive contains the
  // lines that the cases below change.
  good.WriteString("k", std::string(70, 'v'));
  std::uint8_t bytes[40] = {0};
  good.WriteBinary("bin", bytes, 40);
  const std::string text = Archive(good);
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string t = text;
    std::size_t at = t.find(from);
    // A pattern that is not found would hand back the good archive and test nothing, so it is
    // reported by name.
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? t : t.replace(at, from.size(), to);
  };
  // Each case spoils one thing in the good archive. Among the limits, 500 pieces is one over the
  // most allowed, 2097153 is one over 2 MB, and the line of more than 70000 characters is past
  // 65536. In "odd hex" the last data line keeps 15 digits where its 8 bytes need 16.
  const std::vector<std::pair<const char*, std::string>> bad = {
      {"magic", replace("[VqArcHdr]", "[VqArcHdx]")},
      {"no DataCrypt", replace("DataCrypt=0", "Data=0")},
      {"500 pieces", replace("k=$2", "k=$500")},
      {"0 pieces", replace("k=$2", "k=$0")},
      {"wrong piece key", replace("k$2=", "j$2=")},
      {"wrong data key", replace("bin#0020=", "bim#0020=")},
      {"non-hex", replace("bin#0020=00", "bin#0020=0G")},
      {"odd hex", replace("bin#0020=0000000000000000", "bin#0020=000000000000000")},
      {"missing line", text.substr(0, text.find("bin#0020="))},
      {"offset past the block", replace("bin#0020=", "bin#0021=")},
      {"length 0", replace("bin=#40;32", "bin=#0;32")},
      {"length too big", replace("bin=#40;32", "bin=#2097153;32")},
      {"no block number", replace("bin=#40;32", "bin=#40;x")},
      {"long line", replace("[S]", "[S]\r\nx=" + std::string(70000, 'y'))},
  };
  for (const auto& [name, t] : bad) {
    // A store with content of its own shows that a failed parse neither replaces the sections nor
    // moves the current one.
    CArcStore s;
    s.OpenSection("Mine");
    s.WriteString("mine", "1");
    EXPECT_EQ(s.ParseArchiveText(t, false), 0) << name;
    EXPECT_EQ(s.CurrentPath(), "Mine") << name;
    std::string v;
    EXPECT_EQ(s.ReadString("mine", &v), 1) << name;
  }
  CArcStore s;
  EXPECT_EQ(s.ReadArchive(File("missing.arc").c_str()), 0);
  ASSERT_EQ(s.ParseArchiveText(text, false), 1);
  // A successful parse leaves no section selected, so a caller has to select one before it reads
  // items.
  EXPECT_EQ(s.Current(), nullptr);
  EXPECT_EQ(s.ParseArchiveText(text, true), 0);  // not a clipboard archive
}

TEST_F(ArcStoreTest, ChecksumIgnoresKeysAndFlagsAChangedArchive) {
  CArcStore a, b;
  a.OpenSection("S");
  a.WriteString("k1", "v");
  b.OpenSection("S");
  b.WriteString("other", "v");
  // The two stores differ in the key alone. Equal sums mean that a renamed key goes unnoticed by
  // the checksum, whereas the changed value below is caught.
  EXPECT_EQ(a.ComputeCheckSum(), b.ComputeCheckSum());
  a.CheckSumOn = true;
  std::string text = Archive(a);
  text.replace(text.find("k1=v"), 4, "k1=w");
  CArcStore r;
  r.CheckSumOn = true;
  // A wrong checksum does not refuse the archive: the parse answers 1 and the store is filled. The
  // caller learns of it from CheckSumError alone.
  ASSERT_EQ(r.ParseArchiveText(text, false), 1);
  EXPECT_TRUE(r.CheckSumError);
}

TEST_F(ArcStoreTest, ClipboardArchive) {
  CArcStore s;
  s.FileType = "Scheme";
  s.OpenSection("S");
  s.WriteString("k", "v");
  // A null file name means the clipboard, for writing and for reading.
  ASSERT_EQ(s.WriteArchive(nullptr, 0), 1);
  std::string date;
  // The file type is compared without case and the archive's date is handed out; another type
  // answers 0.
  EXPECT_EQ(s.PeekClipboardArchive("scheme", &date), 1);
  EXPECT_EQ(date, s.FileDate);
  EXPECT_EQ(s.PeekClipboardArchive("Other", nullptr), 0);
  CArcStore r;
  ASSERT_EQ(r.ReadArchive(nullptr), 1);
  EXPECT_EQ(r.FileType, "Scheme");
  // Ordinary text on the clipboard is no archive. Peeking and reading both answer 0, and r keeps
  // the file type from its earlier read.
  QGuiApplication::clipboard()->setText("plain");
  EXPECT_EQ(r.PeekClipboardArchive(nullptr, nullptr), 0);
  EXPECT_EQ(r.ReadArchive(nullptr), 0);
  EXPECT_EQ(r.FileType, "Scheme");
}

// Values are bytes: one that is no UTF-8 comes back from the clipboard as
// it went, in both escape modes.
TEST_F(ArcStoreTest, ClipboardArchiveKeepsBytesThatAreNoUtf8) {
  for (const bool escape : {false, true}) {
    CArcStore s;
    s.EscapeValues = escape;
    // The byte 0xFC is a letter in Latin-1 but does not occur in valid UTF-8. It is placed in the
    // section name and in the value, since both cross the clipboard.
    s.OpenSection("K\xFChler");
    s.WriteString("Name", "K\xFChlen");
    ASSERT_EQ(s.WriteArchive(nullptr, 0), 1);
    CArcStore r;
    r.EscapeValues = escape;
    ASSERT_EQ(r.ReadArchive(nullptr), 1);
    ASSERT_EQ(r.SelectSection("K\xFChler"), 1) << escape;
    std::string v;
    ASSERT_EQ(r.ReadString("Name", &v), 1);
    EXPECT_EQ(v, "K\xFChlen") << escape;
  }
}

TEST_F(ArcStoreTest, HistoryArchive) {
  CArcStore s;
  s.OpenSection("H");
  s.WriteString("k", "1");
  s.WriteString("k", "#2");
  // With the history on, both puts of the key are written in their order, not just the last value.
  // An octal escape has three digits, so "\0432" reads as '#' followed by "2".
  EXPECT_EQ(Body(Archive(s, 1)), "[H]\r\nk=1\r\nk=\\0432\r\n\r\n");
}
