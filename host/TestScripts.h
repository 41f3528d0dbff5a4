// Test scripts: the input script player and the output recorder.
#pragma once

void OpenTestScripts();
void CloseTestScripts();
// One step of a playing script, or the key poll of the front panel into
// SharedState.keyBits.
void StepTestScript();
// The output refresh of a step: the panel, output texts, recorder lines.
void RefreshPanelOutputs();
