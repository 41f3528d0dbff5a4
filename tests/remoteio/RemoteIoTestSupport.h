// Helpers of the VL500 tests: an edit timer fired by hand and a rack built
// from (code, block) pairs.
#pragma once

#include <QTest>

#include <initializer_list>
#include <memory>
#include <utility>

#include "remoteio/Panels.h"
#include "remoteio/VL500View.h"

namespace vl500test {

class ManualTimer : public vl500::EditTimer {
 public:
  void Start(int ms) override {
    active_ = true;
    lastDelay = ms;
    ++starts;
  }
  void Stop() override { active_ = false; }
  bool Active() const override { return active_; }
  // The timer's expiry, as the event loop would deliver it.
  void Fire() {
    if (!active_) return;
    active_ = false;
    fired();
  }
  int starts = 0;
  int lastDelay = 0;

 private:
  bool active_ = false;
};

inline ManualTimer* UseManualTimer(vl500::CInputEdit* field) {
  auto timer = std::make_unique<ManualTimer>();
  ManualTimer* raw = timer.get();
  field->SetEditTimer(std::move(timer));
  return raw;
}

inline void AddModules(vl500::CVL500View& view, std::initializer_list<std::pair<int, int>> modules) {
  for (const auto& [code, block] : modules) view.OnAddModule(static_cast<std::uint64_t>(code), block);
}

template <typename Panel>
Panel* PanelAt(const vl500::CVL500View& view, int slot) {
  return dynamic_cast<Panel*>(view.Panel(slot));
}

}  // namespace vl500test
