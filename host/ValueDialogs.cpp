// Stand-ins until the value dialogs are built: four empty frames of the
// dialogs' sizes hold their places in the main window's layout, and the
// window texts are the title and the help file name.
#include "host/ValueDialogs.h"

#include <QFrame>

#include "host/HostMessages.h"
#include "host/HostTexts.h"
#include "host/PlantPlugin.h"
#include "host/ShellState.h"

namespace {
std::string g_productTitle;
std::string g_helpFile;

QFrame* DialogSlot(QWidget* parent, const char* name, int width, int height) {
  auto* frame = new QFrame(parent);
  frame->setObjectName(name);
  frame->setFrameShape(QFrame::Panel);
  frame->setFrameShadow(QFrame::Raised);
  frame->setAutoFillBackground(true);
  frame->resize(width, height);
  frame->hide();
  return frame;
}
}  // namespace

void CreateValueDialogs(QWidget* mainWindow) {
  SharedState& s = *Shared;
  s.inputsDialog = reinterpret_cast<WindowHandle>(DialogSlot(mainWindow, "inputs", 190, 330));
  s.outputsDialog = reinterpret_cast<WindowHandle>(DialogSlot(mainWindow, "outputs", 190, 170));
  s.plantDialog = reinterpret_cast<WindowHandle>(DialogSlot(mainWindow, "plant", 190, 150));
  s.commDialog = reinterpret_cast<WindowHandle>(DialogSlot(mainWindow, "comm", 720, 110));
  OpenPlantPlugin(s.language);
}

void SetLanguageTexts() {
  g_productTitle = std::string(Lang(TXT_PRODUCT_TITLE)) + Shell.programNameSuffix;
  g_helpFile = Lang(TXT_HELP_FILE);
}

const std::string& ProductTitle() { return g_productTitle; }
const std::string& HelpFileName() { return g_helpFile; }
void ShowInfoDialog(QWidget*) {}
int DeviceDialogTemplate() { return Shared != nullptr && Shared->language <= 2 ? 131 + Shared->language : 131; }
