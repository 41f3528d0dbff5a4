// Stand-ins until the emulated serial link is built: no request arrives and
// answers go nowhere.
#include "host/SimCom.h"

void ResetSimCom() {}
void OpenSimCom(QWidget*, int, int, const std::string&) {}
void SetSimComMonitors(QWidget*, QWidget*) {}
int PollSimComRequest(std::uint8_t*, std::uint16_t*) { return 0; }
void SendSimComResponse(const std::uint8_t*, std::uint16_t) {}
