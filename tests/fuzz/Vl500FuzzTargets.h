// Fuzz entries of VL500, shared by the libFuzzer targets and by the bounded
// driver that CTest runs. The application object is made offscreen on first
// use when the program has none.
//
//   entry                  input                        checks
//   FuzzVl500Messages      a stream of messages to a    the rack holds exactly
//                          fresh frame: add, read,      the modules a valid add
//                          write, title, show (1 byte   made; reads of no input
//                          kind, then its fields)       give 0; a write changes
//                                                       only its own slot; a
//                                                       title is the checked one
//   FuzzVl500VersionFile   the whole "vl500.dat"        the version text is the
//                                                       release entry, cut to
//                                                       63 bytes, or "SR1"
//   FuzzVl500CommandLine   the arguments, separated by  the start title is the
//                          zero bytes                   arguments joined, valid
//                                                       UTF-8, cut on a
//                                                       character boundary to
//                                                       255 bytes; a title that
//                                                       can key the position
//                                                       stores it and reads it
//                                                       back
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Empty when everything held, else what went wrong.
std::string FuzzVl500Messages(const std::uint8_t* data, std::size_t size);
std::string FuzzVl500VersionFile(const std::uint8_t* data, std::size_t size);
std::string FuzzVl500CommandLine(const std::uint8_t* data, std::size_t size);
