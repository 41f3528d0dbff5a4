// The host's share of one simulation step on the front panel: the keys in
// before the device cycle, the LCD image and the LEDs out after it. The
// main window runs both halves inside HM_CYCLE_BEGIN and HM_CYCLE_END.
//
// The panel service (FrontPanelHost) does the work; the script player and
// the recorder take part only as what they are: a playing script holds the
// keys (its KEY lines set them), and the recorder watches the step (the
// inputs and display before the panel's refresh, its key and LED lines as
// the panel's listener, the outputs and telegrams after it). Neither of them
// decides what the panel is sent.
#pragma once

// The player's step, then the panel's keys into SharedState.keyBits when the
// player left the keys to the panel.
void TakeStepKeys();
// The end-of-step refresh: the recorder's look at the inputs, the LCD image
// and LEDs to the panel, the simulated-input texts (ViewIO), the recorder's
// look at the outputs.
void RefreshPanelOutputs();
