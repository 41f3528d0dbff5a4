/*
 * One function advances the test script and polls the panel's keys when these are left to it; the
 * other refreshes the panel between recording inputs and outputs.
 */
#include "host/HostStep.h"

#include "host/FrontPanelHost.h"
#include "host/ShellState.h"
#include "host/TestScripts.h"
#include "host/ValueDialogs.h"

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
