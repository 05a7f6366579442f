#pragma once
// The operator's macro and icon folders and the start-up check of the folders the
// program writes to.

#include <functional>
#include <string>

namespace Utils {

// MakeAbsolutePath of the configured folder.
std::string GetMacroFolder();
std::string GetIconFolder();
// Store MakeConfigRelativePath(path): relative when inside or near the parameter folder.
void SetMacroFolder(const std::string& path);
void SetIconFolder(const std::string& path);

// Tests the parameter, macro, log, backup and temporary folders with TestFolderWritable
// and appends one line per failing folder to `messages` (each passed through
// `translate` when given). True when all passed.
bool CheckFolderAccess(std::string& messages);
bool CheckFolderAccess(std::string& messages, const std::function<std::string(const std::string&)>& translate);

} // namespace Utils
