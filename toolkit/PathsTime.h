// Paths, path macros, dates, waits and the nibble checksum of the toolkit.
//
// Paths use '/'. Drives do not exist here: a drive part is empty.
//
//   macro           expands to
//   <CURRENTPATH>   the current directory with '/'
//   <WINDOWPATH>    the configuration directory with '/'
//   <SYSTEMPATH>    "/usr/lib/"
//   <EXECPATH>      the module's directory with '/'
//   <EXECDRIVE>     "" (no drives)
//   <EXECNAME>      the module's file name without extension
//   <EXECEXT>       the module's extension with its dot
//   <GIVENPATH>, <GIVENDRIVE>, <GIVENNAME>, <GIVENEXT>
//                   the same parts of the given path
// Macro names are found without case; "//" then becomes "/".
//
// Date texts: the long form " 1-JAN-2005 12:00:00" (day with a leading blank
// below 10), the short form "1-JAN-2005 12:00:00", and the store's form
// "dd.mm.yyyy hh:mm:ss" which ParseDateTime reads (two-digit years 0..37 are
// 2000..2037, 70..99 are 1970..1999; years outside 1970..2037, impossible
// days and fields beyond int give 0).
#pragma once

#include <QThread>
#include <cstdint>
#include <ctime>
#include <string>

namespace toolkit {

// Directory of the module holding `module` (this library for nullptr) with
// its trailing '/'; 0 and empty when it has none.
int GetModuleDir(const void* module, std::string& out);
// An empty template leaves `path` as it was.
void ExpandPathMacros(std::string& path, const std::string& templ, const void* module);
// Creates every missing directory of `path`; 1 when all exist afterwards.
int CreateDirectories(const std::string& path);
// The absolute path with every part as the file system has it; 1 and the
// path in `out`, 0 when a part is empty or missing or the path is relative.
int GetLongPath(const std::string& path, std::string* out);
int IsNtfs(const char* path);
std::time_t GetFileModifiedTime(const char* path);
// 0 when the file system keeps no creation time.
std::time_t GetFileCreatedTime(const char* path);

// A time of 0 is replaced by now (written back).
void FormatDateLong(std::string& out, std::time_t& time);
void FormatDateTime(std::string& out, std::time_t time);
// The store's form of a local time; a negative time counts as 0.
std::string FormatStoreTime(std::time_t time);
std::time_t ParseDateTime(const std::string& text);
int DaysInMonth(int month, int year);
int IsDaylightTime();
void FormatDuration(std::string& out, std::int64_t count, int unitMs, int precision);

// Waits; with `pump` the Qt events are processed, else only looked at.
void WaitMs(int milliseconds, bool pump);
// Waits for a thread to end while events are looked at; 1 when it ended.
// A thread cannot be ended safely from outside: on time-out it is asked to
// stop (QThread::requestInterruption) and 0 is returned.
int WaitThread(QThread* thread, int milliseconds);
inline int WaitWinThread(QThread* thread, int milliseconds) { return thread ? WaitThread(thread, milliseconds) : 0; }

// Remainder modulo x^16 + x^12 + x^5 + 1 of the data (even length, at least
// 2) with its two bytes swapped.
std::uint16_t NibbleChecksum(const std::uint8_t* data, std::size_t length);

}  // namespace toolkit
