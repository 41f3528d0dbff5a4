/*
 * Orders the host's share of a step: script before key poll, recorder before and after the panel
 * refresh.
 */
#include "host/shell/HostStep.h"

#include "host/shell/FrontPanelHost.h"
#include "host/project/ShellState.h"
#include "host/scripts/TestScripts.h"
#include "host/shell/ValueDialogs.h"

void TakeStepKeys() {
  StepTestScript();
  if (KeysLeftToPanel()) PollPanelKeys();
}

void RefreshPanelOutputs() {
  if (Shared == nullptr || PrevState == nullptr) return;
  RecordStepInputs();
  RefreshPanelStep(0);
  if (Shared->viewIo) FormatSimTexts();
  RecordStepOutputs();
}
