/*
 * Gives registry values, profile numbers, text files and clipboard text simple success-or-zero
 * calls. The registry helpers open a key, make one call and close the key before they judge the
 * result. CTextFileX settles in Open whether it works on a descriptor or on a string, and later
 * calls branch on that choice; ReadString puts a read-ahead buffer on top of Read. CClipboardText
 * copies the clipboard's bytes into itself, so the pointer it hands out does not depend on Qt's
 * data.
 */
#include "toolkit/StoreBackends.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "toolkit/AppProfile.h"
#include "toolkit/StringX.h"

namespace toolkit {
namespace {

// Opens `subkey` below `key` for reading or, creating it, for writing.
plat::HKEY Open(plat::HKEY key, const char* subkey, bool create) {
  plat::HKEY k = 0;
  plat::LONG r = create ? plat::RegCreateKeyEx(key, subkey, &k) : plat::RegOpenKeyEx(key, subkey, &k);
  return r == 0 ? k : 0;
}

constexpr char kPlainText[] = "text/plain";

// The cast gives null both without an application object and with a plain QCoreApplication, so a
// console program counts as having no clipboard.
bool HasQtGui() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

}  // namespace

int ReadRegString(plat::HKEY key, const char* subkey, const char* name, std::string& out) {
  out.clear();
  plat::HKEY k = Open(key, subkey, false);
  if (!k) return 0;
  char buf[1024];
  plat::DWORD size = sizeof buf;
  plat::DWORD type = 0;
  plat::LONG r = plat::RegQueryValueEx(k, name, &type, buf, &size);
  plat::RegCloseKey(k);
  if (r != 0 || type != plat::REG_SZ || size == 0) return 0;
  // The stored size includes the terminator: "abc" is kept as 4 bytes and comes back as 3. Size 0
  // was refused above, so the subtraction cannot wrap.
  out.assign(buf, size - 1);
  return 1;
}

int WriteRegString(plat::HKEY key, const char* subkey, const char* name, const char* text) {
  plat::HKEY k = Open(key, subkey, true);
  if (!k) return 0;
  const char* t = text ? text : "";
  plat::LONG r = plat::RegSetValueEx(k, name, plat::REG_SZ, t, static_cast<plat::DWORD>(std::strlen(t) + 1));
  plat::RegCloseKey(k);
  return r == 0 ? 1 : 0;
}

int ReadRegDword(plat::HKEY key, const char* subkey, const char* name, DWORD* out) {
  plat::HKEY k = Open(key, subkey, false);
  if (!k) return 0;
  DWORD v = 0;
  plat::DWORD size = sizeof v;
  plat::DWORD type = 0;
  plat::LONG r = plat::RegQueryValueEx(k, name, &type, &v, &size);
  plat::RegCloseKey(k);
  // A value of another type fails and leaves *out as it was. A null out turns the call into a test
  // for presence.
  if (r != 0 || type != plat::REG_DWORD) return 0;
  if (out) *out = v;
  return 1;
}

int WriteRegDword(plat::HKEY key, const char* subkey, const char* name, DWORD value) {
  plat::HKEY k = Open(key, subkey, true);
  if (!k) return 0;
  plat::LONG r = plat::RegSetValueEx(k, name, plat::REG_DWORD, &value, sizeof value);
  plat::RegCloseKey(k);
  return r == 0 ? 1 : 0;
}

int DeleteRegTree(plat::HKEY key, const char* subkey) {
  // An empty subkey is refused, since it names no key below the given one.
  if (!subkey || !*subkey) return 0;
  plat::RegBatch batch;
  if (!batch.Started()) return 0;
  bool ok = plat::RegDeleteTree(key, subkey) == 0;
  // Commit runs whether or not the delete worked, because it stands first in the condition; both
  // must succeed for a 1.
  return batch.Commit() == 0 && ok ? 1 : 0;
}

COLORREF ReadProfileColor(const char* section, const char* entry, COLORREF defaultValue) {
  // The default travels as text too, so it passes through the same parsing and 24-bit mask as a
  // stored value.
  std::string t = GetProfileString(section, entry, std::to_string(defaultValue).c_str());
  // A decimal long as the profile number helpers write it; what does not
  // read counts as 0.
  long long v = 0;
  std::size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  bool negative = i < t.size() && t[i] == '-';
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
  // Masking at each digit keeps v from overflowing on long input and does not disturb the low 24
  // bits used at the end. Parsing stops at the first non-digit, so "12ab" gives 12, and "-1" gives
  // 0xFFFFFF.
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) v = (v * 10 + (t[i] - '0')) & 0xFFFFFFFFFFLL;
  if (negative) v = -v;
  return static_cast<COLORREF>(v) & 0x00FFFFFFu;
}

int WriteProfileNumber(const char* section, const char* entry, std::uint32_t value) {
  return WriteProfileString(section, entry, std::to_string(value).c_str());
}

// ---- CTextFileX -----------------------------------------------------------

CTextFileX::~CTextFileX() {
  if (fd_ >= 0) ::close(fd_);
}

int CTextFileX::Open(const char* path, unsigned mode) {
  Close();
  // Close leaves a memory file's content in place, so it is dropped here and a new memory file
  // starts empty.
  if (memory_) data_.clear();
  text_ = (mode & typeText) != 0;
  buffer_.clear();
  if (!path) {
    memory_ = true;
    if (mode & modeCreate) data_.clear();
    pos_ = 0;
    open_ = true;
    return 1;
  }
  memory_ = false;
  int flags = O_CLOEXEC;
  // The low two bits select the access; a value that is neither write nor read-write opens for
  // reading.
  unsigned access = mode & 3;
  flags |= access == modeWrite ? O_WRONLY : access == modeReadWrite ? O_RDWR : O_RDONLY;
  // modeCreate also empties a file that already exists.
  if (mode & modeCreate) flags |= O_CREAT | O_TRUNC;
  fd_ = ::open(path, flags, 0644);
  open_ = fd_ >= 0;
  return open_ ? 1 : 0;
}

void CTextFileX::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  buffer_.clear();
  // A memory file stays open and keeps its content and position, so it can still be read or
  // fetched with GetMemoryData after Close.
  if (!memory_) open_ = false;
}

int CTextFileX::Write(const void* data, std::size_t length) {
  if (!open_) return 0;
  std::string out;
  const char* p = static_cast<const char*>(data);
  if (text_) {
    for (std::size_t i = 0; i < length; ++i) {
      if (p[i] == '\n') out += '\r';
      out += p[i];
    }
  } else {
    out.assign(p, length);
  }
  if (memory_) {
    // Seek may have moved past the end; the gap is filled with zero bytes, as a disk file would
    // show it.
    if (pos_ > data_.size()) data_.resize(pos_);
    // Overwrites what lies at the position and grows the string for the rest. With 6 bytes held
    // and the position at 4, writing 5 bytes replaces 2 and adds 3, leaving 9.
    data_.replace(pos_, std::min(out.size(), data_.size() - pos_), out);
    pos_ += out.size();
    return 1;
  }
  std::size_t done = 0;
  // write may take only part of the data, so the loop continues from there. On failure the part
  // already taken stays in the file.
  while (done < out.size()) {
    ssize_t n = ::write(fd_, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    done += static_cast<std::size_t>(n);
  }
  return 1;
}

int CTextFileX::WriteFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string t = FormatV(format, args);
  va_end(args);
  return WriteString(t);
}

std::size_t CTextFileX::Read(void* buffer, std::size_t count) {
  if (!open_) return 0;
  if (memory_) {
    std::size_t n = pos_ < data_.size() ? std::min(count, data_.size() - pos_) : 0;
    std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    return n;
  }
  ssize_t n;
  do n = ::read(fd_, buffer, count);
  while (n < 0 && errno == EINTR);
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

// A last line without '\n' still returns 1, and the call after it returns 0. An empty line also
// returns 1, which is why the flag and not the line's length decides.
int CTextFileX::ReadString(std::string& line) {
  line.clear();
  bool any = false;
  for (;;) {
    if (buffer_.empty()) {
      char chunk[4096];
      std::size_t n = Read(chunk, sizeof chunk);
      if (n == 0) return any ? 1 : 0;
      buffer_.assign(chunk, n);
    }
    any = true;
    std::size_t nl = buffer_.find('\n');
    if (nl == std::string::npos) {
      line += buffer_;
      buffer_.clear();
      continue;
    }
    line += buffer_.substr(0, nl);
    buffer_.erase(0, nl + 1);
    // The CR is removed only once the line is joined, so a CR LF split between two chunks is
    // handled: "ab\r" from one and "\n" from the next give "ab".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return 1;
  }
}

long long CTextFileX::Seek(long long offset, int from) {
  if (!open_) return -1;
  // Bytes read ahead belong to the old position and would otherwise be returned by the next
  // ReadString.
  buffer_.clear();
  if (memory_) {
    long long base = from == 0 ? 0 : from == 1 ? static_cast<long long>(pos_) : static_cast<long long>(data_.size());
    if (base + offset < 0) return -1;
    pos_ = static_cast<std::size_t>(base + offset);
    return static_cast<long long>(pos_);
  }
  return ::lseek(fd_, offset, from == 0 ? SEEK_SET : from == 1 ? SEEK_CUR : SEEK_END);
}

// Growing adds zero bytes in both modes. The read and write position does not move.
int CTextFileX::SetLength(std::uint64_t length) {
  if (!open_) return 0;
  if (memory_) {
    data_.resize(length);
    return 1;
  }
  return ::ftruncate(fd_, static_cast<off_t>(length)) == 0 ? 1 : 0;
}

std::uint64_t CTextFileX::GetLength() const {
  if (memory_) return data_.size();
  struct stat st {};
  return fd_ >= 0 && fstat(fd_, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// The bytes are taken as they are, without the CR LF conversion of Write, and the position returns
// to the start.
int CTextFileX::WriteMemory(const void* data, std::size_t length) {
  if (!memory_) return 0;
  data_.assign(static_cast<const char*>(data), length);
  pos_ = 0;
  buffer_.clear();
  return 1;
}

// ---- CClipboardText -------------------------------------------------------

int CClipboardText::Open() {
  if (!HasQtGui()) return 0;
  ++openCount_;
  return 1;
}

void CClipboardText::Close() {
  // The pointer from GetData is no longer valid after this. Empty and SetText end it as well,
  // since both call Close.
  ReleaseData();
  if (openCount_ > 0) --openCount_;
}

int CClipboardText::Empty() {
  if (!Open()) return 0;
  QGuiApplication::clipboard()->clear();
  Close();
  return 1;
}

const char* CClipboardText::GetData(DWORD* size) {
  if (!HasQtGui()) return nullptr;
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  const QByteArray bytes = data ? data->data(kPlainText) : QByteArray();
  if (bytes.isEmpty()) return nullptr;
  held_.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  holding_ = true;
  // The size counts the terminator, so "abc" reports 4. It is left untouched when there is no
  // text.
  if (size) *size = static_cast<DWORD>(held_.size() + 1);
  return held_.c_str();
}

void CClipboardText::ReleaseData() {
  held_.clear();
  holding_ = false;
}

int CClipboardText::SetText(const char* text, std::size_t length) {
  if (!text || !Open()) return 0;
  // Length 0 means a null-terminated text.
  if (length == 0) length = std::strlen(text);
  // The bytes go as they are: a text that is not UTF-8 (a Latin-1 umlaut)
  // must come back unchanged, as it does from a file.
  auto* data = new QMimeData;
  data->setData(kPlainText, QByteArray(text, static_cast<qsizetype>(length)));
  // The clipboard takes ownership of the data object, so it is not deleted here.
  QGuiApplication::clipboard()->setMimeData(data);
  Close();
  return 1;
}

}  // namespace toolkit
