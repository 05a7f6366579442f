#include "mainwindow/JogArrows.h"

namespace JogArrows {

namespace {
int Quarter(int orientXY)
{
    return ((orientXY % 4) + 4) % 4;
}
} // namespace

Straight ForOrientation(int orientXY)
{
    // One bit per arrow and orientation: a set bit picks the second set of
    // pictures (15..18 with a plus sign, 19..22 with a minus sign).
    const int w = 0x330 >> (4 - Quarter(orientXY));
    return {RightPlus + (w & 4), UpPlus + ((w >> 1) & 4), LeftPlus + ((w >> 2) & 4), DownPlus + ((w >> 3) & 4)};
}

int CentreCross(int orientXY)
{
    return CrossFirst + Quarter(orientXY);
}

} // namespace JogArrows
