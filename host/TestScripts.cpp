// Stand-ins until the test scripts are built: the key poll and the panel
// part of the output refresh.
#include "host/TestScripts.h"

#include "host/FrontPanelHost.h"
#include "host/ShellState.h"

void OpenTestScripts() {}
void CloseTestScripts() {}

void StepTestScript() {
  if (Shared == nullptr || Shared->frontPanelWindow == 0) return;
  std::uint16_t bits = 0;
  for (int i = 0; i < 4; ++i)
    if (Panel.getKey(i)) bits |= static_cast<std::uint16_t>(1u << i);
  Shared->keyBits = bits;
}

void RefreshPanelOutputs() { RefreshPanelStep(0); }
