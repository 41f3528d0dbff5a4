// What tests on the platform layer share: a fixture that gives every test
// its own link directory, name prefix and configuration directories (so
// parallel runs never meet), and a peer process (the link_peer program, see
// peer/LinkPeer.cpp for its commands) whose output lines a test reads. Test
// programs of other folders link the library emu_link_testsupport.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plattest {

// Path of the peer program (tests/platform/peer).
std::string PeerPath();

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string root_;       // removed after the test
  std::string linkDir_;    // EMU63_LINK_DIR
  std::string configDir_;  // EMU63_CONFIG_DIR
  std::string xdgConfig_;  // XDG_CONFIG_HOME
  std::string prefix_;     // EMU63_NAME_PREFIX
};

// A peer started with its standard output on a pipe. Every wait is bounded
// (kPeerWaitMs) so a broken peer fails the test instead of hanging it; while
// waiting, the test's own windows are served.
constexpr int kPeerWaitMs = 30000;

class Peer {
 public:
  explicit Peer(const std::vector<std::string>& args);
  ~Peer();
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  // The next line, or "" with *eof when the peer closed its output.
  std::string ReadLine(bool* eof = nullptr);
  // Reads lines until one starts with `prefix`; returns the rest after the
  // prefix (and a blank), or "<none>" when output ended first.
  std::string Expect(const std::string& prefix);
  // Every line read so far.
  const std::vector<std::string>& Lines() const { return lines_; }
  int Wait();  // exit code; kills the peer if it does not end in time
  void Kill();
  int pid() const { return pid_; }

 private:
  int pid_ = -1;
  int fd_ = -1;
  std::string buffer_;
  std::vector<std::string> lines_;
  bool waited_ = false;
};

void RemoveTree(const std::string& path);

}  // namespace plattest
