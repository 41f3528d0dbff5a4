/*
 * Carries the LCD image and the LED states from Shared to the panel library and reads the keys
 * back, through the function table Panel. PushLcdImage compares the image with a copy of the last
 * one sent, while LEDs are compared with PrevState. RefreshPanelStep must therefore run before
 * PrevState is overwritten at the end of the step. Changes of keys and LEDs are passed on to one
 * listener.
 */
#include "host/shell/FrontPanelHost.h"

#include <QApplication>
#include <QWidget>
#include <cstdint>
#include <cstring>

#include "host/project/ShellState.h"
#include "host/scripts/TestScripts.h"

PanelCalls Panel;

namespace {
struct PanelCallsInit {
  // Fills the table during static initialisation. Panel is defined earlier in the same source, so
  // its own initialisation cannot wipe the entries afterwards.
  PanelCallsInit() { RestorePanelCalls(); }
} g_panelCallsInit;

PanelListener g_listener;
bool g_resendLeds = false;

// The image the panel holds: a step sends it again only when it changed.
struct LcdSent {
  WindowHandle window = 0;
  bool valid = false;
  std::uint8_t colour = 0;
  std::uint8_t rows[LCD_ROWS][LCD_ROW_BYTES] = {};
} g_sent;

// Must follow each setPixel: without it PushLcdImage would compare with an older image and send or
// skip wrongly.
void NoteLcdSent() {
  g_sent.window = Shared->frontPanelWindow;
  g_sent.valid = true;
  g_sent.colour = Shared->lcdColour;
  std::memcpy(g_sent.rows, Shared->lcdRows, sizeof g_sent.rows);
}
}  // namespace

void SetPanelListener(const PanelListener& listener) { g_listener = listener; }

// The recorder stands below the panel service: the service enters how the
// recorder becomes its listener when the scripts open.
void ListenWithRecorder() { SetPanelListener(PanelListener{RecordKeyLine, RecordLedLine}); }
const HookRegistrar RecorderListens(ListenToPanelHook, &ListenWithRecorder);

void ResendPanelLeds() { g_resendLeds = true; }

void ResendLcdImage() { g_sent.valid = false; }

void RestorePanelCalls() {
  Panel = PanelCalls{&Emu6xCreate, &Emu6xSetPixel,   &Emu6xSetScrew,     &Emu6xGetKey,
                     &Emu6xSetLed, &Emu6xScreenshot, &Emu6xSetColorMode, &Emu6xSetStretchMode};
}

QWidget* FrontPanelWidget() {
  return Shared != nullptr ? reinterpret_cast<QWidget*>(Shared->frontPanelWindow) : nullptr;
}

void PushLcdImage() {
  if (Shared == nullptr || Shared->frontPanelWindow == 0) return;
  if (g_sent.valid && g_sent.window == Shared->frontPanelWindow && g_sent.colour == Shared->lcdColour &&
      std::memcmp(g_sent.rows, Shared->lcdRows, sizeof g_sent.rows) == 0)
    return;
  Panel.setPixel(Shared->lcdRows, static_cast<signed char>(Shared->lcdColour));
  NoteLcdSent();
}

void RepaintFrontPanel() {
  if (QWidget* panel = FrontPanelWidget()) panel->update();
  if (Shared == nullptr) return;
  Panel.setPixel(Shared->lcdRows, static_cast<signed char>(Shared->lcdColour));
  NoteLcdSent();
}

void SyncPanelScrew(QWidget* panel) {
  // 0 while the panel has the keyboard focus, 1 otherwise, also when there is no panel yet.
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
      Panel.setLed(i, Shared->ledState[i] != 0 ? 1 : 0);
      if (g_listener.led != nullptr) g_listener.led(i, Shared->ledState[i]);
    }
}

void RefreshPanelStep(int forceLeds) {
  if (Shared == nullptr) return;
  PushLcdImage();
  // The panel receives the whole image when any of it changed; the flags
  // are only reset.
  std::memset(Shared->lcdRowChanged, 0, sizeof Shared->lcdRowChanged);
  UpdatePanelLed(forceLeds != 0 || g_resendLeds ? 1 : 0);
  g_resendLeds = false;
}

bool PollPanelKeys() {
  SharedState& s = *Shared;
  const std::uint16_t before = s.keyBits;
  // Built anew from zero so that released keys drop out: keys 0 and 3 held give 1 | 8 = 9.
  s.keyBits = 0;
  if (s.frontPanelWindow != 0)
    for (int i = 0; i < 4; ++i)
      if (Panel.getKey(i)) s.keyBits |= static_cast<std::uint16_t>(1u << i);
  if (s.keyBits == before) return false;
  if (g_listener.keys != nullptr) g_listener.keys(s.keyBits);
  return true;
}
