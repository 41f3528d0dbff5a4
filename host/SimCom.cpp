// Stand-ins until the emulated serial link is built: no mailbox request
// arrives and answers go nowhere; a text queued by the communication dialog
// is framed and presented at every step until an answer was sent.
#include "host/SimCom.h"

#include <cstring>

#include "host/SimComCodec.h"

namespace {
std::string g_queued;
bool g_hasQueued = false;
bool g_presented = false;  // the queued text is this step's request
}  // namespace

void ResetSimCom() {
  g_queued.clear();
  g_hasQueued = false;
  g_presented = false;
}
void OpenSimCom(QWidget*, int, int, const std::string&) {}
void SetSimComMonitors(QWidget*, QWidget*) {}

int QueueScriptTelegram(const std::string& text) {
  g_queued = text.substr(0, 1023);
  g_hasQueued = true;
  return 1;
}

int PollSimComRequest(std::uint8_t* telegram, std::uint16_t* length) {
  g_presented = g_hasQueued && FrameScriptTelegram(telegram, 500, length, g_queued);
  return g_presented ? 1 : 0;
}

void TakeNoSimComRequest() { g_presented = false; }

void SendSimComResponse(const std::uint8_t*, std::uint16_t) {
  if (g_presented) g_hasQueued = false;
  g_presented = false;
}
