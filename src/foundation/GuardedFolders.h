#pragma once

#include <string>

// The files the controller or the desktop applies by themselves: macros are
// run at each call, the parameter folder's tables and the user data folder's
// files (the desktop icons' archives, the operating hours) at the next start,
// and the desktop starts what its entries and the hidden files of the home
// folder (autostart, shell profiles) name. No program, export or received
// file the operator saves is written as one of them; each has its own dialog
// and right.
enum class GuardedFolder { None, Macros, Parameters, UserData, StartFiles };

// Which of them the path is, links and ".." resolved first: one of the
// folders, or a start file (a ".desktop" name anywhere, or a hidden file or
// folder of the home folder).
GuardedFolder GuardedFolderOf(const std::string& path);
// That folder's path (the home folder for start files); empty for None.
std::string GuardedFolderPath(GuardedFolder folder);
