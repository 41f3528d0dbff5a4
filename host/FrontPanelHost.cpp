/*
 * Carries the shared state to the front panel: LCD image, LEDs and screw. The calls go through the
 * function table Panel, so replaced entries take effect at the next call, and RestorePanelCalls
 * puts the Emu6x functions back. RefreshPanelStep sends the image and the changed LEDs;
 * RefreshFrontPanel repaints the panel and settles the screw.
 */
#include "host/FrontPanelHost.h"

#include <QApplication>
#include <QWidget>
#include <cstring>

#include "host/ShellState.h"
#include "host/TestScripts.h"

PanelCalls Panel;

namespace {
// Fills Panel during static initialisation; it stands after Panel because objects in one source
// file are initialised in order.
struct PanelCallsInit {
  PanelCallsInit() { RestorePanelCalls(); }
} g_panelCallsInit;
}  // namespace

void RestorePanelCalls() {
  Panel = PanelCalls{&Emu6xCreate, &Emu6xSetPixel,   &Emu6xSetScrew,     &Emu6xGetKey,
                     &Emu6xSetLed, &Emu6xScreenshot, &Emu6xSetColorMode, &Emu6xSetStretchMode};
}

QWidget* FrontPanelWidget() {
  return Shared != nullptr ? reinterpret_cast<QWidget*>(Shared->frontPanelWindow) : nullptr;
}

void PushLcdImage() {
  if (Shared == nullptr || Shared->frontPanelWindow == 0) return;
  Panel.setPixel(Shared->lcdRows, static_cast<signed char>(Shared->lcdColour));
}

void RepaintFrontPanel() {
  if (QWidget* panel = FrontPanelWidget()) panel->update();
  if (Shared != nullptr) Panel.setPixel(Shared->lcdRows, static_cast<signed char>(Shared->lcdColour));
}

void SyncPanelScrew(QWidget* panel) {
  // Passes 0 while the panel itself has the keyboard focus, 1 otherwise, also without a panel.
  Panel.setScrew(panel != nullptr && QApplication::focusWidget() == panel ? 0 : 1);
}

void RefreshFrontPanel() {
  RepaintFrontPanel();
  SyncPanelScrew(FrontPanelWidget());
}

void CopyLcdScreenshot(int scaled, int framed) {
  // Only the TQ63 is simulated here.
  Panel.screenshot(scaled, framed);
}

void UpdatePanelLed(int forceAll) {
  if (Shared == nullptr || PrevState == nullptr) return;
  for (int i = 0; i < 4; ++i)
    if (forceAll || Shared->ledState[i] != PrevState->ledState[i]) {
      // The panel gets 0 or 1, the record the state's own value.
      Panel.setLed(i, Shared->ledState[i] != 0 ? 1 : 0);
      RecordLedLine(i, Shared->ledState[i]);
    }
}

void RefreshPanelStep(int forceLeds) {
  if (Shared == nullptr) return;
  PushLcdImage();
  // The panel always receives the whole image; the flags are only reset.
  std::memset(Shared->lcdRowChanged, 0, sizeof Shared->lcdRowChanged);
  UpdatePanelLed(forceLeds);
}
