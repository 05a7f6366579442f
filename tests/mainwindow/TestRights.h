#pragma once

#include "mainwindow/ActionRights.h"

#include <set>
#include <string>
#include <vector>

// The rights of a test's user: every id held except those denied; what the
// operator was told of each refusal is kept.
struct TestRights {
    TestRights() = default;
    TestRights(const TestRights&) = delete;
    TestRights& operator=(const TestRights&) = delete;

    std::set<int> denied;
    std::vector<std::string> told;
    ActionRights rights{[this](int right) { return denied.count(right) == 0; },
                        [this](const std::string& text) { told.push_back(text); }};
};
