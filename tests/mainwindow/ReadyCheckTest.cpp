/*
 * Table-driven checks of two mappings: status, maintenance, door and door mode to ready or not,
 * and a dialog code to an action plus an immediate flag. One test runs many rows, so each loop
 * prints the row's inputs when a check fails.
 */
#include "mainwindow/ReadyCheck.h"
#include "mainwindow/RunFromChoice.h"

#include <gtest/gtest.h>

namespace {

// Status 6 turns ready with maintenance, and 5 with the door flag in mode 3 but not in mode 2. The
// last six rows set both flags and mode 3, so there the status alone keeps the result false.
TEST(ReadyCheckTest, StatusTable)
{
    struct Row {
        int status;
        bool maintenance, door;
        int doorMode;
        bool ready;
    };
    // clang-format off
    const Row rows[] = {
        {-1, false, false, 0, true}, {0, false, false, 0, true}, {7, false, false, 0, true},
        {6, false, false, 0, false}, {6, true, false, 0, true},
        {5, false, false, 3, false}, {5, false, true, 3, true}, {5, true, true, 2, false},
        {1, true, true, 3, false}, {2, true, true, 3, false}, {3, true, true, 3, false},
        {4, true, true, 3, false}, {8, true, true, 3, false}, {-2, true, true, 3, false},
    };
    // clang-format on
    for (const Row& r : rows)
        EXPECT_EQ(ReadyCheck::IsReady(r.status, r.maintenance, r.door, r.doorMode), r.ready)
            << "status " << r.status << " maint " << r.maintenance << " door " << r.door << " mode " << r.doorMode;
}

TEST(RunFromChoiceTest, DialogCodesMapToTheStartPlan)
{
    using A = RunFromChoice::Action;
    struct Row {
        int code;
        A action;
        bool immediate;
    };
    // Codes 1 and 2 share Prepare, so only the immediate flag tells them apart.
    const Row rows[] = {
        {0, A::Cancel, false}, {1, A::Prepare, true}, {2, A::Prepare, false}, {3, A::CursorBack, false}};
    for (const Row& r : rows) {
        auto plan = RunFromChoice::Of(r.code);
        EXPECT_EQ(plan.action, r.action) << r.code;
        EXPECT_EQ(plan.immediate, r.immediate) << r.code;
    }
}

} // namespace
