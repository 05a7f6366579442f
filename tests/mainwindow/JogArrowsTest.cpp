/*
 * Compares the four straight arrows and the centre cross chosen for an orientation with a table of
 * expected pictures.
 */
#include "mainwindow/JogArrows.h"

#include <gtest/gtest.h>

namespace {

using namespace JogArrows;

TEST(JogArrows, StraightArrowsTurnWithTheXyPlane)
{
    // Orientation 4 repeats the row of 0, and -1 that of 3: the value wraps in fours in both
    // directions.
    const struct {
        int orient;
        Straight arrows;
        int cross;
    } cases[] = {
        {0, {RightPlus, UpPlus, LeftMinus, DownMinus}, 11}, {1, {RightMinus, UpPlus, LeftPlus, DownMinus}, 12},
        {2, {RightMinus, UpMinus, LeftPlus, DownPlus}, 13}, {3, {RightPlus, UpMinus, LeftMinus, DownPlus}, 14},
        {4, {RightPlus, UpPlus, LeftMinus, DownMinus}, 11}, {-1, {RightPlus, UpMinus, LeftMinus, DownPlus}, 14},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ForOrientation(c.orient), c.arrows) << c.orient;
        EXPECT_EQ(CentreCross(c.orient), c.cross) << c.orient;
    }
    // Orientation 2 in numbers, as configured machines report it.
    EXPECT_EQ(ForOrientation(2), (Straight{22, 19, 17, 16}));
}

} // namespace
