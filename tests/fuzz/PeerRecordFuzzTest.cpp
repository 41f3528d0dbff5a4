// The bounded fuzz driver of the instance link's peer records: records of
// the right size and near it from each kind of sender, then seeded mutations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FuzzDriver.h"
#include "PeerRecordFuzzTargets.h"

namespace {

using namespace fuzzdrive;

File Record(char sender, std::size_t size) {
  File f(1, sender);
  for (std::size_t i = 0; i < size; ++i) f.push_back(static_cast<char>(i * 13 + 1));
  return f;
}

TEST(PeerRecordFuzz, PeerRecord) {
  const std::vector<File> seeds = {Record(0, 202), Record(1, 202), Record(0, 201), Record(2, 202)};
  const std::vector<File> once = {
      Record(0, 0), Record(0, 203), Record(3, 202), Record(1, 0), Record(0, 404), Record(2, 1), ""};
  const std::vector<std::string> tokens = {std::string(1, '\0'), std::string(1, '\x01'), std::string(2, '\0'),
                                           std::string(40, '\0')};
  Drive(FuzzPeerRecord, seeds, once, tokens, 47, kMutations);
}

}  // namespace
