/*
 * Holds the rules by which tool records are matched and ordered, and the unit vectors for the
 * orientation codes.
 */
#include "parameters/ToolRecord.h"

ToolRecord::ToolRecord() : offset(0, 0, 0), orientation(0, 0, 0)
{}

// Place -1 on either side matches, so the relation is not transitive: places 2 and 3 both match -1
// but not each other.
bool ToolRecord::IsSameTool(const ToolRecord& other) const
{
    return numT == other.numT && (numP == other.numP || numP == -1 || other.numP == -1);
}

bool ToolRecord::IsLess(const ToolRecord& other) const
{
    return numT < other.numT || (numT == other.numT && numP < other.numP);
}

XyzVector ToolRecord::GetOrientationVector(int code)
{
    switch (code) {
    case 0:
        return XyzVector(0, 0, 1);
    case 1:
        return XyzVector(1, 0, 0);
    case 2:
        return XyzVector(-1, 0, 0);
    case 3:
        return XyzVector(0, 1, 0);
    case 4:
        return XyzVector(0, -1, 0);
    // An unknown code gives the zero vector, not a unit vector.
    default:
        return XyzVector(0, 0, 0);
    }
}

bool ToolRecord::IsSpecialType(int type)
{
    return type == 0 || type == 5 || type == 7 || type == 9 || type == 11;
}
