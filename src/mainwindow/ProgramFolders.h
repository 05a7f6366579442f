#pragma once

#include <string>

// Where the program file choosers open.
namespace ProgramFolders {

// The folder of the last choice while it exists; before there is one, the
// shipped sample programs, else the home folder. Never the working folder,
// which is wherever the program was started from.
std::string StartFolder(const std::string& last, const std::string& samples);
// The same with the shipped samples folder.
std::string StartFolder(const std::string& last);

} // namespace ProgramFolders
