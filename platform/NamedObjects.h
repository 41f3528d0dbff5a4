// Named auto-reset events and named shared memory, in place of CreateEvent /
// SetEvent / WaitForSingleObject and named file mappings between programs.
//
// Names are the system's own ("Event::SimComRequest.Com10",
// "Share::SimComRequest.Com10"). They become POSIX names of this user: a
// leading '/', "emu63-<uid>-" and the prefix from $EMU63_NAME_PREFIX (tests
// use it to keep apart) in front: "/emu63-1000-Event::SimComRequest.Com10".
// A name may hold letters, digits and the characters ":._-"; anything else
// is refused (ERROR_INVALID_PARAMETER), so no name can reach another object
// or a path.
//
//   object          POSIX object      mode   notes
//   event           named semaphore   0600   value 0 or 1; SetEvent saturates
//   shared memory   shm_open object   0600   at least the size asked for
//
// An object under this user's name that belongs to another user, or is open
// to others, is refused (ERROR_ACCESS_DENIED) with a text that names it and
// its owner.
//
// Lifetime, as the model's objects: a name lives while a handle to it is
// open in some process. Every handle holds a shared lock on a use file in
// the link directory ("u<name>.use"); the handle that closes last (at
// CloseHandle, or at a normal exit, which closes every handle) removes the
// name and its files in the link directory (the use file, and an event's
// lock file "e<name>.lock"). A process that was killed leaves its objects behind; the next
// program opens them as they are, so the opener decides what stale state to
// drop (drain a left signal, zero the memory), and the last one of that run
// removes them.
//
// Waits on another process are bounded by the window link's default send
// time-out (SetDefaultSendTimeout): SetEvent and opening an object fail with
// ERROR_TIMEOUT when a lock stays held that long (a peer stopped inside
// SetEvent).
//
// Results: a null HANDLE, FALSE or WAIT_FAILED on failure, reason in
// GetLastError().
#pragma once

#include <cstddef>

#include "platform/PlatformTypes.h"

namespace plat {

using HANDLE = std::uintptr_t;  // 0 = none

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD INFINITE = 0xFFFFFFFF;

// Opens (creating when missing) the auto-reset event `name`, not signalled
// when created. With `drainStale` a signal already pending is consumed, as
// the owner of a mailbox does when it opens its link after a crash; a client
// that only sets or waits passes false.
HANDLE CreateEvent(const char* name, bool drainStale);
// Signals the event; setting a signalled event changes nothing, so two sets
// before a wait wake one wait. FALSE (ERROR_TIMEOUT) when another process
// holds the event's lock for longer than the peer time-out.
BOOL SetEvent(HANDLE event);
// WAIT_OBJECT_0 when the event was signalled (the signal is consumed),
// WAIT_TIMEOUT after timeoutMs (0 = only test), INFINITE waits for ever.
DWORD WaitForSingleObject(HANDLE event, DWORD timeoutMs);

// Opens (creating when missing) the shared memory `name` of `size` bytes
// (at most 16 MiB); `zero` clears it (the owner does, stale content of a
// crashed run is not a request).
HANDLE CreateFileMapping(const char* name, std::size_t size, bool zero);
// The memory of a mapping handle, valid until CloseHandle; null for others.
void* MapViewOfFile(HANDLE mapping);

// Closes an event or a mapping (its view goes with it); the last handle of
// a name removes it.
BOOL CloseHandle(HANDLE object);

// Removes the named objects from the system (tests clean up with it; the
// programs never call it while a peer may still use the names).
void DeleteNamedEvent(const char* name);
void DeleteNamedMapping(const char* name);

}  // namespace plat
