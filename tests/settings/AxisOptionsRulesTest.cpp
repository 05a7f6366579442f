// What the advanced axis options show for stored values and when they save.

#include "settings/AxisOptionsRules.h"

#include <gtest/gtest.h>

namespace {

// Without the register the shown mode is 0 whatever is stored. With it, 0, 1 and 2 show as they
// are, and stored values outside that range, here 7 and -3, show as 2.
TEST(AxisOptionsRules, StoredStepModesAsShown)
{
    const struct {
        int stored;
        bool hasRegister;
        int shown;
    } cases[] = {
        {0, true, 0},  {1, true, 1},  {2, true, 2},  {7, true, 2},
        {-3, true, 2}, {1, false, 0}, {2, false, 0}, {0, false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AxisOptionsRules::ShownStepMode(c.stored, c.hasRegister), c.shown) << c.stored << c.hasRegister;
}

TEST(AxisOptionsRules, HomingOutsideTheThreeOptionsShowsTheFirst)
{
    const int cases[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(AxisOptionsRules::ShownHoming(c[0]), c[1]) << c[0];
}

TEST(AxisOptionsRules, AModbusModeNeedsItsRegisterToSave)
{
    // Mode 0 saves without a register. The last two lines differ only in the register, so it alone
    // decides for mode 2.
    EXPECT_TRUE(AxisOptionsRules::CanSave(0, false));
    EXPECT_FALSE(AxisOptionsRules::CanSave(1, false));
    EXPECT_FALSE(AxisOptionsRules::CanSave(2, false));
    EXPECT_TRUE(AxisOptionsRules::CanSave(2, true));
}

} // namespace
