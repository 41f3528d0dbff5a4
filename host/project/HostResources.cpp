/*
 * Supplies the simulator's built-in data: the default device image, pictures, version number and
 * the scrolling demo text. LoadDefaultImage fills the image in shared memory and then lets a bus
 * address found in the program's name override the stored one. ReadDemoText loads the text for the
 * current language, and each ScrollDemoText call returns the next 16-character window of it; the
 * two share the text and position kept here.
 */
#include "host/project/HostResources.h"

#include <QFile>
#include <QGuiApplication>
#include <QString>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/project/ProjectFormat.h"
#include "host/project/TrendDefinition.h"
#include "host/project/ShellHelpers.h"
#include "host/project/ShellState.h"
#include "platform/Profile.h"
#include "runtime/engine/NvImage.h"

std::string FileName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int BusAddressFromProgramName(const std::string& programPath) {
  std::string name = QString::fromStdString(FileName(programPath)).toUpper().toStdString();
  const std::size_t dot = name.rfind('.');
  // The extension goes first, so the three characters tested next are the end of the bare name:
  // "emu63a07.exe" becomes "EMU63A07" and gives 7, while "tool.a12" becomes "TOOL" and gives -1.
  if (dot != std::string::npos) name.resize(dot);
  const std::size_t n = name.size();
  if (n < 3 || name[n - 3] != 'A' || !std::isdigit(static_cast<unsigned char>(name[n - 2])) ||
      !std::isdigit(static_cast<unsigned char>(name[n - 1])))
    return -1;
  return (name[n - 2] - '0') * 10 + (name[n - 1] - '0');
}

QByteArray DefaultProjectBytes() {
  QFile file(QStringLiteral(":/emu63/default.sdg"));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QPixmap HostPicture(int id) {
  // Qt can make pixmaps only under a GUI application; in a console run the caller gets a null
  // pixmap.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return QPixmap();
  return QPixmap(QStringLiteral(":/emu63/%1.bmp").arg(id));
}

void LoadDefaultImage() {
  const QByteArray bytes = DefaultProjectBytes();
  // A missing or short resource leaves the shared state as it was, and the copy below cannot read
  // past the end.
  if (bytes.size() < static_cast<qsizetype>(PROJECT_DEVICE_IMAGE_BYTES)) return;
  SharedState& s = *Shared;
  // The application test comes first because the keyboard may be queried only with a GUI
  // application. Holding Shift starts with an all-zero image.
  const bool shift = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr &&
                     (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier);
  if (shift)
    std::memset(s.projectImage, 0, PROJECT_DEVICE_IMAGE_BYTES);
  else
    std::memcpy(s.projectImage, bytes.constData(), PROJECT_DEVICE_IMAGE_BYTES);
  s.silSwitch = 0;
  const int address = BusAddressFromProgramName(Shell.programPath);
  // Must follow the copy, which would overwrite the address. Image byte and deviceAddress are set
  // together to stay equal; without an address in the name both are left alone.
  if (address >= 0) {
    s.projectImage[NV_BUS_ADDRESS] = static_cast<unsigned char>(address);
    s.deviceAddress = static_cast<std::uint16_t>(address);
  }
}

std::uint32_t GetFileVersionText(std::string* text) {
  const unsigned v[4] = {EMU63_VERSION_MAJOR, EMU63_VERSION_MINOR, EMU63_VERSION_PATCH, EMU63_VERSION_TWEAK};
  if (text != nullptr) {
    char buf[64];
    if (v[3] != 0)
      std::snprintf(buf, sizeof buf, "%u.%u SR%u", v[0], v[1], v[3]);
    else
      std::snprintf(buf, sizeof buf, "%u.%u.%u Beta", v[0], v[1], v[2]);
    *text = buf;
  }
  return (v[0] & 0xFF) << 24 | (v[1] & 0xFF) << 16 | (v[2] & 0xFF) << 8 | (v[3] & 0xFF);
}

namespace {

// The demo text of the language in device characters, and the position of
// the scrolling window in the whole text.
std::string g_demoText = "...";
std::size_t g_demoPosition = 0;

}  // namespace

std::string DemoTextToDevice(std::string_view text, int language) {
  std::string device = TrendTextToLatin1(text, DEMO_TEXT_MAX);
  // The LCD has the German umlauts at codes of its own.
  if (language == 0) {
    // None of the new codes equals a code tested later, so a character is converted once at most.
    // Other languages keep plain Latin-1.
    for (char& c : device) {
      const auto u = static_cast<unsigned char>(c);
      if (u == 0xE4) c = static_cast<char>(0xE1);
      if (u == 0xF6) c = static_cast<char>(0xEF);
      if (u == 0xFC) c = static_cast<char>(0xF5);
    }
  }
  return device;
}

void ReadDemoText() {
  static constexpr const char* kKeys[3] = {"DemoTextG", "DemoTextE", "DemoTextF"};
  // Without shared memory, or with a language above 2, the first key is used, which also keeps the
  // index inside kKeys.
  const int language = Shared != nullptr && Shared->language <= 2 ? Shared->language : 0;
  // Room for DEMO_TEXT_MAX characters of up to four UTF-8 bytes each.
  std::vector<char> text(DEMO_TEXT_MAX * 4 + 1);
  plat::GetPrivateProfileString("Settings", kKeys[language], "...", text.data(),
                                static_cast<std::uint32_t>(text.size()), Shell.iniFile.c_str());
  g_demoText = DemoTextToDevice(text.data(), language);
  g_demoPosition = 0;
}

std::string ScrollDemoText() {
  // The blanks in the search string make it match a whole word, so the option needs one on both
  // sides in commandLine.
  if (Shared == nullptr || std::strstr(Shared->commandLine, " /textdemo ") == nullptr) return std::string();
  // Built anew at each call so that date and time stay current. The 18 leading blanks exceed the
  // 16-character window, so the text enters from the right edge at position 3.
  const std::string text = std::string(18, ' ') + FormatDateTime(-1, 1, 1) + " " + g_demoText;
  // The length can change between calls, so the position is checked against the present text
  // before it is used as an offset.
  if (g_demoPosition >= text.size()) g_demoPosition = 0;
  char window[17];
  // Pads and cuts to exactly 16 characters, so the tail of the text runs out into blanks. Each
  // call moves on by one character; the caller's rate sets the speed.
  std::snprintf(window, sizeof window, "%-16.16s", text.c_str() + g_demoPosition++);
  return window;
}
