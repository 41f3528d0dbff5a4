// The ten exported functions of the front-panel library. Each acts on the
// one panel of the process; before Emu6xCreate they only keep state.
#include "Emu6xFront.h"

#include <QApplication>
#include <cstring>
#include <string>

#include "frontpanel/FrontPanelWnd.h"
#include "platform/ModulePath.h"
#include "platform/qt/ValidWindow.h"

namespace {

// Plain state: safe to construct at load and destroy at unload without a
// widget or application object.
FrontPanel g_panel;

// Null before Emu6xCreate and again once the widget is gone, since a QPointer clears itself when
// its object is deleted. The exports below use this to choose between the live widget and the
// plain state.
CFrontPanelWnd* Window() { return plat::IsValidWindow(g_panel.window) ? g_panel.window.data() : nullptr; }

}  // namespace

extern "C" {

EMU6X_API void* Emu6xCreate(void* parent, const Emu6xRect* rect, int panelType) {
  // A plain QCoreApplication is not enough: constructing a QWidget without a QApplication aborts
  // the process.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
  if (parent == nullptr || rect == nullptr || Window() != nullptr) return nullptr;
  // Taken in 64 bits because right - left can overflow an int, as with left = -2000000000 and
  // right = 2000000000.
  const long long w = static_cast<long long>(rect->right) - rect->left;
  const long long h = static_cast<long long>(rect->bottom) - rect->top;
  if (w < 0 || h < 0 || w > QWIDGETSIZE_MAX || h > QWIDGETSIZE_MAX) return nullptr;

  // Set before the window is made: Create picks the bitmap file and the layout by this type.
  g_panel.type = panelType;
  std::string directory;
  plat::GetModuleDirectory(nullptr, directory);
  auto* wnd = new CFrontPanelWnd(g_panel);
  g_panel.window = wnd;
  if (!wnd->Create(static_cast<QWidget*>(parent),
                   QRect(rect->left, rect->top, static_cast<int>(w), static_cast<int>(h)), directory)) {
    // Deleting the widget also clears g_panel.window, so a later Emu6xCreate is not turned away by
    // the test for an existing window.
    delete wnd;  // refused bitmap file: no panel at all
    return nullptr;
  }
  return static_cast<QWidget*>(wnd);
}

EMU6X_API int Emu6xSetPixel(const void* image, int alarm) {
  if (image == nullptr) return 0;
  if (CFrontPanelWnd* w = Window()) return w->SetPixels(image, alarm);
  // With no window the image is only kept; the LayoutLcd call inside Create draws it later. The
  // type decides how many bytes are read from the caller, 1024 while it is still the initial 1.
  const int bytes = PanelImageBytes(g_panel.type);
  if (bytes == 0) return 0;
  std::memcpy(g_panel.pixels.data(), image, static_cast<std::size_t>(bytes));
  if (g_panel.type != 1) g_panel.lastAlarm = alarm;
  return 1;
}

EMU6X_API int Emu6xSetComm(int on) {
  if (CFrontPanelWnd* w = Window())
    w->SetComm(on);
  else
    g_panel.comm = on != 0;
  return 1;
}

EMU6X_API int Emu6xSetScrew(int state) {
  if (CFrontPanelWnd* w = Window())
    w->SetScrew(state);
  else
    g_panel.screw = state != 0;
  return 1;
}

EMU6X_API int Emu6xGetKey(int index) {
  CFrontPanelWnd* w = Window();
  return w != nullptr ? w->GetKey(index) : 0;
}

EMU6X_API int Emu6xSetLed(int index, int state) {
  if (index < 0 || index > 3) return 0;
  if (CFrontPanelWnd* w = Window()) return w->SetLed(index, state);
  g_panel.ledState[index] = state;
  return 1;
}

EMU6X_API int Emu6xSetPixelColor(Emu6xColorRef margin, Emu6xColorRef background, Emu6xColorRef pixel) {
  CFrontPanelWnd* w = Window();
  // The colours have no place in FrontPanel, so without a window the call fails instead of being
  // remembered.
  if (w == nullptr) return 0;
  w->SetLcdColors(margin, background, pixel);
  return 1;
}

EMU6X_API int Emu6xScreenshot(int scaled, int framed) {
  CFrontPanelWnd* w = Window();
  return w != nullptr ? w->CopyLcdToClipboard(scaled, framed) : 0;
}

EMU6X_API int Emu6xSetColorMode(int mode) {
  g_panel.blitMode = mode;
  if (CFrontPanelWnd* w = Window()) {
    w->SetColorMode(mode);
    w->update();
  }
  return 1;
}

EMU6X_API int Emu6xSetStretchMode(int stretch) {
  g_panel.stretch = stretch;
  if (CFrontPanelWnd* w = Window()) {
    // The stretch setting affects the LCD alone, so the pictures need no new scaling.
    w->LayoutLcd();
    w->update();
  }
  return 1;
}

}  // extern "C"
