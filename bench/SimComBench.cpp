// The emulated serial link's share of a simulation step: the poll runs at
// every step, mostly with no request waiting, and a request or answer of up
// to 259 bytes is coded to and from its mailbox text.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/links/SimCom.h"
#include "host/links/SimComCodec.h"
#include "platform/NamedObjects.h"
#include "platform/WindowLink.h"

namespace {

// The link opened in a link directory and name prefix of its own, removed
// with the object.
class OpenLink {
 public:
  OpenLink() {
    char tmpl[] = "/tmp/emu63-bench-simcom-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    dir_ = tmpl;
    setenv("EMU63_LINK_DIR", (dir_ + "/link").c_str(), 1);
    setenv("EMU63_NAME_PREFIX", ("emu63bench" + std::to_string(getpid()) + "_").c_str(), 1);
    plat::CloseLink();
    ResetSimCom();
    OpenSimCom(10, 1, "Class::Tq63Main");
  }
  ~OpenLink() {
    CloseSimCom();
    ResetSimCom();
    plat::CloseLink();
    for (const char* side : {"Request", "Response"})
      for (const char* box : {"Com10", "Adr01"}) {
        const std::string name = std::string("::SimCom") + side + "." + box;
        plat::DeleteNamedEvent(("Event" + name).c_str());
        plat::DeleteNamedMapping(("Share" + name).c_str());
      }
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    unsetenv("EMU63_NAME_PREFIX");
  }

 private:
  std::string dir_;
};

void BM_SimComPollNothingPending(benchmark::State& state) {
  OpenLink link;
  std::uint8_t telegram[SIMCOM_TELEGRAM_FIELD];
  std::uint16_t length = 0;
  for (auto _ : state) {
    if (PollSimComRequest(telegram, &length) != 0) {
      state.SkipWithError("a request appeared");
      break;
    }
  }
}
BENCHMARK(BM_SimComPollNothingPending);

void BM_SimComCode259Bytes(benchmark::State& state) {
  std::uint8_t bytes[SIMCOM_MAX_REQUEST_BYTES];
  for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13);
  std::uint8_t back[SIMCOM_TELEGRAM_FIELD];
  std::uint16_t length = 0;
  for (auto _ : state) {
    const std::string text = TelegramToText(bytes, SIMCOM_BINARY | sizeof bytes);
    TextToTelegram(back, sizeof back, &length, text.data(), text.size());
    benchmark::DoNotOptimize(back);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * sizeof bytes);
}
BENCHMARK(BM_SimComCode259Bytes);

}  // namespace
