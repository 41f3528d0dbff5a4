// Round trips over the window link between two processes: the remote-I/O
// exchange sends up to ~190 synchronous messages per 100 ms device cycle,
// and every instance sends its 202-byte cross-communication record by
// WM_COPYDATA each cycle.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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
      while (open && getppid() != 1) plat::PumpMessages(200);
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

}  // namespace
