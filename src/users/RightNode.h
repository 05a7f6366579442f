#pragma once

#include <array>
#include <string>

// One row of the rights tree as shown for the selected user.
struct RightNode {
    std::string text;
    int id = 0;
    int depth = 0;
    // View index of the ancestor at depth 0..3; -1 where there is none.
    std::array<int, 4> ancestors{-1, -1, -1, -1};
    bool disabled = false;
    bool checked = false;
    // Some, not all, descendants are checked while the node itself is not.
    bool partial = false;
    bool hasChildren = false;
};
