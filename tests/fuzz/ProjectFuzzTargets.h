// Fuzz entry of the host's project files, shared by the libFuzzer target and
// by the bounded driver that CTest runs.
//
// Input byte 0 steers the entry: bits 0-1 give the file's length (0 the
// input's own, 1..3 the three lengths a project has, cut or padded with
// zeros), bit 2 clear puts the running software version in, so that most
// mutations reach the load behind the header check; the rest is the file.
//
//   a refused file      the host's state (shared state, both images, the
//                       trend records) and the file stay as they were
//   an accepted file    asks for the restart; saved, it keeps its image,
//                       plant and switch, and the saved file loads to the
//                       same state and saves the same bytes
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Empty when everything held, else what went wrong.
std::string FuzzProjectFile(const std::uint8_t* data, std::size_t size);
