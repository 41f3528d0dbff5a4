// The plug-in's own resources: control and command ids, the string table
// (German, English, French; each library shows the language it was built
// for) and the texts of its two dialogs.
//
//   id      resource
//   261     settings dialog: grid 1160, name label, scheme combo 1239,
//           OK 1, Cancel 2, Help 9
//   248     scheme name dialog: name label, edit 1239 (80 characters), OK,
//           Cancel
//   335     toolbar strip: save as, delete, copy to all (PlantArt.h)
//   287     icon of the model parameters, 277 of the disturbance
//   32854   save as, 32853 delete, 57634 copy channel 1 to all: the
//           commands' strings ("description\ntip")
//   62902   title of the model parameters, 62903 of the disturbance
//   62904   grid header "name|value"
//   62905   combo entry of the scheme "(Previous)", 62906 of "(Standard)"
//   62556   delete question
//   62560   overwrite question ("%s" the name)
//   62907   a scheme could not be saved
#pragma once

#include "toolkit/Resources.h"

namespace kvx {

enum PlantResourceId : unsigned {
  IDD_PLANT_SETTINGS = 261,
  IDD_SCHEME_NAME = 248,
  IDB_PLANT_TOOLBAR = 335,
  IDI_PLANT_MODEL = 287,
  IDI_PLANT_DISTURB = 277,
  IDC_PLANT_GRID = 1160,
  IDC_SCHEME_COMBO = 1239,
  IDC_SCHEME_NAME = 1239,
  IDC_HELP_BUTTON = 9,
  ID_SCHEME_SAVE_AS = 32854,
  ID_SCHEME_DELETE = 32853,
  ID_COPY_TO_ALL = 57634,
  IDS_TITLE_MODEL = 62902,
  IDS_TITLE_DISTURB = 62903,
  IDS_GRID_HEADER = 62904,
  IDS_SCHEME_PREVIOUS = 62905,
  IDS_SCHEME_STANDARD = 62906,
  IDS_DELETE_SCHEME = 62556,
  IDS_SCHEME_EXISTS = 62560,
  IDS_SAVE_FAILED = 62907,
};

// Texts of the two dialog templates in one language.
struct DialogTexts {
  const char* nameLabel;      // 261
  const char* ok;             // both
  const char* cancel;         // both
  const char* help;           // 261
  const char* nameCaption;    // 248
  const char* nameEditLabel;  // 248
};

// The language this library was built for (0 German, 1 English, 2 French).
int BuildLanguage();
// Registers the string table and shows the build's language (once).
void StartPluginResources();
// The dialog texts of the toolkit's resource language.
const DialogTexts& PlantDialogTexts();

}  // namespace kvx
