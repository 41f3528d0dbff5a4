/*
 * Fills display layout 7 with the software number, version and hardware options and redraws it,
 * and puts the contrast picture on the LCD under a display hold; the identification page is also
 * registered with IdentificationPageHook.
 */
#include "runtime/display/DevicePages.h"

#include <cstdio>
#include <cstring>

#include "runtime/engine/DeviceIdentity.h"
#include "runtime/engine/DeviceStatus.h"
#include "runtime/display/DisplayFont.h"
#include "runtime/display/DisplayLayouts.h"
#include "runtime/display/DisplayTypes.h"
#include "runtime/display/Lcd.h"
#include "runtime/engine/NvImage.h"
#include "runtime/protocols/ServiceProtocol.h"

void ShowIdentificationPage() {
  // Selecting with two fields shows title and rule at once on an otherwise empty LCD; the second
  // selection installs the whole list and leaves the copy to the redraw at the end.
  SelectDisplayLayout(7, 2);
  SelectDisplayLayout(7, 0);
  LayoutBuffers& b = Display.buffers;
  DisplayLine* title = &b.layout7[0];
  DisplayLine* lines = b.layout7Lines;
  for (DisplayLine& l : b.layout7) l = DisplayLine{};
  for (DisplayLine& l : b.layout7Lines) l = DisplayLine{};
  auto put = [](DisplayLine& line, const char* text) {
    std::size_t n = std::strlen(text);
    if (n > sizeof(line.text) - 1) n = sizeof(line.text) - 1;
    std::memcpy(line.text, text, n);
    line.text[n] = 0;
    line.changed = 1;
  };
  char buf[64];
  put(*title, "  ******  TQ63-1  ******  ");
  std::snprintf(buf, sizeof(buf), "SW: 3095 27%c %5.5s", DeviceIdentification[0], DeviceIdentification + 1);
  put(lines[0], buf);
  std::snprintf(buf, sizeof(buf), "Version: %6.6s", DEVICE_IDENTIFICATION_FULL + 6);
  put(lines[1], buf);
  char options[2][6] = {};
  // Two and five bytes go into zeroed six-byte buffers, so both option texts stay terminated.
  std::memcpy(options[0], NvImage + NV_OPTION_TRANSMITTER, 2);
  std::memcpy(options[1], NvImage + NV_OPTION_MODULE_B, 5);
  std::snprintf(buf, sizeof(buf), "HW: TQ63-1%2.2s %5.5s", options[0], options[1]);
  put(lines[2], buf);
  // The page has eight lines: 4..8 are blank.
  for (int i = 3; i < 8; ++i) put(lines[i], "                         ");
  RedrawDisplayFields(0);
}

namespace {
const HookRegistrar IdentificationPage(IdentificationPageHook, &ShowIdentificationPage);
}  // namespace

void ShowContrastTestImage() {
  // DisplayCycle leaves out its redraw while this counter is not 0.
  DisplayHoldCounter = 1;
  CopyLcdImage(LcdContrastBitmap);
}
