// The bounded fuzz driver of the files the programs read: every seed, then a
// fixed number of seeded mutations of the seeds, through each file entry.
// Deterministic: the same inputs on every run. Faults found by longer runs
// stay here as regression cases.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "FileFuzzTargets.h"
#include "FuzzRng.h"
#include "frontpanel/PanelBitmaps.h"
#include "platform/BitmapContainer.h"
#include "platform/PackedDib.h"
#include "platform/Profile.h"
#include "platform/RegistryStore.h"

namespace {

using File = std::string;

constexpr int kMutations = 3000;

File ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  File bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

File Bytes(const std::vector<std::uint8_t>& v) { return File(v.begin(), v.end()); }

// Mutations of whole files: bit flips, bytes, tokens of the format put in,
// ranges dropped or doubled, 32-bit fields set to edge values, cuts.
File Mutate(const std::vector<File>& seeds, const std::vector<std::string>& tokens, FuzzRng& rng) {
  File b = seeds[rng.Below(static_cast<std::uint32_t>(seeds.size()))];
  const int steps = 1 + static_cast<int>(rng.Below(6));
  for (int i = 0; i < steps; ++i) {
    const std::uint32_t size = static_cast<std::uint32_t>(b.size());
    const std::uint32_t pos = rng.Below(size + 1);
    switch (rng.Below(8)) {
      case 0:
        if (pos < size) b[pos] = static_cast<char>(b[pos] ^ (1u << rng.Below(8)));
        break;
      case 1:
        if (pos < size) b[pos] = static_cast<char>(rng.Next());
        break;
      case 2: b.insert(pos, tokens[rng.Below(static_cast<std::uint32_t>(tokens.size()))]); break;
      case 3:
        if (pos < size) b.erase(pos, 1 + rng.Below(16));
        break;
      case 4:
        if (pos < size) {
          const std::string chunk = b.substr(pos, 1 + rng.Below(64));
          b.insert(rng.Below(size + 1), chunk);
        }
        break;
      case 5: {
        static const std::uint32_t edges[] = {0,  1,   2,   3,    4,    8,    15,         16,         24,
                                              40, 255, 256, 1092, 8192, 8193, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
        const std::uint32_t v = edges[rng.Below(sizeof edges / sizeof edges[0])];
        if (pos + 4 <= size)
          for (int k = 0; k < 4; ++k) b[pos + k] = static_cast<char>(v >> (8 * k));
        break;
      }
      case 6:
        if (rng.Below(4) == 0) b.resize(rng.Below(size + 1));
        break;
      default:
        if (pos < size) b[pos] = tokens[rng.Below(static_cast<std::uint32_t>(tokens.size()))][0];
        break;
    }
  }
  return b;
}

std::string Printable(const File& f) {
  std::string out;
  for (unsigned char c : f.substr(0, 400)) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return f.size() > 400 ? out + "... (" + std::to_string(f.size()) + " bytes)" : out;
}

using Entry = std::string (*)(const std::uint8_t*, std::size_t);

std::string Run(Entry entry, const File& f) { return entry(reinterpret_cast<const std::uint8_t*>(f.data()), f.size()); }

// Every seed and every extra file once, then mutations of the seeds.
void Drive(Entry entry, const std::vector<File>& seeds, const std::vector<File>& once,
           const std::vector<std::string>& tokens, std::uint64_t seed, int mutations = kMutations) {
  for (const std::vector<File>* list : {&seeds, &once})
    for (const File& f : *list) {
      const std::string e = Run(entry, f);
      ASSERT_TRUE(e.empty()) << e << ": " << Printable(f);
    }
  FuzzRng rng{seed};
  for (int i = 0; i < mutations; ++i) {
    const File f = Mutate(seeds, tokens, rng);
    const std::string e = Run(entry, f);
    ASSERT_TRUE(e.empty()) << e << " (mutation " << i << "): " << Printable(f);
  }
}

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

TEST(FileFuzz, RegistryFile) {
  // Deep keys (every call reads the file again, so a chain of n keys costs
  // n * n here: the unit tests take the deepest), a key one level too deep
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
  // Found: a key name holding a zero byte ended the key list early.
  const std::vector<File> lists = {"[ab]\r\n[c]\r\n", "[S]\r\nab=1\r\nc=2\r\n", "",
                                   File("[S]\r\nK=x\r\n\x01\0\0\0\x96k=v\r\nL=y\r\n", 25)};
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

}  // namespace
