#include "coordinates/CoordFormat.h"

#include "foundation/MathUtils.h"
#include "foundation/NumberText.h"

std::string CoordFormat::Position(double mm, bool inch, bool rotary)
{
    if (inch && !rotary)
        return Utils::FormatNumber(Utils::MmToInch(mm), 5, false);
    return Utils::FormatNumber(mm, 3, false);
}

std::string CoordFormat::OneDecimal(double value)
{
    return Utils::FormatNumber(value, 1, false);
}

std::string CoordFormat::UnitText(bool inch, bool rotary)
{
    if (rotary)
        return "^0";
    return inch ? "inch" : "mm";
}

int CoordFormat::NameFontSize(int axisCount)
{
    return axisCount <= 4 ? 20 : 90 / axisCount;
}

int CoordFormat::UnitFontSize(int axisCount)
{
    return static_cast<int>(NameFontSize(axisCount) / 1.5);
}

CoordFormat::Load CoordFormat::SpindleLoad(double percent)
{
    Load load;
    load.overload = percent > 100.0;
    load.gauge = static_cast<int>(percent);
    load.text = std::to_string(Utils::RoundToInt(percent)) + "%";
    return load;
}
