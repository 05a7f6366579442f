#pragma once

#include <string>
#include <vector>

// The user macros the "Custom" page lists: those whose file exists, in
// number order, each with its title and its index (User01.txt is 0).
class UserMacroList {
public:
    struct Entry {
        int index = 0;
        std::string title;
        bool operator==(const Entry&) const = default;
    };
    static std::vector<Entry> Scan(const std::string& macroFolder);
    // The picture of a macro in the icon folder ("User01.png" for index 0).
    static std::string IconPath(const std::string& iconFolder, int index);
};
