// Fixture of the display tests: a fresh device, a host record to write the
// row image into, a cleared LCD. A failing test leaves a PBM of what the
// host would have shown in the test temp directory.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/LcdHelpers.h"
#include "runtime/engine/DeviceState.h"
#include "runtime/engine/SharedState.h"
#include "runtime/display/DisplayLayouts.h"
#include "runtime/display/Lcd.h"

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDevice();
    state_ = std::make_unique<SharedState>();
    Shared = state_.get();
    ClearLcd();
  }
  void TearDown() override {
    EXPECT_EQ(watch_.FrameError(), "");
    if (HasFailure()) {
      const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
      const std::string path = ::testing::TempDir() + info->test_suite_name() + "." + info->name() + ".pbm";
      if (DumpRowImagePbm(*state_, path)) std::printf("row image written to %s\n", path.c_str());
    }
    Shared = nullptr;
  }
  SharedState& state() { return *state_; }
  // The redraw that ends a display cycle, with the copied rows checked
  // against the frame buffer (any difference fails the test at its end).
  void Redraw() {
    RedrawDisplayFields(0);
    watch_.Check(*state_);
  }
  const unsigned char* U(const char* s) { return reinterpret_cast<const unsigned char*>(s); }

  std::unique_ptr<SharedState> state_;
  RowImageWatch watch_;
};
