/*
 * Probes each macro slot in the folder and builds the matching icon path.
 */
#include "mainwindow/UserMacroList.h"

#include "interpreter/MacroTable.h"

#include <cstdio>
#include <filesystem>

std::vector<UserMacroList::Entry> UserMacroList::Scan(const std::string& macroFolder)
{
    std::vector<Entry> entries;
    for (int index = 0; index < MacroTable::UserMacros; ++index)
        if (MacroTable::UserMacroExists(macroFolder, index))
            entries.push_back({index, MacroTable::UserMacroTitle(macroFolder, index)});
    return entries;
}

std::string UserMacroList::IconPath(const std::string& iconFolder, int index)
{
    char name[32];
    // File names count from one: index 0 gives User01.png, index 11 gives User12.png. The width
    // pads but does not cut, so index 99 gives User100.png.
    std::snprintf(name, sizeof name, "User%02d.png", index + 1);
    return (std::filesystem::path(iconFolder) / name).string();
}
