/*
 * Moves a project between its file and the shared state. A load checks the length and the device
 * version in a private buffer before it replaces the project image, then limits the plant values
 * and takes over whichever settings the file's length provides. A save collects the same pieces
 * from the shared state, writes them out and only after a successful write renews the saved copy
 * of the image. Opening wraps a load with the steps the rest of the program needs, or with a
 * message box on failure.
 */
#include "host/project/ProjectFile.h"

#include <sys/stat.h>

#include <QString>
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/links/HostMessages.h"
#include "host/project/HostTexts.h"
#include "host/project/InputFiles.h"
#include "host/project/ProjectFormat.h"
#include "host/project/ShellHelpers.h"
#include "host/project/ShellState.h"
#include "host/project/HostResources.h"
#include "host/project/Trends.h"
#include "interfaces/IsoNumber.h"
#include "interfaces/LeBytes.h"
#include "platform/FileText.h"
#include "platform/Profile.h"
#include "platform/widgets/MessageBox.h"
#include "runtime/engine/DeviceIdentity.h"

namespace {

// The shortest accepted length already covers the device image and the three plant values, so
// LoadProject reads those without a length test of its own.
bool AcceptedLength(std::size_t n) {
  return n == PROJECT_SHORT_BYTES || n == PROJECT_MEDIUM_BYTES || n == PROJECT_FILE_BYTES;
}

// The text with "%s" the file and "%d" a number.
std::string Reason(const Tri& text, const std::string& path, long long number = 0) {
  return QString::fromUtf8(Lang(text))
      .replace("%s", QString::fromStdString(path))
      .replace("%d", QString::number(number))
      .toStdString();
}

// The whole file, or false with the reason when it cannot be read or has a
// length no project has. A FIFO, a device or a folder is refused before it
// is read (it would block or read as nothing).
bool ReadProjectBytes(const std::string& path, std::vector<unsigned char>* bytes, std::string* reason) {
  std::FILE* in = OpenInputFile(path, reason);
  if (in == nullptr) return false;
  struct stat st {};
  // The size is taken from the open stream, not from the path, so it belongs to the very file that
  // is read even if the path is replaced meanwhile.
  bool ok = fstat(fileno(in), &st) == 0;
  if (!ok) {
    *reason = "'" + path + "': " + std::strerror(errno);
  } else if (!AcceptedLength(static_cast<std::size_t>(st.st_size))) {
    *reason = Reason(TXT_PROJECT_LENGTH, path, static_cast<long long>(st.st_size));
    ok = false;
  } else {
    bytes->resize(static_cast<std::size_t>(st.st_size));
    // The read must deliver the measured size and then meet the end of the file. A file measured
    // at 32780 bytes that has grown to 32781 fails at fgetc, one that has shrunk fails at the
    // count.
    ok = std::fread(bytes->data(), 1, bytes->size(), in) == bytes->size() && std::fgetc(in) == EOF;
    if (!ok) *reason = "'" + path + "': " + (std::ferror(in) ? std::strerror(errno) : "changed while it was read");
  }
  std::fclose(in);
  return ok;
}

// The device software version as a text for a reason (bytes that are no
// characters show as '?').
std::string VersionText(const unsigned char* version) {
  std::string text;
  for (std::size_t i = 0; i < PROJECT_VERSION_BYTES; ++i)
    text += version[i] >= 0x20 && version[i] < 0x7F ? static_cast<char>(version[i]) : '?';
  return text;
}

void CommonEnd() {
  Shared->modified = 0;
  Shared->restartRequest = 1;
}

int LoadDefaults() {
  SharedState& s = *Shared;
  s.plantKp = 1.0f;
  s.plantTu = 5.0f;
  s.plantTg = 50.0f;
  LoadDefaultImage();
  // Copied after LoadDefaultImage has run, so that the image and its saved copy start out equal.
  std::memcpy(s.savedProjectImage, s.projectImage, PROJECT_SHORT_BYTES);
  std::strcpy(s.projectPath, "demo");
  LoadTrendChannelDefaults();
  CommonEnd();
  return 1;
}

void SetProjectPathLabel(const std::string& path) {
  const QByteArray upper = QString::fromStdString(path).toUpper().toUtf8();
  // Measured after upper-casing, which can change the number of bytes. One byte stays free for the
  // closing zero, and a longer path is cut.
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(upper.size()), sizeof Shared->projectPath - 1);
  std::memcpy(Shared->projectPath, upper.constData(), n);
  Shared->projectPath[n] = 0;
}

}  // namespace

int CheckProjectHeader(const unsigned char* file, std::size_t length) {
  // Enough for the version at bytes 17 to 22, so the comparison below stays inside the buffer.
  if (length < 32) return 0;
  SharedState& s = *Shared;
  bool empty = true;
  for (char c : s.softwareVersion)
    if (c != 0) empty = false;
  // The device's version is filled in on first need and stays set, even when the file is then
  // refused.
  if (empty) std::memcpy(s.softwareVersion, DEVICE_IDENTIFICATION_FULL + 6, sizeof s.softwareVersion);
  return std::memcmp(file + PROJECT_VERSION, s.softwareVersion, PROJECT_VERSION_BYTES) == 0 ? 1 : 0;
}

int LoadProject(const std::string* path, std::string* reason) {
  // A null path and an empty one differ: null loads the defaults, empty returns 0 with an empty
  // reason.
  if (path == nullptr) return LoadDefaults();
  std::string ignored;
  // With a local string standing in, the steps below can write a reason without testing the
  // pointer.
  if (reason == nullptr) reason = &ignored;
  reason->clear();
  if (path->empty()) return 0;
  std::vector<unsigned char> file;
  if (!ReadProjectBytes(*path, &file, reason)) return 0;
  if (!CheckProjectHeader(file.data(), file.size())) {
    *reason = QString::fromStdString(Reason(TXT_PROJECT_VERSION, *path))
                  .replace("%f", QString::fromStdString(VersionText(file.data() + PROJECT_VERSION)))
                  .replace("%v", QString::fromStdString(
                                     VersionText(reinterpret_cast<const unsigned char*>(Shared->softwareVersion))))
                  .toStdString();
    return 0;
  }

  // The file is sound: take it over.
  SharedState& s = *Shared;
  // The clearing reaches 12 bytes further than the copy after it: the plant values go to their own
  // fields, and their place in the image stays zero until a save fills it.
  std::memset(s.projectImage, 0, PROJECT_SHORT_BYTES);
  std::memcpy(s.projectImage, file.data(), PROJECT_DEVICE_IMAGE_BYTES);
  s.plantKp = le::LoadF32(file.data(), PROJECT_PLANT_KP);
  s.plantTu = le::LoadF32(file.data(), PROJECT_PLANT_TU);
  s.plantTg = le::LoadF32(file.data(), PROJECT_PLANT_TG);
  LimitPlantParameters(&s.plantKp, &s.plantTu, &s.plantTg);
  // A file of 32780 bytes has no settings block, so the switch must not keep the previous
  // project's state.
  s.silSwitch = 0;
  if (file.size() >= PROJECT_MEDIUM_BYTES) {
    const unsigned char* settings = file.data() + PROJECT_SETTINGS;
    s.silSwitch = le::LoadU16(settings, SETTINGS_SIL_SWITCH) != 0 ? 1 : 0;
    // The tag has no closing zero, so sizeof is its four characters. Without it the switch above
    // still counts, but the controller trends are left alone.
    if (std::memcmp(settings + SETTINGS_TAG, SETTINGS_TAG_TEXT, sizeof SETTINGS_TAG_TEXT) == 0)
      SetControllerTrendConfig(settings + SETTINGS_TREND_CONFIG);
  }
  if (file.size() == PROJECT_FILE_BYTES) SetL1ReadTrendBlock(file.data() + PROJECT_TREND_BLOCK);
  TakeTrendDefinitionPath(TrendDefinitionPath(*path));
  std::memcpy(s.savedProjectImage, s.projectImage, PROJECT_IMAGE_BYTES);
  SetProjectPathLabel(*path);
  CommonEnd();
  return 1;
}

void BuildProjectFile(unsigned char file[PROJECT_FILE_BYTES]) {
  const SharedState& s = *Shared;
  unsigned char trendConfig[TREND_CHANNEL_CONFIG_BYTES];
  unsigned char l1read[L1READ_TREND_BLOCK_BYTES];
  GetControllerTrendConfig(trendConfig);
  // Cleared first, so that bytes GetL1ReadTrendBlock might not set reach the file as zeros.
  std::memset(l1read, 0, sizeof l1read);
  GetL1ReadTrendBlock(l1read);
  ProjectFileParts parts{s.projectImage, s.plantKp,      s.plantTu,   s.plantTg,
                         s.silSwitch,    s.inputHash[0], trendConfig, l1read};
  WriteProjectBytes(file, parts);
}

int SaveProject(const std::string& path) {
  std::vector<unsigned char> file(PROJECT_FILE_BYTES);
  BuildProjectFile(file.data());
  const std::string_view bytes(reinterpret_cast<const char*>(file.data()), file.size());
  // The whole file is built before the disk is touched, and a failed write returns before any
  // shared state changes.
  if (path.empty() || !plat::WriteFileAtomic(path, bytes, true)) return 0;
  SharedState& s = *Shared;
  // These 12 bytes are Kp, Tu and Tg as just written, so the image and its saved copy hold the
  // same plant values as the file.
  std::memcpy(s.projectImage + PROJECT_PLANT_KP, file.data() + PROJECT_PLANT_KP, 12);
  std::memcpy(s.savedProjectImage, s.projectImage, PROJECT_SHORT_BYTES);
  s.modified = 0;
  MarkTrendSettingsSaved();
  SetTrendDefinitionPath(TrendDefinitionPath(path));
  return 1;
}

// Initialised at compile time, so a registration made during static initialisation is not
// overwritten later.
constinit Hook<void (*)()> ProjectOpenedHook;

int OpenProject(QWidget* owner, const std::string& path) {
  std::string reason;
  if (LoadProject(&path, &reason)) {
    // Set before the hook runs, so that a title update finds the new name.
    Shell.projectFileName = path;
    ProjectOpenedHook();
    Shared->newEngineering = 1;
    UpdateRecentFiles(&path);
    SendHostMessage(HostTarget::Plant, HM_RELOAD_PLANT, 0, 0);
    return 1;
  }
  // With the reason, as a failed save gives its own.
  std::string text = Lang(TXT_READ_FAILED);
  if (!reason.empty()) text += "\n\n" + reason;
  plat::MessageBox(owner, text, Lang(TXT_FILE_BOX_TITLE), plat::MB_OK | plat::MB_ICONEXCLAMATION);
  return 0;
}

std::string TrendDefinitionPath(const std::string& projectPath) {
  const std::size_t slash = projectPath.rfind('/');
  const std::size_t dot = projectPath.rfind('.');
  // The last dot counts only behind the last slash: "/a.b/plant" becomes "/a.b/plant.dat", and
  // "/a/plant.sdg" becomes "/a/plant.dat".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    return projectPath.substr(0, dot) + ".dat";
  return projectPath + ".dat";
}

float LimitPlantValue(int which, float v, float tu, float tg, float factor) {
  v = v <= 0.005f ? 0.005f : v >= 9999.0f ? 9999.0f : v;
  // With tg 50 and factor 10, a Tu of 8 becomes 5; in the next line, with tu 5, a Tg of 30 becomes
  // 50.
  if (which == 1 && v >= tg / factor) v = tg / factor;
  if (which == 2 && v <= tu * factor) v = tu * factor;
  return v;
}

void LimitPlantParameters(float* kp, float* tu, float* tg) {
  // A value that is no number at all takes a new project's.
  if (!std::isfinite(*kp)) *kp = 1.0f;
  // These tests must precede the limits: NaN fails both comparisons in LimitPlantValue and would
  // pass through unchanged.
  if (!std::isfinite(*tu)) *tu = 5.0f;
  if (!std::isfinite(*tg)) *tg = 50.0f;
  // With Tu 20, Tg 50 and a factor of 10, Tg stays at 50 and Tu falls to 5.
  const float factor = static_cast<float>(ReadPlantLimitFactor());
  *kp = LimitPlantValue(0, *kp, *tu, *tg, factor);
  // Tg first: Tu is then held below it as the dialog holds it.
  *tg = LimitPlantValue(0, *tg, *tu, *tg, factor);
  *tu = LimitPlantValue(1, *tu, *tu, *tg, factor);
}

double ReadPlantLimitFactor() {
  char limit[64];
  plat::GetPrivateProfileString("Settings", "PlantLimit", "10.0", limit, sizeof limit, Shell.iniFile.c_str());
  return PlantLimitFactor(limit);
}

double PlantLimitFactor(const char* text) {
  double v = 0.0;
  std::uint32_t pos = 0;
  const std::string t = text != nullptr ? text : "";
  // The upper bound keeps the factor within the range of the float that LimitPlantParameters
  // converts it to.
  if (!ReadIsoNumber(reinterpret_cast<const unsigned char*>(t.data()), static_cast<std::uint32_t>(t.size()), &pos,
                     &v) ||
      !std::isfinite(v) || v < 1.0 || v > 1e30)
    return 10.0;
  return v;
}
