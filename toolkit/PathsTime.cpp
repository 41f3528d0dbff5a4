#include "toolkit/PathsTime.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cerrno>
#include <climits>

#include "platform/ModulePath.h"
#include "platform/Profile.h"
#include "toolkit/StringX.h"

namespace toolkit {
namespace {

const char kMonths[] = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";

struct PathParts {
  std::string dir, name, ext;  // dir with its '/', ext with its dot
};

PathParts Split(const std::string& path) {
  PathParts p;
  std::size_t slash = path.rfind('/');
  p.dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  std::size_t dot = file.rfind('.');
  if (dot == std::string::npos || dot == 0) {
    p.name = file;
  } else {
    p.name = file.substr(0, dot);
    p.ext = file.substr(dot);
  }
  return p;
}

void ReplaceNoCase(std::string& text, const std::string& macro, const std::string& value) {
  CStringX s(text);
  s.ReplaceAll(macro, value, true);
  text = s;
}

std::string WithSlash(std::string d) {
  if (d.empty() || d.back() != '/') d += '/';
  return d;
}

bool LocalTime(std::time_t t, std::tm* out) { return localtime_r(&t, out) != nullptr; }

// A decimal field of ParseDateTime: digits (optionally signed) that fit int.
bool ReadInt(const std::string& t, std::size_t* pos, int* out) {
  std::size_t p = *pos;
  while (p < t.size() && t[p] == ' ') ++p;
  bool neg = false;
  if (p < t.size() && (t[p] == '+' || t[p] == '-')) neg = t[p++] == '-';
  std::size_t start = p;
  long long v = 0;
  while (p < t.size() && t[p] >= '0' && t[p] <= '9') {
    v = v * 10 + (t[p] - '0');
    if (v > INT_MAX) return false;
    ++p;
  }
  if (p == start) return false;
  *out = static_cast<int>(neg ? -v : v);
  *pos = p;
  return true;
}

int WidenYear(int year) {
  if (year >= 0 && year <= 37) return year + 2000;
  if (year >= 70 && year <= 99) return year + 1900;
  return year;
}

}  // namespace

int GetModuleDir(const void* module, std::string& out) {
  return plat::GetModuleDirectory(module ? module : reinterpret_cast<const void*>(&GetModuleDir), out);
}

void ExpandPathMacros(std::string& path, const std::string& templ, const void* module) {
  if (templ.empty()) return;
  const void* probe = module ? module : reinterpret_cast<const void*>(&GetModuleDir);
  std::string moduleFile, moduleDir;
  plat::GetModuleFileName(probe, moduleFile);
  plat::GetModuleDirectory(probe, moduleDir);
  PathParts mod = Split(moduleFile);
  char cwd[PATH_MAX];
  std::string current = getcwd(cwd, sizeof cwd) ? WithSlash(cwd) : std::string();
  PathParts given = Split(path);
  std::string r = templ;
  ReplaceNoCase(r, "<CURRENTPATH>", current);
  ReplaceNoCase(r, "<WINDOWPATH>", WithSlash(plat::ConfigDirectoryPath()));
  ReplaceNoCase(r, "<SYSTEMPATH>", "/usr/lib/");
  ReplaceNoCase(r, "<EXECPATH>", moduleDir);
  ReplaceNoCase(r, "<EXECDRIVE>", "");
  ReplaceNoCase(r, "<EXECNAME>", mod.name);
  ReplaceNoCase(r, "<EXECEXT>", mod.ext);
  ReplaceNoCase(r, "<GIVENPATH>", given.dir);
  ReplaceNoCase(r, "<GIVENDRIVE>", "");
  ReplaceNoCase(r, "<GIVENNAME>", given.name);
  ReplaceNoCase(r, "<GIVENEXT>", given.ext);
  std::string out;
  for (char c : r)
    if (!(c == '/' && !out.empty() && out.back() == '/')) out += c;
  path = out;
}

int CreateDirectories(const std::string& path) {
  if (path.empty()) return 0;
  std::string part = path[0] == '/' ? "/" : "";
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t slash = path.find('/', pos);
    std::string name = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    if (!name.empty()) {
      part += name;
      if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return 0;
      part += '/';
    }
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

int GetLongPath(const std::string& path, std::string* out) {
  if (path.empty() || path[0] != '/') return 0;
  std::string result;
  std::size_t pos = 1;
  while (pos < path.size()) {
    std::size_t slash = path.find('/', pos);
    std::string name = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    if (name.empty()) return 0;
    result += "/" + name;
    struct stat st {};
    if (lstat(result.c_str(), &st) != 0) return 0;
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  *out = result.empty() ? "/" : result;
  return 1;
}

int IsNtfs(const char* path) {
  struct statfs fs {};
  if (!path || statfs(path, &fs) != 0) return 0;
  // The kernel's two NTFS drivers.
  return fs.f_type == 0x5346544e || fs.f_type == 0x7366746e ? 1 : 0;
}

std::time_t GetFileModifiedTime(const char* path) {
  struct stat st {};
  return path && stat(path, &st) == 0 ? st.st_mtime : 0;
}

std::time_t GetFileCreatedTime(const char* path) {
  struct statx sx {};
  if (!path || statx(AT_FDCWD, path, 0, STATX_BTIME, &sx) != 0 || !(sx.stx_mask & STATX_BTIME)) return 0;
  return static_cast<std::time_t>(sx.stx_btime.tv_sec);
}

void FormatDateLong(std::string& out, std::time_t& time) {
  if (time == 0) time = std::time(nullptr);
  std::tm tm{};
  if (!LocalTime(time, &tm)) {
    out.clear();
    return;
  }
  out = Format("%2d-%.3s-%04d %02d:%02d:%02d", tm.tm_mday, kMonths + 3 * tm.tm_mon, tm.tm_year + 1900, tm.tm_hour,
               tm.tm_min, tm.tm_sec);
}

void FormatDateTime(std::string& out, std::time_t time) {
  std::tm tm{};
  if (time < 0 || !LocalTime(time, &tm)) {
    out = "1-JAN-1970 00:00:00";
    return;
  }
  out = Format("%d-%.3s-%d %02d:%02d:%02d", tm.tm_mday, kMonths + 3 * tm.tm_mon, tm.tm_year + 1900, tm.tm_hour,
               tm.tm_min, tm.tm_sec);
}

std::string FormatStoreTime(std::time_t time) {
  std::tm tm{};
  if (!LocalTime(time < 0 ? 0 : time, &tm)) return "01.01.1970 00:00:00";
  return Format("%02d.%02d.%04d %02d:%02d:%02d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                tm.tm_sec);
}

int DaysInMonth(int month, int year) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  year = WidenYear(year);
  if (year < 1970 || year > 2037) return 0;
  if (month < 1 || month > 12) return 30;
  return month == 2 && year % 4 == 0 ? 29 : kDays[month - 1];
}

std::time_t ParseDateTime(const std::string& text) {
  int f[6] = {0};
  std::size_t pos = 0;
  const char seps[] = {'.', '.', ' ', ':', ':'};
  for (int i = 0; i < 6; ++i) {
    if (!ReadInt(text, &pos, &f[i])) return 0;
    if (i < 5) {
      if (seps[i] == ' ') {
        if (pos >= text.size() || text[pos] != ' ') return 0;
        while (pos < text.size() && text[pos] == ' ') ++pos;
      } else {
        if (pos >= text.size() || text[pos] != seps[i]) return 0;
        ++pos;
      }
    }
  }
  int day = f[0], month = f[1], year = WidenYear(f[2]);
  if (day == 0 || month == 0 || month < 1 || month > 12 || year < 1970 || year > 2037) return 0;
  if (day < 1 || day > DaysInMonth(month, year)) return 0;
  if (f[3] < 0 || f[3] > 23 || f[4] < 0 || f[4] > 59 || f[5] < 0 || f[5] > 59) return 0;
  std::tm tm{};
  tm.tm_mday = day;
  tm.tm_mon = month - 1;
  tm.tm_year = year - 1900;
  tm.tm_hour = f[3];
  tm.tm_min = f[4];
  tm.tm_sec = f[5];
  tm.tm_isdst = -1;
  std::time_t t = mktime(&tm);
  return t < 0 ? 0 : t;
}

int IsDaylightTime() {
  std::tm tm{};
  return LocalTime(std::time(nullptr), &tm) && tm.tm_isdst > 0 ? 1 : 0;
}

void FormatDuration(std::string& out, std::int64_t count, int unitMs, int precision) {
  std::int64_t ms = count * (unitMs > 0 ? unitMs : 1);
  std::int64_t s = ms / 1000;
  out = Format("%02lld:%02lld:%02lld", static_cast<long long>(s / 3600), static_cast<long long>(s / 60 % 60),
               static_cast<long long>(s % 60));
  int rest = static_cast<int>(ms % 1000);
  if (precision == 1) out += Format(".%01d", rest / 100);
  if (precision == 2) out += Format(".%02d", rest / 10);
  if (precision == 3) out += Format(".%03d", rest);
}

void WaitMs(int milliseconds, bool pump) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < milliseconds) {
    if (pump && QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    QThread::msleep(1);
  }
}

int WaitThread(QThread* thread, int milliseconds) {
  if (!thread) return 0;
  QElapsedTimer t;
  t.start();
  while (!thread->isFinished()) {
    if (t.elapsed() >= milliseconds) {
      thread->requestInterruption();
      return 0;
    }
    thread->wait(1);
  }
  return 1;
}

std::uint16_t NibbleChecksum(const std::uint8_t* data, std::size_t length) {
  if (!data || length < 2) return 0;
  std::uint32_t r = (static_cast<std::uint32_t>(data[0]) << 8) | data[1];
  for (std::size_t i = 2; i < length; ++i) {
    for (int shift = 4; shift >= 0; shift -= 4) {
      std::uint32_t top = r >> 12;
      r = (((r << 4) | ((data[i] >> shift) & 0xFu)) & 0xFFFFu) ^ (top * 0x1021u);
    }
  }
  r &= 0xFFFFu;
  return static_cast<std::uint16_t>(((r & 0xFF) << 8) | (r >> 8));
}

}  // namespace toolkit
