// Test scripts: the input script player and the output recorder.
//
// The player reads an input script ("/inpfile=") a step at a time; the
// recorder ("/outfile=") writes every change of inputs, outputs, LEDs,
// display lines, keys and telegrams, each behind a wait line that counts the
// steps since the previous one. A recording uses the script's keywords in
// lower case, so it can be replayed as a script.
//
// Script lines (at most 255 bytes; a NUL ends a line; a trailing CR is
// dropped), keyword first, any case; ';' or '!' starts a comment (copied):
//
//   WAIT n / PAUSE n / ONIDLE n   n = 0..2147483646 (anything else reads 0)
//   TURBO  LOOP  ENDLOOP  APPSTART cmd  APPSTOP  KEY hhhh  OUTFILE [name]
//   INPUT INPn text | DIn v | COMM "text" [\ continued] | KP v | TU v | TG v
//   EEPROM WRITE [aaaa] w w ...  /  EEPROM DUMP
//   infile name                  an include (up to 7 files wait below)
//
// INPUT COMM "text": the text starts with the unit's two address characters
// ("00" addresses any unit), then the ISO 1745 text: a read "CC[,block
// [,function]]", a write with "=values" behind it. The player frames it (EOT,
// address, STX/ETX and BCC or ENQ). So INPUT COMM "0065,100,20" reads code
// 0x65 of block 100, function 0x20; without the address ("65,100,20") "65"
// is taken as the address and the unit answers NAK. A text that begins with
// '#' is a binary telegram: its bytes as hex values ("# 04 02 01 02 01"), as
// a recording writes them.
//
// Key table of KEY and "key" lines: AH 0x1000, DN 0x0100, UP 0x0010,
// OK 0x0001 (a digit not 0 presses its key).
//
// Recorded lines: "wait %ld (hh:mm:ss.t)", "key %04X", "led%d %d",
// "input kp|tu|tg %s", "input inp%d %s", "input di%d %d", "output out%d  %s"
// (value), "output out%dd %d" (switch), "output do%d %d", "output sim1|6 %s",
// "page %d", "print %2d \"text\"" with its mark line ('#' attribute 5, '%'
// 8, '@' 13), "input comm  \"...\"" and "output comm \"...\"" (continued
// with a backslash at column 75), "eeprom dump", "outfile".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/engine/Hook.h"

// Where the player opens its files (the script, its includes, the
// recording) and starts the programs of APPSTART; a null member is the
// system's own. Headless runs (tests, fuzzing) keep the script in a world of
// their own with it. start returns the process id, 0 when nothing started.
struct ScriptWorld {
  std::FILE* (*open)(const char* name, const char* mode) = nullptr;
  int (*start)(const std::string& program, const std::vector<std::string>& args) = nullptr;
};
void SetScriptWorld(const ScriptWorld& world);

void OpenTestScripts();
void CloseTestScripts();
// Sets the step mark and runs PlayTestScript.
void StepTestScript();
// One step of the player. A playing script holds the keys (KEY lines);
// otherwise the step's keys are the panel's (KeysLeftToPanel).
void PlayTestScript();
// True when the player's step left the keys to the panel's poll: no input
// script runs, it is suspended, or it ended in this step.
bool KeysLeftToPanel();
// The recorder's watch of a step's end, around the panel's output refresh:
// before it the changed inputs, the request telegram and the display lines;
// after it the outputs, the answer telegram, a PAUSE line, and the end of
// the step (the full-refresh step over, the file flushed, the close at the
// script's end).
void RecordStepInputs();
void RecordStepOutputs();
// The user's input fields read-only (on) or writable; scriptRunning = on.
void SetScriptControl(int on);
void WriteWaitLine();
// The next script line (at most 255 bytes) with "infile" handled: 1 read, 0
// at the end of all input files, -1 when this step may open no more include
// files (the include waits for the next step).
int ReadScriptLine(char line[256]);

// The recorder's LED and key lines: it listens to the panel service, which
// tells it each LED it sends and each change of the keys it polls.
void RecordLedLine(int led, int state);
void RecordKeyLine(std::uint16_t keyBits);
// True on the step that writes every output line (the first one).
bool FullRefreshStep();
// True when the player placed a request in this step: the serial link's
// mailboxes then wait a step.
bool ScriptPlacedRequest();

// Line writers for telegrams (exposed for tests): the request or answer as
// one or more recording lines.
std::string TelegramLines(bool request, const std::uint8_t* bytes, std::uint16_t lengthWord);
// Parses "WRITE [a] w w ..." into the EEPROM words; false when the line is
// ignored (offset of 2048 or more, or no offset).
bool EepromWrite(const char* arguments, std::uint8_t* words);
// Places a script's COMM text as the request; false when refused.
bool PlaceScriptRequest(const std::string& text);
// True for a keyword that starts a script line (any case; TURBO and infile
// too), asked of the player's own table of keywords.
bool IsScriptKeyword(const std::string& word);
// True for the command-line word that lets a script's TURBO switch turbo
// mode (any case).
bool IsTurboArgument(const std::string& argument);

// The value dialogs stand above the player and register how it reaches
// their fields: INPUT lines type into them as a user would (INPn the six
// INP fields 0..5, DIn the twelve boxes 0..11, KP, TU and TG the plant's
// fields 0..2, COMM the request field), and the user's fields are read-only
// while a script plays (SetScriptControl). Without the dialogs these lines
// reach no field.
extern Hook<void (*)(int index, const std::string& text)> ScriptInputFieldHook;
extern Hook<void (*)(int index, bool checked)> ScriptDigitalInputHook;
extern Hook<void (*)(int which, const std::string& text)> ScriptPlantFieldHook;
extern Hook<void (*)(const std::string& text)> ScriptRequestTextHook;
extern Hook<void (*)(bool readOnly)> ScriptFieldsReadOnlyHook;
// The panel service stands above the recorder and registers how it takes
// the recorder as its listener (RecordKeyLine, RecordLedLine) when the
// scripts open.
extern Hook<void (*)()> ListenToPanelHook;
