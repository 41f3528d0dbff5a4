// Fuzz entry of the test scripts, shared by the libFuzzer target and by the
// bounded driver that CTest runs: the script player's line reader and its
// keywords, a step at a time, on a booted headless unit (restored from one
// snapshot for every input) with the recorder writing.
//
// Input byte 0 steers the entry, the rest is the script:
//
//   bit 0      every line's keyword made unknown ("X" put before it;
//              comments stay): the unit must end exactly as under an empty
//              script, no program started
//   bits 1-3   the steps run: 2 + 4 * value
//
// The script lives in a world of its own: "script" is the input itself,
// "inc" a small include, any other name is missing; every recording goes to
// one file; APPSTART starts nothing. Checked at every step: the player
// changes no field of the shared state but those its keywords set, a request
// it places has a zero behind it inside the field; at the end: no message
// box, and the recording holds only lines a replay reads (keywords of the
// scripts, comments, quoted continuations), none over 300 bytes, closed by
// "outfile".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Empty when everything held, else what went wrong.
std::string FuzzTestScript(const std::uint8_t* data, std::size_t size);
