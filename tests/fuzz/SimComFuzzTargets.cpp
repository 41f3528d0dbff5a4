/*
 * Plays the other programs' side of the emulated serial link: places one request in a mailbox,
 * polls the link once and checks what arrives. Open builds a private link on first use and keeps
 * the client's handles to the memories, events and windows in g_world. The entry then predicts
 * from the mailbox text whether the request is acceptable and which source it has. A refused
 * request must leave no trace; a taken one is compared with Decode, sent back as the answer and
 * decoded again from the response mailbox. Queued script texts have no such mailbox, so for them
 * the queue must be empty after the answer.
 */
#include "SimComFuzzTargets.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/links/SimCom.h"
#include "host/links/SimComCodec.h"
#include "platform/NamedObjects.h"
#include "platform/WindowLink.h"

namespace {

// These must match the names that Open builds from "Com10" and "Adr01", or CloseWorld would leave
// events and mappings behind.
constexpr const char* kNames[] = {"SimComRequest.Com10", "SimComResponse.Com10", "SimComRequest.Adr01",
                                  "SimComResponse.Adr01"};

// In the arrays of two, index 0 is COM and 1 the address. The window arrays put the named window
// first, so there COM is 1 and the address 2.
struct World {
  std::string dir;
  plat::HANDLE requestEvent[2] = {};
  plat::HANDLE responseEvent[2] = {};
  std::uint8_t* requestMemory[2] = {};
  std::uint8_t* responseMemory[2] = {};
  plat::HWND request[3] = {};
  plat::HWND response[3] = {};
  bool ok = false;
};

// Set before the link is opened: if Open fails, later inputs find this world with ok still false
// and do not try again.
World* g_world = nullptr;

void CloseWorld() {
  if (g_world == nullptr) return;
  CloseSimCom();
  ResetSimCom();
  plat::CloseLink();
  for (const char* name : kNames) {
    plat::DeleteNamedEvent((std::string("Event::") + name).c_str());
    plat::DeleteNamedMapping((std::string("Share::") + name).c_str());
  }
  // With an error code the removal does not throw, which would end the program here, in an exit
  // handler.
  std::error_code ec;
  std::filesystem::remove_all(g_world->dir, ec);
}

World& Open() {
  if (g_world != nullptr) return *g_world;
  g_world = new World;
  // Every mailbox text rewrites the window's entry in the link directory: a
  // memory file system keeps that quick where there is one.
  char shm[] = "/dev/shm/emu63-fuzz-simcom-XXXXXX";
  // mkdtemp writes the chosen name into its argument, so both templates are writable arrays and
  // not pointers to literals.
  char tmp[] = "/tmp/emu63-fuzz-simcom-XXXXXX";
  const char* dir = mkdtemp(shm);
  if (dir == nullptr) dir = mkdtemp(tmp);
  if (dir == nullptr) return *g_world;
  g_world->dir = dir;
  setenv("EMU63_LINK_DIR", (g_world->dir + "/link").c_str(), 1);
  // The process id keeps runs side by side apart. Both variables have to be set before OpenSimCom
  // and the client's handles below, so that the two sides meet under the same names.
  setenv("EMU63_NAME_PREFIX", ("emu63fuzz" + std::to_string(getpid()) + "_").c_str(), 1);
  plat::CloseLink();
  std::atexit(CloseWorld);
  ResetSimCom();
  // The 10 and the 1 are the numbers in "Com10" and "Adr01"; changing one means changing the names
  // below and in kNames as well.
  OpenSimCom(10, 1, "Class::Tq63Main");
  World& w = *g_world;
  for (int k = 0; k < 2; ++k) {
    const std::string kind = k == 0 ? "Com10" : "Adr01";
    w.requestEvent[k] = plat::CreateEvent(("Event::SimComRequest." + kind).c_str(), false);
    w.responseEvent[k] = plat::CreateEvent(("Event::SimComResponse." + kind).c_str(), false);
    w.requestMemory[k] = static_cast<std::uint8_t*>(
        plat::MapViewOfFile(plat::CreateFileMapping(("Share::SimComRequest." + kind).c_str(), 1024, false)));
    w.responseMemory[k] = static_cast<std::uint8_t*>(
        plat::MapViewOfFile(plat::CreateFileMapping(("Share::SimComResponse." + kind).c_str(), 1024, false)));
  }
  const char* requests[] = {"Class::Tq63Main", "Class::SimComRequest.Com10", "Class::SimComRequest.Adr01"};
  const char* responses[] = {"Class::Tq63Main.Response", "Class::SimComResponse.Com10", "Class::SimComResponse.Adr01"};
  for (int k = 0; k < 3; ++k) {
    w.request[k] = plat::FindWindow(requests[k], nullptr);
    w.response[k] = plat::FindWindow(responses[k], nullptr);
  }
  w.ok = w.requestEvent[1] && w.responseMemory[1] && w.request[2] && w.response[2];
  return w;
}

// The decoding the coding's description gives, written apart from the link.
std::vector<std::uint8_t> Decode(const std::string& text, std::uint16_t* length) {
  const bool binary = !text.empty() && text[0] == '#';
  std::vector<std::uint8_t> bytes;
  // Two characters make a byte, the second counted from '0', so ':' to '?' stand for A to F:
  // "#0430:;" gives 04 30 AB and the length 0x8003, whose top bit marks the '#'. A last character
  // without a partner is dropped.
  for (std::size_t i = binary ? 1 : 0; i + 1 < text.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>((static_cast<unsigned char>(text[i]) * 16) |
                                              (static_cast<unsigned char>(text[i + 1]) - 48)));
  *length = static_cast<std::uint16_t>(bytes.size() | (binary ? 0x8000u : 0u));
  return bytes;
}

// A text that decodes to no byte at all is no telegram.
bool HoldsAByte(const std::string& text) {
  // Besides the empty text this rules out "#", "3" and "#3", none of which has a full pair.
  std::uint16_t length = 0;
  return !Decode(text, &length).empty();
}

}  // namespace

std::string FuzzSimComRequest(const std::uint8_t* data, std::size_t size) {
  World& w = Open();
  if (!w.ok) return "the link did not open";
  if (size == 0) return {};
  const int kind = data[0] % 6;
  const std::uint8_t* rest = data + 1;
  const std::size_t restSize = size - 1;
  const std::string text(reinterpret_cast<const char*>(rest), strnlen(reinterpret_cast<const char*>(rest), restSize));

  // Place the request as a client would, and say what the link must make of it.
  bool present = true, acceptable = false;
  std::string mailboxText;
  SimComSource source = SIMCOM_NONE;
  if (kind <= 1) {
    // Cleared first, so that a short request is not followed by the rest of an earlier one. The
    // event is set last, when the content is complete.
    std::memset(w.requestMemory[kind], 0, 1024);
    std::memcpy(w.requestMemory[kind], rest, restSize < 1024 ? restSize : 1024);
    plat::SetEvent(w.requestEvent[kind]);
    const void* zero = std::memchr(w.requestMemory[kind], 0, 1024);
    if (zero != nullptr)
      mailboxText.assign(reinterpret_cast<const char*>(w.requestMemory[kind]), static_cast<const char*>(zero));
    // A '#' with 518 digits is just short enough at 519 characters and makes 259 bytes. 1024 bytes
    // without a zero are refused whatever they hold.
    acceptable = zero != nullptr && mailboxText.size() <= 519 && HoldsAByte(mailboxText);
    source = kind == 0 ? SIMCOM_COM_EVENT : SIMCOM_ADDRESS_EVENT;
  } else if (kind <= 4) {
    plat::SetWindowText(w.request[kind - 2], text.c_str());
    mailboxText = text;
    present = !text.empty();
    acceptable = present && text.size() <= 519 && HoldsAByte(text);
    const SimComSource sources[] = {SIMCOM_NAMED_WINDOW, SIMCOM_COM_WINDOW, SIMCOM_ADDRESS_WINDOW};
    source = sources[kind - 2];
  } else {
    const int queued = QueueScriptTelegram(text);
    if (text.size() > SIMCOM_QUEUED_TEXT && queued) return "a queued text over 1023 characters was taken";
    // The dialog's text, such as "1234=5", is not what Decode reads, so the link's own answer
    // decides here whether a telegram is expected.
    present = acceptable = queued != 0;
    source = SIMCOM_SCRIPT;
  }

  std::uint8_t field[SIMCOM_TELEGRAM_FIELD];
  // A known filling, so that a refused request that writes into the field is noticed.
  std::memset(field, 0xA5, sizeof field);
  std::uint16_t length = 0x1234, pending = 7;
  const int taken = PollSimComRequest(field, &length);
  if (taken) pending = 1;

  // Holds for refused requests as well: one left in place would be met again by the next poll.
  if (kind <= 1 && w.requestMemory[kind][0] != 0) return "the request memory was not emptied";
  if (kind >= 2 && kind <= 4) {
    char left[4] = {};
    plat::GetWindowText(w.request[kind - 2], left, sizeof left);
    if (left[0] != 0) return "the request window was not emptied";
  }
  if (!acceptable) {
    if (taken) return "a refused request was taken";
    if (length != 0x1234 || pending != 7) return "a refused request changed the length or pending flag";
    for (std::uint8_t b : field)
      if (b != 0xA5) return "a refused request wrote into the request field";
    if (CurrentSimComSource() != SIMCOM_NONE) return "a refused request left a source";
    if (SendSimComResponse(field, 1) != 0) return "an answer to a refused request was routed";
    return {};
  }
  if (!taken) return "an acceptable request was not taken";
  if (CurrentSimComSource() != source) return "wrong source";
  const std::size_t count = length & SIMCOM_COUNT_MASK;
  // The size is tested first, which keeps the look at field[count], and the comparisons below,
  // inside the field.
  if (count >= sizeof field || field[count] != 0) return "no zero behind the request";
  if (kind == 5) {
    if (count > SIMCOM_FRAME_LIMIT) return "a queued frame over the limit";
  } else {
    std::uint16_t expectedLength = 0;
    const std::vector<std::uint8_t> expected = Decode(mailboxText, &expectedLength);
    if (length != expectedLength || !std::equal(expected.begin(), expected.end(), field))
      return "the request differs from its text";
  }
  // The result is not looked at; the call puts each taken telegram through the monitor's
  // formatting.
  TelegramMonitorText(field, length);

  // The same bytes as the answer come back whole through the mailbox.
  if (SendSimComResponse(field, length) != 1) return "the answer was not routed";
  std::string answer;
  if (kind <= 1) {
    // The timeout of 0 demands that the event is already set when SendSimComResponse returns.
    if (plat::WaitForSingleObject(w.responseEvent[kind], 0) != plat::WAIT_OBJECT_0) return "no response event";
    const void* zero = std::memchr(w.responseMemory[kind], 0, 1024);
    if (zero == nullptr) return "no zero in the response memory";
    answer.assign(reinterpret_cast<const char*>(w.responseMemory[kind]), static_cast<const char*>(zero));
  } else if (kind <= 4) {
    plat::TakeWindowText(w.response[kind - 2], &answer);
  } else {
    std::uint16_t again = 0;
    // A queued text is answered without a response mailbox; what can be seen is that a second poll
    // finds nothing.
    if (PollSimComRequest(field, &again) != 0) return "an answered queued text stayed queued";
    return {};
  }
  std::uint16_t answerLength = 0;
  const std::vector<std::uint8_t> back = Decode(answer, &answerLength);
  // The length is compared with its top bit, so an answer that lost or gained the '#' fails even
  // when its bytes agree.
  if (answerLength != length || !std::equal(back.begin(), back.end(), field)) return "the answer came back changed";
  return {};
}
