// Private profiles (ini files), in place of the private-profile functions.
//
// A file name without '/' names a file of the configuration directory:
//   $EMU63_CONFIG_DIR, else the program's own directory when writable,
//   else $XDG_CONFIG_HOME/emu63 (~/.config/emu63),
// found there without case ("emu63.INI" and "emu63.ini" are one file). A
// name with '/' is a path and is used as given (its last part found without
// case in its directory).
//
// File layout (one item a line, CR LF or LF; a written file keeps the line
// ends it had, a new one gets CR LF):
//
//   line            meaning
//   [Section]       starts a section; name compared without case
//   key=value       an entry; key compared without case, blanks around key
//                   and value ignored, the value taken as written (no quotes
//                   or escapes are interpreted) up to a zero byte, if any
//   ;comment        kept as it is, like every other line the layer does not
//                   understand
//
// The first of several equal sections or keys counts; a write or delete of
// a key takes every other copy of it out of that section, so that no later
// read finds a copy in its place. A file is parsed once
// and kept while it is unchanged (a look at its stamp and an inotify watch
// tell, platform/KeptFile.h), so reading many keys costs one read of it. A write keeps the
// spelling of an existing section or key, puts a new key behind the last
// entry of its section and a new section at the end, and replaces the file
// atomically (temporary file and rename, under a lock of the directory), so
// a crash never leaves half a file and two writers never lose an update.
// A file larger than 16 MiB (or one that cannot be read) reads as empty and
// is never rewritten: a write fails and leaves it as it is; so does a write
// that would make the file larger than 16 MiB.
//
// Results as in the model: the string functions return the number of
// characters copied; WritePrivateProfileString returns FALSE on failure with
// the reason in GetLastError().
#pragma once

#include "platform/PlatformTypes.h"

namespace plat {

// Copies the value (or `defaultValue`, or "" for null) into `out` of `size`
// characters, cut to size - 1 and zero-terminated; returns the characters
// copied. A null key copies the section's key names, a null section the
// section names, each zero-terminated, the list ended by a second zero;
// empty names and names holding a zero byte are not listed. A list too long for the buffer is cut to
// size - 2 bytes and ended by two zeros, and size - 2 is returned.
DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* out, DWORD size,
                              const char* fileName);
// The value read as a decimal integer (leading blanks, a sign, then digits;
// reading stops at the first other character; no digits gives 0), or
// `defaultValue` when the key is missing.
int GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* fileName);
// Sets key to value; a null value deletes the key, a null key deletes the
// whole section. Creates the file when needed.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName);

// The system profile of the model ("win.ini" of the configuration
// directory here), e.g. the splash time.
int GetProfileInt(const char* section, const char* key, int defaultValue);

// The configuration directory the functions above use (created on demand).
const char* ConfigDirectoryPath();

}  // namespace plat
