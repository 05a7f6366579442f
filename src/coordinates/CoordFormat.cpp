/*
 * Turns axis values into read-out text by rounding with Utils::FormatNumber and then dropping the
 * sign of a rounded zero, and derives font sizes from the axis count.
 */
#include "coordinates/CoordFormat.h"

#include "foundation/MathUtils.h"
#include "foundation/NumberText.h"
#include "foundation/UnitText.h"

namespace {
// A value that rounds to zero reads "0.000", never "-0.000".
std::string Unsigned0(std::string text)
{
    // The search starts behind the sign, so "-0.000" loses its minus and "-0.001" keeps it.
    if (text.size() > 1 && text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos)
        text.erase(0, 1);
    return text;
}
} // namespace

std::string CoordFormat::Position(double mm, bool inch, bool rotary)
{
    if (inch && !rotary)
        return Unsigned0(Utils::FormatNumber(Utils::MmToInch(mm), 5, false));
    return Unsigned0(Utils::FormatNumber(mm, 3, false));
}

std::string CoordFormat::OneDecimal(double value)
{
    return Unsigned0(Utils::FormatNumber(value, 1, false));
}

std::string CoordFormat::UnitText(bool inch, bool rotary)
{
    if (rotary)
        return DegreeSign;
    return inch ? "inch" : "mm";
}

int CoordFormat::NameFontSize(int axisCount)
{
    // Five axes give 18 and nine give 10; counts up to four, zero included, never reach the
    // division.
    return axisCount <= 4 ? 20 : 90 / axisCount;
}

int CoordFormat::UnitFontSize(int axisCount)
{
    return static_cast<int>(NameFontSize(axisCount) / 1.5);
}

CoordFormat::Load CoordFormat::SpindleLoad(double percent)
{
    Load load;
    // At 100.4 the overload is set although gauge and text both read 100.
    load.overload = percent > 100.0;
    load.gauge = static_cast<int>(percent);
    load.text = std::to_string(Utils::RoundToInt(percent)) + "%";
    return load;
}
