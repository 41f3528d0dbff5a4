// The bounded fuzz driver of the simulator's command line and settings
// file: command lines and settings files as users and the program write
// them, then seeded mutations of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FuzzDriver.h"
#include "SettingsFuzzTargets.h"

namespace {

using namespace fuzzdrive;

File Args(const std::vector<std::string>& args) {
  File f;
  for (const std::string& a : args) f += (f.empty() ? "" : std::string(1, '\0')) + a;
  return f;
}

TEST(SettingsFuzz, CommandLine) {
  const std::vector<File> seeds = {
      Args({"/EXTERNAL", "/scale=250", "project.sdg", "/french", "/German"}),
      Args({"/inpfile=In.Txt", "/outfile=out.txt", "/nostretch", "/messedemo", "/english"}),
      Args({"/scale=50", "/scale=300", "a b", "/external", "/external"}),
  };
  const std::vector<File> once = {"", Args({std::string(600, 'x')}), Args({"/scale=", "/scale=-5", "/inpfile="}),
                                  Args({"/SCALE=0400", "/\xC3\x84"})};
  Drive(FuzzEmu63CommandLine, seeds, once,
        {std::string(1, '\0'), " ", "/", "=", "/external", "/scale=", "/german", "/french", "/inpfile=", "/messedemo",
         "\xC3\x84"},
        41, 1000);
}

TEST(SettingsFuzz, SettingsFile) {
  const std::vector<File> seeds = {
      "[Settings]\r\nValid=1\r\nZoom=250\r\nViewIO=0\r\nViewCOM=1\r\nLanguage=2\r\n"
      "WindowPos=0,1,-1,-1,-1,-1,10,20,410,420\r\n[Device]\r\nTqx=4\r\nModB=3\r\nSilSwitch=1\r\n"
      "[Recent File List]\r\nFile1=/home/u/a.sdg\r\nFile2=b&c.sdg\r\n",
      "[Settings]\nValid=0\nZoom=20\nLanguage=7\n[Recent File List]\nFile1=x\n[Device]\nModB=70000\n",
      "[settings]\nvalid = 1\nwindowpos = 2,3,0,0,0,0,-500,-500,100000,100000\n[recent file list]\nfile4= spaced \n",
      // Found: a normal rectangle from the least to the greatest int made
      // the placement's width overflow.
      "[Settings]\nValid=1\nWindowPos=0,1,-1,-1,-1,-1,-2147483648,0,2147483647,10\n",
  };
  // Found: a recent file that read as "/\t" (a zero byte behind the tab)
  // was written back and read as "/".
  const std::vector<File> once = {"", "[Settings]\nValid=1\nWindowPos=1,2,3\n", "[Device]\nSilSwitch=-1\n",
                                  File("[Recent File List]\n[Recent File List]\nFile1=/\t\0", 47)};
  Drive(FuzzHostSettings, seeds, once,
        {"\n", "\r\n", "[", "]", "=", "Valid=1", "Zoom=", "WindowPos=", "File1=", "[Device]", "[Settings]", ",", "-",
         "4294967295"},
        42, 300);
}

}  // namespace
