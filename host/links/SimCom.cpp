/*
 * Carries one telegram at a time from a set of named windows, events and shared memories to the
 * caller, and carries the answer back the same way. PollSimComRequest notes in g_link.source where
 * the request came from, and SendSimComResponse reads that note to pick the route, so each answer
 * must follow the poll that took its request. Opening, closing, monitors, the script queue and the
 * notify window share the single g_link. Text is turned into bytes and back by the codec; the code
 * here handles handles, limits and order.
 */
#include "host/links/SimCom.h"

#include <cstdio>
#include <cstring>

#include "host/links/SimComCodec.h"
#include "platform/NamedObjects.h"
#include "runtime/system/CharacterSet.h"

namespace {

constexpr std::uint8_t STX = 2, ETX = 3, EOT = 4, ACK = 6, NAK = 21, ENQ = 5;

// One mailbox of each kind, request and response side.
enum { REQUEST = 0, RESPONSE = 1 };

// One event with its shared memory, for both directions. Index 0 is the request side that the
// client fills, index 1 the response side written here; a zero handle or null pointer marks a part
// that is not available.
struct EventMailbox {
  plat::HANDLE event[2] = {0, 0};
  plat::HANDLE mapping[2] = {0, 0};
  std::uint8_t* memory[2] = {nullptr, nullptr};
};

// Everything the link remembers between calls. CloseSimCom clears just the handles and memory
// pointers, while monitors, notify window, queue and source live on until ResetSimCom replaces the
// whole struct.
struct SimComLink {
  int comNumber = 0;
  int deviceAddress = 0;
  std::string mailboxName;
  plat::HWND comWindow[2] = {0, 0};
  plat::HWND addressWindow[2] = {0, 0};
  plat::HWND namedWindow[2] = {0, 0};
  EventMailbox com, address;
  SimComMonitor* requestMonitor = nullptr;
  SimComMonitor* responseMonitor = nullptr;
  plat::HWND notify = 0;
  // While set, polls present queuedText and read no mailbox. Polling does not clear it; the answer
  // to the script telegram does.
  bool queued = false;
  std::string queuedText;
  // Written by a poll and used up by the next answer; SIMCOM_NONE means an answer has nowhere to
  // go.
  SimComSource source = SIMCOM_NONE;
};

SimComLink g_link;

std::string Name(const char* pattern, int value) {
  char name[96];
  std::snprintf(name, sizeof name, pattern, value);
  return name;
}

void ReportMailboxFailure() {
  std::fprintf(stderr, "emu63: a serial-link event mailbox cannot be opened: %s\n", plat::GetLastErrorText());
}

void OpenEventMailbox(EventMailbox& box, const char* kind, int value) {
  const char* side[2] = {"Request", "Response"};
  for (int s = REQUEST; s <= RESPONSE; ++s) {
    // Event and memory share this suffix, so kind "Com" with value 10 gives
    // "Event::SimComRequest.Com10" and "Share::SimComRequest.Com10".
    const std::string suffix = std::string("::SimCom") + side[s] + "." + kind + Name("%02u", value);
    box.event[s] = plat::CreateEvent(("Event" + suffix).c_str(), true);
    // Without its event or memory the mailbox stays silent: say why (another
    // user's object under this name, a peer holding its lock).
    if (box.event[s] == 0) ReportMailboxFailure();
    box.mapping[s] = plat::CreateFileMapping(("Share" + suffix).c_str(), SIMCOM_MEMORY_BYTES, true);
    if (box.mapping[s] == 0) ReportMailboxFailure();
    box.memory[s] = static_cast<std::uint8_t*>(plat::MapViewOfFile(box.mapping[s]));
  }
}

void CloseEventMailbox(EventMailbox& box) {
  for (int s = REQUEST; s <= RESPONSE; ++s) {
    if (box.mapping[s] != 0) plat::CloseHandle(box.mapping[s]);
    if (box.event[s] != 0) plat::CloseHandle(box.event[s]);
  }
  // Also drops the memory pointers, so a later poll or answer cannot touch the old mapping and a
  // second close finds nothing to do.
  box = EventMailbox{};
}

// Takes the array by reference because the zeros must land in g_link itself; a copy would leave
// destroyed handles to be destroyed again at the next close.
void DestroyPair(plat::HWND (&pair)[2]) {
  for (plat::HWND& w : pair) {
    if (w != 0) plat::DestroyWindow(w);
    w = 0;
  }
}

// A request text taken from a mailbox: the request when it is within the
// limit, else refused.
int TakeText(const char* text, std::size_t size, std::uint8_t* telegram, std::uint16_t* length) {
  if (size > SIMCOM_MAX_REQUEST_TEXT) return 0;
  // A text without a byte ("", "#", one character) is no telegram.
  const std::size_t prefix = size > 0 && text[0] == '#' ? 1 : 0;
  // At least one full pair must remain behind the optional '#': "#04" passes as one byte, while
  // "#0" stops here.
  if (size - prefix < 2) return 0;
  std::uint16_t word = 0;
  if (!TextToTelegram(telegram, SIMCOM_TELEGRAM_FIELD, &word, text, size)) return 0;
  *length = word;
  return 1;
}

// The event mailbox's request when its event was set: the text must end
// inside the memory. The memory is emptied either way.
int PollEvent(EventMailbox& box, std::uint8_t* telegram, std::uint16_t* length, bool* signalled) {
  *signalled = false;
  // The zero timeout makes this a test that never holds up the simulation step.
  if (box.event[REQUEST] == 0 || plat::WaitForSingleObject(box.event[REQUEST], 0) != plat::WAIT_OBJECT_0) return 0;
  *signalled = true;
  // From here on the mailbox counts as signalled, even without memory or with a refused text, so
  // the caller does not look at another mailbox in this step.
  std::uint8_t* memory = box.memory[REQUEST];
  if (memory == nullptr) return 0;
  // The client owns the content, so the zero is searched for within the mapped size; a plain
  // string length could run past the end of the memory.
  const void* zero = std::memchr(memory, 0, SIMCOM_MEMORY_BYTES);
  int taken = 0;
  if (zero != nullptr)
    taken = TakeText(reinterpret_cast<const char*>(memory),
                     static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - memory), telegram, length);
  // If the event is set again without a new text, the next poll finds an empty string and refuses
  // it instead of repeating this request.
  memory[0] = 0;
  return taken;
}

int PollWindow(plat::HWND window, std::uint8_t* telegram, std::uint16_t* length, bool* found) {
  *found = false;
  std::string text;
  // An empty title is the idle state of a request window, so it leaves found false and the search
  // goes on to the next mailbox.
  if (window == 0 || !plat::TakeWindowText(window, &text) || text.empty()) return 0;
  *found = true;
  return TakeText(text.data(), text.size(), telegram, length);
}

// The text goes in before the event is set, because a client woken by the event reads the memory
// at once. The size test leaves room for the zero: 500 bytes of binary answer make 1001 characters
// plus zero, well inside 1024.
void WriteEventAnswer(EventMailbox& box, const std::string& text) {
  if (box.memory[RESPONSE] != nullptr && text.size() < SIMCOM_MEMORY_BYTES)
    std::memcpy(box.memory[RESPONSE], text.c_str(), text.size() + 1);
  if (box.event[RESPONSE] != 0) plat::SetEvent(box.event[RESPONSE]);
}

}  // namespace

void ResetSimCom() {
  // Whatever is still open is closed first, not just forgotten.
  CloseSimCom();
  g_link = SimComLink{};
}

// Failures to create a mailbox are only printed, and the result is 1 regardless. The remaining
// mailboxes keep working, as polling and answering by event skip missing handles.
int OpenSimCom(int comNumber, int deviceAddress, const char* mailboxName) {
  CloseSimCom();
  g_link.comNumber = comNumber;
  g_link.deviceAddress = deviceAddress;
  g_link.mailboxName = mailboxName != nullptr ? mailboxName : "";
  g_link.comWindow[REQUEST] = CreateSimComWindow(Name("Class::SimComRequest.Com%02d", comNumber).c_str());
  g_link.comWindow[RESPONSE] = CreateSimComWindow(Name("Class::SimComResponse.Com%02d", comNumber).c_str());
  g_link.addressWindow[REQUEST] = CreateSimComWindow(Name("Class::SimComRequest.Adr%02d", deviceAddress).c_str());
  g_link.addressWindow[RESPONSE] = CreateSimComWindow(Name("Class::SimComResponse.Adr%02d", deviceAddress).c_str());
  if (!g_link.mailboxName.empty()) {
    g_link.namedWindow[REQUEST] = CreateSimComWindow(g_link.mailboxName.c_str());
    g_link.namedWindow[RESPONSE] = CreateSimComWindow((g_link.mailboxName + ".Response").c_str());
  }
  // Clients find none of the missing windows: say so once, with the reason
  // (the link directory refused, its handle counter held by another process).
  const bool missing = g_link.comWindow[REQUEST] == 0 || g_link.comWindow[RESPONSE] == 0 ||
                       g_link.addressWindow[REQUEST] == 0 || g_link.addressWindow[RESPONSE] == 0 ||
                       (!g_link.mailboxName.empty() && (g_link.namedWindow[REQUEST] == 0 || g_link.namedWindow[RESPONSE] == 0));
  if (missing)
    std::fprintf(stderr, "emu63: serial-link mailbox windows cannot be opened: %s\n", plat::GetLastErrorText());
  OpenEventMailbox(g_link.com, "Com", comNumber);
  OpenEventMailbox(g_link.address, "Adr", deviceAddress);
  return 1;
}

int CloseSimCom() {
  CloseEventMailbox(g_link.com);
  CloseEventMailbox(g_link.address);
  DestroyPair(g_link.comWindow);
  DestroyPair(g_link.addressWindow);
  DestroyPair(g_link.namedWindow);
  return 1;
}

int SetSimComMonitors(SimComMonitor* request, SimComMonitor* response) {
  g_link.requestMonitor = request;
  g_link.responseMonitor = response;
  return 1;
}

int PollSimComRequest(std::uint8_t* telegram, std::uint16_t* length) {
  // A script telegram is framed afresh at each poll and does not pass through the request monitor.
  // It shuts out the mailboxes until it is answered, so their clients wait.
  if (g_link.queued) {
    // The frame fits: QueueScriptTelegram checked it.
    g_link.source =
        FrameScriptTelegram(telegram, SIMCOM_FRAME_LIMIT, length, g_link.queuedText) ? SIMCOM_SCRIPT : SIMCOM_NONE;
    // The frame comes without a zero. At most 499 bytes long, it leaves index 499 of the 500-byte
    // field for it; the mask strips the binary bit, which would otherwise index far outside.
    if (g_link.source == SIMCOM_SCRIPT) telegram[*length & SIMCOM_COUNT_MASK] = 0;
    return g_link.source != SIMCOM_NONE ? 1 : 0;
  }
  // Cleared before any mailbox is read, so a step without a request cannot send its answer along
  // an earlier route.
  g_link.source = SIMCOM_NONE;
  // The first mailbox that holds something decides this step, even when its
  // text is refused.
  bool found = false;
  int taken = PollEvent(g_link.com, telegram, length, &found);
  SimComSource source = SIMCOM_COM_EVENT;
  if (!found) {
    taken = PollEvent(g_link.address, telegram, length, &found);
    source = SIMCOM_ADDRESS_EVENT;
  }
  const std::pair<plat::HWND, SimComSource> windows[] = {{g_link.namedWindow[REQUEST], SIMCOM_NAMED_WINDOW},
                                                         {g_link.comWindow[REQUEST], SIMCOM_COM_WINDOW},
                                                         {g_link.addressWindow[REQUEST], SIMCOM_ADDRESS_WINDOW}};
  for (const auto& [window, kind] : windows) {
    // Tested before kind is stored, so source still names the mailbox that was found. When an
    // event was already found, no window is read and its text stays for a later step.
    if (found) break;
    taken = PollWindow(window, telegram, length, &found);
    source = kind;
  }
  // A refused text ends here with the source still SIMCOM_NONE, so a following SendSimComResponse
  // does nothing.
  if (!taken) return 0;
  g_link.source = source;
  ShowTelegram(g_link.requestMonitor, telegram, *length);
  return 1;
}

void TakeNoSimComRequest() { g_link.source = SIMCOM_NONE; }

int SendSimComResponse(const std::uint8_t* telegram, std::uint16_t length) {
  const SimComSource source = g_link.source;
  // Used up before sending: a second answer to the same request returns 0.
  g_link.source = SIMCOM_NONE;
  if (source < SIMCOM_NAMED_WINDOW || source > SIMCOM_SCRIPT) return 0;
  // The whole answer field, never more.
  std::uint16_t word = length;
  // Only the count is cut and the binary bit survives: 0x8258 (binary, 600 bytes) becomes 0x81F4
  // (binary, 500 bytes).
  if ((word & SIMCOM_COUNT_MASK) > SIMCOM_TELEGRAM_FIELD)
    word = static_cast<std::uint16_t>((word & SIMCOM_BINARY) | SIMCOM_TELEGRAM_FIELD);
  const std::string text = TelegramToText(telegram, word);
  switch (source) {
    case SIMCOM_NAMED_WINDOW: plat::SetWindowText(g_link.namedWindow[RESPONSE], text.c_str()); break;
    case SIMCOM_COM_WINDOW: plat::SetWindowText(g_link.comWindow[RESPONSE], text.c_str()); break;
    case SIMCOM_ADDRESS_WINDOW: plat::SetWindowText(g_link.addressWindow[RESPONSE], text.c_str()); break;
    case SIMCOM_COM_EVENT: WriteEventAnswer(g_link.com, text); break;
    case SIMCOM_ADDRESS_EVENT: WriteEventAnswer(g_link.address, text); break;
    // After the range test above only SIMCOM_SCRIPT gets here. Clearing the flag lets the next
    // poll read the mailboxes again.
    default: g_link.queued = false; break;
  }
  ShowTelegram(g_link.responseMonitor, telegram, word);
  // Posted last, so the window that receives the message finds the answer already in its mailbox.
  // Script answers are announced too.
  if (g_link.notify != 0)
    plat::PostMessage(g_link.notify, SIMCOM_RESPONSE_READY, static_cast<plat::WPARAM>(g_link.comNumber),
                      static_cast<plat::LPARAM>(g_link.deviceAddress));
  return 1;
}

// The frame built here is thrown away; it only proves that the later framing in PollSimComRequest
// will fit. A refused text leaves an earlier queued one in place, an accepted one replaces it even
// if unanswered.
int QueueScriptTelegram(const std::string& text) {
  std::uint8_t frame[SIMCOM_FRAME_LIMIT];
  std::uint16_t length = 0;
  if (text.size() > SIMCOM_QUEUED_TEXT || !FrameScriptTelegram(frame, sizeof frame, &length, text)) return 0;
  g_link.queuedText = text;
  g_link.queued = true;
  return 1;
}

plat::HWND CreateSimComWindow(const char* name) { return plat::RegisterWindow(name, "", SimComWndProc); }

plat::LRESULT SimComWndProc(plat::HWND window, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam) {
  switch (msg) {
    // All mailbox windows share this procedure and one notify handle, so the latest sender wins,
    // whichever window it used; a wParam of 0 turns the messages off.
    case SIMCOM_SET_NOTIFY: g_link.notify = static_cast<plat::HWND>(wParam); return 0;
    case SIMCOM_PUT_REQUEST:
    case SIMCOM_GET_RESPONSE: return 0;
    default: return plat::DefWindowProc(window, msg, wParam, lParam);
  }
}

std::u32string TelegramMonitorText(const std::uint8_t* telegram, std::uint16_t length) {
  const std::size_t count = length & SIMCOM_COUNT_MASK;
  std::u32string text;
  if (count == 0) return text;
  if (length & SIMCOM_BINARY) {
    std::size_t from = 0, n = count;
    // Drops EOT and count in front and the check byte behind: 04 02 10 20 32 has count 5, so two
    // bytes from index 2 are shown as "# 10 20 ".
    if (telegram[0] == EOT && count > 3) from = 2, n = count - 3;
    text = U"# ";
    static const char32_t digits[] = U"0123456789ABCDEF";
    for (std::size_t i = from; i < from + n; ++i) {
      text.push_back(digits[telegram[i] >> 4]);
      text.push_back(digits[telegram[i] & 0x0F]);
      text.push_back(U' ');
    }
    return text;
  }
  if (telegram[0] == ACK) return U"(ACK)";
  if (telegram[0] == NAK) return U"(NAK)";
  const void* stx = std::memchr(telegram, STX, count);
  // Without STX the text is taken to start behind EOT and two address characters: EOT "0012" ENQ
  // shows "12". With fewer than four bytes the loop below does not run and the result is empty.
  std::size_t from =
      stx != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(stx) - telegram) + 1 : 3;
  for (std::size_t i = from; i < count && telegram[i] != ETX && telegram[i] != ENQ; ++i) {
    const char32_t c = UnitCharToUnicode[telegram[i]];
    // A zero in the table means the character has no Unicode counterpart, and the replacement
    // character keeps its place visible.
    text.push_back(c != 0 ? c : U'\uFFFD');
  }
  return text;
}

void ShowTelegram(SimComMonitor* monitor, const std::uint8_t* telegram, std::uint16_t length) {
  if (monitor != nullptr) monitor->ShowMonitorText(TelegramMonitorText(telegram, length));
}

SimComSource CurrentSimComSource() { return g_link.source; }
