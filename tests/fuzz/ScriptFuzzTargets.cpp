#include "ScriptFuzzTargets.h"

#include "FuzzApplication.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "host/project/ShellState.h"
#include "host/shell/HostStep.h"
#include "host/scripts/TestScripts.h"
#include "platform/widgets/MessageBox.h"
#include "runtime/engine/DeviceState.h"
#include "support/TelegramDevice.h"

namespace {

const char* const kEngineering =
    "1 L1WRIT g1; 2 L1READ g1 p1 x1=100.1 d1=3.1; 3 L1WRIT g1 p2; 56 MBDATA g1 p3 k1=100 k2=1 k3=100 k4=2; "
    "100 ABSV g1 p56 f1=2 f2=-0.5";

constexpr char kInclude[] = "; included\nKEY 0100\nWAIT 1\nKEY 0\n";
constexpr std::size_t kLongestLine = 300;

int boxes = 0;
int starts = 0;

// A stream reading a text in memory, with its buffer. The world keeps more
// of them than the player can hold open at once (the script, its includes
// waiting and one set aside by ONIDLE); a stream gives its slot back when
// the player closes it, so an open costs no buffer of the library's.
struct ReadSlot {
  bool used = false;
  const char* data = nullptr;
  std::size_t size = 0;
  std::size_t at = 0;
  char buffer[512];
};

ssize_t ReadFromSlot(void* cookie, char* out, std::size_t size) {
  auto* s = static_cast<ReadSlot*>(cookie);
  size = std::min(size, s->size - s->at);
  std::memcpy(out, s->data + s->at, size);
  s->at += size;
  return static_cast<ssize_t>(size);
}

int SeekInSlot(void* cookie, off64_t* offset, int whence) {
  auto* s = static_cast<ReadSlot*>(cookie);
  const off64_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? static_cast<off64_t>(s->at)
                                            : static_cast<off64_t>(s->size);
  const off64_t to = base + *offset;
  if (to < 0 || to > static_cast<off64_t>(s->size)) {
    errno = EINVAL;
    return -1;
  }
  s->at = static_cast<std::size_t>(to);
  *offset = to;
  return 0;
}

int CloseSlot(void* cookie) {
  static_cast<ReadSlot*>(cookie)->used = false;
  return 0;
}

// The script's files are held in memory: the input as "script", the
// include as "inc", the recording as what the recorder last wrote (a file
// written, opened and read back for every input cost more than the steps).
struct World {
  std::string script;
  ReadSlot reading[12];
  std::string recording;       // its room kept from input to input
  char recordingBuffer[4096];  // the recording stream's, one stream at a time
  TelegramDevice device;
  TelegramDevice::Snapshot start;
  SharedState previous{};
};

ssize_t AppendToRecording(void* recording, const char* data, std::size_t size) {
  static_cast<std::string*>(recording)->append(data, size);
  return static_cast<ssize_t>(size);
}

std::FILE* OpenInWorld(const char* name, const char* mode);

World& TheWorld() {
  static World* world = [] {
    fuzzapp::MakeOffscreenApplication();
    auto* w = new World;
    if (!w->device.Boot(EngineeringBuilder().Blocks(kEngineering), 0, true)) {
      std::fprintf(stderr, "the fuzz entry's engineering does not boot\n");
      std::abort();
    }
    // The recorder writes the inputs and outputs; TURBO may switch.
    w->device.state.viewIo = 1;
    w->device.state.optModB = 2;
    w->device.state.optModC = 2;
    std::snprintf(w->device.state.commandLine, sizeof w->device.state.commandLine, " turbo ");
    w->start = w->device.Save();
    plat::SetMessageBoxHook([](QWidget*, const std::string&, const std::string&, plat::UINT) {
      ++boxes;
      return plat::IDOK;
    });
    SetScriptWorld({OpenInWorld, [](const std::string&, const std::vector<std::string>&) {
                      ++starts;
                      return 0;
                    }});
    return w;
  }();
  return *world;
}

// A stream on the file in memory; the recorder closes its recording before
// it opens another.
std::FILE* OpenInWorld(const char* name, const char* mode) {
  World& w = TheWorld();
  std::FILE* f = nullptr;
  if (mode[0] == 'w') {
    w.recording.clear();
    f = fopencookie(&w.recording, "w", {nullptr, AppendToRecording, nullptr, nullptr});
    if (f != nullptr) setvbuf(f, w.recordingBuffer, _IOFBF, sizeof w.recordingBuffer);
    return f;
  }
  std::string_view text;
  if (std::strcmp(name, "script") == 0)
    text = w.script;
  else if (std::strcmp(name, "inc") == 0)
    text = kInclude;
  else
    return nullptr;
  for (ReadSlot& s : w.reading) {
    if (s.used) continue;
    f = fopencookie(&s, "r", {ReadFromSlot, nullptr, SeekInSlot, CloseSlot});
    if (f == nullptr) return nullptr;
    s = {true, text.data(), text.size(), 0, {}};
    setvbuf(f, s.buffer, _IOFBF, sizeof s.buffer);
    return f;
  }
  return nullptr;
}

// The shared state with the fields the player's keywords set taken from
// `before`: what is left must not differ.
bool OnlyScriptFieldsChanged(const SharedState& before, const SharedState& after) {
  SharedState rest;
  std::memcpy(&rest, &after, sizeof rest);
  rest.keyBits = before.keyBits;
  rest.pauseCounter = before.pauseCounter;
  rest.turbo = before.turbo;
  rest.scriptRunning = before.scriptRunning;
  std::memcpy(rest.eepromWords, before.eepromWords, sizeof rest.eepromWords);
  rest.restartRequest = before.restartRequest;
  rest.newEngineering = before.newEngineering;
  rest.saveRequest = before.saveRequest;
  std::memcpy(rest.requestTelegram, before.requestTelegram, sizeof rest.requestTelegram);
  rest.requestLength = before.requestLength;
  rest.telegramPending = before.telegramPending;
  return std::memcmp(&rest, &before, sizeof rest) == 0;
}

std::string CheckRequest(const SharedState& s) {
  if (!s.telegramPending) return {};
  const std::size_t n = s.requestLength & 0x7FFF;
  if (n >= sizeof s.requestTelegram) return "a request fills the whole field";
  for (std::size_t i = n; i < sizeof s.requestTelegram; ++i)
    if (s.requestTelegram[i] != 0) return "a request without zeros behind it";
  return {};
}

bool Blank(char c) { return c == ' ' || c == '\t'; }

// The first word of a line, empty when it has none.
std::string_view FirstWord(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && Blank(line[at])) ++at;
  std::size_t end = at;
  while (end < line.size() && !Blank(line[end])) ++end;
  return line.substr(at, end - at);
}

// Whether `word` is `keyword` (lower case) in any case of its letters.
bool IsKeyword(std::string_view word, std::string_view keyword) {
  if (word.size() != keyword.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = word[i] >= 'A' && word[i] <= 'Z' ? static_cast<char>(word[i] - 'A' + 'a') : word[i];
    if (c != keyword[i]) return false;
  }
  return true;
}

// A line a replay of the recording reads: a keyword of the scripts or of the
// recorder (any case, as copied), a comment, or a quoted continuation.
bool RecordedLine(std::string_view line) {
  const std::string_view word = FirstWord(line);
  if (word.empty()) return false;
  if (word[0] == ';' || word[0] == '!' || word[0] == '"') return true;
  static const char* const known[] = {"wait", "pause",  "turbo",   "loop",  "endloop", "appstart", "appstop",
                                      "key",  "onidle", "outfile", "input", "output",  "eeprom",   "led1",
                                      "led2", "led3",   "led4",    "page",  "print"};
  for (const char* k : known)
    if (IsKeyword(word, k)) return true;
  return false;
}

// Every recorded line as a replay reads it, the last one an "outfile" (the
// script's own OUTFILE, or the one written at the end).
std::string CheckRecording(std::string_view rec) {
  if (rec.find('\0') != std::string_view::npos) return "a zero byte in the recording";
  if (rec.empty() || rec.back() != '\n') return "the recording's last line is cut";
  std::string_view line;
  for (std::size_t start = 0; start < rec.size();) {
    const std::size_t end = rec.find('\n', start);
    line = rec.substr(start, end - start);
    if (line.size() > kLongestLine) return "a recorded line of " + std::to_string(line.size()) + " bytes";
    if (!RecordedLine(line)) return "a recorded line a replay does not read: " + std::string(line.substr(0, 80));
    start = end + 1;
  }
  if (!IsKeyword(FirstWord(line), "outfile")) return "the recording is not closed";
  return {};
}

// Every line's keyword made unknown; comments stay as they are.
std::string Unknown(const std::string& script) {
  std::string out;
  std::size_t start = 0;
  while (start <= script.size()) {
    std::size_t end = script.find('\n', start);
    if (end == std::string::npos) end = script.size();
    std::string line = script.substr(start, end - start);
    std::size_t at = 0;
    while (at < line.size() && Blank(line[at])) ++at;
    if (at < line.size() && line[at] != ';' && line[at] != '!') line.insert(at, "X");
    out += line;
    if (end < script.size()) out += '\n';
    start = end + 1;
  }
  return out;
}

// The whole unit as it stands (device state, shared state, both project
// images), into a buffer kept from call to call: a fresh one for every
// input costs more than the steps.
void UnitBytes(const TelegramDevice& device, std::vector<unsigned char>* bytes) {
  const SharedState& s = device.state;
  const std::size_t deviceBytes = DeviceStateSize();
  bytes->resize(deviceBytes + sizeof s + 2 * PROJECT_IMAGE_BYTES);
  unsigned char* at = bytes->data();
  SaveDeviceState(at, deviceBytes);
  std::memcpy(at += deviceBytes, &s, sizeof s);
  std::memcpy(at += sizeof s, s.projectImage, PROJECT_IMAGE_BYTES);
  std::memcpy(at + PROJECT_IMAGE_BYTES, s.savedProjectImage, PROJECT_IMAGE_BYTES);
}

// Plays the script for `steps` steps as the shell does, checking each step.
// The host's pointers to its shared state and script names are put back
// after: other entries of the same program use them.
std::string Play(World& w, const std::string& script, int steps) {
  w.script = script;
  w.recording.clear();
  SharedState* const shared = Shared;
  SharedState* const previous = PrevState;
  const ShellValues names = Shell;
  w.device.Restore(w.start);
  // The fake host keeps every output write: forgotten, or a long run grows.
  w.device.HostFake().ClearRecords();
  SharedState& s = w.device.state;
  w.previous = s;
  PrevState = &w.previous;
  Shell.inputScript = "script";
  Shell.outputScript = "recording";
  OpenTestScripts();
  std::string fault;
  for (int i = 0; i < steps && fault.empty(); ++i) {
    ++s.cycleCounter;
    const SharedState before = s;
    StepTestScript();
    if (!OnlyScriptFieldsChanged(before, s))
      fault = "the player changed a field no keyword sets";
    else
      fault = CheckRequest(s);
    w.device.Cycles(1);
    RefreshPanelOutputs();
    if (s.answerReady) s.telegramPending = s.answerReady = 0;
    w.previous = s;
  }
  CloseTestScripts();
  // What the steps sent to peers goes with the input that sent it, so that
  // a leak checker counting one input's allocations finds them even.
  w.device.HostFake().ClearRecords();
  Shared = shared;
  PrevState = previous;
  Shell = names;
  return fault;
}

}  // namespace

std::string FuzzTestScript(const std::uint8_t* data, std::size_t size) {
  World& w = TheWorld();
  const std::uint8_t control = size > 0 ? data[0] : 0;
  const std::string text = size > 1 ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1) : std::string();
  const bool unknown = (control & 1) != 0;
  const int steps = 2 + 4 * ((control >> 1) & 7);
  boxes = starts = 0;
  if (std::string fault = Play(w, unknown ? Unknown(text) : text, steps); !fault.empty()) return fault;
  if (boxes != 0) return "a message box";
  if (std::string fault = CheckRecording(w.recording); !fault.empty()) return fault;
  if (!unknown) return {};
  if (starts != 0) return "an unknown line started a program";
  static std::vector<unsigned char> after;
  UnitBytes(w.device, &after);
  static std::map<int, std::vector<unsigned char>> empty;
  if (!empty.count(steps)) {
    if (std::string fault = Play(w, "", steps); !fault.empty()) return "empty script: " + fault;
    UnitBytes(w.device, &empty[steps]);
  }
  if (after != empty[steps]) return "unknown lines changed the unit";
  return {};
}
