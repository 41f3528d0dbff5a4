// The bounded fuzz driver of the files the programs read: every seed, then a
// fixed number of seeded mutations of the seeds, through each file entry.
// Deterministic: the same inputs on every run. Faults found by longer runs
// stay here as regression cases.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FileFuzzTargets.h"
#include "FuzzDriver.h"
#include "FuzzFiles.h"
#include "frontpanel/PanelBitmaps.h"
#include "platform/BitmapContainer.h"
#include "platform/PackedDib.h"
#include "platform/Profile.h"
#include "platform/RegistryStore.h"
#include "runtime/engine/NvImage.h"
#include "engineering/EngineeringBuilder.h"

namespace {

using namespace fuzzdrive;

std::string Chain(std::size_t levels) {
  std::string path = "a";
  for (std::size_t i = 1; i < levels; ++i) path += "\\a";
  return "EMU63REG 1\nK :\nS :kept :yes\nK :" + path + "\n";
}

// Files the store writes, made with its own functions.
std::vector<File> RegistrySeeds() {
  using namespace plat;
  const std::string file = FuzzRegistryRootFile();
  std::vector<File> seeds;
  std::remove(file.c_str());
  HKEY k = 0;
  RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Norvik GmbH\\EMU63\\WindowSettings\\Plant/Dlg [1]: Größe", &k);
  RegSetValueEx(k, "Rect/Main", REG_SZ, "10,20,300,400", 14);
  const DWORD flags = 0xFEDCBA98;
  RegSetValueEx(k, "Flags", REG_DWORD, &flags, 4);
  RegSetValueEx(k, "", REG_SZ, "default", 8);
  RegSetValueEx(k, "multi", REG_SZ, "line one\nline two %41", 22);
  RegCloseKey(k);
  seeds.push_back(ReadAll(file));
  for (const char* name : {"Zeta", "alpha", "Mid"}) {
    RegCreateKeyEx(HKEY_CURRENT_USER,
                   (std::string("Software\\Norvik GmbH\\EMU63\\Schemes\\") + name + "\\Values\\Deep").c_str(), &k);
    RegSetValueEx(k, "Kp", REG_SZ, "1.5", 4);
    RegCloseKey(k);
  }
  seeds.push_back(ReadAll(file));
  seeds.push_back("EMU63REG 1\nK :\nS : :default\nD :n 42\nK :a\\b\\c\nS :x%20y :%25%0A\nK :A\\B\nD :N 7\n");
  seeds.push_back(Chain(12));
  return seeds;
}

std::vector<std::string> RegistryTokens() {
  return {"\\",  "%",   "%0", "%41", "%00",          "%5C",        "\n",   "\r\n", "K :",
          "S :", "D :", " ",  ":",   "EMU63REG 1\n", "4294967296", "\\\\", "K :\n"};
}

std::vector<File> IniSeeds() {
  std::vector<File> seeds = {
      "[Settings]\r\nZoom=150\r\nValid=1\r\n;x\r\n[Device]\r\nTqx=2\r\n",
      "; head\r\n[S]\r\n;note\r\na=1\r\nstray line\r\n\r\n[T]\r\n",
      "[S]\na=1\nb=2\nA=3\n[s]\nc=4\n",
      "[Größe]\r\nK=x\r\n[GRÖßE]\r\nK=y\r\n",
      "[]\r\n=1\r\n[ab]\r\nc=\r\n [ d ] \r\n e = f g \r\n",
  };
  // A file the host writes.
  const std::string path = std::string(plat::ConfigDirectoryPath()) + "/seed.ini";
  std::remove(path.c_str());
  plat::WritePrivateProfileString("Settings", "LastFileName", "/home/user/P.SDG", "seed.ini");
  plat::WritePrivateProfileString("Recent File List", "File1", "/home/user/A.SDG", "seed.ini");
  plat::WritePrivateProfileString("Trend1", "ScaleLeft", "2", "seed.ini");
  seeds.push_back(ReadAll(path));
  return seeds;
}

std::vector<std::string> IniTokens() {
  return {"[", "]", "=", ";", "\r\n", "\n", "\r", " ", "\t", "[S]\r\n", "k=v\r\n"};
}

File Container(const std::vector<bcr::Entry>& entries) { return Bytes(bcr::Serialize(entries)); }

// A 4-bit picture: 7 x 3, sixteen colours.
std::vector<std::uint8_t> FourBitPicture() {
  dib::DibHeader h;
  h.width = 7;
  h.height = 3;
  h.bitCount = 4;
  h.clrUsed = 16;
  h.sizeImage = static_cast<std::uint32_t>(dib::DibRowStride(h) * 3);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(dib::DibSize(h)), 0);
  dib::WriteDibHeader(out.data(), h);
  for (std::size_t i = 0; i < 16; ++i) out[dib::kHeaderSize + 4 * i] = static_cast<std::uint8_t>(16 * i);
  for (std::size_t i = dib::kHeaderSize + 64; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(i * 37);
  return out;
}

// Small containers, so that mutations are many: pictures of the generated
// panel file and pictures of every depth.
std::vector<File> PanelSeeds() {
  bcr::Container generated;
  EXPECT_EQ(generated.Open(std::string(EMU6X_ART_DIR) + "FP63H.bcr"), 1);
  std::vector<bcr::Entry> parts;
  for (const char* name : {"KEY_AH_U", "KEY_AH_D", "SCREW000"}) {
    const std::span<const std::uint8_t> d = generated.Find(name);
    parts.push_back({name, std::vector<std::uint8_t>(d.begin(), d.end())});
  }
  QImage small(16, 8, QImage::Format_RGB32);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) small.setPixel(x, y, qRgb(x * 16, y * 32, (x ^ y) * 8));
  const QList<QRgb> three = {qRgb(0, 0, 0), qRgb(200, 10, 10), qRgb(255, 255, 255)};
  const std::vector<bcr::Entry> depths = {{"FRONT", BitmapToDib(small, nullptr, 1)},
                                          {"KEY_OK_D", BitmapToDib(small.copy(0, 0, 5, 3), nullptr, 24)},
                                          {"P4", FourBitPicture()},
                                          {"P8", BitmapToDib(small.copy(0, 0, 4, 4), &three, 8)}};
  return {Container(parts), Container(depths)};
}

// The generated panel files whole: run once each.
std::vector<File> GeneratedPanelFiles() {
  std::vector<File> files;
  for (const char* name : {"FP63H.bcr", "FP63-1H.bcr", "FP880H.bcr", "FP63XCL.bcr"})
    files.push_back(ReadAll(std::string(EMU6X_ART_DIR) + name));
  return files;
}

std::vector<std::string> PanelTokens() { return {"BCR1", "FRONT", std::string(1, '\0'), std::string("\x28\0\0\0", 4)}; }

// An image cut behind its engineering: the rest of the image is zero for
// the entry, so that mutations land in the records.
File EngineeringPart(const unsigned char* image) {
  std::size_t end = NV_ENGINEERING_END;
  while (end > 0 && image[end - 1] == 0) --end;
  return File(reinterpret_cast<const char*>(image), end);
}

// The default project's image and images the store tests build.
std::vector<File> ImageSeeds() {
  const File project = ReadAll(DEFAULT_PROJECT_FILE);
  EXPECT_GE(project.size(), NV_IMAGE_BYTES);
  std::vector<File> seeds = {EngineeringPart(reinterpret_cast<const unsigned char*>(project.data()))};
  const EngineeringBuilder built[] = {
      EngineeringBuilder().Blocks("100 ABSV g1 x1=101.1 f1=2 f2=-0.5\n101 ADSU g1 p100 x2=100.1 f5=3"),
      EngineeringBuilder()
          .Blocks("61 AINP1 k1=31 c1=0 c2=100; 100 CONTR g1 x1=61.1 f23=50 w6=0 w7=16968; 81 OUT1 k1=1 x1=100.3")
          .Text(100, {0x4142, 0x4344})
          .Text(455, {5})
          .RunStop(2),
      EngineeringBuilder().Blocks("1 L1WRIT g1; 2 L1READ g1 p1 x1=100.1 d1=3.1; 56 MBDATA g1 p2 k1=100 k2=1"),
  };
  std::vector<unsigned char> image(NV_IMAGE_BYTES);
  for (const EngineeringBuilder& b : built) {
    std::fill(image.begin(), image.end(), 0);
    EXPECT_TRUE(b.WriteTo(image.data()).ok);
    seeds.push_back(EngineeringPart(image.data()));
  }
  return seeds;
}

std::vector<std::string> ImageTokens() {
  return {std::string(2, '\0'),
          std::string("\x64\0", 2),
          std::string("\xC7\x01", 2),
          std::string("\xFF\xFF", 2),
          "TQ63",
          std::string(1, '\x3C'),
          std::string(1, '\x19'),
          std::string("\0\0\xC0\x7F", 4)};
}

TEST(FileFuzz, EngineeringImage) {
  // The whole default project once, start-up bitmap and access data included.
  const File project = ReadAll(DEFAULT_PROJECT_FILE).substr(0, NV_IMAGE_BYTES);
  Drive(FuzzEngineeringImage, ImageSeeds(), {project, "", "TQ63"}, ImageTokens(), 14, 1500);
}

TEST(FileFuzz, RegistryFile) {
  // Deep keys (the unit tests take the deepest), a key one level too deep
  // and other files that are refused whole.
  std::vector<File> once = {Chain(100), Chain(510), Chain(30000), "", "EMU63REG 2\nK :\n", "K :\nS :x :y\n"};
  // Found: a raw zero byte in a text was read, then saved as a line that
  // does not read back; values behind a damaged key line went to the key
  // before it.
  once.push_back(File("EMU63REG 1\nK :\nS :Rect/Main :10,20,300\x08\0\0\0\nS :k :v\n", 51));
  once.push_back(File("EMU63REG 1\nK :a\nK :b\0c\nS :lost :x\nK :b c\nS :x :y\n", 49));
  Drive(FuzzRegistryFile, RegistrySeeds(), once, RegistryTokens(), 11);
}

TEST(FileFuzz, IniFile) {
  // Names filling a cut list to one byte short of its end.
  // Found: a key name holding a zero byte ended the key list early; the
  // last line of a file with '\n' line ends, cut behind "\r\r", lost a
  // '\r' of its value when another key was written.
  const std::vector<File> lists = {"[ab]\r\n[c]\r\n", "[S]\r\nab=1\r\nc=2\r\n", "",
                                   File("[S]\r\nK=x\r\n\x01\0\0\0\x96k=v\r\nL=y\r\n", 25),
                                   "[S\r]=\n\xCDKvh\n2oom=\r\r\r"};
  Drive(FuzzIniFile, IniSeeds(), lists, IniTokens(), 12);
}

// Definition files as engineering tools write them, and lines of every form.
std::vector<File> TrendDefinitionSeeds() {
  File whole = "def:0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1\r\n";
  for (int b = 1; b <= 20; ++b) {
    whole += "bl=" + std::to_string(b) + " ts=5 ns=720 ak=0 bI=1 t=Tank " + std::to_string(b) + "\r\n";
    whole += "iScaleLeft=1 iScaleRight=2 bAbsTime=0 bChangeTime=0\r\n";
    whole += "0a2=Level\r\n1a2=F\xC3\xBCllstand\r\n2a2:bVisible=0 crLine=255 fScaleMin=0.000000 fScaleMax=5.500000\r\n";
    whole += "0d11=Pump\r\n1d0=Motor\r\n2d11:bVisible=1 crLine=16711680\r\n--------\r\n";
  }
  return {whole, "def:1\n0a7=" + std::string(120, 'x') + "\n2a0:bVisible=1 crLine=-1 fScaleMin=nan fScaleMax=inf\n-\n",
          "0a0=Kept\nbl=2 ts=5\n0a1=Never\n"};
}

std::vector<std::string> TrendDefinitionTokens() {
  return {"\n",      "\r\n",       "-",           "=",    ":",
          " ",       "def:",       "bl=",         " ts=", " t=",
          "0a",      "2a",         "2d",          "1d",   "iScaleLeft=",
          "crLine=", "fScaleMin=", "nan",         "-1",   "99999999999999999999",
          "1e39",    "\xC3",       "\xE2\x82\xAC"};
}

TEST(FileFuzz, TrendDefinition) { Drive(FuzzTrendDefinition, TrendDefinitionSeeds(), {}, TrendDefinitionTokens(), 14); }

TEST(FileFuzz, PanelFile) { Drive(FuzzPanelFile, PanelSeeds(), GeneratedPanelFiles(), PanelTokens(), 13); }

// A run that crashes leaves its work directory behind; the next run of the
// entry removes it, and keeps those of processes that still run.
TEST(FuzzFiles, WorkDirectoriesOfEndedRunsAreRemoved) {
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  ASSERT_GT(ended, 0);
  waitpid(ended, nullptr, 0);
  const std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  const auto make = [&](pid_t pid) {
    std::string pattern = base + "/emu63-cleanfuzz-" + std::to_string(pid) + "-XXXXXX";
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    std::ofstream(pattern + "/emu63.INI") << "[Settings]\n";
    return pattern;
  };
  const std::string crashed = make(ended);
  const std::string running = make(getppid());
  const std::string mine = fuzzfiles::MakeWorkDirectory("emu63-cleanfuzz", {"/config"});
  EXPECT_FALSE(std::filesystem::exists(crashed));
  EXPECT_TRUE(std::filesystem::exists(running));
  EXPECT_TRUE(std::filesystem::is_directory(mine + "/config"));
  std::filesystem::remove_all(running);
}

}  // namespace
