#pragma once

#include <string>

// One row of the rights tree. The parent is stored, not derived from the
// id: a row whose id breaks the position rule still hangs under its group.
struct RightDefinition {
    int id = 0;        // 0 for the root
    int parentId = -1; // -1 for the root
    int depth = 0;     // 0 root, 1 group row, one more than the parent below
    std::string key;
    std::string text;

    int GetId() const { return id; }
};
