#pragma once

#include <filesystem>
#include <string>

class AppContext;

// Why a path cannot be used, "" when it can: missing, of the wrong kind, not
// readable (and, for a folder, not searchable), or what its status reports,
// such as a loop of symbolic links.
std::string PathProblem(const std::filesystem::path& path, bool folder);

// Loads "ParameterTable.txt" and, when there, "ToolTable.txt" of the folder.
// A parameter table that cannot drive any axis is an error; one that can but
// has faults gives a warning.
bool LoadParameters(AppContext& context, const std::filesystem::path& folder, std::string& error, std::string& warning);
