#include "host/scripts/TestScripts.h"

#include <QTimer>
#include <QCoreApplication>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "host/project/HostTexts.h"
#include "host/project/InputFiles.h"
#include "host/project/MenuCommands.h"
#include "host/links/HostMessages.h"
#include "host/links/SimComCodec.h"
#include "platform/widgets/MessageBox.h"
#include "host/project/ShellHelpers.h"
#include "host/project/ShellState.h"
#include "host/scripts/HostClock.h"
#include "host/scripts/ProgramRun.h"
#include "host/scripts/TestHooks.h"
#include "platform/Process.h"

namespace {

constexpr int kMaxWaiting = 7;  // include files below the current one
// Include files opened in one step at most; the next one waits for the next
// step. Without it a few lines that include themselves run k^7 file passes
// in one step and the program hangs.
constexpr int kMaxOpensPerStep = 100;
constexpr std::size_t kLineBytes = 255;
constexpr int kDisplayLines = 40;
constexpr int kCopyChars = 35;
constexpr std::uint16_t KEY_DIGIT[4] = {0x1000, 0x0100, 0x0010, 0x0001};

struct Player {
  std::FILE* current = nullptr;
  std::vector<std::FILE*> waiting;
  long waitCounter = 0;
  long loopPosition = 0;
  long idleThreshold = 0, idleCounter = 0;
  std::FILE* suspended = nullptr;
  long suspendedPosition = 0;
  bool stopArmed = true;
  int lastApp = 0;
  std::vector<int> children;
  bool lastStepEndedByJump = false;
  int jumps = 0;  // ENDLOOPs run in this step, one more when the last step ended by one
  bool placedRequest = false;
  bool keysToPanel = false;  // this step's keys are the panel's
  bool ended = false;        // the input script is over (or never opened)
  bool hadScript = false;
  int opensThisStep = 0;
  std::string pendingInclude;  // an include line read, its file not yet opened
};

struct Recorder {
  std::FILE* file = nullptr;
  std::string name;
  bool stepMark = false;
  bool wrote = false;
  std::uint32_t lastWaitCycle = 1;
  bool fullRefresh = true;
  int lastPage = 0;
  std::string pauseLine;  // a PAUSE line, copied at the end of its step
  char lines[kDisplayLines][kCopyChars + 1] = {};
  std::size_t lengths[kDisplayLines] = {};  // of the line copies
  unsigned char attributes[kDisplayLines][kCopyChars] = {};
};

Player P;
Recorder R;
ScriptWorld World;

// Script files are read and recordings written only when they are regular
// files, opened without blocking (a FIFO or a folder is refused with the
// reason, before anything waits on it).
std::FILE* OpenFile(const std::string& name, const char* mode, std::string* reason = nullptr) {
  if (World.open != nullptr) return World.open(name.c_str(), mode);
  return mode[0] == 'r' ? OpenInputFile(name, reason) : OpenRecordingFile(name, reason);
}

QWidget* Owner() { return BoxOwnerHook(); }

// The box of a file that failed, with the reason when there is one.
void FileBox(const Tri& text, const std::string& name, const std::string& reason = std::string()) {
  const std::string message = std::string(Lang(text)) + (reason.empty() ? "\n" + name : "\n\n" + reason);
  plat::MessageBox(Owner(), message, Lang(TXT_FILE_BOX_TITLE), plat::MB_OK | plat::MB_ICONEXCLAMATION);
  MarkRunFailure();
}

void CloseRecordingFile() {
  if (R.file != nullptr) std::fclose(R.file);
  R.file = nullptr;
}

// Every line goes through here; a write error closes the recording with a box.
void Emit(const std::string& text) {
  if (R.file == nullptr) return;
  if (std::fwrite(text.data(), 1, text.size(), R.file) != text.size()) {
    CloseRecordingFile();
    FileBox(TXT_WRITE_FAILED, R.name);
    return;
  }
  R.wrote = true;
}

void Line(const std::string& text) {
  if (R.file == nullptr) return;
  WriteWaitLine();
  Emit(text + "\n");
}

void FlushRecording() {
  if (R.file == nullptr || !R.wrote) return;
  R.wrote = false;
  if (std::fflush(R.file) != 0 || std::ferror(R.file)) {
    CloseRecordingFile();
    FileBox(TXT_WRITE_FAILED, R.name);
  }
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char buf[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return buf;
}

// The files a recording must never replace: the open project (or the one
// the auto-load is about to open; none when the command line named a
// project, even one that could not be read), the input script and every
// script file open for playing (the current one, the includes waiting below
// it and one set aside by ONIDLE), known by their streams.
std::vector<ProtectedFile> KeptFromRecording() {
  std::vector<ProtectedFile> kept = {{Shell.projectFileName, RECORDING_OVER_PROJECT},
                                     {Shell.inputScript, RECORDING_OVER_SCRIPT}};
  if (AutoLoadWillOpen()) kept.push_back({GetRecentFile(CMD_RECENT_1), RECORDING_OVER_PROJECT});
  std::vector<std::FILE*> playing = P.waiting;
  playing.push_back(P.current);
  playing.push_back(P.suspended);
  for (std::FILE* file : playing)
    if (file != nullptr) kept.push_back({std::string(), RECORDING_OVER_SCRIPT, file});
  return kept;
}

bool OpenRecording(const std::string& name) {
  R.name = name;
  std::string reason;
  if (!RecordingTargetAllowed(name, KeptFromRecording(), &reason)) {
    FileBox(TXT_WRITE_FAILED, name, reason);
    return false;
  }
  R.file = OpenFile(name, "w", &reason);
  if (R.file == nullptr) {
    FileBox(TXT_WRITE_FAILED, name, reason);
    return false;
  }
  return true;
}

std::uint16_t KeyValue(std::uint16_t bits) {
  std::uint16_t v = 0;
  for (int i = 0; i < 4; ++i)
    if (bits & (1u << i)) v |= KEY_DIGIT[i];
  return v;
}

// The step's keys are the panel's: the step polls them after the player
// (compared with the bits as they stand, so a KEY line of this same step,
// the script's last, is not written twice).
void LeaveKeysToPanel() { P.keysToPanel = true; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
const char* SkipBlanks(const char* p) {
  while (IsBlank(*p)) ++p;
  return p;
}
bool SameWord(const char* word, std::size_t length, const char* keyword) {
  return std::strlen(keyword) == length && strncasecmp(word, keyword, length) == 0;
}

// A count of WAIT, PAUSE and ONIDLE: 0..2147483646, anything else 0.
long ReadCount(const char* text) {
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (end == text || v < 0 || v > 2147483646LL) return 0;
  return static_cast<long>(v);
}

void CloseInputFiles() {
  if (P.current != nullptr) std::fclose(P.current);
  for (std::FILE* f : P.waiting) std::fclose(f);
  if (P.suspended != nullptr && P.suspended != P.current) std::fclose(P.suspended);
  P.current = nullptr;
  P.suspended = nullptr;
  P.waiting.clear();
  P.pendingInclude.clear();
}

// One physical line of at most 255 bytes (the rest of a longer line is
// dropped, a NUL ends its content); false at the end of the file. The line is
// read by fgets in pieces, not a character at a time, and the file stands
// just behind it, as LOOP and ONIDLE take its position. A piece is filled
// with line ends before it is read: fgets ends what it read with a zero, so
// the first line end in the piece is the line's own when a zero follows it,
// else the mark just behind that zero (a NUL in the line cannot hide where
// the bytes read end).
bool ReadPhysicalLine(std::FILE* f, char line[256]) {
  char piece[kLineBytes + 3];
  std::size_t n = 0;
  bool ended = false;  // a NUL ends the line's content
  for (bool first = true;; first = false) {
    std::memset(piece, '\n', sizeof piece);
    if (std::fgets(piece, sizeof piece, f) == nullptr) {
      if (first) return false;
      break;
    }
    const void* mark = std::memchr(piece, '\n', sizeof piece);
    const std::size_t at = mark ? static_cast<std::size_t>(static_cast<const char*>(mark) - piece) : sizeof piece;
    const bool lineEnd = at + 1 < sizeof piece && piece[at + 1] == 0;
    // The bytes read before the line end, or all of them.
    const std::size_t content = lineEnd ? at : mark ? at - 1 : sizeof piece - 1;
    if (!ended) {
      const std::size_t upTo = strnlen(piece, content);
      ended = upTo < content;
      const std::size_t take = std::min(upTo, kLineBytes - n);
      std::memcpy(line + n, piece, take);
      n += take;
    }
    if (lineEnd) break;
  }
  if (n > 0 && line[n - 1] == '\r') --n;
  line[n] = 0;
  return true;
}

void SplitWords(const std::string& text, std::vector<std::string>* words) {
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i >= text.size()) break;
    std::string word;
    bool quoted = false;
    while (i < text.size() && (quoted || !IsBlank(text[i]))) {
      if (text[i] == '"')
        quoted = !quoted;
      else
        word += text[i];
      ++i;
    }
    words->push_back(word);
  }
}

std::string FindInPath(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t colon = dirs.find(':', start);
    const std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (!dir.empty()) {
      const std::string candidate = dir + "/" + program;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return program;
}

void AppStart(const char* command) {
  std::vector<std::string> words;
  SplitWords(command, &words);
  int pid = 0;
  if (!words.empty()) {
    const std::vector<std::string> args(words.begin() + 1, words.end());
    pid = World.start != nullptr ? World.start(words[0], args)
                                 : plat::CreateProcess(FindInPath(words[0]), args, plat::SW_SHOWNORMAL);
  }
  if (pid == 0) {
    P.stopArmed = false;
    return;
  }
  P.lastApp = pid;
  P.children.push_back(pid);
}

void AppStop() {
  if (P.stopArmed && P.lastApp != 0) kill(P.lastApp, SIGTERM);
  P.stopArmed = true;
}

void ReapChildren() {
  for (std::size_t i = 0; i < P.children.size();) {
    int code = 0;
    if (plat::WaitForProcess(P.children[i], 0, &code))
      P.children.erase(P.children.begin() + static_cast<long>(i));
    else
      ++i;
  }
}

// The quoted part of a line: from the first '"' to the next (or the end).
bool QuotedPart(const char* p, std::string* text) {
  const char* open = std::strchr(p, '"');
  if (open == nullptr) return false;
  const char* close = std::strchr(open + 1, '"');
  *text += close != nullptr ? std::string(open + 1, close) : std::string(open + 1);
  return true;
}

bool EndsWithBackslash(const char* line) {
  const std::size_t n = std::strlen(line);
  return n > 0 && line[n - 1] == '\\';
}

void ScriptOver() {
  Beep();
  SetScriptControl(0);
  P.ended = true;
}

void InputComm(const char* rest, const char* line) {
  std::string text;
  QuotedPart(rest, &text);
  char next[256];
  bool continued = EndsWithBackslash(line);
  while (continued) {
    const int read = ReadScriptLine(next);
    if (read == 0) {
      ScriptOver();
      return;
    }
    if (read < 0) break;  // the step's includes are spent: the text ends here
    // Past the request buffer's size the text is refused anyway: it grows no further.
    std::string part;
    if (!IsBlank(next[0]) || !QuotedPart(next, &part)) break;
    if (text.size() <= 500) text += part.substr(0, 501 - text.size());
    continued = EndsWithBackslash(next);
  }
  if (PlaceScriptRequest(text)) ScriptRequestTextHook(text);
}

// ---- the player's words ---------------------------------------------------
//
// Every word the player knows stands once in a table below with the function
// that plays its line: the player looks a line's words up there, the start-up
// asks the keywords' table (IsScriptKeyword), and the recorder writes its
// lines with the same words, so that a recording replays as a script. The
// words are written in lower case, as a recording writes them; a script's
// line matches them in any case.

// A line as the player of its word sees it.
struct ScriptLine {
  const char* text;  // the whole line: copied to the recording; COMM looks for its continuation there
  const char* args;  // behind the word, blanks skipped
  int number;        // the number behind a numbered word (inp3), else 0
};

// Plays a line; false when the line ends the step.
using LinePlayer = bool (*)(const ScriptLine& line);

// A row: the word's name, the word and its player. A numbered word is matched
// as a prefix: its field's number follows in the same word ("inp3", "di12");
// any other word is matched whole.
struct ScriptWord {
  int id;
  const char* word;
  LinePlayer play;
  bool numbered = false;
};

// A table lists its words in the order of their names, each name once.
constexpr bool InNameOrder(std::span<const ScriptWord> rows, int count) {
  if (rows.size() != static_cast<std::size_t>(count)) return false;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].id != static_cast<int>(i)) return false;
  return true;
}

std::size_t WordLength(const char* p) {
  std::size_t n = 0;
  while (p[n] != 0 && !IsBlank(p[n])) ++n;
  return n;
}

// The first row whose word is the n characters at `word`, or null.
const ScriptWord* FindWord(std::span<const ScriptWord> rows, const char* word, std::size_t n) {
  for (const ScriptWord& row : rows) {
    const std::size_t length = std::strlen(row.word);
    if (row.numbered ? n >= length && strncasecmp(word, row.word, length) == 0 : SameWord(word, n, row.word))
      return &row;
  }
  return nullptr;
}

// Plays the line `text` by the word that starts `from` (blanks before it
// skipped); a word of no row, or of a row without a player, does nothing.
// False when the line ends the step.
bool PlayWord(std::span<const ScriptWord> rows, const char* text, const char* from) {
  const char* word = SkipBlanks(from);
  const std::size_t n = WordLength(word);
  const ScriptWord* row = FindWord(rows, word, n);
  if (row == nullptr || row->play == nullptr) return true;
  const std::size_t length = std::strlen(row->word);
  const int number = row->numbered ? std::atoi(std::string(word + length, n - length).c_str()) : 0;
  return row->play({text, SkipBlanks(word + n), number});
}

// INPUT's fields: INPn the six INP fields, DIn the twelve boxes, COMM the
// request, KP, TU and TG the plant's fields (an empty value leaves them).
// INP and DI are numbered; no other field's word begins with either, so a
// word matches one row at most.
enum InputField { FIELD_INP, FIELD_DI, FIELD_COMM, FIELD_KP, FIELD_TU, FIELD_TG, FIELD_COUNT };

bool EnterInp(const ScriptLine& line) {
  if (line.number >= 1 && line.number <= 6) ScriptInputFieldHook(line.number - 1, std::string(line.args).substr(0, 79));
  return true;
}

bool EnterDi(const ScriptLine& line) {
  if (line.number >= 1 && line.number <= 12) ScriptDigitalInputHook(line.number - 1, line.args[0] == '1');
  return true;
}

bool EnterComm(const ScriptLine& line) {
  InputComm(line.args, line.text);
  return true;
}

template <int Field>
bool EnterPlantField(const ScriptLine& line) {
  if (*line.args != 0) ScriptPlantFieldHook(Field, line.args);
  return true;
}

constexpr ScriptWord INPUT_FIELDS[] = {
    {FIELD_INP, "inp", EnterInp, true},   {FIELD_DI, "di", EnterDi, true},      {FIELD_COMM, "comm", EnterComm},
    {FIELD_KP, "kp", EnterPlantField<0>}, {FIELD_TU, "tu", EnterPlantField<1>}, {FIELD_TG, "tg", EnterPlantField<2>},
};
static_assert(InNameOrder(INPUT_FIELDS, FIELD_COUNT));

const char* Word(InputField field) { return INPUT_FIELDS[field].word; }

// EEPROM's lines: WRITE [aaaa] w w ... puts words into the EEPROM and
// restarts the device; DUMP saves the EEPROM, only while a recording is
// written.
enum EepromWord { EEPROM_WRITE, EEPROM_DUMP, EEPROM_COUNT };

bool PlayEepromWrite(const ScriptLine& line) {
  SharedState& s = *Shared;
  Line(line.text);
  if (EepromWrite(line.args, s.eepromWords)) {
    s.restartRequest = 1;
    s.newEngineering = 1;
  }
  return true;
}

bool PlayEepromDump(const ScriptLine& line) {
  if (R.file == nullptr) return true;
  Line(line.text);
  Shared->saveRequest = 1;
  SendHostMessage(HostTarget::Simulation, HM_RUN_CYCLE, 0, 0);
  return true;
}

constexpr ScriptWord EEPROM_WORDS[] = {
    {EEPROM_WRITE, "write", PlayEepromWrite},
    {EEPROM_DUMP, "dump", PlayEepromDump},
};
static_assert(InNameOrder(EEPROM_WORDS, EEPROM_COUNT));

const char* Word(EepromWord word) { return EEPROM_WORDS[word].word; }

// The keywords that start a script line.
enum ScriptKeyword {
  KW_WAIT,
  KW_PAUSE,
  KW_TURBO,
  KW_LOOP,
  KW_ENDLOOP,
  KW_APPSTART,
  KW_APPSTOP,
  KW_KEY,
  KW_ONIDLE,
  KW_OUTFILE,
  KW_INPUT,
  KW_EEPROM,
  KW_INFILE,
  KW_COUNT
};

bool PlayWait(const ScriptLine& line) {
  P.waitCounter = ReadCount(line.args);
  if (P.waitCounter == 0) return true;
  --P.waitCounter;
  return false;
}

bool PlayPause(const ScriptLine& line) {
  SharedState& s = *Shared;
  const long count = ReadCount(line.args);
  s.pauseCounter = static_cast<std::uint32_t>(count);
  if (count == 0) return true;
  --s.pauseCounter;
  // Written as the step's last line: a replay then reads the step's
  // recorded inputs before the pause ends its step.
  R.pauseLine = line.text;
  return false;
}

// TURBO switches turbo mode only when the command line holds the same word
// on its own, so the one word serves as both.
constexpr char TURBO_WORD[] = "turbo";

bool PlayTurbo(const ScriptLine& line) {
  SharedState& s = *Shared;
  Line(line.text);
  const std::string word = std::string(" ") + TURBO_WORD + " ";
  if (std::strstr(s.commandLine, word.c_str()) != nullptr) s.turbo = !s.turbo;
  return true;
}

bool PlayLoop(const ScriptLine& line) {
  Line(line.text);
  P.loopPosition = std::ftell(P.current);
  return true;
}

bool PlayEndLoop(const ScriptLine& line) {
  Line(line.text);
  std::fseek(P.current, P.loopPosition, SEEK_SET);
  // A loop without a wait runs one pass a step, never for ever.
  if (++P.jumps < 2) return true;
  P.lastStepEndedByJump = true;
  return false;
}

bool PlayAppStart(const ScriptLine& line) {
  Line(line.text);
  AppStart(line.args);
  return true;
}

bool PlayAppStop(const ScriptLine& line) {
  Line(line.text);
  AppStop();
  return true;
}

bool PlayKey(const ScriptLine& line) {
  const char* p = line.args;
  char* end = nullptr;
  const unsigned long v = std::strtoul(p, &end, 16);
  if (end == p || end - p > 4) return true;
  SharedState& s = *Shared;
  std::uint16_t bits = 0;
  for (int i = 0; i < 4; ++i)
    if (v & (0xFu * KEY_DIGIT[i])) bits |= static_cast<std::uint16_t>(1u << i);
  const bool changed = bits != s.keyBits;
  s.keyBits = bits;
  if (changed) RecordKeyLine(bits);
  return true;
}

bool PlayOnIdle(const ScriptLine& line) {
  const long count = ReadCount(line.args);
  if (count == 0) return true;
  P.idleThreshold = count;
  P.idleCounter = 0;
  P.suspended = P.current;
  P.suspendedPosition = std::ftell(P.current);
  P.current = nullptr;
  return false;
}

bool PlayOutfile(const ScriptLine& line) {
  if (R.file != nullptr) {
    Line(line.text);
    FlushRecording();
    CloseRecordingFile();
  }
  if (*line.args != 0) OpenRecording(line.args);
  return true;
}

// A COMM text that ran into the script's end ends the step.
bool PlayInput(const ScriptLine& line) {
  PlayWord(INPUT_FIELDS, line.text, line.args);
  return !P.ended;
}

bool PlayEeprom(const ScriptLine& line) { return PlayWord(EEPROM_WORDS, line.text, line.args); }

// The keywords are matched whole, so their order here is free. An include
// ("infile") is opened by the reader (ReadScriptLine) and never comes to a
// player.
constexpr ScriptWord KEYWORDS[] = {
    {KW_WAIT, "wait", PlayWait},          {KW_PAUSE, "pause", PlayPause},
    {KW_TURBO, TURBO_WORD, PlayTurbo},    {KW_LOOP, "loop", PlayLoop},
    {KW_ENDLOOP, "endloop", PlayEndLoop}, {KW_APPSTART, "appstart", PlayAppStart},
    {KW_APPSTOP, "appstop", PlayAppStop}, {KW_KEY, "key", PlayKey},
    {KW_ONIDLE, "onidle", PlayOnIdle},    {KW_OUTFILE, "outfile", PlayOutfile},
    {KW_INPUT, "input", PlayInput},       {KW_EEPROM, "eeprom", PlayEeprom},
    {KW_INFILE, "infile", nullptr},
};
static_assert(InNameOrder(KEYWORDS, KW_COUNT));

const char* Word(ScriptKeyword keyword) { return KEYWORDS[keyword].word; }

// Reads and runs lines until one ends the step or the script ends.
void RunScriptLines() {
  P.jumps = P.lastStepEndedByJump ? 1 : 0;
  P.lastStepEndedByJump = false;
  char line[256];
  for (;;) {
    const int read = ReadScriptLine(line);
    if (read < 0) return;  // the step's includes are spent: on in the next step
    if (read == 0) {
      ScriptOver();
      LeaveKeysToPanel();
      return;
    }
    const char* word = SkipBlanks(line);
    if (*word == 0) continue;
    if (word[0] == ';' || word[0] == '!') {
      Line(line);
      continue;
    }
    if (!PlayWord(KEYWORDS, line, word)) return;
  }
}

// ---- recorder -------------------------------------------------------------

void RecordInputs() {
  const SharedState& s = *Shared;
  const SharedState& p = *PrevState;
  const char* input = Word(KW_INPUT);
  auto plantField = [&](InputField field, const char* now, const char* before) {
    if (std::strcmp(now, before) != 0) Line(Format("%s %s %s", input, Word(field), now));
  };
  plantField(FIELD_KP, s.kpText, p.kpText);
  plantField(FIELD_TU, s.tuText, p.tuText);
  plantField(FIELD_TG, s.tgText, p.tgText);
  for (int i = 0; i < 6; ++i)
    if (std::strncmp(s.inputText[i], p.inputText[i], 80) != 0)
      Line(Format("%s %s%d %.79s", input, Word(FIELD_INP), i + 1, s.inputText[i]));
  for (int i = 0; i < 12; ++i)
    if (s.digitalInput[i] != p.digitalInput[i])
      Line(Format("%s %s%d %d", input, Word(FIELD_DI), i + 1, s.digitalInput[i] != 0));
}

void RecordDisplay() {
  SharedState& s = *Shared;
  if (s.displayPage != 0 && s.displayPage != R.lastPage) {
    for (int i = 0; i < kDisplayLines; ++i) {
      std::memset(R.lines[i], ' ', kCopyChars);
      R.lines[i][0] = '~';
      R.lines[i][kCopyChars] = 0;
      R.lengths[i] = kCopyChars;
      std::memset(R.attributes[i], 0, kCopyChars);
    }
    R.lastPage = s.displayPage;
    s.displayPage = 0;
    Line(Format("page %d", R.lastPage));
  }
  if (s.displayLines == nullptr) return;
  for (int i = 0; i < kDisplayLines && s.displayLines[i] != nullptr; ++i) {
    const unsigned char* text = s.displayLines[i];
    const unsigned char* attrs = s.displayAttributes != nullptr ? s.displayAttributes[i] : nullptr;
    const std::size_t n = strnlen(reinterpret_cast<const char*>(text), kCopyChars);
    // A new page writes its non-empty lines; an empty one just takes its copy.
    if (n == 0 && R.lines[i][0] == '~') {
      R.lines[i][0] = 0;
      R.lengths[i] = 0;
      continue;
    }
    const bool changed = R.lengths[i] != n || std::memcmp(R.lines[i], text, n) != 0 ||
                         (attrs != nullptr && std::memcmp(R.attributes[i], attrs, n) != 0);
    if (!changed) continue;
    std::memcpy(R.lines[i], text, n);
    R.lines[i][n] = 0;
    R.lengths[i] = n;
    std::string marks;
    for (std::size_t k = 0; k < n; ++k) {
      const unsigned char a = attrs != nullptr ? attrs[k] : 0;
      R.attributes[i][k] = a;
      marks += a == 5 ? '#' : a == 8 ? '%' : a == 13 ? '@' : ' ';
    }
    Line(Format("print %2d \"", i) + std::string(reinterpret_cast<const char*>(text), n) + "\"");
    Line("         \"" + marks + "\"");
  }
}

void RecordOutputs() {
  SharedState& s = *Shared;
  const SharedState& p = *PrevState;
  const bool all = R.fullRefresh;
  auto value = [&](int number, float now, float before) {
    if (all || now != before) Line(Format("output out%d  %s", number, FormatFloat(now, 4).c_str()));
  };
  auto onOff = [&](const char* name, int number, std::uint16_t now, std::uint16_t before) {
    if (all || now != before) Line(Format("output %s%d%s %d", name, number, name[0] == 'o' ? "d" : "", now != 0));
  };
  if (s.optRelais == 4)
    onOff("out", 1, s.outputDigital[0], p.outputDigital[0]);
  else
    value(1, s.analogOutput[0], p.analogOutput[0]);
  if (s.optRelais == 3 || s.optRelais == 4)
    onOff("out", 2, s.outputDigital[1], p.outputDigital[1]);
  else
    value(2, s.analogOutput[1], p.analogOutput[1]);
  if (s.optModC != 0) value(3, s.analogOutput[2], p.analogOutput[2]);
  onOff("out", 4, s.outputDigital[3], p.outputDigital[3]);
  onOff("out", 5, s.outputDigital[4], p.outputDigital[4]);
  if (s.optModB != 0)
    for (int k = 0; k < 4; ++k) onOff("do", k + 1, s.digitalOutput[k], p.digitalOutput[k]);
  if (s.optModC != 0)
    for (int k = 4; k < 6; ++k) onOff("do", k + 1, s.digitalOutput[k], p.digitalOutput[k]);
  if (all || std::strcmp(s.sim1Text, p.sim1Text) != 0) Line(Format("output sim1 %s", s.sim1Text));
  if (s.plantSecondInput && (all || std::strcmp(s.sim6Text, p.sim6Text) != 0))
    Line(Format("output sim6 %s", s.sim6Text));
}

}  // namespace

// ---- public ---------------------------------------------------------------

void SetScriptWorld(const ScriptWorld& world) { World = world; }

constinit Hook<void (*)(int, const std::string&)> ScriptInputFieldHook;
constinit Hook<void (*)(int, bool)> ScriptDigitalInputHook;
constinit Hook<void (*)(int, const std::string&)> ScriptPlantFieldHook;
constinit Hook<void (*)(const std::string&)> ScriptRequestTextHook;
constinit Hook<void (*)(bool)> ScriptFieldsReadOnlyHook;
constinit Hook<void (*)()> ListenToPanelHook;

void SetScriptControl(int on) {
  ScriptFieldsReadOnlyHook(on != 0);
  if (Shared != nullptr) Shared->scriptRunning = on != 0 ? 1 : 0;
}

void WriteWaitLine() {
  if (R.file == nullptr || !R.stepMark || Shared == nullptr) return;
  const std::uint32_t cycle = Shared->cycleCounter;
  const std::uint32_t seconds = cycle / 10;
  char time[32];
  std::snprintf(time, sizeof time, "%02u:%02u:%02u", seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
  R.stepMark = false;
  Emit(Format("%s %ld (%s.%ld)\n", Word(KW_WAIT), static_cast<long>(cycle - R.lastWaitCycle), time,
              static_cast<long>(cycle % 10)));
  R.lastWaitCycle = cycle;
}

int ReadScriptLine(char line[256]) {
  for (;;) {
    if (P.current == nullptr) return 0;
    if (!P.pendingInclude.empty()) {
      if (P.opensThisStep >= kMaxOpensPerStep) return -1;
      ++P.opensThisStep;
      std::FILE* included = OpenFile(P.pendingInclude, "r");
      P.pendingInclude.clear();
      if (included != nullptr) {
        P.waiting.push_back(P.current);
        P.current = included;
      }
      continue;
    }
    if (!ReadPhysicalLine(P.current, line)) {
      std::fclose(P.current);
      P.current = nullptr;
      if (!P.waiting.empty()) {
        P.current = P.waiting.back();
        P.waiting.pop_back();
        continue;
      }
      P.idleThreshold = P.idleCounter = 0;
      P.suspendedPosition = 0;
      return 0;
    }
    const char* p = SkipBlanks(line);
    const std::size_t n = WordLength(p);
    if (!SameWord(p, n, Word(KW_INFILE))) return 1;
    const char* name = SkipBlanks(p + n);
    const std::size_t m = WordLength(name);
    if (m == 0 || static_cast<int>(P.waiting.size()) >= kMaxWaiting) {
      // Ends the current file at once.
      std::fseek(P.current, 0, SEEK_END);
      continue;
    }
    P.pendingInclude.assign(name, m);
  }
}

void OpenTestScripts() {
  ListenToPanelHook();
  P = Player{};
  CloseRecordingFile();
  R = Recorder{};
  const SharedState& s = *Shared;
  if (!Shell.inputScript.empty()) {
    P.hadScript = true;
    std::string reason;
    P.current = OpenFile(Shell.inputScript, "r", &reason);
    if (P.current != nullptr) {
      SetScriptControl(1);
    } else {
      SetScriptControl(0);
      P.ended = true;
      FileBox(TXT_READ_FAILED, Shell.inputScript, reason);
    }
  } else {
    SetScriptControl(0);
  }
  if (!Shell.outputScript.empty() && OpenRecording(Shell.outputScript) && P.current == nullptr && !P.hadScript) {
    const HostDateTime t = HostLocalNow();
    char date[64];
    std::snprintf(date, sizeof date, "%02d.%02d.%04d %02d:%02d:%02d", t.day, t.month, t.year, t.hour, t.minute,
                  t.second);
    Emit(";;;\n");
    Emit(Format(";;; Dateiname   : %s\n", Shell.outputScript.c_str()));
    Emit(Format(";;; Aufzeichnung: %s\n", date));
    Emit(Format(";;; EEPROM-Datei: %s\n", s.projectPath));
    Emit(";;;\n");
    FlushRecording();
  }
}

void CloseTestScripts() {
  if (R.file != nullptr && Shared != nullptr) {
    R.stepMark = true;
    // The last wait line counts at least one step.
    if (Shared->cycleCounter <= R.lastWaitCycle) Shared->cycleCounter = R.lastWaitCycle + 1;
    WriteWaitLine();
    if (P.current == nullptr) Emit(Format("%s %s\n", Word(KW_EEPROM), Word(EEPROM_DUMP)));
    Emit(Format("%s\n", Word(KW_OUTFILE)));
    FlushRecording();
  }
  CloseRecordingFile();
  CloseInputFiles();
  P.waiting.clear();
}

void StepTestScript() {
  R.stepMark = true;
  P.placedRequest = false;
  P.keysToPanel = false;
  P.opensThisStep = 0;
  PlayTestScript();
}

void PlayTestScript() {
  if (Shared == nullptr || PrevState == nullptr) return;
  ReapChildren();
  if (P.idleThreshold != 0) {
    if (P.idleCounter < P.idleThreshold) {
      ++P.idleCounter;
      SetScriptControl(0);
    } else if (P.idleCounter == P.idleThreshold) {
      ++P.idleCounter;
      SetScriptControl(1);
      P.current = P.suspended;
      P.suspended = nullptr;
      if (P.current != nullptr) std::fseek(P.current, P.suspendedPosition, SEEK_SET);
    }
  }
  if (P.current == nullptr) {
    LeaveKeysToPanel();
    return;
  }
  if (P.waitCounter != 0) {
    --P.waitCounter;
    return;
  }
  RunScriptLines();
}

void RecordStepInputs() {
  if (Shared == nullptr || PrevState == nullptr) return;
  SharedState& s = *Shared;
  if (s.viewIo) RecordInputs();
  if (s.telegramPending) {
    const std::string lines = TelegramLines(true, s.requestTelegram, s.requestLength);
    if (R.file != nullptr) {
      WriteWaitLine();
      Emit(lines);
    }
  }
  RecordDisplay();
}

void RecordStepOutputs() {
  if (Shared == nullptr || PrevState == nullptr) return;
  SharedState& s = *Shared;
  if (s.viewIo) RecordOutputs();
  if (s.answerReady && R.file != nullptr) {
    WriteWaitLine();
    Emit(TelegramLines(false, s.answerTelegram, s.answerLength));
  }
  if (!R.pauseLine.empty()) {
    Line(R.pauseLine);
    R.pauseLine.clear();
    // The replayed pause ends its step: the next wait counts from the step after.
    R.lastWaitCycle = s.cycleCounter + 1;
  }
  R.fullRefresh = false;
  FlushRecording();
  if (P.ended && P.hadScript && Hooks().quitAtScriptEnd) {
    P.hadScript = false;
    HoldSteps();
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
      if (CloseProgramHook() || EndingOnSignal()) return;
      // Steps are held: a run that stayed would wait for ever.
      std::fprintf(stderr, "emu63: the close at the script's end was cancelled; the program ends without saving\n");
      MarkRunFailure();
      EndProgramHook();
    });
  }
}

void RecordLedLine(int led, int state) { Line(Format("led%d %d", led + 1, state != 0)); }

void RecordKeyLine(std::uint16_t keyBits) { Line(Format("%s %04X", Word(KW_KEY), KeyValue(keyBits))); }

bool KeysLeftToPanel() { return P.keysToPanel; }

bool FullRefreshStep() { return R.fullRefresh; }

bool ScriptPlacedRequest() { return P.placedRequest; }

std::string TelegramLines(bool request, const std::uint8_t* bytes, std::uint16_t lengthWord) {
  const std::size_t count = std::min<std::size_t>(lengthWord & 0x7FFF, 500);
  // The text starts at column 13 in both.
  std::string out =
      request ? Format("%s %s  \"", Word(KW_INPUT), Word(FIELD_COMM)) : Format("output %s \"", Word(FIELD_COMM));
  int column = 13;
  const std::string continuation = "\"\\\n            \"";
  if (lengthWord & 0x8000) {
    out += "# ";
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0 && i % 16 == 0)
        out += continuation + "  ";
      else if (i > 0)
        out += i % 8 == 0 ? "  " : " ";
      out += Format("%02X", bytes[i]);
    }
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t b = bytes[i];
      ++column;
      if (b == 2 || b == 4 || b == 5) continue;
      if (b == 3) break;
      if (column + 1 >= 75) {
        out += continuation;
        column = 13;
      }
      if (b == 6 || b == 21) {
        out += b == 6 ? "(ACK)" : "(NAK)";
        column += 4;
      } else {
        out += static_cast<char>(b);
      }
    }
  }
  return out + "\"\n";
}

bool EepromWrite(const char* arguments, std::uint8_t* words) {
  const char* p = SkipBlanks(arguments);
  if (*p != '[') return false;
  char* end = nullptr;
  const unsigned long start = std::strtoul(p + 1, &end, 16);
  if (end == p + 1 || *end != ']' || start >= 2048) return false;
  unsigned long address = start;
  p = end + 1;
  for (;;) {
    p = SkipBlanks(p);
    if (*p == 0) break;
    const unsigned long v = std::strtoul(p, &end, 16);
    const bool word = end != p && end - p <= 4 && (*end == 0 || IsBlank(*end));
    // Only whole words inside the area; any other token ends the list.
    if (!word || address + 1 > 2047) break;
    words[address] = static_cast<std::uint8_t>(v & 0xFF);
    words[address + 1] = static_cast<std::uint8_t>(v >> 8);
    address += 2;
    p = end;
  }
  return true;
}

bool PlaceScriptRequest(const std::string& text) {
  SharedState& s = *Shared;
  // Longer texts do not fit the request field with their zero: refused whole.
  if (text.size() > SIMCOM_FRAME_LIMIT) return false;
  bool raw = false;
  for (unsigned char c : text) raw = raw || c < 32;
  std::uint8_t frame[sizeof s.requestTelegram];
  std::uint16_t length = 0;
  if (raw) {
    std::memcpy(frame, text.data(), text.size());
    length = static_cast<std::uint16_t>(text.size());
  } else if (!FrameAddressedTelegram(frame, SIMCOM_FRAME_LIMIT, &length, text)) {
    return false;
  }
  std::memset(s.requestTelegram, 0, sizeof s.requestTelegram);
  std::memcpy(s.requestTelegram, frame, length & 0x7FFF);
  s.requestLength = length;
  s.telegramPending = 1;
  P.placedRequest = true;
  return true;
}

bool IsScriptKeyword(const std::string& word) { return FindWord(KEYWORDS, word.c_str(), word.size()) != nullptr; }

bool IsTurboArgument(const std::string& argument) { return SameWord(argument.c_str(), argument.size(), TURBO_WORD); }
