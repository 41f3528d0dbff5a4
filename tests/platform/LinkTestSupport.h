// The test launcher: a fixture that gives every test its own world, and a
// peer that starts any program in it. Test programs of other folders link the
// library emu_link_testsupport.
//
// PlatformTest, per test (so parallel runs never meet and no test locks):
//
//   variable            value                      member
//   EMU63_LINK_DIR      <root>/link                linkDir_
//   EMU63_CONFIG_DIR    <root>/config              configDir_
//   XDG_CONFIG_HOME     <root>/xdg                 xdgConfig_
//   XDG_RUNTIME_DIR     <root>/run (mode 0700)     runtimeDir_
//   EMU63_NAME_PREFIX   emu63test<pid>_<n>_<test>_ prefix_
//   QT_QPA_PLATFORM     offscreen
//
// The test process and every program it starts see these. At the end, in
// this order: every peer still running is ended (its whole process group,
// SIGTERM, then SIGKILL after a grace), the test's own link is closed, every
// named event and mapping under the test's prefix is deleted (also those the
// programs made), <root> is removed and the variables get their old values
// back. So the link directory goes only after every program that could still
// write into it has ended.
//
// Peer: a program started with its standard output on a pipe (optionally its
// standard error too), standard input from /dev/null, in a process group of
// its own so that ending it also ends what it started. Every wait is bounded
// (kPeerWaitMs) so a broken program fails the test instead of hanging it;
// while waiting, the test's own windows are served. Peer(args) starts the
// link_peer program (see peer/LinkPeer.cpp for its commands).
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plattest {

// Path of the peer program (tests/platform/peer).
std::string PeerPath();
// Deletes every named event and mapping under `prefix` (also those other
// programs made); benchmark programs that run a world of their own call it
// at their end.
void DeleteNamedObjects(const std::string& prefix);

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string root_;        // removed after the test
  std::string linkDir_;     // EMU63_LINK_DIR
  std::string configDir_;   // EMU63_CONFIG_DIR
  std::string xdgConfig_;   // XDG_CONFIG_HOME
  std::string runtimeDir_;  // XDG_RUNTIME_DIR
  std::string prefix_;      // EMU63_NAME_PREFIX

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv_;
};

constexpr int kPeerWaitMs = 30000;
// How long a program has to end after SIGTERM before it gets SIGKILL.
constexpr int kTerminateGraceMs = 5000;

// Changes to the environment a program inherits: each entry sets the
// variable, or removes it (nullopt).
using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

struct PeerOptions {
  EnvChanges env;
  bool mergeStderr = false;      // standard error into the same lines
  std::string workingDirectory;  // "" = the test's
};

class Peer {
 public:
  // link_peer with these commands.
  explicit Peer(const std::vector<std::string>& args);
  // Any program: a path, or a plain name looked up in PATH.
  Peer(const std::string& program, const std::vector<std::string>& args, const PeerOptions& options = {});
  ~Peer();  // Finish()
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  bool started() const { return pid_ > 0; }
  int pid() const { return pid_; }
  // The next line, or "" with *eof when the program closed its output.
  std::string ReadLine(bool* eof = nullptr);
  // Reads lines until one starts with `prefix`; returns the rest after the
  // prefix (and a blank), or "<none>" when output ended first.
  std::string Expect(const std::string& prefix);
  // Every line read so far.
  const std::vector<std::string>& Lines() const { return lines_; }
  // Exit code (128 + signal when killed) once the program ended by itself;
  // -1 when it did not within timeoutMs (it is then terminated).
  int Wait(int timeoutMs = kPeerWaitMs);
  // SIGTERM to the program's process group, SIGKILL after graceMs; the exit
  // code (128 + signal when a signal ended it).
  int Terminate(int graceMs = kTerminateGraceMs);
  // SIGKILL at once, as a crash.
  void Kill();
  // Ends the program (as Terminate) and whatever it started that still runs
  // in its group. No signal is sent after this.
  void Finish();

 private:
  void Start(const std::string& program, const std::vector<std::string>& args, const PeerOptions& options);
  bool WaitChild(int timeoutMs);

  int pid_ = -1;
  int fd_ = -1;
  std::string buffer_;
  std::vector<std::string> lines_;
  bool waited_ = false;
  bool finished_ = false;
  int exitCode_ = -1;
};

void RemoveTree(const std::string& path);

}  // namespace plattest
