// Telegrams per second through the serial protocols, receive to answer: each
// iteration puts one request into SharedState and runs the device cycle that
// answers it (the cycle's own work included), on a small running engineering.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "support/TelegramClient.h"
#include "support/TelegramDevice.h"

namespace {

// L1WRIT blocks 1..8 give a long run of mapped Modbus registers; ABSV 100
// carries two float parameters.
const char* const kEngineering =
    "1 L1WRIT g1; 2 L1WRIT g1 p1; 3 L1WRIT g1 p2; 4 L1WRIT g1 p3; 5 L1WRIT g1 p4; 6 L1WRIT g1 p5; "
    "7 L1WRIT g1 p6; 8 L1WRIT g1 p7; 100 ABSV g1 p8 f1=2 f2=-0.5";

void RunTelegram(benchmark::State& state, std::uint8_t protocol, const Bytes& request, bool binary,
                 bool service = false) {
  TelegramDevice device;
  if (!device.Boot(EngineeringBuilder().Blocks(kEngineering), protocol, true)) {
    state.SkipWithError("engineering did not start");
    return;
  }
  if (service && !device.EnterServiceMode()) {
    state.SkipWithError("no service mode");
    return;
  }
  // The request must be one the device carries out, not a refusal.
  const Bytes first = device.Exchange(request, binary);
  const bool refused = first.empty() || first == Bytes{21} ||
                       (protocol == 3 && !service && (first.size() < 2 || (first[1] & 0x80) != 0));
  if (refused) {
    state.SkipWithError(("refused: " + tc::Hex(first)).c_str());
    return;
  }
  std::size_t answered = 0;
  for (auto _ : state) {
    const Bytes answer = device.Exchange(request, binary);
    answered += answer.size();
    benchmark::DoNotOptimize(answered);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_IsoRead(benchmark::State& s) { RunTelegram(s, 0, tc::IsoRead("01", "41,100,20"), false); }
void BM_IsoListRead(benchmark::State& s) { RunTelegram(s, 0, tc::IsoRead("01", "40,100,20"), false); }
void BM_IsoWrite(benchmark::State& s) { RunTelegram(s, 0, tc::IsoWrite("01", "41,100,20=2.5"), false); }
void BM_IsoReadAllParameters(benchmark::State& s) { RunTelegram(s, 0, tc::IsoRead("01", "B2,100,0"), false); }
void BM_ModbusRead125(benchmark::State& s) { RunTelegram(s, 3, tc::ModbusRead(1, 3, 20, 125), true); }
void BM_ModbusWrite16(benchmark::State& s) { RunTelegram(s, 3, tc::ModbusWrite16(1, 80, {5, 6, 7}), true); }
void BM_ModbusTunnel(benchmark::State& s) { RunTelegram(s, 3, tc::ModbusTunnel(1, 4, "41,0100,20"), true); }
void BM_ServiceReadImage(benchmark::State& s) { RunTelegram(s, 0, tc::ServiceFrame(31, 256, 252), true, true); }

}  // namespace

BENCHMARK(BM_IsoRead);
BENCHMARK(BM_IsoListRead);
BENCHMARK(BM_IsoWrite);
BENCHMARK(BM_IsoReadAllParameters);
BENCHMARK(BM_ModbusRead125);
BENCHMARK(BM_ModbusWrite16);
BENCHMARK(BM_ModbusTunnel);
BENCHMARK(BM_ServiceReadImage);
