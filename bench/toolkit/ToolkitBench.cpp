// Speed of the toolkit paths the plug-in takes often: saving and loading its
// parameter schemes through the registry store, and the property grid's
// refresh of every value (the settings dialog does it every 500 ms).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/AppProfile.h"
#include "toolkit/ArcStore.h"
#include "toolkit/PropertyGrid.h"
#include "toolkit/StringX.h"

namespace {

// Measures the registry store and the property grid with 32 channels of 25 values, 800 in all.
// FillScheme gives the save and load benchmarks the same scheme, and each uses a key of its own,
// so either can run alone under a filter. The grid benchmark builds its rows once and then times
// only the value changes and TransferValues. Main has to redirect the configuration directory and
// set the registry key and profile name before any benchmark runs.
constexpr int kChannels = 32;
constexpr int kValues = 25;

void FillScheme(toolkit::CArcStore& s) {
  for (int c = 0; c < kChannels; ++c) {
    s.OpenSection(toolkit::Format("Channel.%02d\\Values", c + 1));
    // The value encodes its place: channel 2 (c = 1), parameter 3 is stored in section
    // Channel.02\Values as 3 x 1.25 + 1 = 4.75.
    for (int v = 0; v < kValues; ++v) s.WriteDouble(toolkit::Format("Parameter %d", v), v * 1.25 + c);
  }
}

void BM_SaveSchemeToProfile(benchmark::State& state) {
  toolkit::CArcStore s;
  FillScheme(s);
  for (auto _ : state) benchmark::DoNotOptimize(s.SaveToProfile(plat::HKEY_CURRENT_USER, "Settings\\Bench\\S"));
}
BENCHMARK(BM_SaveSchemeToProfile)->Unit(benchmark::kMillisecond);

void BM_LoadSchemeFromProfile(benchmark::State& state) {
  toolkit::CArcStore s;
  FillScheme(s);
  s.SaveToProfile(plat::HKEY_CURRENT_USER, "Settings\\Bench\\L");
  for (auto _ : state) {
    // A new store for each pass means that every load starts empty; its construction and
    // destruction are timed too.
    toolkit::CArcStore r;
    benchmark::DoNotOptimize(r.LoadFromProfile(plat::HKEY_CURRENT_USER, "Settings\\Bench\\L"));
  }
}
BENCHMARK(BM_LoadSchemeFromProfile)->Unit(benchmark::kMillisecond);

void BM_TransferValuesToGrid(benchmark::State& state) {
  QWidget dialog;
  // The dialog is the Qt parent and deletes the control, so there is no delete here.
  auto* control = new plat::GridControl(&dialog);
  control->setObjectName("1");
  toolkit::CPropertyGridX grid;
  grid.AttachGrid(1, &dialog, 1);
  // The rows are given the addresses of these elements, so the vectors get their full size now and
  // must not grow later: a reallocation would leave the rows pointing at freed memory.
  std::vector<double> numbers(kChannels * 20);
  std::vector<int> choices(kChannels * 3, 1);
  std::vector<int> checks(kChannels * 2, 1);
  for (int c = 0; c < kChannels; ++c) {
    grid.AddCaptionRow(toolkit::Format("Channel %d", c + 1), 0, 0, toolkit::Format("ch%d", c));
    for (int i = 0; i < 20; ++i) {
      numbers[static_cast<std::size_t>(c * 20 + i)] = c * 0.5 + i;
      grid.AddNumberRow(toolkit::Format("Value %d", i), &numbers[static_cast<std::size_t>(c * 20 + i)], i % 2);
    }
    for (int i = 0; i < 3; ++i) {
      grid.AddChoiceRow("Choice", &choices[static_cast<std::size_t>(c * 3 + i)], 1);
      grid.AddChoiceItem(0, "off");
      grid.AddChoiceItem(1, "on");
    }
    for (int i = 0; i < 2; ++i) grid.AddCheckRow("Check", &checks[static_cast<std::size_t>(c * 2 + i)], 1);
  }
  dialog.resize(400, 600);
  dialog.show();
  int tick = 0;
  for (auto _ : state) {
    // The tick runs on across passes, so one number in three changes and the choice shifts. With
    // 640 numbers, the first pass raises indexes 2, 5, 8 and so on, while the second starts at
    // tick 641 and raises 1, 4, 7.
    for (double& n : numbers) n += ++tick % 3 == 0 ? 0.001 : 0.0;  // some values change between refreshes
    grid.TransferValues(0, -1);
  }
}
BENCHMARK(BM_TransferValuesToGrid)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The benchmarks write to a registry store of their own.
  char dir[] = "/tmp/emu63-toolkit-bench-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  // Set before the first registry call, so that the keys written here land in the temporary
  // directory that is deleted at the end.
  setenv("XDG_CONFIG_HOME", dir, 1);
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  toolkit::SetRegistryKey("Norvik GmbH");
  toolkit::SetProfileName("Bench");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::system((std::string("rm -rf '") + dir + "'").c_str());
  return 0;
}
