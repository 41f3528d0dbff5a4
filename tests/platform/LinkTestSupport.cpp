/*
 * Gives each test its own directories and object name prefix through environment variables, and
 * runs helper programs whose output is read line by line. A started Peer gets these variables,
 * leads its own process group and enters itself in a process-wide list. Loops that wait for a peer
 * keep serving this process's messages, because the peer may need an answer before it can go on.
 * TearDown ends the listed peers first, then closes the link and deletes named objects and
 * directories; the old environment comes back last, since deleting the objects still needs the
 * prefix.
 */
#include "LinkTestSupport.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/Clock.h"
#include "platform/NamedObjects.h"
#include "platform/WindowLink.h"

extern char** environ;

namespace plattest {

namespace {

// Peers whose programs may still run; the fixture ends them before it
// removes the directories they use.
std::vector<Peer*>& LivePeers() {
  // Holds plain pointers and owns nothing. Finish takes a peer off the list, and the destructor
  // calls Finish, so no entry outlives its object.
  static std::vector<Peer*> peers;
  return peers;
}

// A program that ends leaves what it started to this process (not to init),
// so their ends can be waited for and collected.
void BecomeSubreaper() {
  static bool done = false;
  if (!done) prctl(PR_SET_CHILD_SUBREAPER, 1);
  done = true;
}

// Waits a little while serving this process's windows, so that a program
// sending to them while it shuts down is answered.
void Serve() { plat::PumpMessages(5); }

// True while any process of the group exists; collects those of them that
// ended and were left to this process.
bool GroupAlive(int pgid) {
  // Ended processes must be collected before the test below: until then they still count as
  // members of the group, and kill would go on reporting it as present.
  while (waitpid(-pgid, nullptr, WNOHANG) > 0) {
  }
  // EPERM means that a process exists but may not be signalled, so the group is still there.
  return kill(-pgid, 0) == 0 || errno == EPERM;
}

// The group is checked before the clock, so even a timeout of 0 gets one real check.
bool WaitGroupGone(int pgid, int timeoutMs) {
  std::uint64_t end = plat::TickMilliseconds() + static_cast<std::uint64_t>(timeoutMs);
  while (GroupAlive(pgid)) {
    if (plat::TickMilliseconds() > end) return false;
    Serve();
  }
  return true;
}

// Ends every process left in the group: SIGTERM, SIGKILL after the grace.
void EndGroup(int pgid) {
  if (!GroupAlive(pgid)) return;
  kill(-pgid, SIGTERM);
  if (WaitGroupGone(pgid, kTerminateGraceMs)) return;
  kill(-pgid, SIGKILL);
  WaitGroupGone(pgid, kPeerWaitMs);
}

std::vector<std::string> BuildEnvironment(const EnvChanges& changes) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  for (const auto& [name, value] : changes) {
    std::string key = name + "=";
    // Compares with the '=' included, so a change to "AB" leaves "ABC=1" alone. The old entry goes
    // before the new one is added, which avoids duplicates; a change without a value just removes
    // the variable.
    env.erase(std::remove_if(env.begin(), env.end(),
                             [&](const std::string& entry) { return entry.compare(0, key.size(), key) == 0; }),
              env.end());
    if (value) env.push_back(key + *value);
  }
  return env;
}

// Follows the shell's convention: exit code 3 stays 3, while an end by SIGKILL (9) gives 137.
int ExitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

}  // namespace

// Deletes every named event and mapping under `prefix` through the layer's
// own calls (which add the prefix from the environment again).
void DeleteNamedObjects(const std::string& prefix) {
  // An empty prefix would match every object of this user.
  if (prefix.empty()) return;
  std::vector<std::string> events, mappings;
  if (DIR* d = opendir("/dev/shm")) {
    // The system names carry this user's part in front (NamedObjects.h).
    const std::string user = "emu63-" + std::to_string(getuid()) + "-" + prefix;
    // Semaphores appear in /dev/shm with "sem." in front. For user 1000 and prefix "T_", the file
    // "sem.emu63-1000-T_go" gives the event "go". Names are collected first and deleted after the
    // directory is closed, so it does not change while being read.
    const std::string semPrefix = "sem." + user;
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.compare(0, semPrefix.size(), semPrefix) == 0)
        events.push_back(n.substr(semPrefix.size()));
      else if (n.compare(0, user.size(), user) == 0)
        mappings.push_back(n.substr(user.size()));
    }
    closedir(d);
  }
  for (const std::string& n : events) plat::DeleteNamedEvent(n.c_str());
  for (const std::string& n : mappings) plat::DeleteNamedMapping(n.c_str());
}

std::string PeerPath() { return LINK_PEER_PATH; }

void RemoveTree(const std::string& path) {
  // With an error code remove_all reports failures without throwing, so the rest of TearDown still
  // runs.
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

void PlatformTest::SetUp() {
  char tmpl[] = "/tmp/emu63-platform-test-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  root_ = tmpl;
  linkDir_ = root_ + "/link";
  configDir_ = root_ + "/config";
  xdgConfig_ = root_ + "/xdg";
  runtimeDir_ = root_ + "/run";
  // The count keeps two fixtures of one process apart even under one name.
  static int fixtures = 0;
  prefix_ = "emu63test" + std::to_string(getpid()) + "_" + std::to_string(++fixtures) + "_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_";
  // Test names can hold other characters, such as the '/' of parameterised tests, which an object
  // name in /dev/shm cannot contain.
  for (char& c : prefix_)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') c = '_';
  std::filesystem::create_directories(configDir_);
  std::filesystem::create_directories(xdgConfig_);
  ASSERT_EQ(mkdir(runtimeDir_.c_str(), 0700), 0);

  const std::pair<const char*, std::string> vars[] = {
      {"EMU63_LINK_DIR", linkDir_},     {"EMU63_CONFIG_DIR", configDir_}, {"XDG_CONFIG_HOME", xdgConfig_},
      {"XDG_RUNTIME_DIR", runtimeDir_}, {"EMU63_NAME_PREFIX", prefix_},   {"QT_QPA_PLATFORM", "offscreen"},
  };
  savedEnv_.clear();
  for (const auto& [name, value] : vars) {
    // The old value is copied before setenv, which may invalidate the pointer. An unset variable
    // is kept as nullopt, apart from an empty one, so that TearDown can unset it again.
    const char* old = std::getenv(name);
    savedEnv_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name, value.c_str(), 1);
  }
  // Drops a link opened before the variables changed.
  plat::CloseLink();
}

void PlatformTest::TearDown() {
  // A copy: finishing a peer takes it off the list.
  std::vector<Peer*> peers = LivePeers();
  for (Peer* p : peers) p->Finish();
  plat::CloseLink();
  DeleteNamedObjects(prefix_);
  RemoveTree(root_);
  for (const auto& [name, value] : savedEnv_) {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  savedEnv_.clear();
}

Peer::Peer(const std::vector<std::string>& args) { Start(PeerPath(), args, PeerOptions{}); }

Peer::Peer(const std::string& program, const std::vector<std::string>& args, const PeerOptions& options) {
  Start(program, args, options);
}

// If the pipe or the spawn fails, pid_ is not set here and the peer does not enter the list. After
// a failed spawn the pipe has no writer left, so ReadLine meets its end at once.
void Peer::Start(const std::string& program, const std::vector<std::string>& args, const PeerOptions& options) {
  BecomeSubreaper();
  int fds[2];
  // O_CLOEXEC keeps the pipe out of other programs started from here. The copies that dup2 makes
  // in the child do not carry the flag, so its output stays open.
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  if (options.mergeStderr) posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
  if (!options.workingDirectory.empty()) posix_spawn_file_actions_addchdir_np(&fa, options.workingDirectory.c_str());

  // A process group of its own, with the usual signal dispositions whatever
  // this process has set.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Group 0 means a new group numbered like the child, which is why kill(-pid_) reaches the peer
  // and whatever it started within that group.
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  // Ignored signals stay ignored across exec; a peer that inherited an ignored SIGTERM would use
  // up the whole grace time.
  for (int s : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<std::string> argStore{program};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into argStore, so it must be complete before this loop: a later insertion
  // could move the strings.
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore = BuildEnvironment(options.env);
  std::vector<char*> envp;
  for (std::string& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  int err = program.find('/') == std::string::npos
                ? posix_spawnp(&pid, program.c_str(), &fa, &attr, argv.data(), envp.data())
                : posix_spawn(&pid, program.c_str(), &fa, &attr, argv.data(), envp.data());
  if (err == 0) {
    pid_ = pid;
    LivePeers().push_back(this);
  }
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
  // While this process kept the write end open, reading would never see the end of the output.
  close(fds[1]);
  fd_ = fds[0];
}

Peer::~Peer() {
  Finish();
  if (fd_ >= 0) close(fd_);
}

// A blank line returns "" with eof false; the end of the output and a timeout both return "" with
// eof true.
std::string Peer::ReadLine(bool* eof) {
  if (eof) *eof = false;
  std::uint64_t end = plat::TickMilliseconds() + kPeerWaitMs;
  for (;;) {
    std::size_t nl = buffer_.find('\n');
    if (nl != std::string::npos) {
      std::string line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      lines_.push_back(line);
      return line;
    }
    if (fd_ < 0 || plat::TickMilliseconds() > end) {
      if (eof) *eof = true;
      return std::string();
    }
    pollfd p[2] = {{fd_, POLLIN, 0}, {plat::LinkEventFd(), POLLIN, 0}};
    // Wakes at least every 100 ms to look at the deadline again. The link is polled only when it
    // has a descriptor.
    int n = poll(p, p[1].fd >= 0 ? 2 : 1, 100);
    if (n > 0 && (p[1].revents & POLLIN)) plat::PumpMessages(0);
    if (n > 0 && (p[0].revents & (POLLIN | POLLHUP))) {
      char buf[4096];
      ssize_t r = read(fd_, buf, sizeof buf);
      if (r <= 0) {
        close(fd_);
        fd_ = -1;
        // A last line without a newline gets one here, so "abc" is still returned as a line and
        // only the next call reports the end.
        if (!buffer_.empty()) buffer_.push_back('\n');
        continue;
      }
      buffer_.append(buf, static_cast<std::size_t>(r));
    }
  }
}

// Passes over lines that do not match. With the prefix "READY", the line "READY 5" gives "5"; only
// one space is removed. The time limit applies to each line anew, so a peer that keeps printing
// can hold this longer.
std::string Peer::Expect(const std::string& prefix) {
  for (;;) {
    bool eof = false;
    std::string line = ReadLine(&eof);
    if (eof) return "<none>";
    if (line.compare(0, prefix.size(), prefix) == 0) {
      std::string rest = line.substr(prefix.size());
      if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
      return rest;
    }
  }
}

bool Peer::WaitChild(int timeoutMs) {
  // A collected process must not be waited for again, since its number may be reused.
  if (waited_) return true;
  std::uint64_t end = plat::TickMilliseconds() + static_cast<std::uint64_t>(timeoutMs);
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      waited_ = true;
      exitCode_ = ExitCodeOf(status);
      return true;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {  // not ours to wait for any more
      waited_ = true;
      return true;
    }
    if (plat::TickMilliseconds() > end) return false;
    Serve();
  }
}

// A timeout returns -1 even though Terminate then records an exit code.
int Peer::Wait(int timeoutMs) {
  if (pid_ <= 0) return -1;
  if (WaitChild(timeoutMs)) return exitCode_;
  Terminate();
  return -1;
}

int Peer::Terminate(int graceMs) {
  if (pid_ <= 0) return -1;
  if (waited_) return exitCode_;
  // The signal goes to the whole group, but only the peer itself is waited for; Finish deals with
  // the processes it leaves behind.
  kill(-pid_, SIGTERM);
  if (!WaitChild(graceMs)) {
    kill(-pid_, SIGKILL);
    WaitChild(kPeerWaitMs);
  }
  return exitCode_;
}

void Peer::Kill() {
  if (pid_ <= 0 || waited_) return;
  kill(-pid_, SIGKILL);
  WaitChild(kPeerWaitMs);
}

void Peer::Finish() {
  // May be called repeatedly: TearDown finishes a peer that its destructor finishes again later.
  if (finished_ || pid_ <= 0) return;
  Terminate();
  EndGroup(pid_);
  finished_ = true;
  auto& peers = LivePeers();
  peers.erase(std::remove(peers.begin(), peers.end(), this), peers.end());
}

}  // namespace plattest
