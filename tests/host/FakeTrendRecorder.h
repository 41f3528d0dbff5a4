// A recording stand-in for the trend recorder: every call is logged with its
// handle, every trend keeps its creation arguments, channel configuration,
// title, language, visibility and samples. Handles count from 1 and are
// never reused; 0 and unknown handles are ignored as the real one does.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/trend/TrendRecorder.h"

struct FakeTrend {
  std::uintptr_t instance = 0;
  int style = 0;
  std::uint32_t intervalMs = 0, samples = 0, flag = 0;
  int analogCount = 0, digitalCount = 0;
  TrendChannelConfig config{};
  std::string title;
  int language = -1;
  bool visible = false;
  int resets = 0;
  std::vector<std::vector<float>> analog;  // one row per sample
  std::vector<std::vector<std::uint8_t>> digital;
};

struct FakeCall {
  std::string name;  // "Create", "SetChannelConfig", ...
  TrendHandle handle;
};

struct FakeTrendRecorder {
  std::map<TrendHandle, FakeTrend> trends;  // live trends
  std::vector<FakeCall> calls;
  TrendHandle next = 1;
  // What the channel dialog does to the configuration; 1 = OK.
  std::function<int(TrendChannelConfig&)> dialog;

  FakeTrend* Find(TrendHandle h) {
    auto it = trends.find(h);
    return it == trends.end() ? nullptr : &it->second;
  }
  int Count(const std::string& name, TrendHandle h = 0) const;
  void ClearCalls() { calls.clear(); }
};

extern FakeTrendRecorder FakeRecorder;
// Empties the fake (no trends, handles from 1) and gives its table.
const TrendRecorderApi& ResetFakeTrendRecorder();
