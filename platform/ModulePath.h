// Where a program or shared library lies on disk, for files kept beside it
// (pictures, text libraries, settings).
#pragma once

#include <string>

namespace plat {

// Directory part of a file path including the last '/', 1; 0 and an empty
// string when there is no '/'. The path is taken whole, whatever its length.
int CutDirectory(const char* path, std::string& dir);
// Directory of the program or shared object that holds `address` (the one
// this layer is linked into for nullptr), found with dladdr, with its
// trailing '/'; 0 and empty when it has none.
int GetModuleDirectory(const void* address, std::string& dir);
// The whole file name of that program or shared object; 0 and empty when
// dladdr finds none.
int GetModuleFileName(const void* address, std::string& path);

// The running program's whole file name as the kernel knows it (absolute,
// whatever the program was started as); 0 and empty when it cannot tell.
int GetProgramFileName(std::string& path);
// Its directory without a trailing '/' (files beside the program are found
// here first); empty when unknown.
std::string ProgramDirectory();

}  // namespace plat
