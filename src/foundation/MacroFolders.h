#pragma once
// The operator's macro and icon folders and the start-up check of the folders the
// program writes to.

#include <functional>
#include <string>
#include <vector>

class FolderSettings;

namespace Utils {

// Each call without a FolderSettings uses FolderSettings::Active().

// MakeAbsolutePath of the configured folder.
std::string GetMacroFolder();
std::string GetIconFolder();
std::string GetMacroFolder(const FolderSettings& folders);
std::string GetIconFolder(const FolderSettings& folders);
// Store MakeConfigRelativePath(path): relative when inside or near the parameter folder.
void SetMacroFolder(const std::string& path);
void SetIconFolder(const std::string& path);
void SetMacroFolder(FolderSettings& folders, const std::string& path);
void SetIconFolder(FolderSettings& folders, const std::string& path);

// Tests the parameter, macro, log, backup and temporary folders with TestFolderWritable
// and appends one line per failing folder to `messages` (each passed through
// `translate` when given), and each failing folder to `blocked` when given.
// True when all passed.
bool CheckFolderAccess(std::string& messages);
bool CheckFolderAccess(std::string& messages, const std::function<std::string(const std::string&)>& translate);
bool CheckFolderAccess(const FolderSettings& folders, std::string& messages,
                       const std::function<std::string(const std::string&)>& translate,
                       std::vector<std::string>* blocked = nullptr);
// Creates those of the parameter, macro, log and backup folders that do not
// exist yet: a folder the program has not needed so far lacks no rights.
void CreateMissingFolders(const FolderSettings& folders);

} // namespace Utils
