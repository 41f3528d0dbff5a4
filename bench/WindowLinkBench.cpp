// Round trips over the window link between two processes: the remote-I/O
// exchange sends up to ~190 synchronous messages per 100 ms device cycle,
// and every instance sends its 202-byte cross-communication record by
// WM_COPYDATA each cycle. The bare socket ping-pong of the same frames is the
// baseline a round trip is measured against.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "platform/WindowLink.h"

namespace {

// A second process with one window that answers every message, alive for
// the lifetime of the object.
class EchoPeer {
 public:
  EchoPeer() {
    char tmpl[] = "/tmp/emu63-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    dir_ = tmpl;
    setenv("EMU63_LINK_DIR", (dir_ + "/link").c_str(), 1);
    plat::CloseLink();
    pid_ = fork();
    if (pid_ == 0) {
      bool open = true;
      plat::RegisterWindow("Bench::Echo", "", [&](plat::HWND h, plat::UINT msg, plat::WPARAM w, plat::LPARAM l) {
        if (msg == plat::WM_COPYDATA)
          return static_cast<plat::LRESULT>(reinterpret_cast<const plat::COPYDATASTRUCT*>(l)->cbData);
        if (msg == plat::WM_CLOSE) open = false;
        if (msg >= plat::WM_USER) return static_cast<plat::LRESULT>(w + 1);
        return plat::DefWindowProc(h, msg, w, l);
      });
      // The parent is looked for only when nothing came, so that a round
      // trip counts the link's system calls alone.
      while (open) {
        if (plat::PumpMessages(200) == 0 && getppid() == 1) break;
      }
      plat::CloseLink();
      _exit(0);
    }
    window_ = plat::WaitForWindow("Bench::Echo", nullptr, 10000);
  }
  ~EchoPeer() {
    if (window_) plat::PostMessage(window_, plat::WM_CLOSE, 0, 0);
    if (pid_ > 0) {
      int status = 0;
      if (!plat::WaitForProcess(pid_, 5000, &status)) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
      }
    }
    plat::CloseLink();
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  plat::HWND window() const { return window_; }

 private:
  std::string dir_;
  pid_t pid_ = -1;
  plat::HWND window_ = 0;
};

void BM_LinkSendRoundTrip(benchmark::State& state) {
  EchoPeer peer;
  if (!peer.window()) {
    state.SkipWithError("peer window did not appear");
    return;
  }
  plat::WPARAM i = 0;
  for (auto _ : state) {
    plat::LRESULT r = plat::SendMessage(peer.window(), plat::WM_USER + 2026, i, 0);
    if (r != static_cast<plat::LRESULT>(i + 1)) {
      state.SkipWithError("wrong answer");
      break;
    }
    ++i;
  }
}
BENCHMARK(BM_LinkSendRoundTrip);

void BM_LinkCopyData202(benchmark::State& state) {
  EchoPeer peer;
  if (!peer.window()) {
    state.SkipWithError("peer window did not appear");
    return;
  }
  unsigned char record[202];
  for (int k = 0; k < 202; ++k) record[k] = static_cast<unsigned char>(k);
  plat::COPYDATASTRUCT cds{0, sizeof record, record};
  for (auto _ : state) {
    plat::LRESULT r = plat::SendMessage(peer.window(), plat::WM_COPYDATA, 0, reinterpret_cast<plat::LPARAM>(&cds));
    if (r != 202) {
      state.SkipWithError("wrong answer");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 202);
}
BENCHMARK(BM_LinkCopyData202);

// The baseline: the same frames (the link's 56-byte header, then the
// payload) echoed over a bare Unix-domain stream socket by a second process
// with blocking reads and writes, four system calls per round trip.
class BareEchoPeer {
 public:
  explicit BareEchoPeer(std::size_t frameBytes) : frameBytes_(frameBytes) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      std::vector<char> frame(frameBytes_);
      while (ReadAll(fds[1], frame.data(), frame.size()) && WriteAll(fds[1], frame.data(), frame.size())) {
      }
      _exit(0);
    }
    close(fds[1]);
    fd_ = pid_ > 0 ? fds[0] : -1;
    if (fd_ < 0) close(fds[0]);
  }
  ~BareEchoPeer() {
    if (fd_ >= 0) close(fd_);  // the peer reads the end and leaves
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  bool RoundTrip(char* frame) const { return WriteAll(fd_, frame, frameBytes_) && ReadAll(fd_, frame, frameBytes_); }
  bool ok() const { return fd_ >= 0; }

 private:
  // All n bytes through read or write, false when the other end is gone.
  template <typename Io, typename Byte>
  static bool Whole(Io io, int fd, Byte* p, std::size_t n) {
    while (n > 0) {
      const ssize_t r = io(fd, p, n);
      if (r <= 0) return false;
      p += r;
      n -= static_cast<std::size_t>(r);
    }
    return true;
  }
  static bool ReadAll(int fd, char* p, std::size_t n) { return Whole(read, fd, p, n); }
  static bool WriteAll(int fd, const char* p, std::size_t n) { return Whole(write, fd, p, n); }
  std::size_t frameBytes_;
  pid_t pid_ = -1;
  int fd_ = -1;
};

void BM_BareSocketPingPong(benchmark::State& state) {
  const std::size_t bytes = 56 + static_cast<std::size_t>(state.range(0));
  BareEchoPeer peer(bytes);
  if (!peer.ok()) {
    state.SkipWithError("no socket pair");
    return;
  }
  std::vector<char> frame(bytes, 'x');
  for (auto _ : state) {
    if (!peer.RoundTrip(frame.data())) {
      state.SkipWithError("peer gone");
      break;
    }
  }
}
// 0: as BM_LinkSendRoundTrip; 202: as BM_LinkCopyData202.
BENCHMARK(BM_BareSocketPingPong)->Arg(0)->Arg(202);

}  // namespace
