// Stand-ins until the emulated serial link is built: no mailbox request
// arrives and answers go nowhere; a text queued by the communication dialog
// is framed and presented at every step until an answer was sent.
#include "host/SimCom.h"

#include <cstring>

#include "host/ScriptTelegram.h"

namespace {
std::string g_queued;
bool g_hasQueued = false;
}  // namespace

void ResetSimCom() {
  g_queued.clear();
  g_hasQueued = false;
}
void OpenSimCom(QWidget*, int, int, const std::string&) {}
void SetSimComMonitors(QWidget*, QWidget*) {}

int QueueScriptTelegram(const std::string& text) {
  g_queued = text.substr(0, 1023);
  g_hasQueued = true;
  return 1;
}

int PollSimComRequest(std::uint8_t* telegram, std::uint16_t* length) {
  if (!g_hasQueued) return 0;
  return FrameScriptTelegram(telegram, 500, length, g_queued);
}

void SendSimComResponse(const std::uint8_t*, std::uint16_t) { g_hasQueued = false; }
