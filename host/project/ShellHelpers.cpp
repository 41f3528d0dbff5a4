/*
 * Gathers text and path helpers with a few services that keep their state in file-scope variables:
 * the recent-file list, the file dialogs, the numbered dialogs and the beep count. LoadRecentFiles
 * has to run before the first UpdateRecentFiles, because it also stores the ini path that later
 * writes use. Both file dialogs go through one function, which a registered hook can answer in
 * place of the user. The widget helpers compare before they write, and the placement helpers carry
 * a window's position through the ini file.
 */
#include "host/project/ShellHelpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <ctime>
#include <map>

#include "host/project/MenuCommands.h"
#include "host/project/ShellState.h"
#include "platform/Profile.h"
#include "runtime/display/NumberFormat.h"
#include "platform/widgets/WidgetPlacement.h"

namespace {
constexpr int kRecentCount = 4;
constexpr char kRecentSection[] = "Recent File List";

// Holds kRecentCount entries at all times, with an empty string for a free slot; the index
// arithmetic below relies on that.
std::vector<std::string> g_recent(kRecentCount);
std::string g_recentIni;
std::function<void()> g_recentMenu;
std::function<std::string(bool, const std::string&)> g_fileDialogHook;
std::map<int, DialogFactory> g_dialogs;
int g_beeps = 0;

// "Desc|pattern|Desc|pattern|" as Qt filters; "*.*" means every file.
QString QtFilter(const std::string& filter) {
  QStringList parts = QString::fromStdString(filter).split('|');
  QStringList out;
  // The closing '|' leaves an empty last part, which has no partner and is skipped:
  // "Project|*.sdg|" splits into three parts and gives one filter.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString desc = parts[i];
    QString pattern = parts[i + 1] == "*.*" ? QStringLiteral("*") : parts[i + 1];
    // A pattern already named in the description is cut off, or it would appear twice: "Project
    // (*.sdg)" is reduced to "Project" before the pattern is added.
    const int paren = desc.indexOf('(');
    if (paren >= 0) desc = desc.left(paren).trimmed();
    out << QStringLiteral("%1 (%2)").arg(desc, pattern);
  }
  return out.join(QStringLiteral(";;"));
}

int RunFileDialog(bool save, QWidget* owner, const std::string& title, std::string* fileName,
                  const std::string& extension, const std::string& filter, std::string* directory) {
  std::string chosen;
  // Only the choice itself is replaced; the handling of the chosen path below is the same with and
  // without the hook.
  if (g_fileDialogHook) {
    chosen = g_fileDialogHook(save, title);
  } else {
    QFileDialog dialog(owner, QString::fromStdString(title), QString::fromStdString(*directory), QtFilter(filter));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QString::fromStdString(extension).toLower());
    // The filter whose pattern matches the name's extension starts selected.
    const QString name = QString::fromStdString(*fileName);
    const int dot = name.lastIndexOf('.');
    if (save && dot >= 0) {
      // "plant.SDG" looks for "*.SDG" without regard to case. When several filters match, the last
      // one stays selected.
      const QString wanted = "*" + name.mid(dot);
      for (const QString& f : dialog.nameFilters())
        if (f.contains(wanted, Qt::CaseInsensitive)) dialog.selectNameFilter(f);
    }
    // A cancelled dialog leaves both the file name and the directory as the caller passed them.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return 0;
    chosen = dialog.selectedFiles().front().toStdString();
  }
  if (chosen.empty()) return 0;
  *fileName = chosen;
  std::string dir, base;
  SplitPath(&dir, &base, chosen);
  // SplitPath ends the directory with a slash, which is dropped here: "/home/a/" becomes
  // "/home/a". The root stays "/".
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  *directory = dir;
  return 1;
}
}  // namespace

std::string FormatFloat(double value, int digits) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // The values of every step are floats of moderate size: the device's
  // formatter gives printf's text for them without printf's cost. The
  // places before the point are those %.20f prints: the sign and the integer
  // part's digits, as the value is (a float below 10^7 never rounds up into
  // another digit at 20 decimals).
  const double magnitude = std::fabs(value);
  // FixedText takes a float, so only a double that survives the conversion unchanged may go this
  // way; for others the narrowing could alter the digits.
  if (magnitude < 1e7 && static_cast<double>(static_cast<float>(value)) == value) {
    // Starts with one integer digit, plus one for a sign. For -12.5 with 5 digits the loop raises
    // 2 to 3, which leaves 2 decimals and gives "-12.50".
    int before = std::signbit(value) ? 2 : 1;
    for (double power = 10.0; magnitude >= power; power *= 10.0) ++before;
    const int decimals = std::clamp(digits - before, 0, 20);
    if (decimals <= 3) {
      // Room for the longest case: a sign, 7 digits, the point, 3 decimals and the closing zero
      // make 13.
      char fixed[16];
      FixedText(fixed, static_cast<float>(value), decimals, 0);
      std::string text = fixed;
      if (decimals == 0) text += '.';
      return text;
    }
  }
  // %.20f of the largest double: 309 digits, a sign, a point and 20 decimals.
  char buf[400];
  // This first print only measures the places before the point. For 123.456 with 6 digits the
  // point is at index 3, so the second print uses 3 decimals.
  std::snprintf(buf, sizeof buf, "%.20f", value);
  const char* point = std::strchr(buf, '.');
  const int before = point != nullptr ? static_cast<int>(point - buf) : static_cast<int>(std::strlen(buf));
  const int decimals = std::clamp(digits - before, 0, 20);
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  std::string text = buf;
  if (text.find('.') == std::string::npos) text += '.';
  return text;
}

std::string FormatDateTime(long seconds, int withDate, int withTime) {
  std::tm t{};
  if (seconds >= 0) {
    const std::time_t s = static_cast<std::time_t>(seconds);
    // UTC keeps the local time zone out of a duration: 3661 seconds show as 01:01:01. The clock
    // part starts again at 00:00:00 after 86400 seconds.
    gmtime_r(&s, &t);
  } else {
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &t);
  }
  // Stays empty when neither part is asked for.
  char buf[64] = "";
  if (withDate && withTime)
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900,
                  t.tm_hour, t.tm_min, t.tm_sec);
  else if (withDate)
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
  else if (withTime)
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  return buf;
}

char* ConvertComma(char* text) {
  for (char* p = text; *p != 0; ++p)
    if (*p == ',') *p = '.';
  return text;
}

long TakeOption(char* line, const char* option, std::string* value) {
  if (value != nullptr) value->clear();
  // The first match counts, even inside a longer word.
  char* found = std::strstr(line, option);
  if (found == nullptr) return 0;
  const std::size_t optionLength = std::strlen(option);
  if (std::strchr(option, '=') == nullptr) {
    // Overwritten with blanks instead of removed, so the line keeps its length and the other
    // options their places.
    std::memset(found, ' ', optionLength);
    return 1;
  }
  char* word = found + optionLength;
  char* end = word;
  while (*end != 0 && !std::isspace(static_cast<unsigned char>(*end))) ++end;
  std::string text(word, end);
  // For "n=25" this blanks all four characters; without a value pointer the call then returns 25.
  std::memset(found, ' ', static_cast<std::size_t>(end - found));
  if (value != nullptr) {
    *value = text;
    return 1;
  }
  // A word without leading digits gives 0, the same result as a missing option.
  return std::strtol(text.c_str(), nullptr, 10);
}

void SplitPath(std::string* directory, std::string* name, const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    directory->clear();
    *name = path;
    return;
  }
  *directory = slash == 0 ? std::string("/") : path.substr(0, slash);
  // The root is already a slash and gets no second one: "/b.sdg" splits into "/" and "b.sdg",
  // "/dir/b.sdg" into "/dir/" and "b.sdg".
  if (directory->size() > 1) *directory += '/';
  *name = path.substr(slash + 1);
}

namespace {

// Whether a path reads back the same from the settings file: the reader
// trims blanks and tabs around a value and a line holds no line break, so
// a path with a control byte or a blank at either end cannot be kept there.
bool KeepsInSettings(const std::string& path) {
  // Read as unsigned, so that the bytes of non-ASCII UTF-8 characters are not negative and do not
  // count as control bytes.
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7F) return false;
  return path.empty() || (path.front() != ' ' && path.back() != ' ');
}

}  // namespace

void LoadRecentFiles(const std::string& iniFile) {
  g_recentIni = iniFile;
  char buf[4096];
  for (int i = 0; i < kRecentCount; ++i) {
    const std::string key = "File" + std::to_string(i + 1);
    plat::GetPrivateProfileString(kRecentSection, key.c_str(), "", buf, sizeof buf, iniFile.c_str());
    // An entry that would change when written back (a hand-edited file) is
    // no entry.
    g_recent[i] = KeepsInSettings(buf) ? buf : "";
  }
}

void UpdateRecentFiles(const std::string* path) {
  // A null or unsuitable path leaves the order alone, but the list is still written and the menu
  // rebuilt.
  if (path != nullptr && !path->empty() && KeepsInSettings(*path)) {
    auto it = std::find(g_recent.begin(), g_recent.end(), *path);
    // A new path takes over the last slot. From A B C D, opening C gives C A B D, while opening E
    // drops D and gives E A B C.
    if (it == g_recent.end()) it = g_recent.end() - 1;
    std::rotate(g_recent.begin(), it, it + 1);
    g_recent.front() = *path;
  }
  for (int i = 0; i < kRecentCount; ++i) {
    const std::string key = "File" + std::to_string(i + 1);
    plat::WritePrivateProfileString(kRecentSection, key.c_str(), g_recent[i].empty() ? nullptr : g_recent[i].c_str(),
                                    g_recentIni.c_str());
  }
  if (g_recentMenu) g_recentMenu();
}

std::string GetRecentFile(int command) {
  const int i = command - CMD_RECENT_1;
  return i >= 0 && i < kRecentCount ? g_recent[i] : std::string();
}

// Changes the list in memory only; the ini file and the menu follow with the next
// UpdateRecentFiles, for which a null path is enough.
void RemoveRecentFile(int command) {
  const int i = command - CMD_RECENT_1;
  if (i < 0 || i >= kRecentCount) return;
  g_recent.erase(g_recent.begin() + i);
  // Refills the list to its fixed length with a free slot at the end.
  g_recent.emplace_back();
}

// Refers to the live list, so its contents change with later updates.
const std::vector<std::string>& RecentFiles() { return g_recent; }

std::string RecentMenuText(int n) {
  if (n < 1 || n > kRecentCount || g_recent[n - 1].empty()) return std::string();
  std::string dir, name;
  SplitPath(&dir, &name, g_recent[n - 1]);
  // SplitPath leaves a slash at the end of a longer directory, so the start directory must be
  // stored with one too for the short form to appear.
  const std::string shown = dir == Shell.startDirectory ? name : dir + name;
  QString label = QString::fromStdString(shown).toUpper();
  label.replace('&', QStringLiteral("&&"));
  // The label is put in last, so a percent sign and digit in a file name are not taken for a place
  // marker.
  return QStringLiteral("&%1 %2").arg(n).arg(label).toStdString();
}

void SetRecentMenuHook(std::function<void()> rebuild) { g_recentMenu = std::move(rebuild); }

bool IniWriteInt(const char* section, const char* key, int value, const char* iniFile) {
  return plat::WritePrivateProfileString(section, key, std::to_string(value).c_str(), iniFile) != 0;
}

std::FILE* OemFopen(const char* fileName, const char* mode) { return std::fopen(fileName, mode); }

int OpenFileDialog(QWidget* owner, const std::string& title, std::string* fileName, const std::string& extension,
                   const std::string& filter, std::string* directory) {
  return RunFileDialog(false, owner, title, fileName, extension, filter, directory);
}

int SaveFileDialog(QWidget* owner, const std::string& title, std::string* fileName, const std::string& extension,
                   const std::string& filter, std::string* directory) {
  return RunFileDialog(true, owner, title, fileName, extension, filter, directory);
}

void SetFileDialogHook(std::function<std::string(bool, const std::string&)> hook) {
  g_fileDialogHook = std::move(hook);
}

void Beep() {
  ++g_beeps;
  QApplication::beep();
}
int BeepCount() { return g_beeps; }

// A second registration under the same number replaces the first.
void RegisterDialog(int templateNumber, DialogFactory factory) { g_dialogs[templateNumber] = std::move(factory); }

int RunDialog(int templateNumber, QWidget* owner, long parameter) {
  auto it = g_dialogs.find(templateNumber);
  // An empty factory counts as none, since calling an empty std::function would throw.
  return it != g_dialogs.end() && it->second ? it->second(owner, parameter) : 0;
}

void SetCheckIfChanged(QAbstractButton* button, int state) {
  if (button != nullptr && button->isChecked() != (state != 0)) button->setChecked(state != 0);
}

void SetCheckIfChanged(QWidget* dialog, const char* control, int state) {
  // A missing dialog or control arrives as nullptr, which the other overload ignores.
  SetCheckIfChanged(dialog != nullptr ? dialog->findChild<QAbstractButton*>(control) : nullptr, state);
}

namespace {
template <typename T>
void SetIfChanged(T* widget, const char* text) {
  // Only the first 511 characters are compared, so a difference further back does not cause a
  // write.
  if (widget->text().left(511) != QString::fromUtf8(text).left(511)) {
    widget->setText(QString::fromUtf8(text));
    // Paints at once instead of waiting for the event loop, so the new text shows even while the
    // caller keeps running.
    widget->repaint();
  }
}
}  // namespace

void SetTextIfChanged(QWidget* control, const char* text) {
  if (auto* edit = qobject_cast<QLineEdit*>(control))
    SetIfChanged(edit, text);
  else if (auto* label = qobject_cast<QLabel*>(control))
    SetIfChanged(label, text);
}

void SetTextIfChanged(QWidget* dialog, const char* control, const char* text) {
  if (dialog == nullptr) return;
  // A line edit of this name is preferred to a label; when neither exists, nothing happens.
  if (auto* edit = dialog->findChild<QLineEdit*>(control))
    SetIfChanged(edit, text);
  else if (auto* label = dialog->findChild<QLabel*>(control))
    SetIfChanged(label, text);
}

bool SaveWindowPlacement(QWidget* window, const char* section, const char* key, const std::string& iniFile) {
  // No window means nothing to save, which counts as success.
  if (window == nullptr) return true;
  plat::WINDOWPLACEMENT wp = plat::GetWindowPlacement(window);
  // The minimised and maximised positions are the system's to choose.
  wp.ptMinPosition = {-1, -1};
  wp.ptMaxPosition = {-1, -1};
  return plat::WritePrivateProfileString(section, key, plat::FormatPlacementText(wp).c_str(), iniFile.c_str()) != 0;
}

void RestoreWindowPlacement(QWidget* window, int showCommand, const char* section, const char* key,
                            const std::string& iniFile) {
  char text[256];
  plat::GetPrivateProfileString(section, key, "", text, sizeof text, iniFile.c_str());
  // Left unset here; its fields are used only after ParsePlacementText has succeeded.
  plat::WINDOWPLACEMENT wp;
  int command = showCommand;
  // Ten numbers and a normal rectangle that a screen could hold, or the
  // window keeps its place.
  if (plat::ParsePlacementText(text, &wp) && plat::ScreenCouldHold(wp.rcNormalPosition)) {
    plat::SetWindowPlacement(window, wp, false);
    // Only the plain show commands 5 and 1 give way to the stored one: with 3 stored, a request of
    // 1 opens maximised, while a request of 2 still opens minimised.
    command = showCommand != 5 && showCommand != 1 ? showCommand : static_cast<int>(wp.showCmd);
  }
  // Command 3 maximises, 2, 6 and 7 minimise, and 0 leaves the window's visibility untouched;
  // other values show it normally.
  if (command == 3)
    window->showMaximized();
  else if (command == 2 || command == 6 || command == 7)
    window->showMinimized();
  else if (command != 0)
    window->show();
}
