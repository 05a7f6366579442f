/*
 * Puts the degree sign for each "^0", searching on behind it: "^0/min" becomes "°/min".
 */
#include "foundation/UnitText.h"

std::string ShownUnit(std::string unit)
{
    const std::string key = "^0";
    const std::string sign = DegreeSign;
    for (std::size_t at = unit.find(key); at != std::string::npos; at = unit.find(key, at + sign.size()))
        unit.replace(at, key.size(), sign);
    return unit;
}
