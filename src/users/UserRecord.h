#pragma once

#include <string>

// One user. The password is a salted hash (or a locked entry no password
// matches), never the password itself.
struct UserRecord {
    int number = 0;
    std::string name;
    int level = 0; // 1 superuser, 2 administrator, 3 user, 4 logged out
    std::string password;
    int failCount = 0;
    bool modified = false; // rights edited in the dialog and not yet stored
};
