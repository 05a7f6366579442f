#pragma once

#include <string>

// Corrects an axis resolution (steps per unit) from a test move: the
// resolution that would have made the axis travel the commanded distance.
class StepCalculator {
public:
    // (commanded / measured) x old as FormatNumber text with 9 trimmed
    // decimals; the old resolution when a distance is not above 0 (the
    // caller passes 0 for a field that holds no number).
    static std::string NewResolution(double old, double commanded, double measured);
    // Whether a result text may be handed back: only a finite number ("OVFL"
    // and the like would read as 0).
    static bool CanSave(const std::string& resultText);
};
