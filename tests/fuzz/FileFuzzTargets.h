// Fuzz entries of the files the programs read, shared by the libFuzzer
// targets and by the bounded driver that CTest runs. The input is the whole
// file. Each entry checks more than "no crash":
//
//   entry               a refused file                 an accepted file
//   FuzzRegistryFile    every call fails, the file     reads equal after a
//                       stays byte for byte            change is saved
//   FuzzIniFile         (none is refused: a bad line   the name lists fit every
//                       is no entry)                   buffer; every key reads
//                       a refused write leaves it      the same after a write
//   FuzzPanelFile       the container stays empty      reads back equal after
//                                                      a save; each picture
//                                                      reads back equal after
//                                                      a conversion; accepted
//                                                      panel pictures fit FRONT
//   FuzzTrendDefinition (a malformed line stops the    a second read of the same
//                       read: what came before stays)  text changes nothing; the
//                       every field within its bounds, file and the text read
//                       the size words untouched       the same
//
// The registry and ini entries work in a private directory of their own
// (on /dev/shm when there is one), set through the environment on first use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Empty when everything held, else what went wrong.
std::string FuzzRegistryFile(const std::uint8_t* data, std::size_t size);
std::string FuzzIniFile(const std::uint8_t* data, std::size_t size);
std::string FuzzPanelFile(const std::uint8_t* data, std::size_t size);
std::string FuzzTrendDefinition(const std::uint8_t* data, std::size_t size);

// The file the registry entry fuzzes, for drivers that make seeds with the
// store's own functions.
std::string FuzzRegistryRootFile();
