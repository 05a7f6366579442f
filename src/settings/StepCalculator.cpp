/*
 * Scales an axis resolution by commanded over measured travel, so 100 commanded and 50 measured
 * double it, and checks that a result text parses.
 */
#include "settings/StepCalculator.h"

#include "foundation/NumberText.h"

std::string StepCalculator::NewResolution(double old, double commanded, double measured)
{
    double result = old;
    if (commanded > 0 && measured > 0)
        result = (commanded / measured) * old;
    return Utils::FormatNumber(result, 9, true);
}

bool StepCalculator::CanSave(const std::string& resultText)
{
    std::string text = resultText;
    double value = 0;
    return Utils::ParseDouble(text, &value);
}
