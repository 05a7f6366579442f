#pragma once
// The folders every file of the program lives in, and the paths relative to the
// parameter folder. Linux layout:
//   parameter folder  $XDG_CONFIG_HOME/dodizor2 (default ~/.config/dodizor2)
//   user data folder  $XDG_DATA_HOME/dodizor2   (default ~/.local/share/dodizor2)
//   temporary folder  $TMPDIR (default /tmp)
//   home folder       <prefix>/share/dodizor2 when the program is installed as
//                     <prefix>/bin/<program>, else the parent of the program's folder
//                     (the build tree: <build>/bin/<program> gives <build>).
// Paths use '/'. Folder functions never fail: a missing folder is returned as well.

#include <string>

namespace Utils {

std::string GetConfigFolder();   // no trailing '/'
std::string GetHelpFolder();     // parameter folder + "/Help/"
std::string GetBackupFolder();   // parameter folder + "/backup/"
std::string GetDefaultsFolder(); // parameter folder + "/defaults/"
std::string GetUserDataFolder(); // no trailing '/'
std::string GetTempFolder();     // no trailing '/'
std::string GetExecutablePath();
std::string GetProgramFolder(); // executable path up to its last '/', empty when none

// The home folder with `sub` appended as one more level when not empty; no trailing '/'.
std::string GetAppSubdirPath(const std::string& sub);
std::string GetResourceFolder(); // the home folder itself
std::string GetStlFolder();
std::string GetToolsFolder();
std::string GetLanguageFolder();
std::string GetImagesFolder(); // with a trailing '/'
std::string GetUpdateFolder(); // with a trailing '/'

// The home folder for a given executable path (see the layout above).
std::string HomeFolderForExecutable(const std::string& executablePath);

// A relative path made absolute against the parameter folder, "." and ".." resolved;
// an absolute path comes back normalised. '\' is read as '/', so relative folders
// stored by a Windows installation still resolve.
std::string MakeAbsolutePath(const std::string& path);
// An absolute path made relative to the parameter folder when the relative form has
// at most two folder levels before its last component; otherwise the absolute path
// unchanged. A relative path comes back normalised.
std::string MakeConfigRelativePath(const std::string& path);
// Both against an explicit base folder (the functions above pass GetConfigFolder()).
std::string MakeAbsolutePath(const std::string& path, const std::string& baseFolder);
std::string MakeConfigRelativePath(const std::string& path, const std::string& baseFolder);

// Writes, reads back and deletes "Testfile.tst" in the folder; true only when every
// step succeeded.
bool TestFolderWritable(const std::string& folder);

// Case-insensitive match of a file name against a pattern with '*' and '?', so that
// "*.txt" also finds "MACRO.TXT" written on Windows.
bool MatchFileNameNoCase(const std::string& name, const std::string& pattern);
// The path of the entry of `folder` whose name equals `name` ignoring letter case
// (the exact name wins); empty when there is none. folderMissing, when given, is
// set to whether the folder itself was not there.
std::string FindFileNoCase(const std::string& folder, const std::string& name, bool* folderMissing = nullptr);

// A folder looked in again and again while it does not exist (the macro
// folder of a machine without macros): NoteFolderMissing records that it was
// just found missing, FolderStillMissing answers with one look at its parent,
// true only while that parent has not changed since (and had not changed for a
// while before, as folder times advance in coarse steps). Per thread.
void NoteFolderMissing(const std::string& folder);
bool FolderStillMissing(const std::string& folder);

} // namespace Utils
