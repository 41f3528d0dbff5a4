/*
 * Holds the plug-in's texts in three languages and hands them to the toolkit. StartPluginResources
 * has to run before the texts are shown: it registers the string table and sets the language that
 * PlantDialogTexts later reads back from the toolkit to pick its row.
 */
#include "plantplugin/PlantResources.h"

#include <iterator>

#include "platform/widgets/MessageBox.h"

namespace kvx {

namespace {

// The texts stand in the order of the language numbers: 0 German, 1 English, 2 French. A
// translation must keep the '\n', '|' and '%s' marks, which separate the parts or take the scheme
// name.
const toolkit::ResString kStrings[] = {
    {ID_SCHEME_SAVE_AS,
     {"Die Werte unter einem neuen Schemanamen speichern\nSpeichern unter",
      "Save the values under a new scheme name\nSave as",
      "Enregistrer les valeurs sous un nouveau nom\nEnregistrer sous"}},
    {ID_SCHEME_DELETE,
     {"Das gewählte Schema löschen\nSchema löschen", "Delete the selected scheme\nDelete scheme",
      "Effacer le paramètrage choisi\nEffacer"}},
    {ID_COPY_TO_ALL,
     {"Die Werte von Kanal 1 in alle Kanäle kopieren\nKanal 1 in alle kopieren",
      "Copy the values of channel 1 to every channel\nCopy channel 1 to all",
      "Copier les valeurs du canal 1 dans tous les canaux\nCopier le canal 1 partout"}},
    {IDS_TITLE_MODEL, {"Prozessparameter", "Process parameters", "Paramétres process"}},
    {IDS_TITLE_DISTURB, {"Störgrößen", "Disturbance", "Disturbance"}},
    {IDS_GRID_HEADER, {"Name|Wert", "Name|Value", "Name|Value"}},
    {IDS_SCHEME_PREVIOUS, {"(Letzte Einstellung)", "(Previous)", "(Dernier paramètrage)"}},
    {IDS_SCHEME_STANDARD, {"(Standard)", "(Standard)", "(Standard)"}},
    {IDS_DELETE_SCHEME,
     {"Wollen Sie das gewählte Schema löschen?", "Do you want to delete the selected scheme?",
      "Voulez vous effacer le projet actuel ?"}},
    {IDS_SCHEME_EXISTS,
     {"Ein Schema namens\r\n'%s' gibt es schon.\r\nWollen Sie es überschreiben?",
      "A scheme named\r\n'%s' already exists.\r\nWould you like to overwrite it?",
      "A profile named\r\n'%s' already exist.\r\nWould you like to overwrite the profile?"}},
    {IDS_SAVE_FAILED,
     {"Das Schema konnte nicht gespeichert werden.", "The scheme could not be saved.",
      "Le paramètrage n'a pas pu être enregistré."}},
};

// Indexed by language and filled by position, so a field inserted into DialogTexts needs its text
// at the same place in each row.
const DialogTexts kDialogTexts[3] = {
    {"Name:", "OK", "Abbrechen", "Hilfe", "Speichern unter", "&Name:"},
    {"Name:", "OK", "Cancel", "Help", "Save as", "&Name:"},
    {"Nom:", "OK", "Annuler", "Aide", "Enregistrer sous", "&Nom:"},
};

bool g_registered = false;

}  // namespace

void StartPluginResources() {
  if (g_registered) return;
  g_registered = true;
  toolkit::RegisterStringTable(kStrings, std::size(kStrings));
  toolkit::SetResourceLanguage(BuildLanguage());
  plat::SetMessageBoxLanguage(BuildLanguage());
}

// Follows the toolkit's current language; a number outside 0..2, such as 5, falls back to German.
const DialogTexts& PlantDialogTexts() {
  const int language = toolkit::GetResourceLanguage();
  return kDialogTexts[language >= 0 && language <= 2 ? language : 0];
}

}  // namespace kvx
