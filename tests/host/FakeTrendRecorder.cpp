/*
 * Keeps trends in memory and offers them through a recorder function table, so tests can read back
 * what the host asked for. Create hands out the handles; the functions that take one look it up in
 * the global FakeRecorder and give 0 when no trend has it. ResetFakeTrendRecorder should run
 * before a test uses the table, since trends and calls otherwise stay from the one before.
 */
#include "FakeTrendRecorder.h"

#include <cstring>

FakeTrendRecorder FakeRecorder;

namespace {

FakeTrend* Logged(const char* name, TrendHandle h) {
  // Noted before the lookup, so calls with a dead handle are counted too.
  FakeRecorder.calls.push_back({name, h});
  return FakeRecorder.Find(h);
}

TrendHandle Create(std::uintptr_t instance, int style, std::uint32_t intervalMs, std::uint32_t samples,
                   std::uint32_t flag, int analog, int digital) {
  // next is the handle this call will give: the first trend is noted as 1 and gets 1.
  FakeRecorder.calls.push_back({"Create", FakeRecorder.next});
  FakeTrend t;
  t.instance = instance;
  t.style = style;
  t.intervalMs = intervalMs;
  t.samples = samples;
  t.flag = flag;
  t.analogCount = analog;
  t.digitalCount = digital;
  t.config.SetSize(TrendChannelConfig::kSize);
  const TrendHandle h = FakeRecorder.next++;
  FakeRecorder.trends[h] = t;
  return h;
}
// The lookup comes first, so a second Destroy is noted and gives 0.
int Destroy(TrendHandle h) { return Logged("Destroy", h) != nullptr && FakeRecorder.trends.erase(h) == 1; }
int Reset(TrendHandle h) {
  FakeTrend* t = Logged("Reset", h);
  if (t == nullptr) return 0;
  ++t->resets;
  t->analog.clear();
  t->digital.clear();
  return 1;
}
int SetTitle(TrendHandle h, const char* title) {
  FakeTrend* t = Logged("SetTitle", h);
  if (t == nullptr) return 0;
  t->title = title;
  return 1;
}
int SetLanguage(TrendHandle h, int language) {
  FakeTrend* t = Logged("SetLanguage", h);
  if (t == nullptr) return 0;
  t->language = language;
  return 1;
}
int SetChannelConfig(TrendHandle h, const TrendChannelConfig* c, const TrendViewConfig* v) {
  FakeTrend* t = Logged("SetChannelConfig", h);
  // Both sizes must be set by the caller; the view is checked but not kept, so GetChannelConfig
  // returns a zeroed one.
  if (t == nullptr || c->Size() != TrendChannelConfig::kSize || v->Size() != TrendViewConfig::kSize) return 0;
  std::memcpy(&t->config, c, sizeof *c);
  return 1;
}
int GetChannelConfig(TrendHandle h, TrendChannelConfig* c, TrendViewConfig* v) {
  FakeTrend* t = Logged("GetChannelConfig", h);
  if (t == nullptr || c->Size() != TrendChannelConfig::kSize || v->Size() != TrendViewConfig::kSize) return 0;
  std::memcpy(c, &t->config, sizeof *c);
  std::memset(v, 0, sizeof *v);
  v->SetSize(TrendViewConfig::kSize);
  return 1;
}
int Cycle(TrendHandle h, const float* analog, const std::uint8_t* digital, int) {
  FakeTrend* t = Logged("Cycle", h);
  if (t == nullptr) return 0;
  // The counts given to Create set how far the caller's arrays are read.
  t->analog.emplace_back(analog, analog + t->analogCount);
  t->digital.emplace_back(digital, digital + t->digitalCount);
  return 1;
}
int ShowFrame(TrendHandle h, int show) {
  FakeTrend* t = Logged(show != 0 ? "Show" : "Hide", h);
  if (t == nullptr) return 0;
  t->visible = show != 0;
  return 1;
}
int ChannelConfigDialog(TrendHandle h) {
  FakeTrend* t = Logged("ChannelConfigDialog", h);
  if (t == nullptr || !FakeRecorder.dialog) return 0;
  // The function works on the stored configuration itself, so its changes remain whatever it
  // returns.
  return FakeRecorder.dialog(t->config);
}
int IsVisible(TrendHandle h) {
  // Find instead of Logged keeps visibility queries out of calls.
  FakeTrend* t = FakeRecorder.Find(h);
  return t != nullptr && t->visible ? 1 : 0;
}

}  // namespace

int FakeTrendRecorder::Count(const std::string& name, TrendHandle h) const {
  int n = 0;
  for (const FakeCall& c : calls)
    if (c.name == name && (h == 0 || c.handle == h)) ++n;
  return n;
}

const TrendRecorderApi& ResetFakeTrendRecorder() {
  // This drops dialog too, so a test sets it afterwards.
  FakeRecorder = FakeTrendRecorder{};
  static const TrendRecorderApi api{&Create,           &Destroy,          &Reset, &SetTitle,  &SetLanguage,
                                    &SetChannelConfig, &GetChannelConfig, &Cycle, &ShowFrame, &ChannelConfigDialog,
                                    &IsVisible};
  return api;
}
