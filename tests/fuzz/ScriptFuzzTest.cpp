// The bounded fuzz driver of the test scripts: the scripts of the script
// tests, then seeded mutations of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FuzzDriver.h"
#include "ScriptFuzzTargets.h"

namespace {

using namespace fuzzdrive;
using namespace std::string_literals;

// Control byte (bit 0 the keywords made unknown, bits 1-3 the steps), then
// the script.
File Input(const std::string& script, char control = 6) { return std::string(1, control) + script; }

// Each script goes in under two control bytes: the default 6 has bit 0 clear and 3 in bits 1-3,
// while 1 sets bit 0 and leaves the steps field at 0. A script added to the list is therefore
// tried with its keywords both known and unknown.
TEST(ScriptFuzz, TestScript) {
  // The texts carry no control byte, so that the two loops below can put a different one before
  // the same script.
  const std::vector<std::string> scripts = {
      "WAIT 200\nKEY 1000\nWAIT 25\nKEY 0\nWAIT 36000\n",
      "WAIT 3\nKEY 1000\nWAIT -1\nPAUSE -1\nKEY 0001\nWAIT 99999999999\nKEY 0\n",
      "KEY 1001\nWAIT 2\nKEY 0\n",
      "LOOP\n; pass\nENDLOOP\n",
      "infile missing\n; next\ninfile inc\n; main\ninfile script\n",
      "EEPROM WRITE [07FE] 1234\nEEPROM DUMP\nWAIT 1\nEEPROM WRITE [0010] abcd x 5\n",
      "INPUT COMM \"00\"\\\n   \"12\"\nWAIT 3\nINPUT COMM \"# 04 02 01 02 01\"\nWAIT 1\nINPUT COMM \"0012=5\"\n",
      "INPUT INP1 12,5\nINPUT DI3 1\nINPUT TU 2\nWAIT 1\nINPUT INP1\nWAIT 1\nINPUT KP 3\nINPUT TG 9\n",
      "ONIDLE 3\n; back\nTURBO\nPAUSE 2\nturbo\n",
      "APPSTART /bin/sh -c \"echo $$; exec sleep 30\"\nWAIT 20\nAPPSTOP\nWAIT 5\n",
      "OUTFILE other\n! note\nOUTFILE\nWAIT 1\nOUTFILE recording\n",
  };
  std::vector<File> seeds;
  for (const std::string& s : scripts) seeds.push_back(Input(s));
  std::vector<File> once;
  for (const std::string& s : scripts) once.push_back(Input(s, 1));
  const std::string part(200, 'A');
  // The continued text joins to 2 + 3 * 200 = 602 characters. Control 14 has bit 0 clear and 7 in
  // bits 1-3; control 3 sets bit 0 and leaves 1 there. The script with zero bytes needs the s
  // suffix, for without it the text would end at its first zero. Input("") is a lone control byte,
  // and the bare empty string lacks even that.
  once.insert(once.end(), {
                              // A continued text too long for the field is refused whole.
                              Input("INPUT COMM \"00" + part + "\"\\\n  \"" + part + "\"\\\n  \"" + part + "\"\n"),
                              // An include of itself nests seven deep.
                              Input("infile script\nLOOP\nWAIT 1\nENDLOOP\n", 14),
                              // Found: a few self-includes ran k^7 file passes in one step.
                              Input("infile script\ninfile script\ninfile script\ninfile script\n"
                                    "infile script\ninfile script\n; x\n",
                                    3),
                              Input(std::string(600, 'x') + "\r\n;\0comment\n\0WAIT 3\n"s, 3),
                              Input(""),
                              "",
                          });
  // Some tokens are whole pieces of syntax, such as the quote, backslash, line end and quote that
  // continue a text, which single-byte changes would hardly put together. The zero byte is built
  // with a count, since a plain "\0" literal would convert to an empty string.
  const std::vector<std::string> tokens = {"\n",
                                           "WAIT ",
                                           "PAUSE ",
                                           "ONIDLE ",
                                           "LOOP\n",
                                           "ENDLOOP\n",
                                           "KEY ",
                                           "INPUT ",
                                           "COMM \"",
                                           "\"\\\n \"",
                                           "EEPROM ",
                                           "WRITE [",
                                           "DUMP\n",
                                           "infile script\n",
                                           "infile inc\n",
                                           "OUTFILE ",
                                           "TURBO\n",
                                           "APPSTOP\n",
                                           "; ",
                                           "07FF] ",
                                           "2147483646",
                                           "\r",
                                           std::string(1, '\0')};
  Drive(FuzzTestScript, seeds, once, tokens, 47, 1500);
}

}  // namespace
