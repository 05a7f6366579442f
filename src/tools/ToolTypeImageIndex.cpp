/*
 * Maps a tool type to its icon index, with CustomToolIcon for negative types too.
 */
#include "tools/ToolTypeImageIndex.h"

int ToolTypeImageIndex(int type)
{
    return type >= 1 && type < CustomToolIcon ? type : CustomToolIcon;
}
