// Tests that keep settings in the application profile: their own store
// directories (plattest::PlatformTest) and the application's key set.
#pragma once

#include "LinkTestSupport.h"
#include "toolkit/AppProfile.h"

namespace toolkittest {

class ProfileTest : public plattest::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    toolkit::SetRegistryKey("Norvik GmbH");
    toolkit::SetProfileName("Test");
  }
};

}  // namespace toolkittest
