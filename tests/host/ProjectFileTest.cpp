// Project files: what is read, what is refused, what a save writes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <dirent.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "ShellFixture.h"
#include "host/project/ProjectFile.h"
#include "host/project/ShellState.h"
#include "host/project/HostResources.h"
#include "host/shell/StartShell.h"
#include "host/project/TrendChannelDefaults.h"
#include "host/project/Trends.h"
#include "interfaces/LeBytes.h"
#include "runtime/engine/DeviceIdentity.h"

namespace {

// Loads and saves project files on disk and checks the outcome in the Shared block and in the
// bytes written. Project builds a file of a chosen length, WriteFile stores it, and LoadProject or
// SaveProject then works on it. For refusals, Mark first fills the state with recognisable values
// and ExpectUnchanged compares them afterwards. SetUp must allocate the shared blocks and set the
// running software version before a load, because a file of another version is refused. The last
// test examines the default project's bytes and loads it without a path.
std::vector<unsigned char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class Projects : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    AllocateSharedBlocks();
    LoadTrendChannelDefaults();
    // The six version characters start at offset 6 of the identification; Project puts the same
    // six at offset 17 of the file. Shared has to be allocated before this copy.
    std::memcpy(Shared->softwareVersion, DEVICE_IDENTIFICATION_FULL + 6, 6);
  }
  void TearDown() override {
    FreeSharedBlocks();
    ShellTest::TearDown();
  }
  // A project of n bytes: a marked image with the running version, plant
  // 2.0 / 7.0 / 70.0, the S.I.L. switch set.
  std::vector<unsigned char> Project(std::size_t n) {
    std::vector<unsigned char> f(n, 0);
    // The factor 7 is odd, so the bytes take 256 different values before repeating, and content
    // shifted by a few bytes does not compare equal.
    for (std::size_t i = 0; i < std::min<std::size_t>(n, 32768); ++i) f[i] = static_cast<unsigned char>(i * 7);
    if (n >= 23) std::memcpy(f.data() + 17, DEVICE_IDENTIFICATION_FULL + 6, 6);
    // The three plant floats end at 32768 + 3 * 4 = 32780, the shortest length a project may have.
    if (n >= 32780) {
      le::StoreF32(f.data(), 32768, 2.0f);
      le::StoreF32(f.data(), 32772, 7.0f);
      le::StoreF32(f.data(), 32776, 70.0f);
    }
    // The switch and the tag lie behind the plant values, so a 32780-byte project carries neither.
    if (n >= 34816) {
      le::StoreU16(f.data(), 32780, 1);
      std::memcpy(f.data() + 32786, "Sbsu", 4);
    }
    return f;
  }
  // Marks the state so that a change shows.
  void Mark() {
    // The two images get different fills, so copying one over the other shows too. The flags below
    // are the opposite of what a successful load leaves: modified 0 and restartRequest 1.
    std::memset(Shared->projectImage, 0xA5, PROJECT_IMAGE_BYTES);
    std::memset(Shared->savedProjectImage, 0x5A, PROJECT_IMAGE_BYTES);
    Shared->plantKp = 9.0f;
    Shared->silSwitch = 1;
    Shared->modified = 1;
    Shared->restartRequest = 0;
    std::strcpy(Shared->projectPath, "OLD");
  }
  void ExpectUnchanged() {
    for (std::size_t i = 0; i < PROJECT_IMAGE_BYTES; ++i) {
      // ASSERT leaves this helper at the first differing byte instead of reporting thousands; the
      // calling test goes on.
      ASSERT_EQ(Shared->projectImage[i], 0xA5) << i;
      ASSERT_EQ(Shared->savedProjectImage[i], 0x5A) << i;
    }
    EXPECT_EQ(Shared->plantKp, 9.0f);
    EXPECT_EQ(Shared->silSwitch, 1);
    EXPECT_EQ(Shared->modified, 1);
    EXPECT_EQ(Shared->restartRequest, 0);
    EXPECT_STREQ(Shared->projectPath, "OLD");
  }
};

// A refused file changes nothing and says why; a FIFO, a device or a folder
// is refused at once, without waiting for a writer or reading anything.
TEST_F(Projects, RefusedFilesChangeNothingAndSayWhy) {
  std::vector<unsigned char> wrongVersion = Project(36300);
  // Byte 19 is 17 + 2, the third version character, the same one changed in the expected text
  // below.
  wrongVersion[19] = 'X';
  const std::string version(DEVICE_IDENTIFICATION_FULL + 6, 6);
  std::string other = version;
  other[2] = 'X';
  ASSERT_EQ(mkdir(Path("folder.sdg").c_str(), 0700), 0);
  // Nobody writes to this FIFO, so a plain blocking open for reading would hang the test.
  ASSERT_EQ(mkfifo(Path("fifo.sdg").c_str(), 0600), 0);
  WriteFile(Path("locked.sdg"), Project(36300));
  ASSERT_EQ(chmod(Path("locked.sdg").c_str(), 0), 0);
  const struct Case {
    const char* name;
    std::vector<unsigned char> bytes;  // written unless the file is made above or missing
    bool write;
    std::string reason;  // after "'<path>'"
  } cases[] = {
      {"long.sdg", Project(36301), true, " is 36301 bytes long; a project file has 32780, 34816 or 36300 bytes."},
      {"short.sdg", Project(32779), true, " is 32779 bytes long; a project file has 32780, 34816 or 36300 bytes."},
      {"empty.sdg", {}, true, " is 0 bytes long; a project file has 32780, 34816 or 36300 bytes."},
      {"version.sdg", wrongVersion, true,
       " belongs to device software \"" + other + "\"; the simulation runs \"" + version + "\"."},
      {"missing.sdg", {}, false, ": No such file or directory"},
      {"folder.sdg", {}, false, " is a folder, not a file."},
      {"fifo.sdg", {}, false, " is not a regular file (a pipe, a device or a socket)."},
      {"/dev/null", {}, false, " is not a regular file (a pipe, a device or a socket)."},
      {"locked.sdg", {}, false, ": Permission denied"},
  };
  Shared->language = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Root reads a file without permissions.
    if (std::string(c.name) == "locked.sdg" && geteuid() == 0) continue;
    const std::string path = c.name[0] == '/' ? std::string(c.name) : Path(c.name);
    if (c.write) WriteFile(path, c.bytes);
    Mark();
    std::string reason;
    EXPECT_EQ(LoadProject(&path, &reason), 0);
    EXPECT_EQ(reason, "'" + path + "'" + c.reason);
    ExpectUnchanged();
  }
}

TEST_F(Projects, AShortFileLoadsAndSavesWhole) {
  WriteFile(Path("plant a.sdg"), Project(32780));
  Mark();
  const std::string path = Path("plant a.sdg");
  ASSERT_EQ(LoadProject(&path), 1);
  // Mark set the switch to 1; a file too short to hold one resets it to 0 rather than keeping the
  // old value.
  EXPECT_EQ(Shared->silSwitch, 0);
  EXPECT_EQ(Shared->plantTg, 70.0f);
  EXPECT_EQ(Shared->modified, 0);
  EXPECT_EQ(Shared->restartRequest, 1);
  EXPECT_EQ(std::memcmp(Shared->projectImage, Shared->savedProjectImage, PROJECT_IMAGE_BYTES), 0);
  EXPECT_EQ(std::string(Shared->projectPath), QString::fromStdString(path).toUpper().toStdString());

  const std::string saved = Path("saved.sdg");
  ASSERT_EQ(SaveProject(saved), 1);
  const std::vector<unsigned char> file = ReadFile(saved);
  ASSERT_EQ(file.size(), 36300u);
  const std::vector<unsigned char> original = Project(32780);
  // The save returns the loaded 32780 bytes unchanged and adds the tagged settings, which the
  // short file did not have.
  EXPECT_EQ(std::memcmp(file.data(), original.data(), 32780), 0) << "image and Kp/Tu/Tg at 32768";
  EXPECT_EQ(std::memcmp(file.data() + 32786, "Sbsu", 4), 0);
  EXPECT_EQ(le::LoadU32(file.data(), 32790), 1420u) << "the controller trend record at 32790";
  EXPECT_EQ(le::LoadF32(Shared->projectImage, 32776), 70.0f);
}

// Kp, Tu and Tg come from outside: a value the plant dialog would never take
// is brought within its limits as the dialog does, one that is no number at
// all takes a new project's.
TEST_F(Projects, PlantValuesOutsideTheDialogsLimitsAreLimited) {
  // The infinities count as no numbers: minus infinity for Tg gives 50, not the lower limit 0.005.
  // In the first case Tu is exactly Tg / 10, 7 of 70, and stays, so that limit is inclusive.
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float kp, tu, tg;     // in the file
    float wkp, wtu, wtg;  // taken
  };
  const Case cases[] = {
      {2.0f, 7.0f, 70.0f, 2.0f, 7.0f, 70.0f},        // within the limits: as stored
      {nan, inf, -inf, 1.0f, 5.0f, 50.0f},           // no numbers
      {0.0f, -3.0f, 1e6f, 0.005f, 0.005f, 9999.0f},  // outside 0.005..9999
      {1.0f, 60.0f, 50.0f, 1.0f, 5.0f, 50.0f},       // Tu at most Tg / 10
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kp << " " << c.tu << " " << c.tg);
    std::vector<unsigned char> f = Project(32780);
    le::StoreF32(f.data(), 32768, c.kp);
    le::StoreF32(f.data(), 32772, c.tu);
    le::StoreF32(f.data(), 32776, c.tg);
    WriteFile(Path("plant.sdg"), f);
    const std::string path = Path("plant.sdg");
    ASSERT_EQ(LoadProject(&path), 1);
    EXPECT_EQ(Shared->plantKp, c.wkp);
    EXPECT_EQ(Shared->plantTu, c.wtu);
    EXPECT_EQ(Shared->plantTg, c.wtg);
  }
}

TEST_F(Projects, SettingsBlockWithoutTagKeepsTheTrendSettings) {
  std::vector<unsigned char> f = Project(34816);
  std::memcpy(f.data() + 32786, "Xbsu", 4);
  // The record's first four bytes hold its length, 1420. If the untagged block were taken, the 77
  // would turn up in the configuration read below.
  le::StoreU32(f.data(), 32790, 77);
  WriteFile(Path("p.sdg"), f);
  const std::string path = Path("p.sdg");
  ASSERT_EQ(LoadProject(&path), 1);
  EXPECT_EQ(Shared->silSwitch, 1);
  unsigned char config[1420];
  GetControllerTrendConfig(config);
  EXPECT_EQ(le::LoadU32(config, 0), 1420u);
}

// A save that fails midway (the file size limit) leaves the old file.
TEST_F(Projects, AFailedSaveKeepsTheOldFile) {
  const std::string path = Path("keep.sdg");
  WriteFile(path, Project(36300));
  chmod(path.c_str(), 0644);
  // The size limit is set in a child process, so the test program itself can go on writing files.
  const pid_t child = fork();
  if (child == 0) {
    // By default SIGXFSZ ends the process; ignored, the write fails with an error instead and
    // SaveProject can return 0. The limit of 20000 bytes falls inside the 36300 to be written.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{20000, 20000};
    setrlimit(RLIMIT_FSIZE, &limit);
    // _exit leaves without running the exit handlers the child inherited from the test program.
    // Status 0 means that the save reported failure.
    _exit(SaveProject(path) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the save reports the failure";
  EXPECT_EQ(ReadFile(path), Project(36300));
  int entries = 0;
  if (DIR* d = opendir(root_.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strstr(e->d_name, "keep") != nullptr) ++entries;
    closedir(d);
  }
  EXPECT_EQ(entries, 1) << "no temporary file is left";
  struct stat st {};
  stat(path.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(Projects, ASuccessfulSaveKeepsTheMode) {
  const std::string path = Path("shared.sdg");
  WriteFile(path, Project(36300));
  // The usual umask of 022 would take the group's write permission from a newly created file, so
  // 0664 survives only if the save preserves the mode.
  chmod(path.c_str(), 0664);
  ASSERT_EQ(SaveProject(path), 1);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  EXPECT_EQ(st.st_size, 36300);
}

TEST_F(Projects, TrendDefinitionFileBesideTheProject) {
  EXPECT_EQ(TrendDefinitionPath("x/b.sdg"), "x/b.dat");
  EXPECT_EQ(TrendDefinitionPath("noext"), "noext.dat");
  // Only a dot after the last slash starts an extension; the one in "dir.v" must not be cut.
  EXPECT_EQ(TrendDefinitionPath("dir.v/noext"), "dir.v/noext.dat");
  EXPECT_EQ(TrendDefinitionPath("/a.b/c.d.sdg"), "/a.b/c.d.dat");
}

TEST_F(Projects, TheDefaultProject) {
  const QByteArray bytes = DefaultProjectBytes();
  ASSERT_EQ(bytes.size(), 36300);
  const auto* f = reinterpret_cast<const unsigned char*>(bytes.constData());
  // The last six of these characters, "2.4.00", fall on offset 17, where a project holds its
  // software version.
  EXPECT_EQ(std::memcmp(f + 11, "5160932.4.00", 12), 0);
  EXPECT_EQ(f[35], 2) << "run";
  EXPECT_EQ(le::LoadF32(f, 184), 100.0f);
  EXPECT_EQ(le::LoadF32(f, 32768), 1.0f);
  EXPECT_EQ(le::LoadF32(f, 32772), 5.0f);
  EXPECT_EQ(le::LoadF32(f, 32776), 50.0f);
  EXPECT_EQ(std::memcmp(f + 32786, "Sbsu", 4), 0);
  // The controller trends' settings a new project gets, names in German.
  const TrendChannelConfig trends = NewProjectControllerTrendConfig(0);
  EXPECT_EQ(std::memcmp(f + 32790, &trends, sizeof trends), 0);
  TrendChannelConfig stored;
  // Offset 32790 is not a multiple of four, so the record is copied out instead of being read
  // through a cast pointer.
  std::memcpy(&stored, f + 32790, sizeof stored);
  EXPECT_EQ(stored.analog[0].Name(), "Sollwert");
  EXPECT_EQ(stored.analog[1].Visible(), 1);
  EXPECT_EQ(stored.analog[2].Colour(), 0x800000u);
  EXPECT_EQ(stored.LeftScale(), 2);
  // 34816 + 1484 = 36300: the zeros reach to the end of the file.
  for (int i = 0; i < 1484; ++i) ASSERT_EQ(f[34816 + i], 0) << "no L1READ trend block: " << i;
  ASSERT_EQ(LoadProject(nullptr), 1);
  // Without a path the default project is loaded, and its name stays in lower case, unlike a path
  // from a file.
  EXPECT_STREQ(Shared->projectPath, "demo");
  EXPECT_EQ(std::memcmp(Shared->projectImage, f, 32768), 0);
}

}  // namespace
