#pragma once

// One entry of the rights table: the user number holds the right id (and
// every right below it in the tree).
struct RightGrant {
    int user = 0;
    int right = 0;

    friend bool operator==(const RightGrant&, const RightGrant&) = default;
};
