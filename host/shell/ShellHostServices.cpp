/*
 * Implements the interface through which the simulated device reaches the host, mostly by passing
 * each call straight to a free function that does the work. One object without state of its own
 * serves the whole process, and installing it again registers the same object. Starting a
 * simulator window is wrapped in a guard that hands the activation back afterwards.
 */
#include "host/shell/ShellHostServices.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <cstdio>

#include "host/links/InstanceLink.h"
#include "host/shell/PlantPlugin.h"
#include "host/links/RemoteIoControl.h"
#include "host/scripts/HostClock.h"
#include "host/scripts/TestHooks.h"
#include "host/project/Trends.h"
#include "platform/Clock.h"
#include "runtime/engine/HostServices.h"

namespace {

// Gives the activation back to the window that had it when a simulator
// window was started (best effort: VL500 shows itself without taking it).
class KeepActivation {
 public:
  KeepActivation() : active_(QApplication::activeWindow()) {}
  ~KeepActivation() {
    // The QPointer turns null if the window was deleted meanwhile, and nothing is activated then.
    if (active_ && QApplication::activeWindow() != active_) active_->activateWindow();
  }
  KeepActivation(const KeepActivation&) = delete;
  KeepActivation& operator=(const KeepActivation&) = delete;

 private:
  QPointer<QWidget> active_;
};

class ShellHostServices final : public HostServices {
 public:
  int RunPlantPlugin(PlantDriveValues* drive, PlantResultValues* result, PlantCoupling* coupling) override {
    return RunPlantPluginStep(drive, result, coupling);
  }
  void CollectTrendBlocks() override { CollectTrendBlockList(); }
  // The array sizes are not enforced by the language: the caller must supply room for 7 floats and
  // 12 bytes.
  void ReadTrendBlockValues(float analog[7], std::uint8_t digital[12]) override {
    ReadTrendBlockSample(analog, digital);
  }
  void SendToPeers(const void* data, std::size_t size) override { SendPeerRecord(data, size); }
  void StartOptionCSimulator(HostInstanceHandle instance) override {
    // Needs a name: an unnamed temporary would be destroyed before the window starts.
    KeepActivation keep;
    StartOptionCWindow(instance);
  }
  void CloseOptionCSimulator() override { CloseOptionCWindow(); }
  std::int32_t ReadOptionCChannel(int position, int channel) override {
    return ReadOptionCWindowChannel(position, channel);
  }
  void WriteOptionCChannel(int position, int channel, std::int32_t value) override {
    WriteOptionCWindowChannel(position, channel, value);
  }
  void StartRackSimulators(HostInstanceHandle instance) override {
    KeepActivation keep;
    StartRackWindows(instance);
  }
  void CloseRackSimulators() override { CloseRackWindows(); }
  std::int32_t ReadRackChannel(std::int16_t coupler, std::int16_t slot, std::int16_t channel) override {
    return ReadRackWindowChannel(coupler, slot, channel);
  }
  void WriteRackChannel(std::int16_t coupler, std::int16_t slot, std::int16_t channel, std::int32_t value) override {
    WriteRackWindowChannel(coupler, slot, channel, value);
  }
  HostDateTime LocalDateTime() override { return HostLocalNow(); }
  void FatalStop(const char* reason) override {
    // The unit stopped for good: say why, beep, and end the program.
    std::fprintf(stderr, "emu63: the simulated unit stopped: %s\n", reason != nullptr ? reason : "");
    QApplication::beep();
    // Only asks the event loop to end, so control returns to the device code that called. WinMain
    // then passes the 1 on as the exit code.
    QCoreApplication::exit(1);
  }
  std::uint32_t RandomSeed() override {
    // A fake clock makes two runs alike: the seed is fixed too.
    if (Hooks().fakeClock) return 0x2F6B1u;
    // Setting the lowest bit keeps the seed from being 0: tick 1000 gives 1001, and 1001 stays.
    return static_cast<std::uint32_t>(plat::TickMilliseconds()) | 1u;
  }
};

ShellHostServices g_services;

}  // namespace

void InstallShellHostServices() { SetHostServices(&g_services); }
