// The files a user names for the shell to read (a project, the input
// script and its includes) and the recording it writes.
//
// Reading: a file is opened without ever blocking and taken only when it is
// a regular file. A FIFO would hang the open until a writer comes, a device
// or socket would hang the first read, and a folder opens on this system
// and reads as an empty file; each is refused like a missing file, with the
// reason.
//
// Recording: the target is opened by the same rule (a FIFO, device, socket
// or folder is refused before anything waits on it; a new file is made). It
// must not be the file of the open project or of a script being played (the
// input script or an include; compared by device and inode, so a link or
// another spelling of the path is the same file), and a read-only file is
// refused, for root too, as saves refuse it. Nothing is written to a
// refused target.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The open stream (blocking reads from here on), or nullptr with *reason in
// the current language: the system's reason ("'<file>': Permission denied")
// or that the file is a folder or no regular file.
std::FILE* OpenInputFile(const std::string& path, std::string* reason);
// The same for a recording: the stream, emptied, or nullptr with *reason.
std::FILE* OpenRecordingFile(const std::string& path, std::string* reason);

// A file the recording must not replace, and why (one of the texts below):
// named by its path, or by an open stream (a script being played).
struct ProtectedFile {
  std::string path;
  int kind;  // RECORDING_OVER_PROJECT or RECORDING_OVER_SCRIPT
  std::FILE* open = nullptr;
};
constexpr int RECORDING_OVER_PROJECT = 0;
constexpr int RECORDING_OVER_SCRIPT = 1;

// True when `target` may be written as a recording; otherwise *reason says
// why in the current language (the target is one of `kept`, or read-only).
// A target that does not exist yet may be written.
bool RecordingTargetAllowed(const std::string& target, const std::vector<ProtectedFile>& kept, std::string* reason);
