/*
 * Acts as the client side of a simulator mailbox, over window texts or over events with shared
 * memory. Exchange encodes a telegram as text, Put delivers it and Take waits for the reply, which
 * is decoded back into bytes. Put and Take can also be used singly, but Put must come first: it
 * opens the mailbox, discards leftover answers and notes how many notifications have been seen.
 * Failures return false and leave their cause in error and errorText.
 */
#include "support/SimComClient.h"

#include <cstdio>
#include <cstring>

#include "host/links/SimCom.h"
#include "host/links/SimComCodec.h"
#include "platform/Clock.h"

namespace {

std::string Name(const char* pattern, int value) {
  char name[96];
  std::snprintf(name, sizeof name, pattern, value);
  return name;
}

}  // namespace

const char* SimComErrorText(SimComError error) {
  switch (error) {
    case SimComError::None: return "none";
    case SimComError::NoSuchMailbox: return "no such mailbox";
    case SimComError::TooLong: return "too long";
    case SimComError::TimeOut: return "time-out";
    case SimComError::BadAnswer: return "bad answer";
  }
  // Reached only by a value outside the enumeration.
  return "?";
}

SimComClient::SimComClient(SimComPath path, int comNumber, int address, std::string mailboxName)
    : path_(path), comNumber_(comNumber), address_(address), mailboxName_(std::move(mailboxName)) {}

SimComClient::~SimComClient() {
  for (plat::HANDLE h : {requestEvent_, responseEvent_, requestMapping_, responseMapping_})
    if (h != 0) plat::CloseHandle(h);
  // The window's handler captures this, so the window must not outlive the object.
  if (notifyWindow_ != 0) plat::DestroyWindow(notifyWindow_);
}

// Returns false so that a caller can record the error and leave in one statement.
bool SimComClient::Fail(SimComError e, const std::string& text) {
  error = e;
  errorText = std::string(SimComErrorText(e)) + (text.empty() ? "" : ": " + text);
  return false;
}

// True for the paths that carry text in windows; the others use events and shared memory.
bool SimComClient::WindowPath() const {
  return path_ == SimComPath::Named || path_ == SimComPath::ComWindow || path_ == SimComPath::AddressWindow;
}

// Finds the mailbox; the event paths check that a simulator offers it by its
// request window of the same number (events and memories outlive their
// programs, so their existence says nothing).
bool SimComClient::Open() {
  error = SimComError::None;
  errorText.clear();
  const bool com = path_ == SimComPath::ComWindow || path_ == SimComPath::ComEvent;
  const int number = com ? comNumber_ : address_;
  const char* kind = com ? "Com" : "Adr";
  // The number is padded to two digits: COM 3 gives Class::SimComRequest.Com03.
  std::string requestClass = Name((std::string("Class::SimComRequest.") + kind + "%02d").c_str(), number);
  std::string responseClass = Name((std::string("Class::SimComResponse.") + kind + "%02d").c_str(), number);
  if (path_ == SimComPath::Named) {
    requestClass = mailboxName_;
    responseClass = mailboxName_ + ".Response";
  }
  request_ = plat::FindWindow(requestClass.c_str(), nullptr);
  response_ = plat::FindWindow(responseClass.c_str(), nullptr);
  if (request_ == 0 || response_ == 0) return Fail(SimComError::NoSuchMailbox, requestClass);
  // The windows are looked up on every call, but once requestEvent_ exists the event and memory
  // handles are kept.
  if (WindowPath() || requestEvent_ != 0) return true;
  const std::string suffix = Name((std::string(".") + kind + "%02u").c_str(), number);
  requestEvent_ = plat::CreateEvent(("Event::SimComRequest" + suffix).c_str(), false);
  responseEvent_ = plat::CreateEvent(("Event::SimComResponse" + suffix).c_str(), false);
  requestMapping_ = plat::CreateFileMapping(("Share::SimComRequest" + suffix).c_str(), SIMCOM_MEMORY_BYTES, false);
  responseMapping_ = plat::CreateFileMapping(("Share::SimComResponse" + suffix).c_str(), SIMCOM_MEMORY_BYTES, false);
  if (requestEvent_ && responseEvent_ && plat::MapViewOfFile(requestMapping_) && plat::MapViewOfFile(responseMapping_))
    return true;
  return Fail(SimComError::NoSuchMailbox, "event or memory" + suffix);
}

bool SimComClient::Exchange(const Bytes& request, bool binary, Bytes* answer, bool* binaryAnswer) {
  if (request.size() > SIMCOM_MAX_REQUEST_BYTES)
    return Fail(SimComError::TooLong, std::to_string(request.size()) + " bytes");
  // One word carries both the byte count and the binary flag: 5 binary bytes give 5 |
  // SIMCOM_BINARY. The answer's length word is split the same way below.
  const std::uint16_t word = static_cast<std::uint16_t>(request.size() | (binary ? SIMCOM_BINARY : 0u));
  std::string text;
  if (!Put(TelegramToText(request.data(), word)) || !Take(&text)) return false;
  std::uint8_t bytes[SIMCOM_TELEGRAM_FIELD + 1];
  std::uint16_t length = 0;
  if (!TextToTelegram(bytes, sizeof bytes, &length, text.data(), text.size()))
    return Fail(SimComError::BadAnswer, std::to_string(text.size()) + " characters");
  // The mask removes the flag bit; without it a binary answer would be copied with far too large a
  // count. Both outputs are optional.
  if (answer != nullptr) answer->assign(bytes, bytes + (length & SIMCOM_COUNT_MASK));
  if (binaryAnswer != nullptr) *binaryAnswer = (length & SIMCOM_BINARY) != 0;
  return true;
}

bool SimComClient::Put(const std::string& text) {
  if (!WindowPath()) {
    // A text as long as the memory is refused because its closing zero needs a byte too.
    if (text.size() >= SIMCOM_MEMORY_BYTES) return Fail(SimComError::TooLong, "the memory holds 1023 characters");
    // Passes the closing zero along as data, since PutMemory copies exactly the bytes it is given
    // and adds none.
    return PutMemory(std::string(text.c_str(), text.size() + 1));
  }
  if (!Open()) return false;
  // Counted before the request goes out, so that the notification of its answer is recognised as
  // new.
  seenNotifications_ = notifications.size();
  std::string stale;
  // Empties the response window first; otherwise Take would return an old answer at once.
  plat::TakeWindowText(response_, &stale);
  if (!plat::SetWindowText(request_, text.c_str())) return Fail(SimComError::NoSuchMailbox, "the simulator is gone");
  return true;
}

bool SimComClient::PutMemory(const std::string& bytes) {
  if (WindowPath()) return Fail(SimComError::NoSuchMailbox, "a window mailbox has no memory");
  if (bytes.size() > SIMCOM_MEMORY_BYTES) return Fail(SimComError::TooLong, "the memory holds 1024 bytes");
  if (!Open()) return false;
  seenNotifications_ = notifications.size();
  // A response event set for an earlier request is not this one's answer.
  while (plat::WaitForSingleObject(responseEvent_, 0) == plat::WAIT_OBJECT_0) {
  }
  // The bytes must be in place before the event is set, as the simulator may read them as soon as
  // it wakes. Memory beyond them keeps its earlier content.
  std::memcpy(plat::MapViewOfFile(requestMapping_), bytes.data(), bytes.size());
  plat::SetEvent(requestEvent_);
  return true;
}

bool SimComClient::Take(std::string* text) {
  text->clear();
  const std::uint64_t deadline = plat::TickMilliseconds() + static_cast<std::uint64_t>(timeoutMs);
  for (;;) {
    // Without a notify window the answer is polled for. With one, it is left alone until a
    // notification newer than the last Put arrives.
    const bool notified = notifyWindow_ == 0 || notifications.size() > seenNotifications_;
    if (notified && WindowPath()) {
      // The simulator reopens its mailboxes when its address changes: the
      // answer then comes in the new window of the same class.
      if (!plat::TakeWindowText(response_, text) && !plat::IsWindow(response_) && !Open()) return false;
      // An empty text means no answer yet, so the loop goes on; this is also the case just after a
      // reopen.
      if (!text->empty()) return true;
    } else if (notified && plat::WaitForSingleObject(responseEvent_, 0) == plat::WAIT_OBJECT_0) {
      const auto* memory = static_cast<const char*>(plat::MapViewOfFile(responseMapping_));
      // The search is bounded by the memory size, so an answer lacking its zero is reported
      // instead of being read past the end.
      const void* zero = std::memchr(memory, 0, SIMCOM_MEMORY_BYTES);
      if (zero == nullptr) return Fail(SimComError::BadAnswer, "no zero in the response memory");
      text->assign(memory, static_cast<const char*>(zero));
      return true;
    }
    // Checked after looking for the answer, so even a timeout of 0 makes one attempt.
    if (plat::TickMilliseconds() >= deadline) return Fail(SimComError::TimeOut, std::to_string(timeoutMs) + " ms");
    // Lets pending window messages be handled, among them the notification the next pass tests
    // for.
    plat::PumpMessages(2);
  }
}

// Creates the notify window once and tells the simulator its handle on every call. From then on
// Take waits for notifications before it looks for an answer.
bool SimComClient::RegisterNotify() {
  if (!Open()) return false;
  if (notifyWindow_ == 0)
    notifyWindow_ = plat::RegisterWindow("Class::SimComClient", "",
                                         [this](plat::HWND h, plat::UINT msg, plat::WPARAM w, plat::LPARAM l) {
                                           // Only the response message is recorded; the rest get
                                           // the default handling.
                                           if (msg != SIMCOM_RESPONSE_READY) return plat::DefWindowProc(h, msg, w, l);
                                           notifications.emplace_back(w, l);
                                           return plat::LRESULT{0};
                                         });
  if (notifyWindow_ == 0) return Fail(SimComError::NoSuchMailbox, "no window for the notification");
  // The timeout keeps a simulator that does not respond from blocking the test.
  if (!plat::SendMessageTimeout(request_, SIMCOM_SET_NOTIFY, notifyWindow_, 0, plat::SMTO_NORMAL,
                                static_cast<plat::UINT>(timeoutMs), nullptr))
    return Fail(SimComError::NoSuchMailbox, "the simulator is gone");
  return true;
}
