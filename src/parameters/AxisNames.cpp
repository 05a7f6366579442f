/*
 * Holds the axis-name table and finds a name's index by a linear search that returns the first
 * exact match.
 */
#include "parameters/AxisNames.h"

const char* const AxisNames[NumAxisNames] = {
    "0",  "X",  "Y",  "Z",  "A",  "B",  "C",  "U",  "V",  "W",  "A1", "A2", "A3", "B1",
    "B2", "B3", "C1", "C2", "C3", "X1", "X2", "X3", "Y1", "Y2", "Y3", "Z1", "Z2", "Z3",
};

int FindAxisName(std::string_view text)
{
    for (int i = 0; i < NumAxisNames; ++i)
        if (text == AxisNames[i])
            return i;
    return -1;
}
