/*
 * Chooses among German, English and French texts and holds the main menu as one flat table. In
 * MAIN_MENU_ROWS a row with -1 carries a menu's title, and the rows up to the next -1 are its
 * entries: 0 with a separator dash, other numbers with an entry's text. The order of the rows
 * therefore matters, and LangOf picks the text of a row.
 */
#include "host/HostTexts.h"

#include "runtime/engine/SharedState.h"

// 1 is English, 2 French; 0 and any other number fall back to German. The result may be null: the
// separator after "&Schnittstelle" gives nullptr for 1 and 2, so test a row's text before using
// it.
const char* LangOf(const Tri& text, int language) {
  if (language == 1) return text.english;
  if (language == 2) return text.french;
  return text.german;
}

// While there is no shared state, language 0 is used, which gives German.
const char* Lang(const Tri& text) { return LangOf(text, Shared != nullptr ? Shared->language : 0); }

// German has one separator more, after "&Schnittstelle": its row carries
// only a German text.
const MenuRow MAIN_MENU_ROWS[] = {
    {-1, {"&Datei", "&File", "&Fichier"}},
    {30001, {"&Neu\tCtrl+N", "&New\tCtrl+N", "&Nouveau\tCtrl+N"}},
    {30002, {"Ö&ffnen...\tCtrl+O", "&Open...\tCtrl+O", "&Ouvrir...\tCtrl+O"}},
    {30004, {"&Speichern\tCtrl+S", "&Save\tCtrl+S", "&Enregistrer\tCtrl+S"}},
    {30005, {"Speichern &unter...", "Save &As...", "En&registrer sous..."}},
    {0, {"-", "-", "-"}},
    {30012, {"Letzte Projekte", "Last Projects", "Fichier récent"}},
    {0, {"-", "-", "-"}},
    {30003, {"&Beenden", "E&xit", "&Quitter"}},
    {-1, {"&Einstellungen", "&Settings", "&Réglages"}},
    {30007, {"&Geräteauswahl...", "&Device...", "Sélection d'&appareil..."}},
    {30008, {"&Sprachauswahl...", "&Language...", "Sélection de &langue..."}},
    {30046, {"T&rend...", "T&rend...", "T&endance..."}},
    {0, {"-", "-", "-"}},
    {30018,
     {"&Letzte Datei beim Starten laden", "Load last &file on start",
      "C&harger le fichier le plus récent lors du démarrage"}},
    {0, {"-", "-", "-"}},
    {30009, {"&Pause\tCtrl+P", "&Pause\tCtrl+P", "&Pause\tCtrl+P"}},
    {30010, {"&Turbo\tCtrl+T", "&Turbo\tCtrl+T", "&Turbo\tCtrl+T"}},
    {-1, {"&Ansicht", "&View", "&Affichage"}},
    {30020, {"&Ein-/Ausgänge", "&Input/Output", "&Entrées/sorties"}},
    {30021, {"&Schnittstelle", "&Communication", "&Interface"}},
    {0, {"-", nullptr, nullptr}},
    {30050, {"&Trend - schnell\t[6 min.]", "&Trend - Fast\t[6 min.]", "&Tendance - Rapide\t[6 min.]"}},
    {30049, {"Trend - &mittel\t[60 min.]", "Trend - &Medium\t[60 min.]", "Tendance - &Moyen\t[60 min.]"}},
    {30048, {"Trend - l&angsam\t[600 min.]", "Trend - &Slow\t[600 min.]", "Tendance - &Lent\t[600 min.]"}},
    {30051, {"&Trend - L1READ", "&Trend - L1READ", "&Tendance - L1READ"}},
    {0, {"-", "-", "-"}},
    {30037, {"&Zoom...", "&Zoom...", "&Zoom..."}},
    {30029, {"Immer im &Vordergrund", "&Always on Top", "Toujours au &premier plan"}},
    {-1, {"&Hilfe", "&Help", "&Aide"}},
    {30030, {"&Index", "&Index", "&Rubriques de l'aide"}},
    {0, {"-", "-", "-"}},
    {30011, {"Inf&o...", "Inf&o...", "&Info..."}},
};
// Taken from the array itself, so added or removed rows are counted without a change here.
const int MAIN_MENU_ROW_COUNT = static_cast<int>(sizeof MAIN_MENU_ROWS / sizeof MAIN_MENU_ROWS[0]);
