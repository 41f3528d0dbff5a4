// The bounded fuzz driver of the serial link's requests: texts like those
// the link tests place in every mailbox, then seeded mutations of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FuzzDriver.h"
#include "SimComFuzzTargets.h"

namespace {

using namespace fuzzdrive;

// Control byte (the mailbox), then what it holds.
File Input(char mailbox, const std::string& content) { return std::string(1, mailbox) + content; }

TEST(SimComFuzz, Requests) {
  const std::vector<File> seeds = {
      Input(0, "040130313431"), Input(1, std::string("#0430:;\0garbage", 15)),
      Input(2, "#010310??"),    Input(3, "0430:;5"),
      Input(4, "0401"),         Input(5, "1234=5"),
      Input(5, "#01 02 ff"),    Input(0, "#" + std::string(518, '3')),
  };
  const std::vector<File> once = {Input(0, std::string(1024, '3')),
                                  Input(1, std::string(520, '3')),
                                  Input(2, std::string(519, '3')),
                                  Input(3, "#" + std::string(519, '3')),
                                  Input(4, ""),
                                  Input(5, std::string(1023, '1')),
                                  Input(5, std::string(495, '1')),
                                  Input(5, std::string(496, '1')),
                                  ""};
  const std::vector<std::string> tokens = {"#", "0", "?", ":", std::string(1, '\0'), "=", "\xFF", std::string(64, '3')};
  Drive(FuzzSimComRequest, seeds, once, tokens, 41);
}

}  // namespace
