/*
 * Runs the frame around the rack view: OnMessage turns link messages into view calls, title
 * changes, showing, hiding and closing. The title is shared state, since it names the registry
 * values of the position; after a title change another position is restored and stored. Opening
 * the about box and closing on request are queued with zero timers, so the current message is
 * answered first. Closing ends in closeEvent, which stores the position and then runs the closed
 * callback.
 */
#include "remoteio/MainFrame.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <cstdio>

#include "platform/RegistryStore.h"
#include "remoteio/AboutDlg.h"
#include "remoteio/Vl500Art.h"

namespace vl500 {

namespace {

constexpr int kInitialWidth = 120;
constexpr int kInitialHeight = 200;

// A byte of the form 10xxxxxx continues a character, so the cut steps back until the first dropped
// byte starts one. With limit 255 and a two-byte character at bytes 254 and 255, text[255] is a
// continuation byte and the cut moves to 254.
std::string CutUtf8(std::string text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text;
}

// The round trip through QString puts U+FFFD, three bytes long, in place of invalid input. The
// result can therefore be longer than the input, which is why callers check or cut the length
// afterwards.
std::string Utf8Replaced(std::string_view bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toUtf8().toStdString();
}

std::string ValueName(const std::string& title, const char* axis) { return "WindowPos." + title + axis; }

// Every failure gives -1, so a stored -1 looks like a missing value. PositionRestorable turns down
// both.
int ReadNumber(plat::HKEY key, const std::string& name) {
  plat::DWORD type = 0;
  std::uint32_t value = 0;
  plat::DWORD size = sizeof value;
  if (plat::RegQueryValueEx(key, name.c_str(), &type, &value, &size) != 0) return -1;
  if (type != plat::REG_DWORD || size != sizeof value) return -1;
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::optional<std::string> CheckedTitle(std::string_view bytes) {
  std::string title = Utf8Replaced(bytes);
  if (title.size() > static_cast<std::size_t>(kMaxTitleBytes)) return std::nullopt;
  return title;
}

std::string StartTitle(const std::vector<std::string>& args) {
  if (args.empty()) return "VL500";
  std::string joined;
  for (const std::string& a : args) joined += (joined.empty() ? "" : " ") + a;
  return CutUtf8(Utf8Replaced(joined), kMaxTitleBytes);
}

bool TitleStorable(std::string_view title) {
  for (char ch : title) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '\\' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

// On a 1920 x 1080 screen x may be 1 to 1899 and y 1 to 1059. The -1 of a failed read never
// passes.
bool PositionRestorable(int x, int y, int screenWidth, int screenHeight) {
  return x > 0 && x < screenWidth - 20 && y > 0 && y < screenHeight - 20;
}

void ReadWindowPosition(const std::string& title, int* x, int* y) {
  *x = *y = -1;
  plat::HKEY key = 0;
  if (!TitleStorable(title) || plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, kProfileKey, &key) != 0) return;
  *x = ReadNumber(key, ValueName(title, ".x"));
  *y = ReadNumber(key, ValueName(title, ".y"));
  plat::RegCloseKey(key);
}

bool WriteWindowPosition(const std::string& title, int x, int y, std::string* why) {
  if (!TitleStorable(title)) {
    if (why) *why = "the title holds a '\\' or a control character";
    return false;
  }
  plat::HKEY key = 0;
  plat::LONG r = plat::RegCreateKeyEx(plat::HKEY_CURRENT_USER, kProfileKey, &key);
  if (r == 0) {
    // A negative coordinate survives the unsigned form: -5 is stored as 0xFFFFFFFB, and
    // ReadNumber's cast makes it -5 again.
    const std::uint32_t vx = static_cast<std::uint32_t>(x);
    const std::uint32_t vy = static_cast<std::uint32_t>(y);
    r = plat::RegSetValueEx(key, ValueName(title, ".x").c_str(), plat::REG_DWORD, &vx, sizeof vx);
    if (r == 0) r = plat::RegSetValueEx(key, ValueName(title, ".y").c_str(), plat::REG_DWORD, &vy, sizeof vy);
    plat::RegCloseKey(key);
  }
  if (r != 0 && why) {
    *why = "the settings store answered " + std::to_string(r);
    // Only these two leave words of their own (the file and its trouble).
    if (r == static_cast<plat::LONG>(plat::ERROR_REGISTRY_CORRUPT) ||
        r == static_cast<plat::LONG>(plat::ERROR_NOT_ENOUGH_MEMORY))
      *why += std::string(": ") + plat::GetLastErrorText();
  }
  return r == 0;
}

CMainFrame::CMainFrame(const std::string& title) : view_(new CVL500View(this)), title_(title) {
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QString::fromStdString(title_));
  setWindowIcon(QIcon(QPixmap::fromImage(Vl500Icon())));
  setCentralWidget(view_);
  setFixedSize(kInitialWidth, kInitialHeight);
  // The view decides the frame's size: the initial 120 x 200 lasts only until it reports a client
  // size, and each report fixes the frame anew.
  view_->clientSizeChanged = [this](QSize client) { setFixedSize(client); };
}

CMainFrame::~CMainFrame() = default;

plat::LRESULT CMainFrame::Default(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  return linkWindow_ ? plat::DefWindowProc(linkWindow_, msg, wParam, lParam) : 0;
}

plat::LRESULT CMainFrame::OnMessage(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  const std::uint64_t address = wParam & 0xFFFFu;
  // Only the low 32 bits count, taken as signed: 0xFFFFFFFF becomes -1.
  const std::int32_t value = static_cast<std::int32_t>(static_cast<std::uint32_t>(lParam));
  switch (msg) {
    case VLM_ADD_MODULE: RestorePosition(); return view_->OnAddModule(address, value);
    case VLM_READ_INPUT: return view_->OnReadInput(address);
    case VLM_WRITE_OUTPUT: return view_->OnWriteOutput(address, value);
    case plat::WM_SETTEXT: {
      const char* text = reinterpret_cast<const char*>(lParam);
      const std::optional<std::string> title = CheckedTitle(text ? std::string_view(text) : std::string_view());
      if (!title) return 0;
      // The link window gets the checked text, not the sender's bytes, so that it and the frame
      // hold the same title.
      if (linkWindow_) plat::DefWindowProc(linkWindow_, msg, 0, reinterpret_cast<plat::LPARAM>(title->c_str()));
      title_ = *title;
      setWindowTitle(QString::fromStdString(title_));
      return 1;
    }
    case plat::WM_SHOWWINDOW:
      if (wParam == static_cast<plat::WPARAM>(plat::SW_HIDE)) {
        hide();
      } else {
        setAttribute(Qt::WA_ShowWithoutActivating);
        show();
      }
      return 0;
    case plat::WM_SYSCOMMAND: return OnSysCommand(wParam);
    case plat::WM_CLOSE: RequestClose(); return 0;
    case plat::WM_COPYDATA: {
      const auto* data = reinterpret_cast<const plat::COPYDATASTRUCT*>(lParam);
      // A size without a pointer is refused; size 0 reaches the handler as an empty command.
      if (!copyDataHandler || !data || (data->cbData && !data->lpData)) return 0;
      return copyDataHandler(std::string_view(static_cast<const char*>(data->lpData), data->cbData));
    }
    default: return Default(msg, wParam, lParam);
  }
}

// The low four bits are masked off because Windows uses them internally in WM_SYSCOMMAND: 0xF003
// still counts as SC_SIZE.
plat::LRESULT CMainFrame::OnSysCommand(plat::WPARAM command) {
  switch (command & 0xFFF0u) {
    case SC_ABOUT:
      // Opened after the answer, so that the sender is not kept waiting.
      QTimer::singleShot(0, this, [this] { OpenAbout(); });
      return 0;
    case SC_SIZE: return 0;
    case plat::SC_CLOSE: RequestClose(); return 0;
    default: return 0;
  }
}

// exec runs its own event loop, so messages keep arriving while the box is open. about_ then
// blocks a second box and lets the closing paths reject this one. The box lives on the stack, so
// the pointer must be cleared before returning.
void CMainFrame::OpenAbout() {
  if (about_) return;
  CAboutDlg box(this);
  about_ = &box;
  box.exec();
  about_ = nullptr;
}

// Rejecting the box first ends its nested loop. With the frame as the timer's context, the queued
// close is dropped if the frame is destroyed before it runs.
void CMainFrame::RequestClose() {
  if (about_) about_->reject();
  QTimer::singleShot(0, this, [this] { close(); });
}

void CMainFrame::RestorePosition() {
  int x = -1, y = -1;
  ReadWindowPosition(title_, &x, &y);
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  if (PositionRestorable(x, y, screen->size().width(), screen->size().height())) move(x, y);
}

// stored_ is set before the write, so a failed write is reported once and not tried again. A frame
// that was never shown leaves the stored position as it was.
void CMainFrame::StorePosition() {
  if (stored_ || !everShown_) return;
  stored_ = true;
  std::string why;
  if (!WriteWindowPosition(title_, pos().x(), pos().y(), &why))
    std::fprintf(stderr, "vl500: the position of the window \"%s\" was not stored: %s\n", title_.c_str(), why.c_str());
}

void CMainFrame::showEvent(QShowEvent* event) {
  everShown_ = true;
  QMainWindow::showEvent(event);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  if (about_) about_->reject();
  StorePosition();
  event->accept();
  if (closed) {
    // The callback is moved out and cleared before it runs, so a further close event, even one it
    // causes itself, cannot run it twice.
    auto done = std::move(closed);
    closed = nullptr;
    done();
  }
}

void CMainFrame::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction(QStringLiteral("Inf&o"), this, [this] { OnSysCommand(SC_ABOUT); });
  menu.exec(event->globalPos());
}

}  // namespace vl500
