#include "tools/ToolColour.h"

int ToolColourMaterial(int colourIndex, int materialCount)
{
    constexpr int firstToolEntry = 30;
    if (colourIndex < 1 || firstToolEntry + colourIndex >= materialCount)
        return -1;
    return firstToolEntry + colourIndex;
}
