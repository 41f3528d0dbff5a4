#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "LinkTestSupport.h"
#include "platform/FileText.h"
#include "platform/KeptFile.h"
#include "platform/RegistryStore.h"

using namespace plat;
using plattest::Peer;

namespace {

// The processor time this thread has used.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

class RegistryStoreTest : public plattest::PlatformTest {
 protected:
  // The file of the root "Software\Norvik GmbH\EMU63".
  std::string RootFile(const char* root = "norvik%20gmbh%5Cemu63") const {
    return xdgConfig_ + "/emu63/registry/" + root + ".reg";
  }
  std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes(in ? static_cast<std::size_t>(in.tellg()) : 0, '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
  }
  void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  HKEY Create(const char* path) {
    HKEY k = 0;
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path, &k), 0) << path;
    return k;
  }
  void SetText(HKEY k, const char* name, const std::string& text) {
    EXPECT_EQ(RegSetValueEx(k, name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1)), 0) << name;
  }
  std::string Text(HKEY k, const char* name) {
    char buf[256];
    DWORD size = sizeof buf;
    DWORD type = 0;
    if (RegQueryValueEx(k, name, &type, buf, &size) != 0 || type != REG_SZ) return "<none>";
    return std::string(buf, size - 1);
  }
  std::vector<std::string> SubKeys(HKEY k) {
    std::vector<std::string> out;
    char name[256];
    for (DWORD i = 0;; ++i) {
      DWORD size = sizeof name;
      if (RegEnumKeyEx(k, i, name, &size) != 0) break;
      out.emplace_back(name, size);
    }
    return out;
  }
  std::vector<std::string> ValueNames(HKEY k) {
    std::vector<std::string> out;
    char name[256];
    for (DWORD i = 0;; ++i) {
      DWORD size = sizeof name;
      if (RegEnumValue(k, i, name, &size, nullptr, nullptr, nullptr) != 0) break;
      out.emplace_back(name, size);
    }
    return out;
  }
};

TEST_F(RegistryStoreTest, NamesKeepTheirCaseAndMayHoldAnyCharacterButBackslash) {
  HKEY k = Create("Software\\Norvik GmbH\\EMU63\\WindowSettings\\Plant/Dlg [1]: Größe");
  SetText(k, "Rect/Main", "10,20,300,400");
  DWORD number = 0xFEDCBA98;
  EXPECT_EQ(RegSetValueEx(k, "Flags", REG_DWORD, &number, 4), 0);
  RegCloseKey(k);

  HKEY again = 0;
  ASSERT_EQ(
      RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\norvik gmbh\\emu63\\windowsettings\\PLANT/DLG [1]: GRÖSSE", &again),
      ERROR_FILE_NOT_FOUND);  // ß has no capital fold here
  ASSERT_EQ(
      RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\norvik gmbh\\emu63\\windowsettings\\PLANT/DLG [1]: GRÖßE", &again), 0);
  EXPECT_EQ(Text(again, "rect/main"), "10,20,300,400");
  DWORD type = 0, size = 4, read = 0;
  EXPECT_EQ(RegQueryValueEx(again, "FLAGS", &type, &read, &size), 0);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(read, 0xFEDCBA98u);
  EXPECT_EQ(ValueNames(again), (std::vector<std::string>{"Rect/Main", "Flags"}));

  HKEY parent = 0;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Norvik GmbH\\EMU63\\WINDOWSETTINGS", &parent), 0);
  EXPECT_EQ(SubKeys(parent), std::vector<std::string>{"Plant/Dlg [1]: Größe"});
  // A second spelling on create finds the same key and keeps the first.
  HKEY same = Create("software\\norvik gmbh\\emu63\\windowsettings\\plant/dlg [1]: größe");
  SetText(same, "RECT/MAIN", "1,2,3,4");
  EXPECT_EQ(SubKeys(parent), std::vector<std::string>{"Plant/Dlg [1]: Größe"});
  EXPECT_EQ(ValueNames(again), (std::vector<std::string>{"Rect/Main", "Flags"}));
  EXPECT_EQ(Text(again, "Rect/Main"), "1,2,3,4");
  RegCloseKey(same);
  RegCloseKey(again);
  RegCloseKey(parent);
}

// Calls on keys of several roots in turn each reach their own root's file;
// spellings that differ in case only name the same root.
TEST_F(RegistryStoreTest, CallsOnSeveralRootsInTurnReachEachRootsFile) {
  struct Case {
    const char* key;
    const char* file;  // in the registry directory
    const char* text;
  };
  const Case cases[] = {
      {"Software\\Norvik GmbH\\EMU63\\A", "norvik%20gmbh%5Cemu63.reg", "first"},
      {"Software\\Norvik GmbH\\VL500\\A", "norvik%20gmbh%5Cvl500.reg", "second"},
      {"Software\\Other\\EMU63\\A", "other%5Cemu63.reg", "third"},
  };
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      HKEY k = Create(c.key);
      if (round == 0) SetText(k, "v", c.text);
      EXPECT_EQ(Text(k, "v"), c.text) << c.key;
      RegCloseKey(k);
      EXPECT_NE(ReadFile(xdgConfig_ + "/emu63/registry/" + c.file).find(c.text), std::string::npos) << c.file;
    }
  }
  HKEY k = 0;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\norvik gmbh\\vl500\\a", &k), 0);
  EXPECT_EQ(Text(k, "v"), "second");
  RegCloseKey(k);
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Norvik GmbH\\EMU63\\A", &k), 0);
  EXPECT_EQ(Text(k, "v"), "first");
  RegCloseKey(k);
}

TEST_F(RegistryStoreTest, EnumerationFollowsCreationAndDeleteTreeRemovesEverything) {
  HKEY schemes = Create("Software\\Norvik GmbH\\EMU63\\Schemes");
  for (const char* name : {"Zeta", "alpha", "Mid"}) {
    HKEY k = 0;
    ASSERT_EQ(RegCreateKeyEx(schemes, name, &k), 0);
    SetText(k, "Kp", "1.5");
    HKEY values = 0;
    ASSERT_EQ(RegCreateKeyEx(k, "Values\\Deep", &values), 0);
    SetText(values, "x", "y");
    RegCloseKey(values);
    RegCloseKey(k);
  }
  EXPECT_EQ(SubKeys(schemes), (std::vector<std::string>{"Zeta", "alpha", "Mid"}));

  EXPECT_EQ(RegDeleteTree(schemes, "ALPHA"), 0);
  EXPECT_EQ(SubKeys(schemes), (std::vector<std::string>{"Zeta", "Mid"}));
  EXPECT_EQ(RegDeleteTree(schemes, "alpha"), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  HKEY gone = 0;
  EXPECT_EQ(RegOpenKeyEx(schemes, "alpha\\Values", &gone), static_cast<LONG>(ERROR_FILE_NOT_FOUND));

  HKEY mid = 0;
  ASSERT_EQ(RegOpenKeyEx(schemes, "Mid", &mid), 0);
  EXPECT_EQ(RegDeleteTree(schemes, "Mid"), 0);
  // A handle of a deleted key reports it.
  EXPECT_EQ(Text(mid, "Kp"), "<none>");
  EXPECT_EQ(RegSetValueEx(mid, "Kp", REG_SZ, "2", 2), static_cast<LONG>(ERROR_KEY_DELETED));
  RegCloseKey(mid);

  EXPECT_EQ(RegDeleteTree(schemes, nullptr), 0);  // contents only
  EXPECT_TRUE(SubKeys(schemes).empty());
  HKEY still = 0;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Norvik GmbH\\EMU63\\Schemes", &still), 0);
  RegCloseKey(still);
  RegCloseKey(schemes);

  // The whole root goes with its file.
  HKEY company = 0;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Norvik GmbH", &company), 0);
  EXPECT_EQ(RegDeleteTree(company, "emu63"), 0);
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Norvik GmbH\\EMU63", &still),
            static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(RegDeleteTree(company, "EMU63"), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  RegCloseKey(company);
}

TEST_F(RegistryStoreTest, ValueQueriesFollowTheSizeRules) {
  HKEY k = Create("Software\\Local AppWizard-Generated Applications\\VL500\\Settings");
  SetText(k, "WindowPos.VL500 - #1.x", "120");
  DWORD size = 0, type = 0;
  EXPECT_EQ(RegQueryValueEx(k, "WindowPos.VL500 - #1.x", &type, nullptr, &size), 0);
  EXPECT_EQ(size, 4u);  // three characters and the zero
  char small[2];
  size = sizeof small;
  EXPECT_EQ(RegQueryValueEx(k, "WindowPos.VL500 - #1.x", &type, small, &size), static_cast<LONG>(ERROR_MORE_DATA));
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(RegQueryValueEx(k, "missing", &type, nullptr, &size), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(RegDeleteValue(k, "windowpos.vl500 - #1.X"), 0);
  EXPECT_EQ(Text(k, "WindowPos.VL500 - #1.x"), "<none>");
  DWORD n = 1;
  EXPECT_EQ(RegSetValueEx(k, "bad", 99, &n, 4), static_cast<LONG>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(RegSetValueEx(k, "bad\\name", REG_DWORD, &n, 4), static_cast<LONG>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(RegSetValueEx(k, "short", REG_DWORD, &n, 2), static_cast<LONG>(ERROR_INVALID_PARAMETER));
  // Names as long as the registry takes them: a value name up to 16,383
  // bytes (a window position under a title of 255 bytes needs 267), a key
  // name up to 255.
  struct NameCase {
    std::size_t length;
    bool value;
    bool taken;
  };
  for (const NameCase& c : {NameCase{267, true, true}, NameCase{16383, true, true}, NameCase{16384, true, false},
                            NameCase{255, false, true}, NameCase{256, false, false}}) {
    SCOPED_TRACE(c.length);
    const std::string name(c.length, c.value ? 'v' : 'k');
    if (c.value) {
      EXPECT_EQ(RegSetValueEx(k, name.c_str(), REG_DWORD, &n, 4) == 0, c.taken);
      DWORD got = 0, gotSize = 4;
      EXPECT_EQ(RegQueryValueEx(k, name.c_str(), &type, &got, &gotSize) == 0, c.taken);
    } else {
      HKEY sub = 0;
      EXPECT_EQ(RegCreateKeyEx(k, name.c_str(), &sub) == 0, c.taken);
      RegCloseKey(sub);
    }
    EXPECT_EQ(ReadFile(RootFile("local%20appwizard-generated%20applications%5Cvl500")).find(name) != std::string::npos,
              c.taken);
  }
  // A text with a line break and blanks survives the file.
  SetText(k, "multi", "line one\nline two %41");
  HKEY other = 0;
  ASSERT_EQ(
      RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Local AppWizard-Generated Applications\\VL500\\Settings", &other), 0);
  EXPECT_EQ(Text(other, "multi"), "line one\nline two %41");
  RegCloseKey(other);
  RegCloseKey(k);
  EXPECT_EQ(RegCloseKey(k), static_cast<LONG>(ERROR_INVALID_HANDLE));
  HKEY bad = 0;
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\A\\\\B", &bad), static_cast<LONG>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "System\\A\\B", &bad), static_cast<LONG>(ERROR_INVALID_PARAMETER));
}

std::string Levels(std::size_t n) {
  std::string path = "Software\\Norvik GmbH\\EMU63";
  for (std::size_t i = 3; i < n; ++i) path += "\\k";
  return path;
}

TEST_F(RegistryStoreTest, KeysNestAtMost512Levels) {
  HKEY deepest = Create(Levels(512).c_str());
  SetText(deepest, "v", "at the bottom");
  const std::string before = ReadFile(RootFile());
  HKEY k = 0;
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, Levels(513).c_str(), &k), static_cast<LONG>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(RegCreateKeyEx(deepest, "one\\more", &k), static_cast<LONG>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, Levels(9000).c_str(), &k), static_cast<LONG>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(k, 0u);
  EXPECT_EQ(ReadFile(RootFile()), before);
  HKEY again = 0;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, Levels(512).c_str(), &again), 0);
  EXPECT_EQ(Text(again, "v"), "at the bottom");
  RegCloseKey(again);
  RegCloseKey(deepest);
}

// Files a root may hold that cannot be read as a whole. None of them is
// ever replaced: every call on the root fails and the file stays as it was.
TEST_F(RegistryStoreTest, UnreadableRootFilesAreNeverReplaced) {
  auto chain = [](std::size_t levels) {
    std::string path = "a";
    path.reserve(2 * levels);
    for (std::size_t i = 1; i < levels; ++i) path += "\\a";
    return "EMU63REG 1\nK :\nS :kept :yes\nK :" + path + "\n";
  };
  struct FileCase {
    const char* what;
    std::string bytes;
  };
  const FileCase cases[] = {
      {"30,000 levels", chain(30000)},
      {"1,000,000 levels", chain(1000000)},
      {"one level too deep", chain(510)},
      {"no first line", "K :\nS :kept :yes\n"},
      {"another first line", "EMU63REG 2\nK :\nS :kept :yes\n"},
      {"empty", ""},
      {"larger than 64 MiB", "EMU63REG 1\nK :\nS :kept :" + std::string((64u << 20) - 16, 'x') + "\n"},
  };
  HKEY handle = Create("Software\\Norvik GmbH\\EMU63\\Schemes");
  for (const FileCase& c : cases) {
    WriteFile(RootFile(), c.bytes);
    HKEY k = 0;
    const LONG corrupt = static_cast<LONG>(ERROR_REGISTRY_CORRUPT);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Norvik GmbH\\EMU63", &k), corrupt) << c.what;
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Norvik GmbH\\EMU63\\New", &k), corrupt) << c.what;
    EXPECT_EQ(RegSetValueEx(handle, "Kp", REG_SZ, "2", 2), corrupt) << c.what;
    EXPECT_EQ(RegDeleteValue(handle, "kept"), corrupt) << c.what;
    EXPECT_EQ(RegDeleteTree(handle, nullptr), corrupt) << c.what;
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(handle, "kept", nullptr, nullptr, &size), corrupt) << c.what;
    EXPECT_NE(std::string(GetLastErrorText()).find("norvik%20gmbh%5Cemu63.reg"), std::string::npos) << c.what;
    EXPECT_TRUE(ReadFile(RootFile()) == c.bytes) << c.what;
    // Inside a batch the same: refused, and the batch's end writes nothing.
    ASSERT_EQ(RegBeginBatch(), 0);
    EXPECT_EQ(RegSetValueEx(handle, "Kp", REG_SZ, "2", 2), corrupt) << c.what;
    EXPECT_EQ(RegQueryValueEx(handle, "kept", nullptr, nullptr, &size), corrupt) << c.what;
    EXPECT_EQ(RegEndBatch(), 0) << c.what;
    EXPECT_TRUE(ReadFile(RootFile()) == c.bytes) << c.what;
  }
  // The way out: deleting the whole root removes the file.
  HKEY company = 0;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Norvik GmbH", &company), 0);
  EXPECT_EQ(RegDeleteTree(company, "EMU63"), 0);
  RegCloseKey(company);
  RegCloseKey(handle);
  handle = Create("Software\\Norvik GmbH\\EMU63\\Schemes");
  SetText(handle, "Kp", "2");
  EXPECT_EQ(Text(handle, "Kp"), "2");
  RegCloseKey(handle);
}

// The file as the store writes it: every key on a line of its own with its
// path, parents first and siblings in the order of their creation, each
// followed by its values; bytes below 0x21, '%' and 0x7F of names and texts
// as %XX.
TEST_F(RegistryStoreTest, TheFileListsKeysParentsFirstWithTheirValues) {
  HKEY root = Create("Software\\Norvik GmbH\\EMU63");
  SetText(root, "v", "1");
  HKEY a = Create("Software\\Norvik GmbH\\EMU63\\A");
  SetText(a, "x y", " %\x7F");
  HKEY c = Create("Software\\Norvik GmbH\\EMU63\\A\\B C\\C");
  const DWORD n = 42;
  EXPECT_EQ(RegSetValueEx(c, "n", REG_DWORD, &n, 4), 0);
  for (const char* path : {"Software\\Norvik GmbH\\EMU63\\A\\D", "Software\\Norvik GmbH\\EMU63\\E"})
    RegCloseKey(Create(path));
  SetText(a, "later", "2");
  EXPECT_EQ(ReadFile(RootFile()),
            "EMU63REG 1\nK :\nS :v :1\nK :A\nS :x%20y :%20%25%7F\nS :later :2\nK :A\\B%20C\nK :A\\B%20C\\C\nD :n "
            "42\nK :A\\D\nK :E\n");
  for (HKEY k : {root, a, c}) RegCloseKey(k);
}

// A damaged line costs its entry only; what is read is saved so that it
// reads back the same.
TEST_F(RegistryStoreTest, DamagedLinesCostTheirEntryOnly) {
  HKEY root = Create("Software\\Norvik GmbH\\EMU63");
  const char file[] =
      "EMU63REG 1\nK :\nS :zero :10,20\0\0\nS :kept :a%0Ab\nS :bad :%0\nD :n 12x\n"
      "K :Sub\0Key\nS :lost :x\nK :Sub\nD :n 42\n";
  WriteFile(RootFile(), std::string(file, sizeof file - 1));
  EXPECT_EQ(ValueNames(root), std::vector<std::string>{"kept"});
  EXPECT_EQ(SubKeys(root), std::vector<std::string>{"Sub"});
  SetText(root, "new", "1");
  EXPECT_EQ(ValueNames(root), (std::vector<std::string>{"kept", "new"}));
  EXPECT_EQ(Text(root, "kept"), "a\nb");
  HKEY sub = 0;
  ASSERT_EQ(RegOpenKeyEx(root, "sub", &sub), 0);
  EXPECT_EQ(ValueNames(sub), std::vector<std::string>{"n"});
  RegCloseKey(sub);
  RegCloseKey(root);
}

// A change that would take the file past what the reader takes is refused
// and writes nothing; the profile keeps every key and value, and later
// changes that fit still work.
TEST_F(RegistryStoreTest, AWriteBeyondTheReadersBoundIsRefused) {
  constexpr std::size_t kBound = 64u << 20;
  // Written as the store writes it: root values, then the subkey.
  const std::string head = "EMU63REG 1\nK :\nS :big :";
  const std::string tail = "K :Schemes\nS :Kp :1.5\n";
  const std::size_t filler = kBound - head.size() - 1 - (6 + 100 + 1) - tail.size();
  HKEY root = Create("Software\\Norvik GmbH\\EMU63");
  WriteFile(RootFile(), head + std::string(filler, 'x') + "\n" + tail);
  const std::string fits(100, 'y');
  SetText(root, "v", fits);  // exactly the bound: written, and read again below
  const std::string full = ReadFile(RootFile());
  EXPECT_EQ(full.size(), kBound);
  const std::string over(101, 'y');
  EXPECT_EQ(RegSetValueEx(root, "v", REG_SZ, over.c_str(), static_cast<DWORD>(over.size() + 1)),
            static_cast<LONG>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_NE(std::string(GetLastErrorText()).find("64 MiB"), std::string::npos);
  EXPECT_TRUE(ReadFile(RootFile()) == full);
  // A batch whose changes take the file past the bound writes nothing at its end.
  ASSERT_EQ(RegBeginBatch(), 0);
  EXPECT_EQ(RegSetValueEx(root, "v", REG_SZ, over.c_str(), static_cast<DWORD>(over.size() + 1)), 0);
  EXPECT_EQ(RegEndBatch(), static_cast<LONG>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_TRUE(ReadFile(RootFile()) == full);

  // The profile's keys are all there, and a change that fits is made.
  HKEY schemes = 0;
  ASSERT_EQ(RegOpenKeyEx(root, "Schemes", &schemes), 0);
  SetText(schemes, "Kp", "2.5");
  EXPECT_EQ(Text(root, "v"), fits);
  RegCloseKey(schemes);
  RegCloseKey(root);
}

// A profile is parsed once and kept while its file stays the same: walking
// every level of a 509-level profile (a kilobyte of text) reads and parses
// it once, also right after the file was written.
TEST_F(RegistryStoreTest, AProfileIsParsedOnceWhileItsFileStaysTheSame) {
  std::string path;
  for (int level = 0; level < 509; ++level) path += level ? "\\a" : "a";
  std::filesystem::create_directories(xdgConfig_ + "/emu63/registry");
  WriteFile(RootFile(), "EMU63REG 1\nK :" + path + "\nS :deep :bottom\n");
  const long before = RegistryParseCount();
  const long reads = detail::KeptFile::ReadCount();
  HKEY k = 0;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Norvik GmbH\\EMU63", &k), 0);
  int levels = 0;
  for (;;) {
    std::vector<std::string> subkeys = SubKeys(k);
    EXPECT_TRUE(ValueNames(k).size() <= 1);
    if (subkeys.empty()) break;
    ASSERT_EQ(subkeys, std::vector<std::string>{"a"});
    HKEY child = 0;
    ASSERT_EQ(RegOpenKeyEx(k, "A", &child), 0);
    RegCloseKey(k);
    k = child;
    ++levels;
  }
  EXPECT_EQ(levels, 509);
  EXPECT_EQ(Text(k, "DEEP"), "bottom");
  RegCloseKey(k);
  EXPECT_EQ(RegistryParseCount() - before, 1);
  // Nor was it read again, although it was written just now.
  EXPECT_EQ(detail::KeptFile::ReadCount() - reads, 1);
}

// A batch takes a root's kept parse while its file stays the same, as a call
// outside a batch does: reads and a change in batches, and reads after them,
// parse the profile once; a file written meanwhile by another hand is read
// again at the next batch.
TEST_F(RegistryStoreTest, ABatchTakesTheKeptParseOfAnUnchangedProfile) {
  std::filesystem::create_directories(xdgConfig_ + "/emu63/registry");
  WriteFile(RootFile(), "EMU63REG 1\nK :Schemes\nS :Kp :1.5\n");
  const long before = RegistryParseCount();
  HKEY k = 0;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Norvik GmbH\\EMU63\\Schemes", &k), 0);
  EXPECT_EQ(Text(k, "Kp"), "1.5");
  {
    RegBatch batch;
    EXPECT_EQ(Text(k, "Kp"), "1.5");
    SetText(k, "Kp", "2.5");
    EXPECT_EQ(Text(k, "Kp"), "2.5");
  }
  EXPECT_EQ(Text(k, "Kp"), "2.5");
  {
    RegBatch batch;
    EXPECT_EQ(Text(k, "Kp"), "2.5");
  }
  EXPECT_EQ(RegistryParseCount() - before, 1);
  WriteFile(RootFile(), "EMU63REG 1\nK :Schemes\nS :Kp :3.5\n");
  {
    RegBatch batch;
    EXPECT_EQ(Text(k, "Kp"), "3.5");
  }
  EXPECT_EQ(RegistryParseCount() - before, 2);
  RegCloseKey(k);
}

// A kept profile never hides a change: one made by another process, one
// written in place with the same size at once (the file's times may not
// move within a tick of their clock), one by this process. With the
// kernel's watch, and with the stamp-and-text rule that stands in where no
// watch can be had.
TEST_F(RegistryStoreTest, AKeptProfileSeesEveryChangeOfItsFile) {
  for (const bool watches : {true, false}) {
    SCOPED_TRACE(watches ? "watched" : "not watched");
    detail::KeptFile::UseWatches(watches);
    std::filesystem::remove(RootFile());
    HKEY k = Create("Software\\Norvik GmbH\\EMU63\\Settings");
    SetText(k, "Mode", "aaaa");
    EXPECT_EQ(Text(k, "Mode"), "aaaa");
    std::string text = ReadFile(RootFile());
    const std::size_t at = text.find("aaaa");
    ASSERT_NE(at, std::string::npos);
    for (const char* value : {"bbbb", "cccc"}) {
      text.replace(at, 4, value);
      std::fstream inPlace(RootFile(), std::ios::binary | std::ios::in | std::ios::out);
      inPlace.write(text.data(), static_cast<std::streamsize>(text.size()));
      inPlace.close();
      EXPECT_EQ(Text(k, "Mode"), value);
    }
    Peer writer({"reg-write", "Software\\Norvik GmbH\\EMU63\\Settings", "Peer", "2"});
    EXPECT_EQ(writer.Expect("reg-written"), "2");
    EXPECT_EQ(writer.Wait(), 0);
    EXPECT_EQ(Text(k, "Peer1"), "v1");
    EXPECT_EQ(ValueNames(k), (std::vector<std::string>{"Mode", "Peer0", "Peer1"}));
    SetText(k, "Mode", "dddd");
    EXPECT_EQ(Text(k, "Mode"), "dddd");
    EXPECT_NE(ReadFile(RootFile()).find("dddd"), std::string::npos);
    // Gone, the file takes its keys with it.
    std::filesystem::remove(RootFile());
    EXPECT_EQ(Text(k, "Mode"), "<none>");
    RegCloseKey(k);
  }
  detail::KeptFile::UseWatches(true);
}

// Among many siblings (found through an index rather than one by one)
// names are still found without case, keep their first spelling, and stay
// found or gone as deletes move the others.
TEST_F(RegistryStoreTest, ManySiblingsAreFoundWithoutCaseThroughDeletes) {
  HKEY k = Create("Software\\Norvik GmbH\\EMU63\\Many");
  {
    RegBatch batch;
    for (int i = 0; i < 40; ++i) {
      const std::string name = "Größe" + std::to_string(i);
      SetText(k, name.c_str(), "v" + std::to_string(i));
      HKEY child = 0;
      ASSERT_EQ(RegCreateKeyEx(k, name.c_str(), &child), 0);
      RegCloseKey(child);
    }
  }
  for (int i = 0; i < 40; i += 3) {
    const std::string name = "grösse" + std::to_string(i);  // not the same name: ß has no fold
    EXPECT_EQ(RegDeleteValue(k, name.c_str()), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    const std::string folded = "GRÖßE" + std::to_string(i);
    EXPECT_EQ(RegDeleteValue(k, folded.c_str()), 0);
    EXPECT_EQ(RegDeleteTree(k, folded.c_str()), 0);
  }
  SetText(k, "GRÖßE1", "again");
  for (int i = 0; i < 40; ++i) {
    const std::string name = "gRÖßE" + std::to_string(i);
    HKEY child = 0;
    const bool kept = i % 3 != 0;
    EXPECT_EQ(Text(k, name.c_str()), !kept ? "<none>" : i == 1 ? "again" : "v" + std::to_string(i)) << name;
    EXPECT_EQ(RegOpenKeyEx(k, name.c_str(), &child), kept ? 0 : static_cast<LONG>(ERROR_FILE_NOT_FOUND)) << name;
    RegCloseKey(child);
  }
  const std::vector<std::string> names = ValueNames(k);
  ASSERT_EQ(names.size(), 26u);
  EXPECT_EQ(names[0], "Größe1");
  EXPECT_EQ(SubKeys(k), names);
  RegCloseKey(k);
}

// A handle keeps the key it found only while nothing changed: a key deleted
// under it reads as deleted, one made again under its name reads anew, also
// when a batch made it.
TEST_F(RegistryStoreTest, AHandleFollowsItsKeyThroughDeletesAndBatches) {
  HKEY a = Create("Software\\Norvik GmbH\\EMU63\\A");
  HKEY b = Create("Software\\Norvik GmbH\\EMU63\\A\\B");
  SetText(b, "v", "1");
  HKEY below = 0;
  ASSERT_EQ(RegOpenKeyEx(a, "b", &below), 0);
  EXPECT_EQ(Text(below, "V"), "1");
  EXPECT_EQ(RegDeleteTree(a, "B"), 0);
  EXPECT_EQ(Text(b, "v"), "<none>");
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueEx(below, "v", nullptr, nullptr, &size), static_cast<LONG>(ERROR_KEY_DELETED));
  {
    RegBatch batch;
    HKEY again = Create("Software\\Norvik GmbH\\EMU63\\A\\B");
    SetText(again, "v", "2");
    EXPECT_EQ(Text(below, "v"), "2");
    RegCloseKey(again);
  }
  EXPECT_EQ(Text(b, "v"), "2");
  EXPECT_EQ(Text(below, "v"), "2");
  HKEY deeper = 0;
  EXPECT_EQ(RegOpenKeyEx(below, "C", &deeper), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  for (HKEY k : {a, b, below}) RegCloseKey(k);
}

// Reading a profile costs in proportion to its size however its keys are
// spread: 20,000 sibling keys with a value each, every one opened by name
// and read, cost about eight times 2,500 (the bound leaves room for a busy
// machine; a walk that scans the siblings costs about 60 times). Both sizes
// are timed in this one run, the best of three each, in the processor time
// of this thread (other processes do not add to it), so only their ratio
// counts.
TEST_F(RegistryStoreTest, ReadingGrowsLinearlyWithTheNumberOfSiblings) {
  std::filesystem::create_directories(xdgConfig_ + "/emu63/registry");
  const auto readAll = [&](int n) {
    std::string text = "EMU63REG 1\nK :\n";
    for (int i = 0; i < n; ++i) text += "K :Scheme" + std::to_string(i) + "\nS :Value :" + std::to_string(i) + "\n";
    WriteFile(RootFile(), text);
    const double start = CpuSeconds();
    HKEY root = 0;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Norvik GmbH\\EMU63", &root), 0);
    int read = 0;
    for (DWORD i = 0;; ++i) {
      char name[256];
      DWORD size = sizeof name;
      if (RegEnumKeyEx(root, i, name, &size) != 0) break;
      HKEY k = 0;
      if (RegOpenKeyEx(root, name, &k) != 0) break;
      read += Text(k, "VALUE") == std::to_string(i);
      RegCloseKey(k);
    }
    RegCloseKey(root);
    const double took = CpuSeconds() - start;
    EXPECT_EQ(read, n);
    return took;
  };
  double small = 1e9, large = 1e9;
  for (int round = 0; round < 3; ++round) {
    small = std::min(small, readAll(2500));
    large = std::min(large, readAll(20000));
  }
  EXPECT_LT(large / small, 16.0) << "2,500 keys: " << small << " s, 20,000 keys: " << large << " s";
}

TEST_F(RegistryStoreTest, TenProcessesWritingOneRootLoseNothing) {
  constexpr int kProcesses = 10;
  constexpr int kValues = 20;
  const char* path = "Software\\Norvik GmbH\\EMU63\\WindowSettings";
  std::vector<std::unique_ptr<Peer>> peers;
  for (int p = 0; p < kProcesses; ++p)
    peers.push_back(std::make_unique<Peer>(
        std::vector<std::string>{"reg-write", path, "p" + std::to_string(p) + "_", std::to_string(kValues)}));
  for (auto& peer : peers) {
    EXPECT_EQ(peer->Expect("reg-written"), std::to_string(kValues));
    EXPECT_EQ(peer->Wait(), 0);
  }
  HKEY k = 0;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, path, &k), 0);
  EXPECT_EQ(ValueNames(k).size(), static_cast<std::size_t>(kProcesses * kValues));
  for (int p = 0; p < kProcesses; ++p)
    for (int i = 0; i < kValues; ++i)
      EXPECT_EQ(Text(k, ("p" + std::to_string(p) + "_" + std::to_string(i)).c_str()), "v" + std::to_string(i));
  RegCloseKey(k);
}

}  // namespace

namespace {

// The bytes of a root's file, "<none>" when it does not exist.
std::string RootFileText(const std::string& xdgConfig, const char* name) {
  std::string data;
  if (!ReadWholeFile(xdgConfig + "/emu63/registry/" + name, &data, 1u << 20)) return "<none>";
  return data;
}

}  // namespace

TEST_F(RegistryStoreTest, BatchWritesOnceAtItsEndAndSeesItsOwnChanges) {
  HKEY root = Create("Software\\Firm\\Batch");
  const std::string before = RootFileText(xdgConfig_, "firm%5Cbatch.reg");
  ASSERT_NE(before, "<none>");
  {
    RegBatch batch;
    ASSERT_TRUE(batch.Started());
    HKEY a = Create("Software\\Firm\\Batch\\A\\Deep");
    SetText(a, "v", "1");
    SetText(a, "w", "2");
    // Reads inside the batch see its changes; the file does not yet.
    EXPECT_EQ(Text(a, "v"), "1");
    EXPECT_EQ(SubKeys(root), std::vector<std::string>{"A"});
    EXPECT_EQ(RootFileText(xdgConfig_, "firm%5Cbatch.reg"), before);
    // A refused change inside a batch changes nothing.
    EXPECT_EQ(RegDeleteValue(a, "missing"), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(RegDeleteTree(root, "A\\Missing"), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    RegCloseKey(a);
    EXPECT_EQ(batch.Commit(), 0);
  }
  HKEY a = 0;
  ASSERT_EQ(RegOpenKeyEx(root, "A\\Deep", &a), 0);
  EXPECT_EQ(ValueNames(a), (std::vector<std::string>{"v", "w"}));
  RegCloseKey(a);

  // Deleting a whole root in a batch removes its file at the end.
  ASSERT_EQ(RegBeginBatch(), 0);
  EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Software\\Firm\\Batch"), 0);
  HKEY gone = 0;
  EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Firm\\Batch\\A", &gone),
            static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  EXPECT_NE(RootFileText(xdgConfig_, "firm%5Cbatch.reg"), "<none>");
  EXPECT_EQ(RegEndBatch(), 0);
  EXPECT_EQ(RootFileText(xdgConfig_, "firm%5Cbatch.reg"), "<none>");
  EXPECT_EQ(RegEndBatch(), static_cast<LONG>(ERROR_INVALID_PARAMETER));
  RegCloseKey(root);
}

TEST_F(RegistryStoreTest, NestedBatchesWriteAtTheOutermostEnd) {
  HKEY k = Create("Software\\Firm\\Nest\\K");
  ASSERT_EQ(RegBeginBatch(), 0);
  ASSERT_EQ(RegBeginBatch(), 0);
  SetText(k, "x", "1");
  EXPECT_EQ(RegEndBatch(), 0);
  EXPECT_EQ(RootFileText(xdgConfig_, "firm%5Cnest.reg").find(":x"), std::string::npos);
  EXPECT_EQ(RegEndBatch(), 0);
  EXPECT_NE(RootFileText(xdgConfig_, "firm%5Cnest.reg").find("S :x :1"), std::string::npos);
  RegCloseKey(k);
}
