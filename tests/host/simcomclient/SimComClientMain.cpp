// simcom_client: the serial-link test client as a program of its own, so that
// tests reach the simulator's mailboxes from another process. It runs the
// commands given as arguments in order and prints one line per result.
//
//   path KIND [COM ADDRESS [NAME]]   KIND: named, com, address, com-event,
//                                    address-event (defaults 10, 1,
//                                    "Class::Tq63Main")
//   timeout MS                       the answer wait (default 5000)
//   put TEXT                         places the request text; "put ok" or
//                                    "put error <why>"
//   fill N CHAR                      N bytes of CHAR into the request memory,
//                                    no zero, event set; "fill ok|error ..."
//   take                             waits for the answer text; "answer <text>"
//                                    or "answer error <why>"
//   exchange [#]HEX                  one telegram (hex bytes, '#' binary);
//                                    "reply <HH HH ...> <length word>" or "reply
//                                    error <why>"
//   notify                           registers for SIMCOM_RESPONSE_READY;
//                                    "notify ok|error ..."
//   serve MS                         serves its windows for MS milliseconds,
//                                    then "notified <w>,<l> ..." for every
//                                    notification so far
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/WindowLink.h"
#include "support/SimComClient.h"

namespace {

void Out(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

SimComPath PathOf(const std::string& kind) {
  if (kind == "named") return SimComPath::Named;
  if (kind == "com") return SimComPath::ComWindow;
  if (kind == "address") return SimComPath::AddressWindow;
  if (kind == "com-event") return SimComPath::ComEvent;
  return SimComPath::AddressEvent;
}

Bytes FromHex(const std::string& hex) {
  Bytes bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<std::uint8_t>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  auto client = std::make_unique<SimComClient>(SimComPath::ComWindow);
  int timeout = 5000;
  for (int i = 1; i < argc; ++i) {
    const std::string cmd = argv[i];
    auto arg = [&](int k) { return i + k < argc ? std::string(argv[i + k]) : std::string(); };
    if (cmd == "path") {
      const std::string kind = arg(1);
      int com = 10, address = 1;
      std::string name = "Class::Tq63Main";
      ++i;
      if (i + 1 < argc && std::isdigit(static_cast<unsigned char>(argv[i + 1][0]))) {
        com = std::atoi(argv[++i]);
        address = std::atoi(argv[++i]);
        if (i + 1 < argc && std::string(argv[i + 1]).rfind("Class::", 0) == 0) name = argv[++i];
      }
      client = std::make_unique<SimComClient>(PathOf(kind), com, address, name);
      client->timeoutMs = timeout;
    } else if (cmd == "timeout") {
      timeout = std::atoi(arg(1).c_str());
      client->timeoutMs = timeout;
      ++i;
    } else if (cmd == "put") {
      Out(client->Put(arg(1)) ? "put ok" : "put error " + client->errorText);
      ++i;
    } else if (cmd == "fill") {
      const std::string bytes(static_cast<std::size_t>(std::atoi(arg(1).c_str())), arg(2).empty() ? 'x' : arg(2)[0]);
      Out(client->PutMemory(bytes) ? "fill ok" : "fill error " + client->errorText);
      i += 2;
    } else if (cmd == "take") {
      std::string text;
      Out(client->Take(&text) ? "answer " + text : "answer error " + client->errorText);
    } else if (cmd == "exchange") {
      std::string hex = arg(1);
      const bool binary = !hex.empty() && hex[0] == '#';
      if (binary) hex.erase(0, 1);
      Bytes answer;
      bool binaryAnswer = false;
      if (client->Exchange(FromHex(hex), binary, &answer, &binaryAnswer))
        Out("reply " + tc::Hex(answer) + std::to_string(answer.size() | (binaryAnswer ? 0x8000u : 0u)));
      else
        Out("reply error " + client->errorText);
      ++i;
    } else if (cmd == "notify") {
      Out(client->RegisterNotify() ? "notify ok" : "notify error " + client->errorText);
    } else if (cmd == "serve") {
      const std::uint64_t end = plat::TickMilliseconds() + static_cast<std::uint64_t>(std::atoi(arg(1).c_str()));
      while (plat::TickMilliseconds() < end) plat::PumpMessages(5);
      std::string line = "notified";
      for (const auto& [w, l] : client->notifications) line += " " + std::to_string(w) + "," + std::to_string(l);
      Out(line);
      ++i;
    } else {
      Out("unknown command " + cmd);
      return 2;
    }
  }
  return 0;
}
