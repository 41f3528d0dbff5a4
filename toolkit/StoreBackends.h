// What joins the toolkit's persistent pieces to the outside: registry
// helpers on the registry store, profile numbers, a line-oriented text file
// on disk or in memory, and the clipboard's text.
//
// Every function returns 1 on success and 0 on any failure; none leaves a
// key or the clipboard open.
#pragma once

#include <cstdint>
#include <string>

#include "platform/RegistryStore.h"
#include "toolkit/ArcStore.h"

namespace toolkit {

using DWORD = std::uint32_t;

int ReadRegString(plat::HKEY key, const char* subkey, const char* name, std::string& out);
int WriteRegString(plat::HKEY key, const char* subkey, const char* name, const char* text);
int ReadRegDword(plat::HKEY key, const char* subkey, const char* name, DWORD* out);
int WriteRegDword(plat::HKEY key, const char* subkey, const char* name, DWORD value);
// Deletes the key and everything below it in one batch; 0 when missing.
int DeleteRegTree(plat::HKEY key, const char* subkey);

// The application profile's string as a decimal number, its low 24 bits.
COLORREF ReadProfileColor(const char* section, const char* entry, COLORREF defaultValue);
int WriteProfileNumber(const char* section, const char* entry, std::uint32_t value);

// A line-oriented file: on disk with a path, in memory without one. In text
// mode every '\n' written becomes CR LF; ReadString drops a CR before '\n'.
class CTextFileX {
 public:
  enum : unsigned {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    modeCreate = 0x1000,
    typeText = 0x4000,
  };
  CTextFileX() = default;
  ~CTextFileX();
  CTextFileX(const CTextFileX&) = delete;
  CTextFileX& operator=(const CTextFileX&) = delete;

  int Open(const char* path, unsigned mode);
  void Close();
  int Write(const void* data, std::size_t length);
  int WriteString(const std::string& text) { return Write(text.data(), text.size()); }
  int WriteFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The next line without its end; 1 when anything (even an empty line) was
  // read, 0 at the end of the data.
  int ReadString(std::string& line);
  std::size_t Read(void* buffer, std::size_t count);
  // from: 0 begin, 1 current, 2 end. The new position, -1 on failure.
  long long Seek(long long offset, int from);
  int SetLength(std::uint64_t length);
  std::uint64_t GetLength() const;
  // Memory mode: replaces the content / the content written so far.
  int WriteMemory(const void* data, std::size_t length);
  const std::string* GetMemoryData() const { return memory_ ? &data_ : nullptr; }
  bool IsOpen() const { return open_; }

 private:
  bool open_ = false, text_ = false, memory_ = false;
  int fd_ = -1;
  std::string data_;  // memory mode
  std::size_t pos_ = 0;
  std::string buffer_;  // unread bytes of ReadString
};

// Text on the clipboard (none without a Qt application), as plain-text
// bytes: what SetText puts is what GetData gives back, UTF-8 or not.
class CClipboardText {
 public:
  int Open();
  void Close();
  int Empty();
  // The clipboard's text, or nullptr when it holds none; kept until the next
  // call or ReleaseData.
  const char* GetData(DWORD* size);
  void ReleaseData();
  int SetText(const char* text, std::size_t length);

 private:
  int openCount_ = 0;
  std::string held_;
  bool holding_ = false;
};

}  // namespace toolkit
