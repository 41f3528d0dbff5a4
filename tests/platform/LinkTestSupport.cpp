#include "LinkTestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/Clock.h"
#include "platform/WindowLink.h"

extern char** environ;

namespace plattest {

std::string PeerPath() { return LINK_PEER_PATH; }

void RemoveTree(const std::string& path) {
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
  prefix_ = "emu63test" + std::to_string(getpid()) + "_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_";
  for (char& c : prefix_)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') c = '_';
  std::filesystem::create_directories(configDir_);
  std::filesystem::create_directories(xdgConfig_);
  setenv("EMU63_LINK_DIR", linkDir_.c_str(), 1);
  setenv("EMU63_CONFIG_DIR", configDir_.c_str(), 1);
  setenv("XDG_CONFIG_HOME", xdgConfig_.c_str(), 1);
  setenv("EMU63_NAME_PREFIX", prefix_.c_str(), 1);
  plat::CloseLink();
}

void PlatformTest::TearDown() {
  plat::CloseLink();
  RemoveTree(root_);
}

Peer::Peer(const std::vector<std::string>& args) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  std::string path = PeerPath();
  std::vector<char*> argv{path.data()};
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, path.c_str(), &fa, nullptr, argv.data(), environ) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  fd_ = fds[0];
}

Peer::~Peer() {
  if (!waited_) Kill();
  if (fd_ >= 0) close(fd_);
}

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
    int n = poll(p, p[1].fd >= 0 ? 2 : 1, 100);
    if (n > 0 && (p[1].revents & POLLIN)) plat::PumpMessages(0);
    if (n > 0 && (p[0].revents & (POLLIN | POLLHUP))) {
      char buf[4096];
      ssize_t r = read(fd_, buf, sizeof buf);
      if (r <= 0) {
        close(fd_);
        fd_ = -1;
        if (!buffer_.empty()) buffer_.push_back('\n');
        continue;
      }
      buffer_.append(buf, static_cast<std::size_t>(r));
    }
  }
}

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

int Peer::Wait() {
  if (pid_ <= 0 || waited_) return -1;
  std::uint64_t end = plat::TickMilliseconds() + kPeerWaitMs;
  int status = 0;
  for (;;) {
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) break;
    if (r < 0) return -1;
    if (plat::TickMilliseconds() > end) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      waited_ = true;
      return -1;
    }
    plat::PumpMessages(5);
  }
  waited_ = true;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void Peer::Kill() {
  if (pid_ <= 0 || waited_) return;
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
  waited_ = true;
}

}  // namespace plattest
