// The bounded fuzz driver of the toolkit's archive text: archives the store
// writes (short, long and binary items, escapes, a checksum), then seeded
// mutations of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArchiveFuzzTargets.h"
#include "FuzzDriver.h"
#include "toolkit/ArcStore.h"

namespace {

using namespace fuzzdrive;

// An archive the store writes, behind the control byte.
File Written(std::uint8_t control, void (*fill)(toolkit::CArcStore&)) {
  toolkit::CArcStore s;
  s.EscapeValues = (control & 1) != 0;
  s.CheckSumOn = (control & 2) != 0;
  fill(s);
  std::string text;
  EXPECT_TRUE(s.BuildArchiveText((control & 4) ? "<CLIPBOARD>" : "seed.arc", 0, &text));
  return std::string(1, static_cast<char>(control)) + text;
}

std::vector<File> ArchiveSeeds() {
  return {
      Written(0,
              [](toolkit::CArcStore& s) {
                s.FileType = "Scheme";
                s.OpenSection("Settings\\Kalvex");
                s.WriteLong("Type", 5);
                s.WriteDouble("Kp", 1.25);
                s.WriteString("Name", std::string(150, 'n') + " tail");
                s.OpenSection(".\\Sub");
                s.WriteString("Hash", "#not binary");
              }),
      Written(3,
              [](toolkit::CArcStore& s) {
                s.OpenSection("Bin");
                std::vector<unsigned char> block(70);
                for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(i * 7);
                s.WriteBinary("Block", block.data(), static_cast<std::uint32_t>(block.size()));
                s.WriteString("Esc", "tab\there\\ \x01\xE4");
              }),
      Written(6,
              [](toolkit::CArcStore& s) {
                s.OpenSection("A");
                s.WriteColor("Color", 0x00336699);
                s.OpenSection(".\\B");
                s.WriteLongPair("Pair", -1, 2);
              }),
  };
}

TEST(ArchiveFuzz, ArchiveText) {
  const std::vector<File> once = {"", std::string(1, '\0') + "[VqArcHdr]\r\nDataCrypt=1\r\n\r\n[S]\r\nk=v\r\n",
                                  std::string(1, '\0') + "[VqArcHdr]\nDataCrypt=0\n[S]\nk=#4;32\nk#0002=AABB\n",
                                  std::string(1, '\0') + "[VqArcHdr]\nDataCrypt=0\n[S]\nk=$2\nk$1=a\n",
                                  // Found: a section named ".." (opened at the top level) behind a
                                  // section whose path holds a '\'.
                                  std::string(1, '\0') + "[VqArcHdr]\nDataCrypt=0\n[A]\n[S\\T]\n[A]\n[..\nk=v\n"};
  Drive(FuzzArchiveText, ArchiveSeeds(), once,
        {"[VqArcHdr]", "\r\n", "=", "#", "$", ";", "\\", "[", "]", "DataCrypt=1", "CheckSum=", "FileName=<CLIPBOARD>",
         "#2097152;32", "$499", "..", ".\\"},
        31);
}

}  // namespace
