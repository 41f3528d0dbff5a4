// The shell's own texts in the three languages (0 German, 1 English,
// 2 French), UTF-8.
#pragma once

#include <string>

// One text in three languages, filled by position: the initialisers must stand in the order
// German, English, French, since nothing checks a swap. A third initialiser left out would be a
// null pointer, which LangOf would hand on as it is. Only pointers are held; the literals behind
// them last as long as the program, so a returned text is never freed. A caller that keeps one
// still has the old language after a change and must ask again.
struct Tri {
  const char* german;
  const char* english;
  const char* french;
};

// The text of the current language (SharedState.language; German when there
// is no state or the value is out of range).
const char* Lang(const Tri& text);
// Takes the language as an argument and does not look at SharedState, so it also serves to go
// through all the languages: the L1READ trend compares its list title with the texts 0, 1 and 2 to
// see whether it is still a built-in one. A number such as 7 gives the German text.
const char* LangOf(const Tri& text, int language);

inline constexpr Tri TXT_PRODUCT_TITLE{"Reglersimulation EMU/TQ63-1", "Controller Simulation EMU/TQ63-1",
                                       "Simulation régulateur EMU/TQ63-1"};
inline constexpr Tri TXT_NEW_PROJECT{"(NEU)", "(NEW)", "(NOUVEAU)"};
inline constexpr Tri TXT_FILE_BOX_TITLE{"Reglersimulation EMU/TQ63", "Controller simulation EMU/TQ63",
                                        "Simulation régulateur EMU/TQ63"};
inline constexpr Tri TXT_READ_FAILED{"Die Datei konnte nicht gelesen werden!", "The file could not be read!",
                                     "Le fichier ne pouvait pas être lu!"};
inline constexpr Tri TXT_WRITE_FAILED{"Die Datei konnte nicht geschrieben werden!", "The file could not be written!",
                                      "Ecriture fichier pas possible!"};
// Why a file named to be read or recorded was refused ("%s" the file).
inline constexpr Tri TXT_FILE_IS_FOLDER{"'%s' ist ein Ordner, keine Datei.", "'%s' is a folder, not a file.",
                                        "'%s' est un dossier, pas un fichier."};
// Chosen for whatever is neither a regular file nor a folder, both by the path before the open and
// by the descriptor after it.
inline constexpr Tri TXT_FILE_NOT_REGULAR{
    "'%s' ist keine gewöhnliche Datei (eine Pipe, ein Gerät oder ein Socket).",
    "'%s' is not a regular file (a pipe, a device or a socket).",
    "'%s' n'est pas un fichier ordinaire (un tube, un périphérique ou un socket)."};
// Two placeholders: the file, then its length as a number. Replacing "%s" alone, as the file
// checks do for their texts, would leave "%d" standing.
inline constexpr Tri TXT_PROJECT_LENGTH{"'%s' ist %d Bytes lang; eine Projektdatei hat 32780, 34816 oder 36300 Bytes.",
                                        "'%s' is %d bytes long; a project file has 32780, 34816 or 36300 bytes.",
                                        "'%s' a %d octets ; un fichier de projet a 32780, 34816 ou 36300 octets."};
// "%f" and "%v" mark two version texts and are not printf conversions: printf would expect a
// floating-point number for "%f". They have to be replaced as text, and each language must keep
// all three marks.
inline constexpr Tri TXT_PROJECT_VERSION{"'%s' gehört zur Gerätesoftware \"%f\", die Simulation hat \"%v\".",
                                         "'%s' belongs to device software \"%f\"; the simulation runs \"%v\".",
                                         "'%s' appartient au logiciel d'appareil \"%f\" ; la simulation a \"%v\"."};
// Used when the target has the same device and inode as a file kept as RECORDING_OVER_PROJECT.
inline constexpr Tri TXT_RECORDING_IS_PROJECT{
    "Die Aufzeichnung '%s' würde die geöffnete Projektdatei überschreiben; es wird nicht aufgezeichnet.",
    "The recording '%s' would overwrite the open project file; nothing is recorded.",
    "L'enregistrement '%s' écraserait le fichier de projet ouvert ; rien n'est enregistré."};
// Stands for every kept kind other than RECORDING_OVER_PROJECT, so a further kind would need its
// own case in RecordingTargetAllowed.
inline constexpr Tri TXT_RECORDING_IS_SCRIPT{
    "Die Aufzeichnung '%s' würde das Eingabeskript überschreiben; es wird nicht aufgezeichnet.",
    "The recording '%s' would overwrite the input script; nothing is recorded.",
    "L'enregistrement '%s' écraserait le script d'entrée ; rien n'est enregistré."};
// Comes after the comparison with the kept files: a read-only target that is also the open project
// is reported as the project. A file of mode 0444 gets this text even for root, because no write
// bit is set.
inline constexpr Tri TXT_RECORDING_READ_ONLY{"Die Aufzeichnung '%s' ist schreibgeschützt; es wird nicht aufgezeichnet.",
                                             "The recording '%s' is read-only; nothing is recorded.",
                                             "L'enregistrement '%s' est en lecture seule ; rien n'est enregistré."};
inline constexpr Tri TXT_UNKNOWN_ARGUMENT{
    "\"%s\" ist weder eine Option noch eine vorhandene Datei und wird übergangen.",
    "\"%s\" is neither an option nor an existing file and is ignored.",
    "\"%s\" n'est ni une option ni un fichier existant et n'est pas pris en compte."};
// The German and French texts are each two adjacent literals that the compiler joins; the blank
// before the break keeps the words apart, and a comma there would shift the languages.
inline constexpr Tri TXT_SCRIPT_WORD_ARGUMENT{
    "\"%s\" ist ein Schlüsselwort der Testskripte: es gehört in das Eingabeskript (/inpfile=), nicht in die "
    "Befehlszeile.",
    "\"%s\" is a test-script keyword: it belongs in the input script (/inpfile=), not on the command line.",
    "\"%s\" est un mot-clé des scripts de test : sa place est dans le script d'entrée (/inpfile=), pas dans la "
    "ligne de commande."};
// "%s" is the only placeholder, on a line of its own.
inline constexpr Tri TXT_SAVE_QUESTION{"%s\nwurde geändert.\n\nMöchten Sie die Änderungen speichern?",
                                       "%s\nwas changed.\n\nWould you like to save the changes?",
                                       "%s\n été modifié.\n\nSauvegarder les données?"};
// The same in all languages, hence a plain array that is used without Lang.
inline constexpr char TXT_SAVE_QUESTION_TITLE[] = "Simulation EMU/TQ63";
inline constexpr Tri TXT_OPEN_TITLE{"Datei öffnen", "Open File", "Ouvrir"};
inline constexpr Tri TXT_SAVE_AS_TITLE{"Datei speichern unter", "Save As", "Enregistrer sous"};
// Pairs of a label and its pattern, each part closed by '|', the last one too. Only the labels are
// translated; the patterns must stay the same.
inline constexpr Tri TXT_FILE_FILTER{"EMU/TQ63 (*.sdg)|*.sdg|Alle Dateien (*.*)|*.*|",
                                     "EMU/TQ63 (*.sdg)|*.sdg|All Files (*.*)|*.*|",
                                     "EMU/TQ63 (*.sdg)|*.sdg|Tous les fichiers (*.*)|*.*|"};
inline constexpr char TXT_TREND_BOX_TITLE[] = "EMU/TQ63-1 - Trend";
inline constexpr Tri TXT_TREND_NEEDS_L1READ{
    "Fehler beim Aufruf der Trendfunktion\r\nMindestens ein L1READ-Funktionsblock erforderlich",
    "Error calling trend function\r\nAt least one L1READ function block is needed",
    "Erreur appel fonction de tendance\r\nMin. un bloc fonctionn. L1READ. requis"};
inline constexpr Tri TXT_NO_HELP{"Für die Hilfe gibt es unter Linux kein Anzeigeprogramm.",
                                 "There is no help viewer for the help files on Linux.",
                                 "Il n'y a pas de visionneuse pour l'aide sous Linux."};
inline constexpr Tri TXT_BETA{"Vorabversion - nur zum Testen", "Beta version - for testing only",
                              "Version bêta - pour tests uniquement"};
// File names rather than texts to show, picked by the same language order: language 2 gives
// "emu63f.hlp".
inline constexpr Tri TXT_HELP_FILE{"emu63g.hlp", "emu63e.hlp", "emu63f.hlp"};
