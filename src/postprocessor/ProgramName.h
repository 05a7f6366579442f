#pragma once

#include <string>

// Where an import puts the program it makes from a file. Every import names
// its program so, so that a program of the drawing's own stem (plate.png
// beside the operator's plate.nc) is never taken for the import's.
namespace ProgramName {

// The file's whole name with ".nc" added, beside it: part.dxf gives part.dxf.nc.
std::string For(const std::string& source);

} // namespace ProgramName
