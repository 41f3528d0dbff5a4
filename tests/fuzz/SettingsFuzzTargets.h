// Fuzz entries of the simulator's command line and settings file, shared by
// the libFuzzer targets and by the bounded driver that CTest runs. Both work
// in a private configuration directory, set through the environment on first
// use (the application object, offscreen, is made then when the program has
// none).
//
//   entry                  input                      checks
//   FuzzEmu63CommandLine   the arguments, separated   the kept line is framed by
//                          by zero bytes (settings:   blanks inside its field;
//                          Zoom 150, English, both    the options set what they
//                          views)                     name (a switch only as a
//                                                     whole argument, the last
//                                                     language wins, a scale in
//                                                     range is taken as given);
//                                                     zoom 70..400; the project
//                                                     is one of the arguments
//   FuzzHostSettings       the settings file          a start's "Valid" check
//                                                     keeps "Device" and clears
//                                                     "Settings" and the recent
//                                                     files unless Valid is set;
//                                                     zoom 70..400, a language,
//                                                     the communication view
//                                                     only with the I/O view; the
//                                                     recent files written back
//                                                     read the same; a restored
//                                                     window placement saves a
//                                                     text that reads back
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Empty when everything held, else what went wrong.
std::string FuzzEmu63CommandLine(const std::uint8_t* data, std::size_t size);
std::string FuzzHostSettings(const std::uint8_t* data, std::size_t size);
