// Name and file helpers that the platform layer and the programs beside it
// share: the one case fold for names compared without case, whole-file reads
// and the atomic file replacement every saved file goes through.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

// Case folding for names compared without case: ASCII and the Latin-1
// letters of UTF-8 text (enough for German and French names); other bytes
// compare as they are.
std::string FoldCase(std::string_view text);
bool EqualNoCase(std::string_view a, std::string_view b);

// Reads a whole file of at most `limit` bytes. False when missing, unreadable
// or larger.
bool ReadWholeFile(const std::string& path, std::string* out, std::size_t limit);
// Writes `data` to a temporary file ".<name>.tmp<pid>" beside `path` and
// renames it over `path`, so a reader sees the old or the new file, never
// half of one. A symbolic link is followed: its target is replaced (the
// temporary lies beside the target) and the link stays. A replaced file
// keeps its permission bits, a new one gets 0666 less the umask. A file
// without write permission (read-only) is refused and left as it is, also
// for root. With `durable` (a saved file) the data reach the disk before the
// rename, and temporaries of this file left by processes that no longer run
// (a save killed midway) are removed first. On any failure the temporary
// file is removed, `path` is left as it was, the result is false and
// GetLastErrorText() names the file and the system's reason ("'<file>':
// No space left on device", "'<file>' is read-only").
bool WriteFileAtomic(const std::string& path, std::string_view data, bool durable);

}  // namespace plat
