// The modeless dialogs of inputs, outputs, plant and communication, the
// window texts of the language and the info dialog.
#pragma once

#include <string>

class QWidget;

// Creates the four dialogs owned by the main window and stores their handles
// in SharedState; the plant dialog opens the plug-in of the language.
void CreateValueDialogs(QWidget* mainWindow);
// Sets the texts of the language: the product title (with the program name
// suffix), the help file name, the dialogs' texts.
void SetLanguageTexts();
const std::string& ProductTitle();
const std::string& HelpFileName();
void ShowInfoDialog(QWidget* owner);
// The device dialog's template number in the language.
int DeviceDialogTemplate();
