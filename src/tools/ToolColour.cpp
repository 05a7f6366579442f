/*
 * Maps a stored colour index to a material entry, or to -1.
 */
#include "tools/ToolColour.h"

int ToolColourMaterial(int colourIndex, int materialCount)
{
    // With 40 materials, index 9 gives entry 39 and index 10 gives -1.
    if (colourIndex < 1 || ToolColourFirstEntry + colourIndex >= materialCount)
        return -1;
    return ToolColourFirstEntry + colourIndex;
}
