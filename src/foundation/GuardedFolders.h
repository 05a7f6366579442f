#pragma once

#include <string>

// The folders of files the controller runs or applies by itself: macros are
// run at each call, the parameter folder's tables at the next start. No
// program the operator saves or imports is written into either; each has its
// own dialog and right.
enum class GuardedFolder { None, Macros, Parameters };

// Which of them the path lies in, links and ".." resolved first.
GuardedFolder GuardedFolderOf(const std::string& path);
// That folder's path; empty for None.
std::string GuardedFolderPath(GuardedFolder folder);
