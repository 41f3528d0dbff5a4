// Registry store: a hierarchical key/value store in place of the registry
// profile the plug-in and VL500 keep their settings in.
//
// Keys are paths below HKEY_CURRENT_USER, written with '\' as the only
// separator: "Software\<company>\<profile>\<key>\...". The first three parts
// name a root ("Software\Norvik GmbH\EMU63"); each root is one file,
//   $XDG_CONFIG_HOME/emu63/registry/<root>.reg
// (root name lower-cased, characters outside A-Z a-z 0-9 . _ - written as
// %XX). Key and value names are compared without case and keep the case they
// were created with; a name may hold any character but '\' (so '/', '[',
// ']', ':', blanks and non-ASCII letters are fine), a key name at most 255
// bytes, a value name at most 16,383 bytes. A key lies at most 512 levels
// below HKEY_CURRENT_USER ("Software" is level 1); a deeper path is refused.
// Values are strings (REG_SZ) and 32-bit numbers (REG_DWORD). Subkeys and
// values are enumerated in the order of their creation.
//
// File layout (UTF-8 text, one record a line, fields separated by one blank,
// each name or text field starting with ':' and holding bytes below 0x21,
// '%' and 0x7F as %XX):
//
//   record                 meaning
//   EMU63REG 1             first line
//   K :<path>              a key, its path below the root (":" = the root);
//                          keys appear in creation order, parents first
//   S :<name> :<text>      a string value of the last K (":" = empty name)
//   D :<name> <number>     a 32-bit number value of the last K
//
// Several processes may write one root at once: every change locks the
// directory, takes the file as it is then, changes it and replaces it
// atomically, so no update is lost. Reads take the file as it is. A root is
// parsed once and kept in memory until its file changes (its stamp and an
// inotify watch tell, platform/KeptFile.h), so every call costs a look at
// the file's stamp and a walk down the kept tree. Names are indexed without
// case, so a walk costs the same among many siblings as among few, and
// reading a file grows with its size.
//
// A line that does not parse costs that entry only. A root file that is
// there but cannot be read as a whole (larger than 64 MiB, without the first
// line, holding a key deeper than 512 levels) is never replaced: every call
// on that root fails with ERROR_REGISTRY_CORRUPT and the file stays as it is
// (deleting the whole root still removes it). A change that would make the
// file larger than 64 MiB is refused with ERROR_NOT_ENOUGH_MEMORY and
// writes nothing.
//
// A batch (RegBeginBatch ... RegEndBatch) makes many changes cost one
// rewrite: it holds the directory lock throughout, looks at the file of each
// root it touches once (and reads it only when it changed since this process
// last read it), and RegEndBatch writes every changed root once. Reads inside a batch
// see its changes; other processes see all of them or none, and wait for the
// lock while it runs, so keep a batch short and never wait for another
// process inside one.
//
// Results: the Reg functions return ERROR_SUCCESS (0) or an error code
// (ERROR_FILE_NOT_FOUND, ERROR_MORE_DATA, ERROR_NO_MORE_ITEMS,
// ERROR_INVALID_PARAMETER, ERROR_INVALID_HANDLE, ERROR_KEY_DELETED,
// ERROR_ACCESS_DENIED, ERROR_REGISTRY_CORRUPT, ERROR_NOT_ENOUGH_MEMORY), as
// their model does; GetLastErrorText() names the file of the last two.
#pragma once

#include <cstddef>

#include "platform/PlatformTypes.h"

namespace plat {

using HKEY = std::uintptr_t;  // 0 = none
constexpr HKEY HKEY_CURRENT_USER = 0x80000001;
// The deepest key the store holds, in levels below HKEY_CURRENT_USER.
constexpr std::size_t kRegMaxKeyDepth = 512;

constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_DWORD = 4;

// Opens `subKey` below `parent`, creating every missing key on the way.
LONG RegCreateKeyEx(HKEY parent, const char* subKey, HKEY* result);
// Opens an existing key; ERROR_FILE_NOT_FOUND when it is missing.
LONG RegOpenKeyEx(HKEY parent, const char* subKey, HKEY* result);
LONG RegCloseKey(HKEY key);

// REG_SZ: data is the text with its zero, size counts the zero;
// REG_DWORD: data is 4 bytes.
LONG RegSetValueEx(HKEY key, const char* name, DWORD type, const void* data, DWORD size);
// *size in: the buffer's size; out: the bytes the value needs (a text with
// its zero). A null data asks for the size only; a small buffer gives
// ERROR_MORE_DATA. type and data may be null.
LONG RegQueryValueEx(HKEY key, const char* name, DWORD* type, void* data, DWORD* size);
LONG RegDeleteValue(HKEY key, const char* name);

// The index-th subkey's name; *nameSize in: buffer size, out: characters
// written without the zero. ERROR_NO_MORE_ITEMS past the end.
LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize);
// The index-th value: name as for RegEnumKeyEx; type, data and dataSize as
// for RegQueryValueEx (each may be null).
LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* type, void* data, DWORD* dataSize);

// Deletes `subKey` below `key` with everything under it; with a null or
// empty subKey, deletes everything under `key` but the key itself.
LONG RegDeleteTree(HKEY key, const char* subKey);

// Starts a batch (batches nest; only the outermost one locks and writes).
// ERROR_ACCESS_DENIED when the registry directory cannot be locked.
LONG RegBeginBatch();
// Ends a batch; the outermost writes every changed root. ERROR_ACCESS_DENIED
// when a root could not be written (the others are written all the same),
// ERROR_INVALID_PARAMETER without a batch.
LONG RegEndBatch();

// For tests: how many times this process has parsed a root file (a root is
// parsed again only when its file changed, in a batch as outside one).
long RegistryParseCount();

// A batch for the length of a scope; Commit ends it early and reports.
class RegBatch {
 public:
  RegBatch() : open_(RegBeginBatch() == static_cast<LONG>(ERROR_SUCCESS)) {}
  ~RegBatch() { Commit(); }
  RegBatch(const RegBatch&) = delete;
  RegBatch& operator=(const RegBatch&) = delete;
  bool Started() const { return open_; }
  LONG Commit() {
    if (!open_) return static_cast<LONG>(ERROR_ACCESS_DENIED);
    open_ = false;
    return RegEndBatch();
  }

 private:
  bool open_;
};

}  // namespace plat
