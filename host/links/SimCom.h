// The emulated serial link: other programs on the machine talk to the
// simulated unit through mailboxes that the simulator offers. One request
// per simulation step goes to the device's protocol handler through
// SharedState's telegram fields; the device's answer goes back through the
// mailbox the request came from. Telegrams cross every mailbox as telegram
// texts (host/links/SimComCodec.h). No Qt here: the communication dialog's two
// edits are text sinks (SimComMonitor) that show each request and answer.
//
// Mailboxes, opened with COM number c (10), bus address a and the mailbox
// name n ("Class::Tq63Main"):
//
//   mailbox                 request                          response
//   named window pair       window class n                   window class "n.Response"
//   COM window pair         "Class::SimComRequest.Com%02d"    "Class::SimComResponse.Com%02d"
//   address window pair     "Class::SimComRequest.Adr%02d"    "Class::SimComResponse.Adr%02d"
//   COM event + memory      "Event::SimComRequest.Com%02u"    "Event::SimComResponse.Com%02u"
//                           "Share::SimComRequest.Com%02u"    "Share::SimComResponse.Com%02u"
//   address event + memory  the same with "Adr" and the address
//
// A window mailbox is a window of the window link with an empty title: a
// client sets the request text of the request window and takes the answer
// text from the response window. An event mailbox: the client writes the
// zero-terminated text into the 1024-byte request memory, then sets the
// request event; the simulator writes the answer text into the response
// memory, then sets the response event. Events and memories are drained and
// zeroed when the link opens.
//
// SimComSource, where this step's request came from (the answer's route):
//
//   code  request                         answer
//   0     none                            nowhere
//   1     named request window            named response window
//   2     COM request window              COM response window
//   3     COM request event + memory      COM response memory, then event
//   4     address request window          address response window
//   5     address request event + memory  address response memory, then event
//   6     queued script telegram          only the response monitor
//
// Poll order: a queued script telegram, else the COM event, address event,
// named window, COM window, address window; the first that holds a request
// wins, the others wait for a later step. A request text without its zero
// inside the memory, longer than 519 characters, or without a single byte
// (an empty memory whose event was set, "#", one character) is refused:
// taken (memory zeroed, window emptied), nothing reaches the device, no
// answer, source 0.
//
// Messages to every mailbox window:
//
//   message                value  wParam                  lParam   result
//   SIMCOM_PUT_REQUEST     1047   (16-bit clients: not served on this system)  0
//   SIMCOM_GET_RESPONSE    1048   (16-bit clients: not served on this system)  0
//   SIMCOM_SET_NOTIFY      4247   window told of answers  -        0
//   SIMCOM_RESPONSE_READY  4248   COM number              address  posted by
//                                 the simulator to that window after every
//                                 routed answer
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/WindowLink.h"

constexpr plat::UINT SIMCOM_PUT_REQUEST = 1047;
constexpr plat::UINT SIMCOM_GET_RESPONSE = 1048;
constexpr plat::UINT SIMCOM_SET_NOTIFY = 4247;
constexpr plat::UINT SIMCOM_RESPONSE_READY = 4248;
constexpr std::size_t SIMCOM_MEMORY_BYTES = 1024;
// SharedState's request and answer fields: PollSimComRequest fills 500
// bytes, SendSimComResponse carries at most 500.
constexpr std::size_t SIMCOM_TELEGRAM_FIELD = 500;
constexpr std::size_t SIMCOM_QUEUED_TEXT = 1023;

enum SimComSource {
  SIMCOM_NONE = 0,
  SIMCOM_NAMED_WINDOW = 1,
  SIMCOM_COM_WINDOW = 2,
  SIMCOM_COM_EVENT = 3,
  SIMCOM_ADDRESS_WINDOW = 4,
  SIMCOM_ADDRESS_EVENT = 5,
  SIMCOM_SCRIPT = 6,
};

// Shows a monitor text (the communication dialog's request and answer edits).
class SimComMonitor {
 public:
  virtual ~SimComMonitor() = default;
  virtual void ShowMonitorText(const std::u32string& text) = 0;
};

// Closes what is open, then forgets every handle, the COM number, address,
// monitors, notify window, queued text and source. Once at start-up, before
// the first OpenSimCom.
void ResetSimCom();
// Closes the link, then opens every mailbox for these values (a null or
// empty name: no named pair). Monitors, notify window, queued text and
// source are kept. 1.
int OpenSimCom(int comNumber, int deviceAddress, const char* mailboxName);
// Closes every mailbox that is open. 1.
int CloseSimCom();
// The request and answer monitors (null: none). 1.
int SetSimComMonitors(SimComMonitor* request, SimComMonitor* response);
// Takes at most one request into telegram (SIMCOM_TELEGRAM_FIELD bytes) and
// length. 1 when a request was taken; 0 leaves both as they were.
int PollSimComRequest(std::uint8_t* telegram, std::uint16_t* length);
// The poll's take-nothing form, for a step whose request a test script
// placed: no mailbox is read (their requests wait a step), source 0, a queued
// script telegram stays queued.
void TakeNoSimComRequest();
// Returns the answer through the route of the current source, shows it and
// tells the notify window. 0 when the source is 0 (nothing done), else 1.
int SendSimComResponse(const std::uint8_t* telegram, std::uint16_t length);
// Queues a typed telegram text: framed and presented at every poll until an
// answer was sent. 0, nothing queued, for a text over 1023 characters or
// whose frame and zero exceed the request field; else 1.
int QueueScriptTelegram(const std::string& text);
// The mailbox window `name` (class = name, empty title, SimComWndProc).
plat::HWND CreateSimComWindow(const char* name);
plat::LRESULT SimComWndProc(plat::HWND window, plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam);

// The monitor's readable form of a telegram:
//   length 0                     ""
//   binary                       "# " and "%02X " per byte; a frame that
//                                starts with EOT and has more than 3 bytes
//                                shows only its values (bytes 2..count-2)
//   text starting with ACK, NAK  "(ACK)", "(NAK)"
//   other text                   behind the first STX, else from byte 3 on,
//                                cut at the first ETX and ENQ, in the unit's
//                                characters
// Only the length word's bytes are read.
std::u32string TelegramMonitorText(const std::uint8_t* telegram, std::uint16_t length);
// Shows TelegramMonitorText in the monitor (none: nothing).
void ShowTelegram(SimComMonitor* monitor, const std::uint8_t* telegram, std::uint16_t length);

// The current source (tests).
SimComSource CurrentSimComSource();
