// Stand-ins until the remote-I/O simulator control is built: no window is
// started and every channel reads 0.
#include "host/RemoteIoControl.h"

void StartOptionCWindow(HostInstanceHandle) {}
void CloseOptionCWindow() {}
std::int32_t ReadOptionCWindowChannel(int, int) { return 0; }
void WriteOptionCWindowChannel(int, int, std::int32_t) {}
void StartRackWindows(HostInstanceHandle) {}
void CloseRackWindows() {}
std::int32_t ReadRackWindowChannel(std::int16_t, std::int16_t, std::int16_t) { return 0; }
void WriteRackWindowChannel(std::int16_t, std::int16_t, std::int16_t, std::int32_t) {}
