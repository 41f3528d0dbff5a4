/*
 * Tests how settings and section trees travel between a CArcStore and the registry-like store, and
 * also the in-memory text file and the clipboard. The fixture gives the tests a registry key and
 * profile name, which together form the path Software\Norvik GmbH\EMU63 for the profile calls.
 * Trees are saved from one store and loaded into a fresh one, so values must really pass through
 * the registry. Where a save must be refused, the raw registry file is compared before and after.
 */
#include <gtest/gtest.h>

#include "LinkTestSupport.h"
#include "platform/FileText.h"
#include "toolkit/AppProfile.h"
#include "toolkit/ArcStore.h"
#include "toolkit/StoreBackends.h"

using namespace toolkit;

namespace {

// Sets the key and the profile name after the base set-up, and offers two ways to look past the
// profile functions: by registry key and by file content.
class ProfileTest : public plattest::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    SetRegistryKey("Norvik GmbH");
    SetProfileName("EMU63");
  }
  // Opens the key without creating it, so the check itself cannot bring the key into being.
  static bool KeyExists(const std::string& path) {
    plat::HKEY k = 0;
    if (plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, path.c_str(), &k) != 0) return false;
    plat::RegCloseKey(k);
    return true;
  }
  // Reads the stored file directly, which shows partial writes that a load might skip. The file
  // name is the lower-case key path with the blank as %20 and the backslash as %5C.
  std::string RegistryFile() {
    std::string data;
    plat::ReadWholeFile(xdgConfig_ + "/emu63/registry/norvik%20gmbh%5Cemu63.reg", &data, 1u << 24);
    return data;
  }
};

}  // namespace

TEST_F(ProfileTest, ProfileEntriesLiveBelowTheApplicationsKey) {
  EXPECT_EQ(ProfileSectionPath("Win"), "Software\\Norvik GmbH\\EMU63\\Win");
  EXPECT_EQ(GetProfileString("Win", "x", "dflt"), "dflt");
  EXPECT_FALSE(KeyExists("Software\\Norvik GmbH\\EMU63\\Win"));  // reads create nothing
  EXPECT_EQ(WriteProfileString("Win", "x", "1"), 1);
  EXPECT_EQ(WriteProfileInt("Win", "n", -3), 1);
  EXPECT_EQ(GetProfileString("Win", "x", ""), "1");
  EXPECT_EQ(GetProfileInt("Win", "n", 0), -3);
  EXPECT_EQ(GetProfileInt("Win", "x", 9), 9);  // a string is no number entry
  // A colour keeps only its low 24 bits, so 0x12345678 reads as 0x345678. The default is cut the
  // same way: 0xFF0000FF becomes 0xFF.
  EXPECT_EQ(WriteProfileNumber("Win", "c", 0x12345678u), 1);
  EXPECT_EQ(ReadProfileColor("Win", "c", 0), 0x345678u);
  EXPECT_EQ(ReadProfileColor("Win", "none", 0xFF0000FFu), 0xFFu);
  // Clearing the registry key takes the profile its place, so every profile write, save and load
  // below must return 0.
  SetRegistryKey("");
  EXPECT_EQ(WriteProfileString("Win", "x", "2"), 0);
  CArcStore s;
  s.OpenSection("S");
  s.WriteString("k", "v");
  EXPECT_EQ(s.SaveToProfile(0, "Schemes"), 0);  // a failed write is no success
  EXPECT_EQ(s.LoadFromProfile(0, "Win"), 0);
}

TEST_F(ProfileTest, SaveAndLoadAChannelTree) {
  CArcStore s;
  // The dot, brackets, percent sign and leading # in these names and values must come back
  // unchanged; only the backslash separates levels.
  s.OpenSection("Channel.01\\Values\\Heater");
  s.WriteString("Gain [%]", "12.5");
  s.WriteString("#hash", "#v");
  std::uint8_t bin[2] = {1, 2};
  s.WriteBinary("bin", bin, 2);
  s.OpenSection("Channel.01\\Values\\Valve");
  s.WriteDouble("Travel", 60);
  ASSERT_EQ(s.SaveToProfile(plat::HKEY_CURRENT_USER, "Settings\\Kalvex\\S"), 1);
  const std::string path = "Software\\Norvik GmbH\\EMU63\\Settings\\Kalvex\\S\\Channel.01\\Values\\Heater";
  EXPECT_TRUE(KeyExists(path));
  std::string v;
  EXPECT_EQ(ReadRegString(plat::HKEY_CURRENT_USER, path.c_str(), "bin", v), 0);  // binary items stay out

  CArcStore r;
  ASSERT_EQ(r.LoadFromProfile(plat::HKEY_CURRENT_USER, "Settings\\Kalvex\\S"), 1);
  // Loading leaves the first top-level section current, not the deepest one.
  EXPECT_EQ(r.CurrentPath(), "Channel.01");
  // The leading dot makes the path relative to the current section, here Channel.01. The later
  // selection of the valve names the full path and works from anywhere.
  ASSERT_EQ(r.SelectSection(".\\Values\\Heater"), 1);
  EXPECT_EQ(r.ReadString("Gain [%]", &v), 1);
  EXPECT_EQ(v, "12.5");
  EXPECT_EQ(r.ReadString("#hash", &v), 1);
  EXPECT_EQ(v, "#v");
  double d = 0;
  ASSERT_EQ(r.SelectSection("Channel.01\\Values\\Valve"), 1);
  EXPECT_EQ(r.ReadDouble("Travel", &d), 1);
  EXPECT_EQ(d, 60);
}

// A tree loads as deep as the registry store holds keys: past 64 levels,
// and down to the store's last level, below which saving fails instead.
TEST_F(ProfileTest, TreesLoadAsDeepAsTheyWereSaved) {
  // "Software\Norvik GmbH\EMU63\Deep" takes four of the 512 levels.
  for (const std::size_t levels : {std::size_t{65}, plat::kRegMaxKeyDepth - 4}) {
    CArcStore s;
    std::string path = "L";
    // Counting starts at 1 because path already holds one L, so it ends with exactly levels parts.
    for (std::size_t i = 1; i < levels; ++i) path += "\\L";
    s.OpenSection(path);
    s.WriteString("k", "deepest");
    // A root of its own for each depth keeps the first tree from helping the second to load.
    const std::string root = "Deep" + std::to_string(levels);
    ASSERT_EQ(s.SaveToProfile(0, root), 1) << levels;
    CArcStore r;
    ASSERT_EQ(r.LoadFromProfile(0, root), 1) << levels;
    ASSERT_EQ(r.SelectSection(path), 1) << levels;
    std::string v;
    EXPECT_EQ(r.ReadString("k", &v), 1) << levels;
    EXPECT_EQ(v, "deepest");
  }
  // One level more, or many: refused, and the tree stored before stays as
  // it was, not cut at the store's last level.
  for (const std::size_t levels : {plat::kRegMaxKeyDepth - 3, std::size_t{600}}) {
    CArcStore before;
    before.OpenSection("L\\Old");
    before.WriteString("k", "old");
    ASSERT_EQ(before.SaveToProfile(0, "Over"), 1);
    const std::string file = RegistryFile();
    CArcStore tooDeep;
    tooDeep.OpenSection("L");
    // This item lies at a permitted depth. A save that wrote while it walked would leave it
    // behind, so its absence later shows that the depth is checked before the first write.
    tooDeep.WriteString("top", "new");
    std::string path = "L";
    for (std::size_t i = 1; i < levels; ++i) path += "\\L";
    tooDeep.OpenSection(path);
    tooDeep.WriteString("k", "v");
    EXPECT_EQ(tooDeep.SaveToProfile(0, "Over"), 0) << levels;
    EXPECT_EQ(RegistryFile(), file) << levels;
    CArcStore r;
    ASSERT_EQ(r.LoadFromProfile(0, "Over"), 1) << levels;
    EXPECT_EQ(r.SectionCount(), 2u) << levels;  // L and L\Old
    std::string v;
    // The load leaves L current, which is where "top" would have been stored.
    EXPECT_EQ(r.ReadString("top", &v), 0) << levels;
    ASSERT_EQ(r.SelectSection("L\\Old"), 1) << levels;
    EXPECT_EQ(r.ReadString("k", &v), 1) << levels;
    EXPECT_EQ(v, "old");
  }
}

TEST_F(ProfileTest, ItemNamesLoadAsLongAsTheyWereSaved) {
  // The longest name the load takes is saved and read back; one byte more is
  // refused before anything is written, so the tree stored before stays.
  CArcStore before;
  before.OpenSection("S");
  before.WriteString("k", "old");
  ASSERT_EQ(before.SaveToProfile(0, "Names"), 1);
  const std::string file = RegistryFile();
  // A length of 255 is one over the limit of 254, and 300 is well beyond it.
  for (const std::size_t length : {std::size_t{255}, std::size_t{300}}) {
    CArcStore tooLong;
    tooLong.OpenSection("S");
    // This valid item comes before the overlong one, so a save that stopped halfway would already
    // have replaced "old".
    tooLong.WriteString("k", "new");
    tooLong.WriteString(std::string(length, 'n'), "v");
    EXPECT_EQ(tooLong.SaveToProfile(0, "Names"), 0) << length;
    EXPECT_EQ(RegistryFile(), file) << length;
  }
  CArcStore longest;
  longest.OpenSection("S");
  longest.WriteString(std::string(254, 'n'), "v");
  ASSERT_EQ(longest.SaveToProfile(0, "Names"), 1);
  CArcStore r;
  ASSERT_EQ(r.LoadFromProfile(0, "Names"), 1);
  std::string v;
  EXPECT_EQ(r.ReadString(std::string(254, 'n'), &v), 1);
  EXPECT_EQ(v, "v");
  // The last save held no item k, yet it is still there: saving merges into the stored tree and
  // does not clear it first.
  EXPECT_EQ(r.ReadString("k", &v), 1);
  EXPECT_EQ(v, "old");
}

TEST_F(ProfileTest, SubkeysLoadBesideEachOtherAndTheFirstStaysCurrent) {
  ASSERT_EQ(WriteProfileString("Root\\A", "a", "1"), 1);
  ASSERT_EQ(WriteProfileString("Root\\A\\Deep", "d", "2"), 1);
  ASSERT_EQ(WriteProfileString("Root\\B", "b", "3"), 1);
  ASSERT_EQ(WriteProfileString("Root\\B", "empty", ""), 1);
  ASSERT_EQ(WriteProfileInt("Root\\B", "number", 4), 1);
  // The profile itself accepts a name of 255 bytes, which is how one gets into the tree that the
  // load then has to skip.
  ASSERT_EQ(WriteProfileString("Root\\B", std::string(255, 'n').c_str(), "long"), 1);
  ASSERT_EQ(WriteProfileString("Root", "top", "t"), 1);
  CArcStore s;
  // The load hangs the tree below the section that is open, so the subkeys of Root become children
  // of Here, and Root's own values become its items.
  s.OpenSection("Here");
  ASSERT_EQ(s.LoadFromProfile(0, "Root"), 1);
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < s.SectionCount(); ++i) paths.push_back(s.SectionPath(i));
  // Sections are listed depth first: A, then its child, then B. Code that walks them by index
  // depends on this order.
  EXPECT_EQ(paths, (std::vector<std::string>{"Here", "Here\\A", "Here\\A\\Deep", "Here\\B"}));
  EXPECT_EQ(s.CurrentPath(), "Here\\A");
  std::string v;
  ASSERT_EQ(s.SelectSection("Here"), 1);
  EXPECT_EQ(s.ReadString("top", &v), 1);
  ASSERT_EQ(s.SelectSection("Here\\B"), 1);
  // Only item b is left of the four values stored under B.
  EXPECT_EQ(s.Current()->ItemCount(), 1u);  // empty, number and overlong names skipped

  // With no section open, the subkeys become top-level sections instead.
  CArcStore top;
  ASSERT_EQ(top.LoadFromProfile(0, "Root"), 1);
  EXPECT_EQ(top.CurrentPath(), "A");
  EXPECT_EQ(top.SelectSection("B"), 1);
}

TEST_F(ProfileTest, MissingPathsCreateNothingAndDeletingATreeIsOneWrite) {
  CArcStore s;
  EXPECT_EQ(s.LoadFromProfile(0, "Missing\\Scheme"), 0);
  EXPECT_FALSE(KeyExists("Software\\Norvik GmbH\\EMU63\\Missing"));
  EXPECT_EQ(s.SectionCount(), 0u);

  ASSERT_EQ(WriteProfileString("Schemes\\One\\A\\B", "x", "1"), 1);
  ASSERT_EQ(WriteProfileString("Schemes\\Two", "x", "1"), 1);
  // Removes the key with its nested children and returns 1. The second call finds nothing to
  // delete and returns 0, while the neighbour Two is kept.
  EXPECT_EQ(DeleteRegTree(plat::HKEY_CURRENT_USER, "Software\\Norvik GmbH\\EMU63\\Schemes\\One"), 1);
  EXPECT_FALSE(KeyExists("Software\\Norvik GmbH\\EMU63\\Schemes\\One"));
  EXPECT_TRUE(KeyExists("Software\\Norvik GmbH\\EMU63\\Schemes\\Two"));
  EXPECT_EQ(DeleteRegTree(plat::HKEY_CURRENT_USER, "Software\\Norvik GmbH\\EMU63\\Schemes\\One"), 0);
  EXPECT_EQ(RegistryFile().find("One"), std::string::npos);
}

TEST_F(ProfileTest, RegistryHelpers) {
  const char* key = "Software\\Firm\\Tool\\Opt";
  // The stale text shows that a failed read clears the output string.
  std::string v = "stale";
  DWORD d = 0;
  EXPECT_EQ(ReadRegString(plat::HKEY_CURRENT_USER, key, "s", v), 0);
  EXPECT_EQ(v, "");
  EXPECT_EQ(WriteRegString(plat::HKEY_CURRENT_USER, key, "s", "text"), 1);
  EXPECT_EQ(WriteRegDword(plat::HKEY_CURRENT_USER, key, "d", 42), 1);
  EXPECT_EQ(ReadRegString(plat::HKEY_CURRENT_USER, key, "s", v), 1);
  EXPECT_EQ(v, "text");
  EXPECT_EQ(ReadRegDword(plat::HKEY_CURRENT_USER, key, "d", &d), 1);
  EXPECT_EQ(d, 42u);
  // An entry of the wrong type fails just as a missing one does.
  EXPECT_EQ(ReadRegDword(plat::HKEY_CURRENT_USER, key, "s", &d), 0);
  // The output pointer may be null, which turns the read into a test for the entry.
  EXPECT_EQ(ReadRegDword(plat::HKEY_CURRENT_USER, key, "d", nullptr), 1);
}

TEST(TextFileX, ReadsLinesAndWritesCrLf) {
  CTextFileX f;
  // Opened without a name, the text lives in a memory buffer that GetMemoryData returns.
  ASSERT_EQ(f.Open(nullptr, CTextFileX::modeCreate | CTextFileX::modeReadWrite | CTextFileX::typeText), 1);
  // WriteMemory adds bytes without moving the read position, so the first ReadString still begins
  // at "a".
  ASSERT_EQ(f.WriteMemory("a\r\nb", 4), 1);
  std::string line;
  EXPECT_EQ(f.ReadString(line), 1);
  EXPECT_EQ(line, "a");
  EXPECT_EQ(f.ReadString(line), 1);
  EXPECT_EQ(line, "b");
  EXPECT_EQ(f.ReadString(line), 0);
  // The line break arrives after "b" was read to the end, so it counts as a new, empty line.
  f.WriteMemory("\n", 1);
  EXPECT_EQ(f.ReadString(line), 1);
  EXPECT_EQ(line, "");
  EXPECT_EQ(f.ReadString(line), 0);
  f.SetLength(0);
  f.Seek(0, 0);
  // In text mode the formatted \n is stored as CR LF, which makes 3 bytes of "7\n".
  f.WriteFormat("%d\n", 7);
  EXPECT_EQ(*f.GetMemoryData(), "7\r\n");
  EXPECT_EQ(f.GetLength(), 3u);
}

TEST(ClipboardText, SetsAndGetsText) {
  CClipboardText clip;
  // The length 3 cuts off the line end. The reported size is 4 because it includes the terminating
  // zero.
  ASSERT_EQ(clip.SetText("abc\r\n", 3), 1);
  DWORD size = 0;
  const char* data = clip.GetData(&size);
  ASSERT_NE(data, nullptr);
  EXPECT_STREQ(data, "abc");
  EXPECT_EQ(size, 4u);
  clip.ReleaseData();
  // Bytes that are no UTF-8 come back as they were put.
  ASSERT_EQ(clip.SetText("K\xFChlen", 0), 1);
  data = clip.GetData(&size);
  ASSERT_NE(data, nullptr);
  // One byte less than size leaves the terminating zero out of the comparison.
  EXPECT_EQ(std::string(data, size - 1), "K\xFChlen");
  clip.ReleaseData();
  EXPECT_EQ(clip.Empty(), 1);
  EXPECT_EQ(clip.GetData(nullptr), nullptr);
}
