#include "settings/StepCalculator.h"

#include "foundation/NumberText.h"

std::string StepCalculator::NewResolution(const std::string& oldText, const std::string& commandedText,
                                          const std::string& measuredText)
{
    const double old = Utils::TextToDouble(oldText);
    const double commanded = Utils::TextToDouble(commandedText);
    const double measured = Utils::TextToDouble(measuredText);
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
