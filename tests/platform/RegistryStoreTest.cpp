#include <memory>
#include <string>
#include <vector>

#include "LinkTestSupport.h"
#include "platform/FileText.h"
#include "platform/RegistryStore.h"

using namespace plat;
using plattest::Peer;

namespace {

class RegistryStoreTest : public plattest::PlatformTest {
 protected:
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
