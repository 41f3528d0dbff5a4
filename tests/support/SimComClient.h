// A client of a running simulator's emulated serial link, for tests and
// benchmarks (no Qt, no GoogleTest): sends one telegram through one of the
// simulator's mailboxes and returns the answer, or says why there is none.
//
//   path           request                              answer
//   Named          text of window class <name>          text of "<name>.Response"
//   ComWindow      "Class::SimComRequest.Com%02d"        "Class::SimComResponse.Com%02d"
//   AddressWindow  "Class::SimComRequest.Adr%02d"        "Class::SimComResponse.Adr%02d"
//   ComEvent       "Share::SimComRequest.Com%02u", then  "Event::SimComResponse.Com%02u",
//                  "Event::SimComRequest.Com%02u" set    then "Share::SimComResponse.Com%02u"
//   AddressEvent   the same with "Adr" and the address
//
// Telegrams cross as telegram texts (host/links/SimComCodec.h, the simulator's own
// coding). Before a request the client drops a stale answer (a response text
// or a set response event left from an earlier exchange), so it never takes
// an older answer for the new one.
//
// Worth knowing:
// - One master per mailbox: two clients on one mailbox take each other's
//   answers.
// - Instances on one machine share the COM names (the newest window wins;
//   events and memories exist once), so the address path picks a unit.
// - A simulator started with "/external" polls no mailbox: requests run into
//   the time-out.
// - The messages 1047 and 1048 of 16-bit clients are not served on this
//   system (the mailbox windows answer them 0).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/NamedObjects.h"
#include "platform/WindowLink.h"
#include "support/TelegramClient.h"

enum class SimComPath { Named, ComWindow, AddressWindow, ComEvent, AddressEvent };

enum class SimComError {
  None,
  NoSuchMailbox,  // no simulator offers the mailbox (nothing sent)
  TooLong,        // over 259 bytes, or a text the mailbox cannot hold (nothing sent)
  TimeOut,        // no answer within timeoutMs
  BadAnswer,      // an answer text that decodes to more than 500 bytes
};

class SimComClient {
 public:
  explicit SimComClient(SimComPath path, int comNumber = 10, int address = 1,
                        std::string mailboxName = "Class::Tq63Main");
  ~SimComClient();
  SimComClient(const SimComClient&) = delete;
  SimComClient& operator=(const SimComClient&) = delete;

  // Sends the telegram (binary: length word bit 15) and waits for the answer.
  bool Exchange(const Bytes& request, bool binary, Bytes* answer, bool* binaryAnswer = nullptr);

  // The halves of an exchange, for tests that place texts as they stand:
  // Put places a request text (an event path adds its zero; the text and
  // zero must fit the 1024-byte memory); PutMemory writes the bytes as they
  // are, without a zero, and sets the request event; Take waits for the
  // answer text.
  bool Put(const std::string& text);
  bool PutMemory(const std::string& bytes);
  bool Take(std::string* text);

  // Registers a window of this process for SIMCOM_RESPONSE_READY with the
  // mailbox; waits for answers then end when it arrives. The messages that
  // arrived are kept in notifications (wParam, lParam).
  bool RegisterNotify();
  std::vector<std::pair<plat::WPARAM, plat::LPARAM>> notifications;

  SimComError error = SimComError::None;
  std::string errorText;
  int timeoutMs = 5000;

 private:
  bool Open();
  bool Fail(SimComError e, const std::string& text);
  bool WindowPath() const;

  SimComPath path_;
  int comNumber_;
  int address_;
  std::string mailboxName_;
  plat::HWND request_ = 0, response_ = 0;
  plat::HANDLE requestEvent_ = 0, responseEvent_ = 0;
  plat::HANDLE requestMapping_ = 0, responseMapping_ = 0;
  plat::HWND notifyWindow_ = 0;
  std::size_t seenNotifications_ = 0;
};

const char* SimComErrorText(SimComError error);
