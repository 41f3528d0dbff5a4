// Types, result codes and the last-error report shared by every service of
// the platform layer.
//
// The programs were written against a Windows API; the layer keeps its names
// and its way of reporting results so that calling code reads the same:
// functions return 0 (or a null handle) on failure and leave the reason in a
// last-error code, which GetLastError() returns and GetLastErrorText()
// explains in words. The registry functions return the error code itself,
// 0 = success, as their model does.
//
// No function of the layer throws; nothing here is thread-safe, because every
// program runs its user interface and the layer on one thread.
//
// Result codes (documented values of the model):
//
//   code   name                          meaning here
//   0      ERROR_SUCCESS                 no error
//   2      ERROR_FILE_NOT_FOUND          key, value, file or object missing
//   5      ERROR_ACCESS_DENIED           directory or object of another user, bad mode
//   6      ERROR_INVALID_HANDLE          handle not open
//   8      ERROR_NOT_ENOUGH_MEMORY       size beyond the layer's bounds
//   87     ERROR_INVALID_PARAMETER       bad argument (name, size, type)
//   126    ERROR_MOD_NOT_FOUND           library could not be loaded
//   127    ERROR_PROC_NOT_FOUND          symbol missing in a library
//   234    ERROR_MORE_DATA               buffer too small
//   259    ERROR_NO_MORE_ITEMS           enumeration past the end
//   1015   ERROR_REGISTRY_CORRUPT        registry file there but unreadable: too large,
//                                        not a store file, keys nested too deeply
//   1018   ERROR_KEY_DELETED             registry key deleted while open
//   1159   ERROR_MESSAGE_SYNC_ONLY       message carries data and must be sent
//   1400   ERROR_INVALID_WINDOW_HANDLE   window gone or never existed
//   1460   ERROR_TIMEOUT                 peer did not answer in time
#pragma once

#include <cstdint>

namespace plat {

using HWND = std::uintptr_t;  // machine-wide window handle, 0 = none
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using BOOL = int;

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
constexpr DWORD ERROR_REGISTRY_CORRUPT = 1015;
constexpr DWORD ERROR_KEY_DELETED = 1018;
constexpr DWORD ERROR_MESSAGE_SYNC_ONLY = 1159;
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_TIMEOUT = 1460;

// The code left by the last failing call of the layer (calls that succeed
// do not clear it, as in the model).
DWORD GetLastError();
void SetLastError(DWORD code);
// Words for the last error: what failed and why (a path, the refused owner,
// the loader's message). Empty when the layer has nothing to add.
const char* GetLastErrorText();

}  // namespace plat
