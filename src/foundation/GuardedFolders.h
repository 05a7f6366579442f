#pragma once

#include <string>

// The files the controller or the desktop applies by themselves: macros are
// run at each call, the parameter folder's tables and the user data folder's
// files (the desktop icons' archives, the operating hours) at the next start,
// and the desktop starts what its entries, the hidden files of the home
// folder (autostart, shell profiles) and its base folders (units, services,
// the operating hours' copy) name. No program, export or received
// file the operator saves is written as one of them; each has its own dialog
// and right.
enum class GuardedFolder { None, Macros, Parameters, UserData, StartFiles };

// Which of them the path is, links and ".." resolved first: one of the
// folders, or a start file (a ".desktop" name anywhere, a hidden file or
// folder of the home folder, or anything in the desktop's base folders
// (XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME, ...) wherever they lie).
GuardedFolder GuardedFolderOf(const std::string& path);
// That folder's path (the home folder for start files); empty for None.
std::string GuardedFolderPath(GuardedFolder folder);
// The folder to name when the path is refused: GuardedFolderPath of its
// kind, or for a start file in one of the desktop's base folders that folder.
std::string GuardedPlaceOf(const std::string& path);

// The user data folder's own files: the teach-in program that Create NC-File
// takes over, and the controller's log.
inline constexpr const char* TeachInFileName = "TeachLog.txt";
inline constexpr const char* ControllerLogName = "log.txt";

// Whether the path, as written or with its links resolved, is a file of the
// data folder (the user data folder) that the controller or the desktop
// applies or keeps for itself: a desktop icon's archive (any ".ini"), a start
// entry, a hidden name, the teach-in program or the controller's log.
bool IsAppliedDataFile(const std::string& path, const std::string& dataFolder);
