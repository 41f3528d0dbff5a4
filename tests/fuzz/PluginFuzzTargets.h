// Fuzz entries of the plant-model plug-in's stored schemes and text files,
// shared by the libFuzzer targets and by the bounded driver that CTest runs.
// Both work in a private directory (on /dev/shm when there is one), set
// through the environment on first use; the shipped text files are found
// through SetTextDirectory, which the caller sets before the first input.
//
//   entry             input                     checks
//   FuzzPlantScheme   the plug-in's registry    the last scheme and the
//                     file (its schemes)        scheme "Fuzz" load into
//                                               finite values, or leave the
//                                               defaults; saved and loaded
//                                               again (in memory) they load
//                                               back equal; the model runs
//                                               with them
//   FuzzPlantTexts    "PlantE.txt"              a refused file says why; an
//                                               accepted one reads back equal
//                                               when written again, and a
//                                               scheme stored under its labels
//                                               loads back equal
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Empty when everything held, else what went wrong.
std::string FuzzPlantScheme(const std::uint8_t* data, std::size_t size);
std::string FuzzPlantTexts(const std::uint8_t* data, std::size_t size);

// The registry file FuzzPlantScheme fuzzes, for drivers that make seeds
// with the plug-in's own functions.
std::string PlantSchemeRootFile();
