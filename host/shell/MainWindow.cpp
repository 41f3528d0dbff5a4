/*
 * Runs the main window and answers the messages of the simulation step. One table, COMMAND_ROWS,
 * feeds the menu, its check marks and the dispatch: menu items, shortcuts and posted commands meet
 * in MainWindowCommand, which calls the row's handler. MainWindowProc takes in keys and requests
 * at the begin of a cycle; at its end it sends outputs and answers and then copies Shared to
 * PrevState. The panel is created by the first paint of the background, and LayoutMainWindow
 * places it and the dialogs by ComputeMainLayout. Shared and the ini path must stand before
 * CreateMainWindow, and EndMainWindow runs a last cycle before all is freed.
 */
#include "host/shell/MainWindow.h"

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <cstdio>
#include <cstring>
#include <map>

#include "host/shell/FrontPanelHost.h"
#include "host/shell/HostStep.h"
#include "host/project/HostTexts.h"
#include "host/shell/PlantPlugin.h"
#include "host/project/ProjectFile.h"
#include "host/project/ShellHelpers.h"
#include "host/project/ShellState.h"
#include "host/links/SimCom.h"
#include "host/project/HostResources.h"
#include "host/scripts/ProgramRun.h"
#include "host/scripts/TestScripts.h"
#include "host/project/Trends.h"
#include "host/shell/ValueDialogs.h"
#include "platform/Process.h"
#include "platform/Profile.h"
#include "platform/widgets/LanguageSelectDialog.h"
#include "platform/widgets/MessageBox.h"

namespace {

// Set by CreateMainWindow and cleared in DestroyMainWindow before the window object goes, so a
// null test here means that there is no window to work on.
CMainWindow* g_main = nullptr;
// The size of the window's screen when last checked; empty while unknown.
QSize g_screenSize;
// The dialogs' own sizes are taken once, before the first layout stretches them. Taken again
// later, the stretched sizes would count as the minimum and the window could not get smaller.
bool g_dialogSizesTaken = false;
QSize g_inputsSize, g_outputsSize, g_plantSize, g_commSize;

// The handles in SharedState are widget pointers kept as integers; 0 gives nullptr, which callers
// test before use.
QWidget* Dialog(WindowHandle h) { return reinterpret_cast<QWidget*>(h); }

const char* Ini() { return Shell.iniFile.c_str(); }

bool WriteFlag(const char* key, int value) {
  return plat::WritePrivateProfileString("Settings", key, value ? "1" : "0", Ini()) != 0;
}

// The background tile (picture 115) under the panel and the dialogs.
class MainClient : public QWidget {
 public:
  // Takes the focus on a click or by Tab, so that focusInEvent can hand it on to the panel.
  explicit MainClient(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QPixmap tile = HostPicture(115);
    // A null picture has width and height 0, and the tile loops below would never advance; a plain
    // fill replaces it.
    if (tile.isNull()) {
      painter.fillRect(rect(), QColor(192, 192, 192));
    } else {
      for (int y = 0; y < height(); y += tile.height())
        for (int x = 0; x < width(); x += tile.width()) painter.drawPixmap(x, y, tile);
    }
    if (Shared != nullptr) {
      // The panel needs its parent to be on screen, so it is made in the first paint; the flag
      // keeps later paints from making another.
      if (!Shared->frontPanelCreated) CreateFrontPanel();
      // A repaint sends the whole image at the next step.
      std::memset(Shared->lcdRowChanged, 1, sizeof Shared->lcdRowChanged);
      ResendLcdImage();
    }
  }
  void focusInEvent(QFocusEvent*) override {
    if (QWidget* panel = FrontPanelWidget()) {
      panel->setFocus();
      RepaintFrontPanel();
    }
  }
};

// A hint after the tab ("[6 min.]") stays in the text: the menu shows it in
// the shortcut column. A key after the tab becomes the item's shortcut.
bool MenuHint(const QString& text, int tab) { return tab >= 0 && text.mid(tab + 1).startsWith('['); }

// "&Neu\tCtrl+N" gives the text "&Neu", and MenuShortcut turns the rest into the key. "Trend -
// &mittel\t[60 min.]" stays whole, and its hint gives no key.
QString MenuText(const char* text) {
  QString t = QString::fromUtf8(text);
  const int tab = t.indexOf('\t');
  return tab >= 0 && !MenuHint(t, tab) ? t.left(tab) : t;
}

QKeySequence MenuShortcut(const char* text) {
  const QString t = QString::fromUtf8(text);
  const int tab = t.indexOf('\t');
  if (tab < 0 || MenuHint(t, tab)) return QKeySequence();
  return QKeySequence(t.mid(tab + 1));
}

void FocusPanel() {
  if (QWidget* panel = FrontPanelWidget()) panel->setFocus();
}

// Alt+letter without a menu mnemonic: focus to the panel or to an edit of a
// dialog, its text selected.
void FocusByLetter(char letter) {
  if (letter == 'F') {
    FocusPanel();
    return;
  }
  struct Target {
    char letter;
    // A pointer to the member, not the handle itself: the table is constant, and the handle is
    // read from Shared when the key is pressed.
    WindowHandle SharedState::*dialog;
    const char* control;
  };
  static constexpr Target kTargets[] = {{'I', &SharedState::inputsDialog, "1015"},
                                        {'K', &SharedState::plantDialog, "1060"},
                                        {'R', &SharedState::commDialog, "1002"},
                                        {'S', &SharedState::commDialog, "1001"}};
  for (const Target& t : kTargets) {
    if (t.letter != letter || Shared == nullptr) continue;
    QWidget* dialog = Dialog(Shared->*t.dialog);
    if (auto* edit = dialog != nullptr ? dialog->findChild<QLineEdit*>(t.control) : nullptr) {
      edit->setFocus();
      edit->selectAll();
    }
  }
}

void ShowDialogs() {
  SharedState& s = *Shared;
  // All four are hidden first, then the chosen ones are shown. The communication dialog needs both
  // switches, so with ViewIO off it stays hidden though viewComm keeps its value.
  for (WindowHandle h : {s.inputsDialog, s.outputsDialog, s.plantDialog, s.commDialog})
    if (QWidget* d = Dialog(h)) d->hide();
  if (s.viewIo)
    for (WindowHandle h : {s.inputsDialog, s.outputsDialog, s.plantDialog})
      if (QWidget* d = Dialog(h)) d->show();
  if (s.viewIo && s.viewComm)
    if (QWidget* d = Dialog(s.commDialog)) d->show();
}

void ApplyTopmost() {
  if (g_main == nullptr) return;
  // Noted before the change, so that a window not shown yet, as when CreateMainWindow calls this,
  // is not shown too early.
  const bool visible = g_main->isVisible();
  g_main->setWindowFlag(Qt::WindowStaysOnTopHint, Shell.topmost != 0);
  // Changing the flag hides the window: show it again.
  if (visible) g_main->show();
}

int SaveTo(QWidget* owner, const std::string& file) {
  SharedState& s = *Shared;
  // The device writes its engineering during a cycle, so one is run here with the request set, and
  // saveFailed is looked at only after it.
  s.saveRequest = 1;
  SendHostMessage(HostTarget::Simulation, HM_RUN_CYCLE, 0, 0);
  bool ok = false;
  std::string reason;
  if (s.saveFailed) {
    // The device could not write its engineering: the file would hold an
    // old image.
    s.saveFailed = 0;
  } else {
    // Clears an older error, so that the reason shown belongs to this save.
    plat::SetLastError(plat::ERROR_SUCCESS);
    ok = SaveProject(file) != 0;
    // The system's reason (a full disk, a refused folder, a read-only file).
    if (!ok) reason = plat::GetLastErrorText();
  }
  if (!ok) {
    const std::string text = reason.empty() ? std::string(Lang(TXT_WRITE_FAILED))
                                            : std::string(Lang(TXT_WRITE_FAILED)) + "\n\n" + reason;
    plat::MessageBox(owner, text.c_str(), Lang(TXT_FILE_BOX_TITLE), plat::MB_OK | plat::MB_ICONEXCLAMATION);
  }
  return ok ? 1 : 0;
}

void ToggleView(bool comm) {
  SharedState& s = *Shared;
  if (comm)
    s.viewComm = !s.viewComm;
  else
    s.viewIo = !s.viewIo;
  // The marks come first, since they also enable or disable the communication item, whose use
  // depends on ViewIO. The layout follows ShowDialogs and works with the same two switches.
  if (g_main) g_main->RestoreCheckMarks();
  ShowDialogs();
  LayoutMainWindow();
  WriteFlag(comm ? "ViewCOM" : "ViewIO", comm ? s.viewComm : s.viewIo);
}

void ChangeLanguage() {
  SharedState& s = *Shared;
  // The dialog works on a copy: when it is cancelled, the language in Shared and the texts stay as
  // they are.
  std::uint16_t language = s.language;
  if (LanguageSelectDialog(s.instance, g_main, &language, 7)) {
    s.language = language;
    plat::SetMessageBoxLanguage(s.language);
    IniWriteInt("Settings", "Language", s.language, Ini());
    // The item texts and Alt keys depend on the language, so the whole menu is built anew; the
    // steps after it renew the other places that show texts.
    if (g_main) g_main->BuildMenu();
    UpdateRecentFiles(nullptr);
    SetLanguageTexts();
    OpenPlantPlugin(s.language);
    s.newEngineering = 1;
    s.optionsChanged = 1;
    UpdateTrendLanguage();
    UpdateTitle();
  }
  FocusPanel();
}

void ZoomCommand() {
  if (!RunDialog(148, g_main, 0)) return;
  IniWriteInt("Settings", "Zoom", Shell.zoom, Ini());
  WriteFlag("Stretch", !Shell.noStretch);
  RefreshFrontPanel();
  if (QWidget* panel = FrontPanelWidget()) {
    // Rounded to the nearest pixel: zoom 100 gives 315, zoom 150 gives 47300 / 100 = 473.
    // CreateFrontPanel uses the same formula, and the two must agree.
    const int s = (315 * Shell.zoom + 50) / 100;
    panel->resize(s, s);
  }
  Panel.setStretchMode(Shell.noStretch ? 0 : 1);
  LayoutMainWindow();
  RepaintFrontPanel();
}

void WriteSettingsOnDestroy() {
  // Nobody is left to show a box to: a setting that cannot be written (a
  // full disk, a file past the reader's bound, which stays as it is) is
  // named on stderr.
  std::string failure;
  // Keeps the first failure only; the later writes are still tried.
  const auto check = [&failure](bool written) {
    if (!written && failure.empty()) failure = plat::GetLastErrorText();
  };
  // Reads the placement from g_main, so this function must run before DestroyMainWindow clears it.
  check(SaveWindowPlacement(g_main, "Settings", "WindowPos", Shell.iniFile));
  check(WriteFlag("AutoLoad", Shell.autoLoad));
  check(plat::WritePrivateProfileString("Settings", "LastFileName", Shell.projectFileName.c_str(), Ini()) != 0);
  check(plat::WritePrivateProfileString("Settings", "Valid", "1", Ini()) != 0);
  check(IniWriteInt("Settings", "Topmost", Shell.topmost, Ini()));
  if (!failure.empty()) std::fprintf(stderr, "emu63: the settings could not be saved: %s\n", failure.c_str());
}

void DestroyMainWindow() {
  // Scripts and trends are closed while the shared blocks still exist; after FreeSharedBlocks
  // nothing here may use them. The message handler and the menu hook are taken out next, before
  // the window goes.
  CloseTestScripts();
  DestroyTrends();
  FreeSharedBlocks();
  WriteSettingsOnDestroy();
  SetHostProc(HostTarget::Main, {});
  SetRecentMenuHook({});
  CMainWindow* window = g_main;
  g_main = nullptr;
  // Deleted from the event loop, not here: the call may come from the window's own closeEvent,
  // which still has to return.
  if (window != nullptr) window->deleteLater();
  QCoreApplication::exit(0);
}

// The commands' handlers: each gets the command (one handler may serve
// several) and the message's lparam.
LRESULT RestoreMarksAfter(void (*change)()) {
  change();
  if (g_main) g_main->RestoreCheckMarks();
  return 0;
}

LRESULT NewCommand(int, LPARAM) {
  // The handlers that replace the project ask first; 0 means that the user cancelled or that the
  // save failed, and the open project then stays untouched.
  if (ConfirmSaveChanges(g_main)) {
    LoadProject(nullptr);
    Shared->newEngineering = 1;
    Shell.projectFileName.clear();
    UpdateTitle();
    SendHostMessage(HostTarget::Plant, HM_RELOAD_PLANT, 0, 0);
  }
  return 0;
}

LRESULT OpenCommand(int, LPARAM) {
  if (!ConfirmSaveChanges(g_main)) return 0;
  std::string file = "*.sdg";
  if (Shell.dialogDirectory.empty()) Shell.dialogDirectory = Shell.startDirectory;
  if (OpenFileDialog(g_main, Lang(TXT_OPEN_TITLE), &file, "SDG", Lang(TXT_FILE_FILTER), &Shell.dialogDirectory))
    OpenProject(g_main, file);
  return 0;
}

LRESULT ExitCommand(int, LPARAM) {
  // Deferred until the menu action has returned, because closing destroys the window that owns the
  // action.
  QTimer::singleShot(0, [] { CloseMainWindow(); });
  return 0;
}

LRESULT SaveAsCommand(int, LPARAM) {
  std::string file = "*.sdg";
  if (Shell.dialogDirectory.empty()) Shell.dialogDirectory = Shell.startDirectory;
  if (!SaveFileDialog(g_main, Lang(TXT_SAVE_AS_TITLE), &file, "SDG", Lang(TXT_FILE_FILTER), &Shell.dialogDirectory))
    return 0;
  // The name is taken over only after the file was written, so a failed save leaves the project
  // under its old name. The result 1 matters: ConfirmSaveChanges goes on only with it.
  if (!SaveTo(g_main, file)) return 0;
  Shell.projectFileName = file;
  UpdateTitle();
  UpdateRecentFiles(&file);
  return 1;
}

LRESULT SaveCommand(int command, LPARAM lParam) {
  // A project without a name has no file to write to, so the user is asked for one.
  if (Shell.projectFileName.empty()) return SaveAsCommand(command, lParam);
  return SaveTo(g_main, Shell.projectFileName);
}

LRESULT DeviceCommand(int, LPARAM) {
  // The result is 1 only when OK changed a value. The two flags then make the device start with
  // new engineering and the new options.
  if (RunDialog(DeviceDialogTemplate(), g_main, 0)) {
    Shared->newEngineering = 1;
    Shared->optionsChanged = 1;
  }
  FocusPanel();
  return 0;
}

LRESULT LanguageCommand(int, LPARAM) {
  ChangeLanguage();
  return 0;
}

LRESULT PauseCommand(int, LPARAM) {
  // Any count other than 0 is a pause: the command ends it whatever its value, and otherwise sets
  // the largest count.
  Shared->pauseCounter = Shared->pauseCounter != 0 ? 0 : 0x7FFFFFFF;
  if (g_main) g_main->RestoreCheckMarks();
  UpdateTitle();
  return 0;
}

LRESULT TurboCommand(int, LPARAM) {
  Shared->turbo = !Shared->turbo;
  if (g_main) g_main->RestoreCheckMarks();
  UpdateTitle();
  return 0;
}

LRESULT InfoCommand(int, LPARAM) {
  // Posted, so the box opens after this command has returned.
  PostHostMessage(HostTarget::Main, HM_SHOW_INFO, 0, 0);
  return 0;
}

LRESULT RecentCommand(int command, LPARAM lParam) {
  // The command posted at the start carries NO_SAVE_PROMPT, since there is nothing of the user's
  // to save yet.
  if (lParam != NO_SAVE_PROMPT && !ConfirmSaveChanges(g_main)) return 0;
  const std::string path = GetRecentFile(command);
  // A file that cannot be opened loses its place in the list, and the list is shown anew.
  if (!OpenProject(g_main, path)) {
    RemoveRecentFile(command);
    UpdateRecentFiles(nullptr);
  }
  return 0;
}

LRESULT AutoLoadCommand(int, LPARAM) {
  return RestoreMarksAfter([] { Shell.autoLoad = !Shell.autoLoad; });
}

LRESULT ViewCommand(int command, LPARAM) {
  ToggleView(command == CMD_VIEW_COMM);
  return 0;
}

LRESULT TopmostCommand(int, LPARAM) {
  return RestoreMarksAfter([] {
    Shell.topmost = !Shell.topmost;
    IniWriteInt("Settings", "Topmost", Shell.topmost, Ini());
    ApplyTopmost();
  });
}

LRESULT HelpCommand(int, LPARAM) {
  plat::MessageBox(g_main, Lang(TXT_NO_HELP), Lang(TXT_FILE_BOX_TITLE), plat::MB_OK | plat::MB_ICONEXCLAMATION);
  return 0;
}

LRESULT LcdCopyCommand(int command, LPARAM) {
  // The three commands give the pairs scaled/framed 0/0, 1/0 and 1/1.
  CopyLcdScreenshot(command != CMD_LCD_COPY ? 1 : 0, command == CMD_LCD_COPY_SCALED_FRAMED ? 1 : 0);
  return 0;
}

LRESULT ZoomMenuCommand(int, LPARAM) {
  ZoomCommand();
  return 0;
}

LRESULT InfoProgramCommand(int, LPARAM) {
  // With all bits set the mask test in StartInfoProgram passes, and the value is too large for the
  // "/first" argument.
  StartInfoProgram(0xFFFFFFFFu);
  return 0;
}

LRESULT TrendSettingsCommand(int, LPARAM) {
  EditTrendChannelDefaults(g_main);
  return 0;
}

// The fast, medium and slow trend: trends 0, 1 and 2.
int TrendOf(int command) { return CMD_TREND_FAST - command; }

LRESULT TrendCommand(int command, LPARAM) {
  // TrendOf counts downwards: the command one below CMD_TREND_FAST gives trend 1, two below it
  // trend 2. The numbers of the three commands must keep that order.
  ShowTrend(TrendOf(command));
  if (g_main) g_main->RestoreCheckMarks();
  return 0;
}

LRESULT L1ReadTrendCommand(int, LPARAM) {
  // The L1READ trend has nothing to draw without a chosen block, so a message takes its place.
  if (L1ReadBlockCount() > 0)
    ShowTrend(3);
  else
    plat::MessageBox(nullptr, Lang(TXT_TREND_NEEDS_L1READ), TXT_TREND_BOX_TITLE,
                     plat::MB_OK | plat::MB_ICONEXCLAMATION);
  if (g_main) g_main->RestoreCheckMarks();
  return 0;
}

LRESULT L1ReadSelectCommand(int, LPARAM) { return RunDialog(160, g_main, 0); }

// The marks: whether a checkable item shows checked.
bool PauseMark() { return Shared->pauseCounter != 0; }
bool TurboMark() { return Shared->turbo != 0; }
bool AutoLoadMark() { return Shell.autoLoad != 0; }
bool ViewIoMark() { return Shared->viewIo != 0; }
bool ViewCommMark() { return Shared->viewComm != 0; }
bool TopmostMark() { return Shell.topmost != 0; }
bool FastTrendMark() { return IsTrendVisible(0) != 0; }
bool MediumTrendMark() { return IsTrendVisible(1) != 0; }
bool SlowTrendMark() { return IsTrendVisible(2) != 0; }
bool L1ReadTrendMark() { return IsTrendVisible(TREND_L1READ) != 0; }

// The menu's own rows beside the commands.
constexpr int MENU_SEPARATOR = 0;
// Neither value may be the number of a command. 0 is also what the data of an action without a
// number reads as, so a search for it would hit the separators.
constexpr int MENU_POPUP = -1;

// A row whose text is null in the current language gets no menu item in that language. A row
// without a handler can be shown, but its command does nothing.
struct CommandRow {
  int command;  // a MenuCommand, MENU_SEPARATOR or MENU_POPUP
  Tri text;     // no text: a command without a menu item
  bool checkable;
  bool (*mark)();  // the checked state RestoreCheckMarks shows; none: set elsewhere or never
  LRESULT (*handler)(int command, LPARAM lParam);
};

constexpr Tri SEPARATOR{"-", "-", "-"};
constexpr Tri NO_TEXT{nullptr, nullptr, nullptr};

// The three menus in menu order, then the commands without a menu item.
// German has one separator more, after "&Schnittstelle": its row carries
// only a German text. The L1READ trend's item is checkable but no mark is
// ever restored for it.
constexpr CommandRow COMMAND_ROWS[] = {
    {MENU_POPUP, {"&Datei", "&File", "&Fichier"}, false, nullptr, nullptr},
    {CMD_NEW, {"&Neu\tCtrl+N", "&New\tCtrl+N", "&Nouveau\tCtrl+N"}, false, nullptr, NewCommand},
    {CMD_OPEN, {"Ö&ffnen...\tCtrl+O", "&Open...\tCtrl+O", "&Ouvrir...\tCtrl+O"}, false, nullptr, OpenCommand},
    {CMD_SAVE, {"&Speichern\tCtrl+S", "&Save\tCtrl+S", "&Enregistrer\tCtrl+S"}, false, nullptr, SaveCommand},
    {CMD_SAVE_AS, {"Speichern &unter...", "Save &As...", "En&registrer sous..."}, false, nullptr, SaveAsCommand},
    {MENU_SEPARATOR, SEPARATOR, false, nullptr, nullptr},
    {CMD_RECENT_PLACEHOLDER, {"Letzte Projekte", "Last Projects", "Fichier récent"}, false, nullptr, nullptr},
    {MENU_SEPARATOR, SEPARATOR, false, nullptr, nullptr},
    {CMD_EXIT, {"&Beenden", "E&xit", "&Quitter"}, false, nullptr, ExitCommand},
    {MENU_POPUP, {"&Einstellungen", "&Settings", "&Réglages"}, false, nullptr, nullptr},
    {CMD_DEVICE, {"&Geräteauswahl...", "&Device...", "Sélection d'&appareil..."}, false, nullptr, DeviceCommand},
    {CMD_LANGUAGE,
     {"&Sprachauswahl...", "&Language...", "Sélection de &langue..."},
     false,
     nullptr,
     LanguageCommand},
    {CMD_TREND_SETTINGS, {"T&rend...", "T&rend...", "T&endance..."}, false, nullptr, TrendSettingsCommand},
    {MENU_SEPARATOR, SEPARATOR, false, nullptr, nullptr},
    {CMD_AUTO_LOAD,
     {"&Letzte Datei beim Starten laden", "Load last &file on start",
      "C&harger le fichier le plus récent lors du démarrage"},
     true,
     AutoLoadMark,
     AutoLoadCommand},
    {MENU_SEPARATOR, SEPARATOR, false, nullptr, nullptr},
    {CMD_PAUSE, {"&Pause\tCtrl+P", "&Pause\tCtrl+P", "&Pause\tCtrl+P"}, true, PauseMark, PauseCommand},
    {CMD_TURBO, {"&Turbo\tCtrl+T", "&Turbo\tCtrl+T", "&Turbo\tCtrl+T"}, true, TurboMark, TurboCommand},
    {MENU_POPUP, {"&Ansicht", "&View", "&Affichage"}, false, nullptr, nullptr},
    {CMD_VIEW_IO, {"&Ein-/Ausgänge", "&Input/Output", "&Entrées/sorties"}, true, ViewIoMark, ViewCommand},
    {CMD_VIEW_COMM, {"&Schnittstelle", "&Communication", "&Interface"}, true, ViewCommMark, ViewCommand},
    {MENU_SEPARATOR, {"-", nullptr, nullptr}, false, nullptr, nullptr},
    {CMD_TREND_FAST,
     {"&Trend - schnell\t[6 min.]", "&Trend - Fast\t[6 min.]", "&Tendance - Rapide\t[6 min.]"},
     true,
     FastTrendMark,
     TrendCommand},
    {CMD_TREND_MEDIUM,
     {"Trend - &mittel\t[60 min.]", "Trend - &Medium\t[60 min.]", "Tendance - &Moyen\t[60 min.]"},
     true,
     MediumTrendMark,
     TrendCommand},
    {CMD_TREND_SLOW,
     {"Trend - l&angsam\t[600 min.]", "Trend - &Slow\t[600 min.]", "Tendance - &Lent\t[600 min.]"},
     true,
     SlowTrendMark,
     TrendCommand},
    {CMD_TREND_L1READ,
     {"&Trend - L1READ", "&Trend - L1READ", "&Tendance - L1READ"},
     true,
     L1ReadTrendMark,
     L1ReadTrendCommand},
    {MENU_SEPARATOR, SEPARATOR, false, nullptr, nullptr},
    {CMD_ZOOM, {"&Zoom...", "&Zoom...", "&Zoom..."}, false, nullptr, ZoomMenuCommand},
    {CMD_TOPMOST,
     {"Immer im &Vordergrund", "&Always on Top", "Toujours au &premier plan"},
     true,
     TopmostMark,
     TopmostCommand},
    {MENU_POPUP, {"&Hilfe", "&Help", "&Aide"}, false, nullptr, nullptr},
    {CMD_HELP, {"&Index", "&Index", "&Rubriques de l'aide"}, false, nullptr, HelpCommand},
    {MENU_SEPARATOR, SEPARATOR, false, nullptr, nullptr},
    {CMD_INFO, {"Inf&o...", "Inf&o...", "&Info..."}, false, nullptr, InfoCommand},
    {CMD_RECENT_1, NO_TEXT, false, nullptr, RecentCommand},
    {CMD_RECENT_2, NO_TEXT, false, nullptr, RecentCommand},
    {CMD_RECENT_3, NO_TEXT, false, nullptr, RecentCommand},
    {CMD_RECENT_4, NO_TEXT, false, nullptr, RecentCommand},
    {CMD_LCD_COPY_SCALED_FRAMED, NO_TEXT, false, nullptr, LcdCopyCommand},
    {CMD_LCD_COPY, NO_TEXT, false, nullptr, LcdCopyCommand},
    {CMD_LCD_COPY_SCALED, NO_TEXT, false, nullptr, LcdCopyCommand},
    {CMD_INFO_PROGRAM, NO_TEXT, false, nullptr, InfoProgramCommand},
    {CMD_L1READ_SELECT, NO_TEXT, false, nullptr, L1ReadSelectCommand},
};

constexpr const CommandRow* FindCommandRow(int command) {
  // Both values occur in several rows and name no command, so they never count as found.
  if (command == MENU_SEPARATOR || command == MENU_POPUP) return nullptr;
  for (const CommandRow& row : COMMAND_ROWS)
    if (row.command == command) return &row;
  return nullptr;
}

// A command added to MenuCommands.h without its row here would reach no
// handler: the build refuses it.
constexpr bool EveryCommandHasItsRow() {
  // Tests only that a row exists. A row with a null handler passes as well, as the one of the
  // recent-files placeholder does.
  for (const MenuCommand command : MENU_COMMANDS)
    if (FindCommandRow(command) == nullptr) return false;
  return true;
}
static_assert(EveryCommandHasItsRow(), "every MenuCommand needs its row in COMMAND_ROWS");

// The trend marks are restored also when the View menu opens: the trend
// windows close by themselves.
bool IsTrendMark(const CommandRow& row) { return row.handler == TrendCommand || row.handler == L1ReadTrendCommand; }


}  // namespace

CMainWindow::CMainWindow() : client_(new MainClient(this)) {
  setCentralWidget(client_);
  setAcceptDrops(true);
  setWindowIcon(QIcon(HostPicture(122)));
}

QAction* CMainWindow::Action(int command) const {
  // The search goes down into the menus, whose items are children of their menu. It gives nullptr
  // for a command without an action, so callers test the result.
  for (QAction* a : findChildren<QAction*>())
    if (a->data().toInt() == command) return a;
  return nullptr;
}

// Runs at the start and again at each change of language, so it first removes what the previous
// run made.
void CMainWindow::BuildMenu() {
  QMenuBar* bar = menuBar();
  bar->clear();
  // clear only takes the menus off the bar. Left alive, the old ones would still hold items with
  // the same numbers, and Action could find those.
  qDeleteAll(bar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
  for (QObject* o : languageShortcuts_) delete o;
  languageShortcuts_.clear();
  // The window's own actions are the keys without a menu item made below. Kept from the last run,
  // each key would exist twice, and Qt treats a doubled shortcut as ambiguous.
  for (QAction* a : actions()) {
    removeAction(a);
    delete a;
  }
  const int language = Shared != nullptr ? Shared->language : 0;
  QMenu* menu = nullptr;
  fileMenu_ = nullptr;
  QString mnemonics;
  for (const CommandRow& row : COMMAND_ROWS) {
    const char* text = LangOf(row.text, language);
    if (text == nullptr) continue;
    if (row.command == MENU_POPUP) {
      menu = bar->addMenu(QString::fromUtf8(text));
      // The first popup is the file menu, which RebuildRecentEntries needs; the table must keep it
      // in front.
      if (fileMenu_ == nullptr) fileMenu_ = menu;
      // Collects the letter after '&', so "&Datei" adds D; the Alt shortcuts below keep clear of
      // these letters.
      const int amp = QString::fromUtf8(text).indexOf('&');
      if (amp >= 0) mnemonics += QString::fromUtf8(text).mid(amp + 1, 1).toUpper();
      continue;
    }
    if (row.command == MENU_SEPARATOR) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(MenuText(text));
    action->setData(row.command);
    action->setCheckable(row.checkable);
    action->setShortcut(MenuShortcut(text));
    // Valid in the whole program, so the keys also work while one of its other windows is active.
    action->setShortcutContext(Qt::ApplicationShortcut);
    const int command = row.command;
    QObject::connect(action, &QAction::triggered, this, [command] { MainWindowCommand(command, 0); });
  }
  // Keys without a menu item.
  const std::pair<int, QKeySequence> keys[] = {
      {CMD_HELP, QKeySequence(Qt::Key_F1)},
      {CMD_LCD_COPY_SCALED_FRAMED, QKeySequence(Qt::CTRL | Qt::Key_G)},
      {CMD_LCD_COPY, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G)},
      {CMD_LCD_COPY_SCALED, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_G)}};
  for (const auto& [command, key] : keys) {
    auto* action = new QAction(this);
    // F1's action is not the menu item Action(CMD_HELP) finds.
    action->setData(command == CMD_HELP ? -CMD_HELP : command);
    action->setShortcut(key);
    action->setShortcutContext(Qt::ApplicationShortcut);
    const int c = command;
    QObject::connect(action, &QAction::triggered, this, [c] { MainWindowCommand(c, 0); });
    addAction(action);
  }
  for (char letter : {'F', 'I', 'K', 'R', 'S'}) {
    // A letter that opens a menu stays with the menu. English uses F, S, V and H, which leaves I,
    // K and R; German uses D, E, A and H, so all five letters become shortcuts.
    if (mnemonics.contains(QChar(letter))) continue;
    auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | static_cast<Qt::Key>(letter)), this);
    shortcut->setContext(Qt::ApplicationShortcut);
    QObject::connect(shortcut, &QShortcut::activated, this, [letter] { FocusByLetter(letter); });
    languageShortcuts_.push_back(shortcut);
  }
  // The trend windows close by themselves too: their marks are taken when the
  // menu opens.
  if (QAction* fast = Action(CMD_TREND_FAST))
    if (auto* view = qobject_cast<QMenu*>(fast->parent()))
      QObject::connect(view, &QMenu::aboutToShow, this, [this] { RestoreTrendMarks(); });
  RebuildRecentEntries();
  RestoreCheckMarks();
}

void CMainWindow::RebuildRecentEntries() {
  if (fileMenu_ == nullptr) return;
  // A copy of the list, so that entries can be deleted while the loop runs over it.
  QList<QAction*> actions = fileMenu_->actions();
  QString placeholder;
  QAction* anchor = nullptr;  // the separator above Exit
  for (QAction* a : actions) {
    const int c = a->data().toInt();
    if (c == CMD_RECENT_PLACEHOLDER) placeholder = a->text();
    // Covers the placeholder and the four entries in one range, which holds only while their
    // numbers follow one another. RECENT_n is built as placeholder + n below for the same reason.
    if (c >= CMD_RECENT_PLACEHOLDER && c <= CMD_RECENT_4) {
      fileMenu_->removeAction(a);
      delete a;
    }
  }
  actions = fileMenu_->actions();
  // With the recent entries gone, the last two items are the separator and Exit; new entries go in
  // front of that separator. Another item added below Exit would move this position.
  if (actions.size() >= 2) anchor = actions[actions.size() - 2];
  // While real entries were shown there was no placeholder to take the text from, so it comes from
  // the table.
  if (placeholder.isEmpty())
    placeholder = QString::fromUtf8(Lang(FindCommandRow(CMD_RECENT_PLACEHOLDER)->text));
  bool any = false;
  for (int n = 1; n <= 4; ++n) {
    const std::string text = RecentMenuText(n);
    // An empty slot is skipped, but the others keep their numbers: with slot 2 empty, the entry of
    // slot 3 still sends the command of slot 3.
    if (text.empty()) continue;
    any = true;
    auto* action = new QAction(QString::fromStdString(text), fileMenu_);
    action->setData(CMD_RECENT_PLACEHOLDER + n);
    const int command = CMD_RECENT_PLACEHOLDER + n;
    QObject::connect(action, &QAction::triggered, this, [command] { MainWindowCommand(command, 0); });
    fileMenu_->insertAction(anchor, action);
  }
  if (!any) {
    auto* action = new QAction(placeholder, fileMenu_);
    action->setData(CMD_RECENT_PLACEHOLDER);
    action->setEnabled(false);
    fileMenu_->insertAction(anchor, action);
  }
}

void CMainWindow::RestoreCheckMarks() {
  if (Shared == nullptr) return;
  // setChecked does not emit triggered, so setting a mark here runs no command.
  for (const CommandRow& row : COMMAND_ROWS)
    if (row.mark != nullptr && !IsTrendMark(row))
      if (QAction* a = Action(row.command)) a->setChecked(row.mark());
  // Follows the rule of ShowDialogs, where the communication dialog is shown only together with
  // the inputs and outputs.
  if (QAction* a = Action(CMD_VIEW_COMM)) a->setEnabled(Shared->viewIo != 0);
  RestoreTrendMarks();
}

void CMainWindow::RestoreTrendMarks() {
  for (const CommandRow& row : COMMAND_ROWS)
    if (row.mark != nullptr && IsTrendMark(row))
      if (QAction* a = Action(row.command)) a->setChecked(row.mark());
}

void CMainWindow::closeEvent(QCloseEvent* event) {
  // Refused in each case, since Qt would otherwise hide the window even when the user cancels the
  // save question. CloseMainWindow ends the program itself when the user agrees.
  event->ignore();
  CloseMainWindow();
}

void CMainWindow::paintEvent(QPaintEvent* event) { QMainWindow::paintEvent(event); }

void CMainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  LayoutMainWindow();
}

void CMainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The platform window exists from the first show on (and anew should Qt
  // make another): from then on its screen is followed while it stays shown.
  QWindow* window = windowHandle();
  // A window can be shown many times; the comparison keeps the signal from being connected again
  // at each show.
  if (window != nullptr && window != followedWindow_) {
    followedWindow_ = window;
    connect(window, &QWindow::screenChanged, this, [this](QScreen* screen) {
      FollowScreen(screen);
      if (screen != nullptr) ScreenChanged(screen->geometry().size());
    });
    FollowScreen(window->screen());
  }
  if (screen() != nullptr) ScreenChanged(screen()->geometry().size());
}

void CMainWindow::FollowScreen(QScreen* screen) {
  // Lets go of the previous screen, so that changes of a screen the window has left are no longer
  // reported.
  for (const QMetaObject::Connection& c : screenConnections_) disconnect(c);
  screenConnections_.clear();
  if (screen == nullptr) return;
  screenConnections_.push_back(connect(screen, &QScreen::geometryChanged, this,
                                       [this](const QRect& geometry) { ScreenChanged(geometry.size()); }));
  // Some systems tell the new work area before the new size: the size is
  // checked then as well.
  screenConnections_.push_back(connect(screen, &QScreen::availableGeometryChanged, this,
                                       [this, screen] { ScreenChanged(screen->geometry().size()); }));
}

void CMainWindow::ScreenChanged(QSize size) {
  if (Shared != nullptr) {
    // The whole image goes to the panel at the next step.
    std::memset(Shared->lcdRowChanged, 1, sizeof Shared->lcdRowChanged);
    ResendLcdImage();
  }
  // The image is sent again even when the size is the same; only a different size goes on to the
  // new layout.
  if (size == g_screenSize) return;
  const bool known = !g_screenSize.isEmpty();
  g_screenSize = size;
  // The first size is only remembered, as there was no earlier one that the window could have been
  // laid out for.
  if (!known) return;
  // A new resolution: lit LEDs are sent again and the window laid out anew.
  if (PrevState != nullptr) std::memset(PrevState->ledState, 0, sizeof PrevState->ledState);
  client_->update();
  RepaintFrontPanel();
  LayoutMainWindow();
}

void CMainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  // Only the first of several dropped files is opened, and only a local one.
  if (urls.isEmpty() || !urls.front().isLocalFile()) return;
  event->acceptProposedAction();
  const std::string name = urls.front().toLocalFile().toStdString();
  // Opened after the drop event has returned, since OpenDroppedFile may stop at the save question.
  QTimer::singleShot(0, this, [name] { OpenDroppedFile(name); });
}

void CMainWindow::focusInEvent(QFocusEvent* event) {
  QMainWindow::focusInEvent(event);
  if (Shared != nullptr && FrontPanelWidget() != nullptr) {
    FocusPanel();
    RepaintFrontPanel();
  }
}

CMainWindow* MainWindow() { return g_main; }

CMainWindow* CreateMainWindow() {
  // A new window comes with new dialogs, whose sizes have to be measured again.
  g_dialogSizesTaken = false;
  g_main = new CMainWindow();
  SharedState& s = *Shared;
  s.mainWindow = reinterpret_cast<WindowHandle>(g_main);
  SetHostProc(HostTarget::Main, MainWindowProc);
  SetRecentMenuHook([] {
    if (g_main) g_main->RebuildRecentEntries();
  });
  g_main->BuildMenu();
  UpdateTitle();
  Shell.topmost = plat::GetPrivateProfileInt("Settings", "Topmost", 0, Ini()) != 0;
  ApplyTopmost();
  Shell.autoLoad = plat::GetPrivateProfileInt("Settings", "AutoLoad", 1, Ini()) != 0;
  // The command travels as the wParam of WM_USER, which MainWindowProc passes on to
  // MainWindowCommand.
  if (AutoLoadWillOpen()) {
    // The most recent project, opened without the save prompt once the
    // window runs.
    PostHostMessage(HostTarget::Main, plat::WM_USER, CMD_RECENT_1, NO_SAVE_PROMPT);
  }
  g_main->RestoreCheckMarks();
  // Recorded before the first show, so that showEvent does not take the known screen for a new
  // resolution.
  g_screenSize = g_main->screen() != nullptr ? g_main->screen()->geometry().size() : QSize();
  if (Shell.projectFileName.empty())
    LoadProject(nullptr);
  else
    LoadProject(&Shell.projectFileName);
  ReadDeviceOptions();
  ReadDemoText();
  return g_main;
}

void ReadDeviceOptions() {
  SharedState& s = *Shared;
  auto device = [](const char* key, int fallback) {
    return static_cast<std::uint16_t>(plat::GetPrivateProfileInt("Device", key, fallback, Shell.iniFile.c_str()));
  };
  // The second argument counts when the key is missing. With an empty section the dialog shows 104
  // (two relays, first model and supply) and 21000 (interface 2, extension 1).
  s.optTqx = device("Tqx", 2);
  s.optRelais = device("Relais", 2);
  s.optPower = device("Power", 0);
  s.optModB = device("ModB", 2);
  s.optModC = device("ModC", 2);
  s.optSwMwk = device("SWmwk", 0);
  s.optSwProg = device("SWprog", 0);
  // Reduced to 0 or 1, the values the dialog gives, so that OK without a change compares equal.
  s.silSwitch = device("SilSwitch", 0) != 0 ? 1 : 0;
}

LRESULT MainWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Messages can still arrive after the shared blocks were freed; they get 0.
  if (Shared == nullptr) return 0;
  SharedState& s = *Shared;
  const LRESULT state = reinterpret_cast<LRESULT>(Shared);
  switch (msg) {
    case HM_GET_STATE: return state;
    case HM_CYCLE_BEGIN: {
      Shell.stepStarted = 1;
      // Tested before the counter is raised, so this runs in the first step only.
      if (s.cycleCounter == 0) {
        SendHostMessage(HostTarget::Plant, HM_RELOAD_PLANT, 0, 0);
        // The first step sends every LED, lit or not (and the recorder
        // writes each one).
        ResendPanelLeds();
      }
      // Raised first and compared for equality, so the entry is written once, in the 100th step,
      // and not in each later one.
      if (++s.cycleCounter == 100) plat::WritePrivateProfileString("Settings", "Valid", "1", Ini());
      // Must come before the mailboxes are asked, because the script may place a request in this
      // step.
      TakeStepKeys();
      // A request the script placed goes first; the mailboxes wait a step.
      if (ScriptPlacedRequest())
        TakeNoSimComRequest();
      else if (PollSimComRequest(s.requestTelegram, &s.requestLength))
        s.telegramPending = 1;
      SendHostMessage(HostTarget::Plant, HM_REFRESH_PLANT, 0, 0);
      SendHostMessage(HostTarget::Inputs, HM_REFRESH_INPUTS, 0, 0);
      return state;
    }
    case HM_CYCLE_END:
      // In turbo mode the output dialog is refreshed in steps 10, 20, 30 and so on; otherwise in
      // each step.
      if (s.cycleCounter % 10 == 0 || s.turbo == 0) SendHostMessage(HostTarget::Outputs, HM_REFRESH_OUTPUTS, 0, 0);
      RefreshPanelOutputs();
      FeedControllerTrends();
      // Comes after RefreshPanelOutputs, whose recorder part writes the answer telegram; only then
      // is the flag cleared and the answer sent.
      if (s.answerReady) {
        s.telegramPending = 0;
        s.answerReady = 0;
        SendSimComResponse(s.answerTelegram, s.answerLength);
      }
      // Compared with the last step's address, so it has to stand before the copy below.
      if (s.deviceAddress != PrevState->deviceAddress) OpenSimCom(10, s.deviceAddress, "Class::Tq63Main");
      // The last act of the step: the LEDs and the address are compared with PrevState above, and
      // an earlier copy would hide each change.
      std::memcpy(PrevState, Shared, sizeof(SharedState));
      s.answerReady = 0;
      return state;
    case HM_SHOW_INFO:
      ShowInfoDialog(g_main);
      FocusPanel();
      return 0;
    case HM_ENGINEERING_RECEIVED:
      ShowTrend(-1);
      // The received engineering belongs to no file, so the title shows a new project and the next
      // save asks for a name.
      Shell.projectFileName.clear();
      UpdateTitle();
      return 0;
    case plat::WM_USER: return MainWindowCommand(static_cast<int>(wParam), lParam);
    default: return 0;
  }
}

LRESULT MainWindowCommand(int command, LPARAM lParam) {
  if (Shared == nullptr) return 0;
  const CommandRow* row = FindCommandRow(command);
  // An unknown number or a row without a handler gives 0, which callers of the save command read
  // as "not done".
  return row != nullptr && row->handler != nullptr ? row->handler(command, lParam) : 0;
}

void CreateFrontPanel() {
  if (g_main == nullptr || Shared == nullptr || Shared->frontPanelCreated) return;
  SharedState& s = *Shared;
  const int size = (315 * Shell.zoom + 50) / 100;
  const Emu6xRect rect{0, 0, size, size};
  s.frontPanelWindow = reinterpret_cast<WindowHandle>(Panel.create(g_main->Client(), &rect, 2));
  Panel.setColorMode(4);
  Panel.setStretchMode(Shell.noStretch ? 0 : 1);
  s.frontPanelCreated = 1;
  // Outside the trade-fair mode LayoutMainWindow returns early while there is no panel, so this is
  // the first call that places anything. It also measures the dialogs before they are shown.
  LayoutMainWindow();
  if (QWidget* panel = FrontPanelWidget()) panel->show();
  ShowDialogs();
  FocusPanel();
}

// Works on sizes alone and touches no widget; LayoutMainWindow applies the result.
LayoutResult ComputeMainLayout(const LayoutInput& in) {
  LayoutResult r;
  const QSize f = in.panel;
  // Only the panel is shown, centred. In a client smaller than the panel the offsets turn
  // negative, and it is cut equally on both sides.
  if (!in.viewIo) {
    r.panel = QRect(QPoint((in.client.width() - f.width()) / 2, (in.client.height() - f.height()) / 2), f);
    r.windowClient = in.client;
    return r;
  }
  const QSize c = in.viewComm ? in.comm : QSize(0, 0);
  const QSize i = in.inputs, o = in.outputs, p = in.plant;
  // Example: panel 315x315, inputs 200x300, outputs 200x150, plant 200x180, comm 600x80. The width
  // is max(600, 735) = 735, the upper row max(315, 300, 340) = 340 high, and the total height 340
  // + 10 + 80 = 430.
  const int w = std::max(c.width(), i.width() + f.width() + o.width() + 20);
  const int h1 = std::max({f.height(), i.height(), o.height() + p.height() + 10});
  const int h = h1 + (in.viewComm ? 10 : 0) + c.height();
  QSize client = in.client;
  // With the sizes above a client of 700x400 grows to 755x450, which leaves a margin of 10 on each
  // side. A client already wider than the screen is left as it is.
  if ((client.width() < w + 20 || client.height() < h + 20) && client.width() <= in.screen.width()) {
    r.resize = true;
    client = QSize(std::max(client.width(), w + 20), std::max(client.height(), h + 20));
  }
  r.windowClient = client;
  const int cw = client.width(), ch = client.height();
  // In a client of 800x500 this gives x0 = 32 and y0 = 35: inputs at x 32, the panel at 242, the
  // outputs at 568 and the comm dialog at y 385.
  const int x0 = (cw - w) / 2, y0 = (ch - h) / 2;
  r.inputs = QRect(x0, y0, i.width(), h1);
  r.panel = QRect(QPoint((cw - f.width()) / 2, y0), f);
  r.outputs = QRect(QPoint(cw - x0 - o.width(), y0), o);
  // The plant dialog takes the height left under the outputs, here 340 - 150 - 10 = 180, so both
  // columns end level with the inputs.
  r.plant = QRect(cw - x0 - p.width(), y0 + o.height() + 10, p.width(), h1 - o.height() - 10);
  if (in.viewComm) r.comm = QRect(QPoint((cw - w) / 2, ch - (ch - h) / 2 - c.height()), QSize(w, c.height()));
  return r;
}

void LayoutMainWindow() {
  if (g_main == nullptr || Shared == nullptr || g_main->isMinimized()) return;
  SharedState& s = *Shared;
  if (Shell.tradeFair) {
    if (QScreen* screen = g_main->screen()) g_main->setGeometry(screen->geometry());
    return;
  }
  QWidget* panel = FrontPanelWidget();
  if (panel == nullptr) return;
  QWidget* inputs = Dialog(s.inputsDialog);
  QWidget* outputs = Dialog(s.outputsDialog);
  QWidget* plant = Dialog(s.plantDialog);
  QWidget* comm = Dialog(s.commDialog);
  // Waits until all four dialogs exist; with one missing its size would be unknown, and the layout
  // would use an empty one.
  if (s.viewIo && !g_dialogSizesTaken && inputs && outputs && plant && comm) {
    g_inputsSize = inputs->size();
    g_outputsSize = outputs->size();
    g_plantSize = plant->size();
    g_commSize = comm->size();
    g_dialogSizesTaken = true;
  }
  LayoutInput in;
  in.client = g_main->Client()->size();
  in.screen = g_main->screen() != nullptr ? g_main->screen()->availableGeometry().size() : QSize(4096, 4096);
  in.panel = panel->size();
  in.inputs = g_inputsSize;
  in.outputs = g_outputsSize;
  in.plant = g_plantSize;
  in.comm = g_commSize;
  // As long as the sizes were not taken, the layout places the panel alone and leaves the dialogs
  // untouched.
  in.viewIo = s.viewIo != 0 && g_dialogSizesTaken;
  in.viewComm = in.viewIo && s.viewComm != 0;
  const LayoutResult r = ComputeMainLayout(in);
  if (r.resize && !g_main->isMaximized()) {
    // The part of the window outside the client, such as the menu bar. It is added so that the
    // client itself gets the computed size.
    const QSize extra = g_main->size() - g_main->Client()->size();
    g_main->resize(r.windowClient + extra);
    // Grown as wide or as high as the screen, the window goes to its left
    // edge (its frame just outside) and just below its top, so that its
    // title bar and left side stay within reach.
    const QRect outer = g_main->frameGeometry();
    if (!g_screenSize.isEmpty() && (outer.width() >= g_screenSize.width() || outer.height() >= g_screenSize.height()))
      g_main->move(-(g_main->geometry().x() - outer.x()), 10);
  }
  panel->setGeometry(r.panel);
  if (in.viewIo) {
    inputs->setGeometry(r.inputs);
    outputs->setGeometry(r.outputs);
    plant->setGeometry(r.plant);
    if (in.viewComm) comm->setGeometry(r.comm);
  }
  g_main->Client()->update();
  FocusPanel();
}

std::string TitleText() {
  std::string title = ProductTitle();
  // Cuts an ending of '_' and three characters: "NAME_123" becomes "NAME". Shorter titles and
  // other endings stay.
  if (title.size() >= 4 && title[title.size() - 4] == '_') title.resize(title.size() - 4);
  if (Shared != nullptr && Shared->externalMode) title += "/EXT";
  title += " - ";
  if (Shell.projectFileName.empty()) {
    title += Lang(TXT_NEW_PROJECT);
  } else {
    std::string dir, name;
    SplitPath(&dir, &name, Shell.projectFileName);
    if (!name.empty() && name.back() == '*') name.pop_back();
    // Raised through QString, which also handles letters of more than one byte such as umlauts.
    title += QString::fromStdString(name).toUpper().toStdString();
  }
  if (Shared != nullptr && Shared->pauseCounter != 0) title += "  [Pause]";
  if (Shared != nullptr && Shared->turbo) title += "  [Turbo]";
  return title;
}

void UpdateTitle() {
  if (g_main != nullptr) g_main->setWindowTitle(QString::fromStdString(TitleText()));
}

// 1 means go on, 0 means keep the open project. Runs a cycle with a save request first, so that
// the image compared below is the device's present one.
int ConfirmSaveChanges(QWidget* owner) {
  SharedState& s = *Shared;
  s.saveRequest = 1;
  SendHostMessage(HostTarget::Simulation, HM_RUN_CYCLE, 0, 0);
  // A save the device could not make leaves the project unsaved.
  const bool saveFailed = s.saveFailed != 0;
  // Cleared once it has been read, so that an old failure does not mark a later project as
  // changed.
  s.saveFailed = 0;
  const bool changed = saveFailed ||
                       std::memcmp(s.projectImage, s.savedProjectImage, PROJECT_DEVICE_IMAGE_BYTES) != 0 ||
                       s.modified != 0 || TrendSettingsChanged() != 0;
  if (!changed) return 1;
  const std::string name = Shell.projectFileName.empty() ? Lang(TXT_NEW_PROJECT) : Shell.projectFileName;
  // The name is put in by replacing text, so a '%' in a file name is not taken as a format.
  const QString text = QString::fromUtf8(Lang(TXT_SAVE_QUESTION)).replace("%s", QString::fromStdString(name));
  const int answer = plat::MessageBox(owner, text.toStdString(), TXT_SAVE_QUESTION_TITLE,
                                      plat::MB_YESNOCANCEL | plat::MB_ICONQUESTION);
  // Yes goes on only if the file was really written: cancelling the file dialog or a failed write
  // gives 0, and nothing is lost.
  if (answer == plat::IDYES) return MainWindowCommand(CMD_SAVE, 0) != 0 ? 1 : 0;
  return answer == plat::IDNO ? 1 : 0;
}

void OpenDroppedFile(const std::string& name) {
  if (name.empty() || Shared == nullptr) return;
  // The project that is open may hold changes: ask first.
  if (!ConfirmSaveChanges(g_main)) return;
  OpenProject(g_main, name);
}

int StartInfoProgram(unsigned flags) {
  // At least one of the bits 2, 3 and 4 must be set. A value of 4 starts the program with
  // "/first"; values from 65535 up start it without.
  if ((flags & 0x1C) == 0) return 0;
  std::string dir, name;
  SplitPath(&dir, &name, Shell.programPath);
  const std::string program = dir + "ZIVUVIDADA";
  // A program that is missing or cannot be executed gives 0 without a message.
  if (access(program.c_str(), X_OK) != 0) return 0;
  std::vector<std::string> args;
  if (flags < 65535) args.emplace_back("/first");
  return plat::CreateProcess(program, args, plat::SW_SHOWNORMAL) != 0 ? 1 : 0;
}

// 1 when the window is closed or was not there, 0 when the user keeps it open.
int CloseMainWindow() {
  if (g_main == nullptr || Shared == nullptr) return 1;
  if (!ConfirmSaveChanges(g_main)) return 0;
  EndMainWindow();
  return 1;
}

// The project file, the trends, the test hooks and the script player stand
// below the main window: it enters the title update, the L1READ trend's
// block choice, its end, its close and itself as the owner of their boxes
// where they reach up.
const HookRegistrar ProjectOpenedTitle(ProjectOpenedHook, &UpdateTitle);
// The plus turns the lambda into a plain function pointer, the kind of value the hook holds. The
// registrars are static objects, so the hooks are set before the program's own start.
const HookRegistrar ChooseTrendBlock(
    ChooseTrendBlockHook, +[]() -> int { return static_cast<int>(MainWindowCommand(CMD_L1READ_SELECT, 0)); });
const HookRegistrar EndProgram(EndProgramHook, &EndMainWindow);
const HookRegistrar CloseProgram(CloseProgramHook, &CloseMainWindow);
const HookRegistrar BoxOwner(BoxOwnerHook, +[]() -> QWidget* { return MainWindow(); });

void EndMainWindow() {
  if (g_main == nullptr || Shared == nullptr) return;
  // The simulation sees the flag in one last cycle, which must run before DestroyMainWindow frees
  // the blocks it works on. No save question is asked on this way; CloseMainWindow does that.
  Shared->quitRequest = 1;
  SendHostMessage(HostTarget::Simulation, HM_RUN_CYCLE, 0, 0);
  DestroyMainWindow();
}
