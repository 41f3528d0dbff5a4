#include <dirent.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "LinkTestSupport.h"
#include "platform/KeptFile.h"
#include "platform/Profile.h"

using namespace plat;

namespace {

class ProfileTest : public plattest::PlatformTest {
 protected:
  void Put(const std::string& name, const std::string& content) {
    std::ofstream(configDir_ + "/" + name, std::ios::binary) << content;
  }
  std::string Get(const std::string& name) {
    std::ifstream in(configDir_ + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> Files() {
    std::vector<std::string> out;
    if (DIR* d = opendir(configDir_.c_str())) {
      while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out.push_back(e->d_name);
      closedir(d);
    }
    return out;
  }
  std::string Read(const char* section, const char* key, const char* def, DWORD size = 256) {
    std::vector<char> buf(size + 1, '#');
    DWORD n = GetPrivateProfileString(section, key, def, buf.data(), size, "emu63.ini");
    EXPECT_EQ(n, std::string(buf.data()).size());
    return buf.data();
  }
};

struct ReadCase {
  const char* what;
  const char* file;  // null: no file
  const char* section;
  const char* key;
  const char* expected;
};

TEST_F(ProfileTest, ReadCases) {
  const ReadCase cases[] = {
      {"missing file gives the default", nullptr, "Settings", "Zoom", "dflt"},
      {"missing key gives the default", "[Settings]\r\nZoom=150\r\n", "Settings", "Topmost", "dflt"},
      {"missing section gives the default", "[Device]\r\nTqx=2\r\n", "Settings", "Tqx", "dflt"},
      {"section and key without case", "[Settings]\r\nLastFileName=C:\\a.sdg\r\n", "SETTINGS", "lastfilename",
       "C:\\a.sdg"},
      {"blanks around key and value", "[Settings]\n  Zoom =  150  \n", "Settings", "Zoom", "150"},
      {"value as written, quotes kept", "[S]\r\nName=\"a; b\"\r\n", "S", "Name", "\"a; b\""},
      {"empty value", "[S]\r\nK=\r\n", "S", "K", ""},
      {"first of two keys", "[S]\r\nK=1\r\nk=2\r\n", "S", "K", "1"},
      {"comment is no key", "[S]\r\n;K=1\r\nK=2\r\n", "S", "K", "2"},
      {"key of another section", "[A]\r\nK=1\r\n[B]\r\nK=2\r\n", "B", "K", "2"},
      {"non-ASCII section without case", "[Größe]\r\nK=x\r\n", "GRÖSSE", "K", "dflt"},
      {"Latin-1 letters fold", "[Größe]\r\nK=x\r\n", "GRÖßE", "K", "x"},
  };
  for (const ReadCase& c : cases) {
    std::remove((configDir_ + "/emu63.ini").c_str());
    if (c.file) Put("emu63.ini", c.file);
    EXPECT_EQ(Read(c.section, c.key, "dflt"), c.expected) << c.what;
  }
}

TEST_F(ProfileTest, ReadCutsToTheBufferAndListsNames) {
  Put("emu63.ini", "[Settings]\r\nZoom=12345\r\nValid=1\r\n;x\r\n[Device]\r\nTqx=2\r\n");
  EXPECT_EQ(Read("Settings", "Zoom", "", 4), "123");
  char list[64];
  DWORD n = GetPrivateProfileString(nullptr, nullptr, "", list, sizeof list, "emu63.ini");
  EXPECT_EQ(std::string(list, n), std::string("Settings\0Device\0", 16));
  n = GetPrivateProfileString("Settings", nullptr, "", list, sizeof list, "emu63.ini");
  EXPECT_EQ(std::string(list, n), std::string("Zoom\0Valid\0", 11));
  EXPECT_EQ(list[n], '\0');
}

// Every buffer size from 1 to past the whole list, each buffer exactly that
// large on the heap, so that a byte written past it is caught by the
// sanitizer build. A cut list holds size - 2 bytes of the list and two
// zeros; "[]" and a key without a name are not listed.
TEST_F(ProfileTest, NameListsFitEveryBufferSize) {
  struct ListCase {
    std::string file;
    const char* section;  // null: the section names
    std::string list;     // the whole list with both zeros
  };
  const ListCase cases[] = {
      {"[ab]\r\n[c]\r\n", nullptr, std::string("ab\0c\0\0", 6)},
      {"[S]\r\nab=1\r\nc=2\r\n", "S", std::string("ab\0c\0\0", 6)},
      {"[Settings]\r\n[]\r\n[Device]\r\n[ ]\r\n[x]\r\n", nullptr, std::string("Settings\0Device\0x\0\0", 19)},
      {"[S]\r\n=1\r\nZoom=2\r\n = 3\r\nV=4\r\n", "S", std::string("Zoom\0V\0\0", 8)},
      {"[S]\r\n;only a comment\r\n", "S", std::string("\0\0", 2)},
      {std::string("[S]\r\na\0b=1\r\nc=2\r\n", 17), "S", std::string("c\0\0", 3)},
      {"", nullptr, std::string("\0\0", 2)},
  };
  for (const ListCase& c : cases) {
    Put("emu63.ini", c.file);
    for (std::size_t size = 1; size <= c.list.size() + 2; ++size) {
      auto buf = std::make_unique<char[]>(size);
      std::memset(buf.get(), '#', size);
      const DWORD n = GetPrivateProfileString(c.section, nullptr, "", buf.get(), static_cast<DWORD>(size), "emu63.ini");
      std::string want;
      DWORD wantN = 0;
      if (size >= c.list.size()) {
        want = c.list;
        wantN = static_cast<DWORD>(c.list.size() == 2 ? 0 : c.list.size() - 1);
      } else if (size == 1) {
        want = std::string(1, '\0');
      } else {
        want = c.list.substr(0, size - 2) + std::string(2, '\0');
        wantN = static_cast<DWORD>(size - 2);
      }
      EXPECT_EQ(n, wantN) << c.file << " size " << size;
      EXPECT_EQ(std::string(buf.get(), want.size()), want) << c.file << " size " << size;
    }
  }
}

TEST_F(ProfileTest, IntegerCases) {
  Put("emu63.ini", "[S]\r\nA=42\r\nB=-12\r\nC=abc\r\nD=42xyz\r\nE=  7\r\nF=\r\n");
  struct {
    const char* key;
    int expected;
  } const cases[] = {{"A", 42}, {"B", -12}, {"C", 0}, {"D", 42}, {"E", 7}, {"F", 0}, {"Missing", 99}};
  for (const auto& c : cases) EXPECT_EQ(GetPrivateProfileInt("S", c.key, 99, "EMU63.INI"), c.expected) << c.key;
}

struct WriteCase {
  const char* what;
  const char* before;  // null: no file
  const char* section;
  const char* key;
  const char* value;
  const char* after;
};

TEST_F(ProfileTest, WriteCases) {
  const WriteCase cases[] = {
      {"new file", nullptr, "Settings", "Valid", "0", "[Settings]\r\nValid=0\r\n"},
      {"first spelling of key and section kept", "[settings]\r\nVaLiD=0\r\n", "SETTINGS", "valid", "1",
       "[settings]\r\nVaLiD=1\r\n"},
      {"comments and unknown lines kept", "; head\r\n[S]\r\n;note\r\na=1\r\nstray line\r\n\r\n[T]\r\n", "S", "b", "2",
       "; head\r\n[S]\r\n;note\r\na=1\r\nb=2\r\nstray line\r\n\r\n[T]\r\n"},
      {"new section at the end", "[A]\r\nx=1\r\n", "Recent File List", "File1", "C:\\P.SDG",
       "[A]\r\nx=1\r\n[Recent File List]\r\nFile1=C:\\P.SDG\r\n"},
      {"key deleted", "[S]\r\na=1\r\nb=2\r\n", "S", "a", nullptr, "[S]\r\nb=2\r\n"},
      {"deleting a missing key changes nothing", "[S]\r\na=1\r\n", "S", "zz", nullptr, "[S]\r\na=1\r\n"},
      // A read takes the first copy of a key: none may be left to stand in
      // for it (a later section of the name is never read).
      {"every copy of a deleted key goes", "[S]\r\nK=x\x01\r\na=1\r\nk=b.sdg\r\n[T]\r\nK=t\r\n[s]\r\nK=s\r\n", "S", "K",
       nullptr, "[S]\r\na=1\r\n[T]\r\nK=t\r\n[s]\r\nK=s\r\n"},
      {"a written key keeps no other copy", "[S]\r\nK=1\r\nk=2\r\nb=0\r\nK=3\r\n", "S", "k", "4",
       "[S]\r\nK=4\r\nb=0\r\n"},
      {"section deleted, others kept", "[Settings]\r\nValid=0\r\n;c\r\n[Device]\r\nTqx=2\r\n", "settings", nullptr,
       nullptr, "[Device]\r\nTqx=2\r\n"},
      {"line feeds kept", "[S]\na=1\n", "S", "a", "3", "[S]\na=3\n"},
      {"value taken as written", nullptr, "S", "k", " \"x\"=y ", "[S]\r\nk= \"x\"=y \r\n"},
  };
  for (const WriteCase& c : cases) {
    std::remove((configDir_ + "/emu63.ini").c_str());
    if (c.before) Put("emu63.ini", c.before);
    EXPECT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, "emu63.ini")) << c.what;
    EXPECT_EQ(Get("emu63.ini"), c.after) << c.what;
    // The writer's kept copy reads as the file does.
    if (c.key) {
      std::string want = c.value ? c.value : "<none>";
      want.erase(0, want.find_first_not_of(' '));
      want.erase(want.find_last_not_of(' ') + 1);
      EXPECT_EQ(Read(c.section, c.key, "<none>"), want) << c.what;
    }
    // The rewrite went through a temporary file that is gone again.
    EXPECT_EQ(Files(), std::vector<std::string>{"emu63.ini"}) << c.what;
  }
}

TEST_F(ProfileTest, FileNamesAreFoundWithoutCase) {
  EXPECT_TRUE(WritePrivateProfileString("Settings", "Zoom", "150", "EMU63.INI"));
  EXPECT_TRUE(WritePrivateProfileString("Trend1", "ScaleLeft", "2", "emu63.ini"));
  EXPECT_EQ(Files(), std::vector<std::string>{"EMU63.INI"});
  EXPECT_EQ(GetPrivateProfileInt("settings", "zoom", 0, "Emu63.Ini"), 150);
  EXPECT_EQ(GetPrivateProfileInt("Trend1", "ScaleLeft", 0, "EMU63.INI"), 2);
}

TEST_F(ProfileTest, BadWritesAreRefusedAndChangeNothing) {
  Put("emu63.ini", "[S]\r\na=1\r\n");
  EXPECT_FALSE(WritePrivateProfileString("S", "a", "1\r\n[Evil]\r\nx=1", "emu63.ini"));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(WritePrivateProfileString("S", "a=b", "1", "emu63.ini"));
  EXPECT_FALSE(WritePrivateProfileString("S]x", "a", "1", "emu63.ini"));
  EXPECT_FALSE(WritePrivateProfileString(nullptr, "a", "1", "emu63.ini"));
  EXPECT_EQ(Get("emu63.ini"), "[S]\r\na=1\r\n");
}

// A file the reader cannot take is never replaced by one holding only the
// new key; a write that would make the file too large writes nothing.
TEST_F(ProfileTest, AFileTooLargeToReadIsNeverReplaced) {
  constexpr std::size_t kBound = 16u << 20;
  const std::string tooLarge = "[S]\r\na=" + std::string(kBound, 'x') + "\r\n";
  Put("emu63.ini", tooLarge);
  EXPECT_EQ(Read("S", "a", "dflt", 4), "dfl");
  EXPECT_FALSE(WritePrivateProfileString("S", "b", "1", "emu63.ini"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(Get("emu63.ini") == tooLarge);

  const std::string nearly = "[S]\r\na=" + std::string(kBound - 16, 'x') + "\r\n";
  Put("emu63.ini", nearly);
  EXPECT_FALSE(WritePrivateProfileString("S", "b", std::string(20, 'y').c_str(), "emu63.ini"));
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_TRUE(Get("emu63.ini") == nearly);
  EXPECT_TRUE(WritePrivateProfileString("S", "b", "1", "emu63.ini"));
  EXPECT_EQ(GetPrivateProfileInt("S", "b", 0, "emu63.ini"), 1);
}

TEST_F(ProfileTest, SeveralProcessesWritingOneFileLoseNothing) {
  constexpr int kProcesses = 6;
  constexpr int kKeys = 15;
  Put("emu63.ini", "; kept\r\n[Trend1]\r\nScaleLeft=2\r\n");
  std::vector<std::unique_ptr<plattest::Peer>> peers;
  for (int p = 0; p < kProcesses; ++p)
    peers.push_back(std::make_unique<plattest::Peer>(
        std::vector<std::string>{"ini-write", "EMU63.ini", p % 2 ? "Trend1" : "Settings", "p" + std::to_string(p) + "_",
                                 std::to_string(kKeys)}));
  for (auto& peer : peers) {
    EXPECT_EQ(peer->Expect("ini-written"), std::to_string(kKeys));
    EXPECT_EQ(peer->Wait(), 0);
  }
  for (int p = 0; p < kProcesses; ++p)
    for (int k = 0; k < kKeys; ++k) {
      std::string key = "p" + std::to_string(p) + "_" + std::to_string(k);
      EXPECT_EQ(Read(p % 2 ? "Trend1" : "Settings", key.c_str(), "lost"), "v" + std::to_string(k)) << key;
    }
  EXPECT_EQ(Read("Trend1", "ScaleLeft", ""), "2");
  EXPECT_EQ(Get("emu63.ini").rfind("; kept\r\n", 0), 0u);
  EXPECT_EQ(Files(), std::vector<std::string>{"emu63.ini"});
}

// A file is read once and kept while it stays the same: every key of a
// file read one by one costs one read of it, and a write of this process
// costs none. A change by another process, one in place with the same size
// at once (the file's times may not move within a tick of their clock) and
// a file that goes are all seen. With the kernel's watch, and with the
// stamp-and-text rule that stands in where no watch can be had (which reads
// a young file again to compare it).
TEST_F(ProfileTest, AFileIsReadOnceAndEveryChangeIsSeen) {
  for (const bool watches : {true, false}) {
    SCOPED_TRACE(watches ? "watched" : "not watched");
    detail::KeptFile::UseWatches(watches);
    std::string text = "[Big]\r\n";
    for (int i = 0; i < 500; ++i) text += "k" + std::to_string(i) + "=v" + std::to_string(i) + "\r\n";
    Put("emu63.ini", text + "[Mode]\r\nMode=aaaa\r\n");
    const long reads = detail::KeptFile::ReadCount();
    for (int i = 0; i < 500; ++i) {
      const std::string key = "K" + std::to_string(i);
      ASSERT_EQ(Read("big", key.c_str(), ""), "v" + std::to_string(i));
    }
    if (watches) {
      EXPECT_EQ(detail::KeptFile::ReadCount() - reads, 1);
    }
    // Writes that add lines in the middle, at the end and in a new section.
    EXPECT_TRUE(WritePrivateProfileString("Mode", "Written", "1", "emu63.ini"));
    EXPECT_TRUE(WritePrivateProfileString("big", "Inserted", "2", "emu63.ini"));
    EXPECT_TRUE(WritePrivateProfileString("New", "Key", "3", "emu63.ini"));
    EXPECT_TRUE(WritePrivateProfileString("Big", "k7", "seven", "emu63.ini"));
    const long afterWrite = detail::KeptFile::ReadCount();
    EXPECT_EQ(Read("Mode", "Written", ""), "1");
    EXPECT_EQ(Read("Big", "INSERTED", ""), "2");
    EXPECT_EQ(Read("new", "key", ""), "3");
    EXPECT_EQ(Read("Big", "k7", ""), "seven");
    EXPECT_EQ(Read("Big", "k499", ""), "v499");
    EXPECT_EQ(Read("Mode", "Mode", ""), "aaaa");
    if (watches) {
      EXPECT_EQ(detail::KeptFile::ReadCount(), afterWrite);
    }

    std::string now = Get("emu63.ini");
    const std::size_t at = now.find("aaaa");
    ASSERT_NE(at, std::string::npos);
    for (const char* value : {"bbbb", "cccc"}) {
      now.replace(at, 4, value);
      std::fstream inPlace(configDir_ + "/emu63.ini", std::ios::binary | std::ios::in | std::ios::out);
      inPlace.write(now.data(), static_cast<std::streamsize>(now.size()));
      inPlace.close();
      EXPECT_EQ(Read("Mode", "Mode", ""), value);
    }
    plattest::Peer writer({"ini-write", "EMU63.ini", "Mode", "p", "2"});
    EXPECT_EQ(writer.Expect("ini-written"), "2");
    EXPECT_EQ(writer.Wait(), 0);
    EXPECT_EQ(Read("Mode", "p1", ""), "v1");
    EXPECT_EQ(GetPrivateProfileInt("Mode", "Written", 0, "emu63.ini"), 1);
    std::remove((configDir_ + "/emu63.ini").c_str());
    EXPECT_EQ(Read("Mode", "Mode", "gone"), "gone");
  }
  detail::KeptFile::UseWatches(true);
}

// A zero byte ends a value (callers get it as a C text), before the blanks
// around it are trimmed: what a caller writes back from the text reads the
// same.
TEST_F(ProfileTest, AZeroByteEndsAValue) {
  Put("emu63.ini", std::string("[S]\nK=/\t\0x\nL= a \0 b\nM=\0\n", 24));
  EXPECT_EQ(Read("S", "K", "dflt"), "/");
  EXPECT_EQ(Read("S", "L", "dflt"), "a");
  EXPECT_EQ(Read("S", "M", "dflt"), "");
  const std::string k = Read("S", "K", "dflt");
  EXPECT_TRUE(WritePrivateProfileString("S", "K", k.c_str(), "emu63.ini"));
  EXPECT_EQ(Read("S", "K", "dflt"), k);
}

TEST_F(ProfileTest, SystemProfileAndDirectory) {
  EXPECT_STREQ(ConfigDirectoryPath(), configDir_.c_str());
  EXPECT_EQ(GetProfileInt("COMPATIBILITY", "QM2911", 5000), 5000);
  Put("win.ini", "[compatibility]\r\nQM2911=0\r\n");
  EXPECT_EQ(GetProfileInt("COMPATIBILITY", "QM2911", 5000), 0);
}

// Reads find nothing in a missing configuration directory and leave it
// missing; the first write makes it.
TEST_F(ProfileTest, OnlyAWriteMakesTheConfigurationDirectory) {
  std::filesystem::remove_all(configDir_);
  EXPECT_EQ(Read("Settings", "Zoom", "dflt"), "dflt");
  EXPECT_EQ(GetPrivateProfileInt("Settings", "Zoom", 7, "emu63.ini"), 7);
  EXPECT_FALSE(std::filesystem::exists(configDir_));
  EXPECT_TRUE(WritePrivateProfileString("Settings", "Zoom", "150", "emu63.ini"));
  EXPECT_EQ(Get("emu63.ini"), "[Settings]\r\nZoom=150\r\n");
}

}  // namespace
