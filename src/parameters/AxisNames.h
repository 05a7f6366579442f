#pragma once

#include <string_view>

// The one table of axis names; the index is the axis-name index used
// throughout the system. Entry 0, the text "0", means no axis.
constexpr int NumAxisNames = 28;
extern const char* const AxisNames[NumAxisNames];

// Index of the entry equal to `text` (exact, case included); -1 when none.
int FindAxisName(std::string_view text);
